// The public interface driven by the fuzzer's bytes: a song opened at a rate
// the bytes choose, then the calls they choose, each result held to what the
// header promises.
#include <quintavell/quintavell.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzz_entries.h"

namespace {

// The script ahead of the module: 3 bytes of rate, 1 of passes and rules, 1
// of how many calls, and 4 bytes a call.
constexpr size_t script_head = 5;
constexpr size_t call_bytes = 4;
constexpr int most_calls = 12;
// At most this many frames a render: odd lengths up to 4,095 ask for more
// than a tick at the fastest tempos and less than one at the slowest.
constexpr size_t most_frames = 4095;
// Seeks go up to 2.5 s into the song, so that one input costs what a few
// seconds of sound cost at most.
constexpr uint64_t most_seek_ms = 2500;

volatile uint64_t read_sink;  // keeps the reads of the tables

struct Checker {
  qv_song* song;
  uint32_t rate;
  bool endless;  // passes -1: the song never ends
  const char* fault = nullptr;
  bool ended = false;  // a render gave fewer frames than asked
  uint64_t frame = 0;  // the song time the renders and seeks should leave

  void require(bool holds, const char* rule) {
    if (!holds && fault == nullptr) fault = rule;
  }

  void check_position() {
    qv_position p;
    qv_get_position(song, &p);
    require(p.frame == frame, "song time other than the frames rendered since the start or the seek");
    require(p.ms == p.frame * 1000 / rate, "song time in ms other than its frames at the rate");
    require(p.level_left >= 0 && p.level_left <= 32768 && p.level_right >= 0 && p.level_right <= 32768,
            "level outside 0..32768");
    require(p.pass >= 0 && p.tick >= 0 && p.row >= 0 && p.order >= 0, "negative position");
    const qv_info* info = qv_get_info(song);
    require(info->order_count == 0 || p.order < std::max(info->order_count, 1), "order outside the order table");
    require(!endless || p.ended == 0, "a song played for ever has ended");
    require(!ended || endless || p.ended == 1, "a render came up short before the last pass ended");
  }

  void render(size_t frames, bool as_float) {
    std::vector<int16_t> s16(2 * frames);
    std::vector<float> floats(2 * frames);
    const size_t given = as_float ? qv_render_float(song, floats.data(), frames) : qv_render_s16(song, s16.data(), frames);
    require(given <= frames, "a render wrote more frames than asked");
    require(!ended || given == 0, "a render after the end gave frames");
    require(!endless || given == frames, "a song played for ever came up short");
    if (given < frames) ended = true;
    frame += given;
    check_position();
  }

  void seek_ms(uint64_t ms) {
    const int landed = qv_seek_ms(song, ms);
    qv_position p;
    qv_get_position(song, &p);
    if (landed == 1) {
      frame = ms * rate / 1000;
      ended = false;
      require(p.frame == frame, "a seek by time landed elsewhere than floor(ms x rate / 1000)");
    } else {
      require(landed == 0, "a seek returned neither 1 nor 0");
      require(!endless, "a seek failed in a song played for ever");
      require(p.ended == 1, "a seek past the end left the song short of its end");
      ended = true;
      frame = p.frame;
    }
    check_position();
  }

  void seek_order(int order, int row) {
    const int jumped = qv_seek_order(song, order, row);
    require(jumped == 0 || jumped == 1, "a seek to an order returned neither 1 nor 0");
    const qv_info* info = qv_get_info(song);
    if (order >= info->order_count || order < 0) require(jumped == 0, "a seek to an order beyond the song succeeded");
    // Taken with the next frame rendered: the position may still be the old one.
    if (jumped == 1) ended = false;
  }

  // Every query the header offers, each value within its stated range.
  void query(int pattern, int row, int channel) {
    const qv_info* info = qv_get_info(song);
    require(info != nullptr, "no info for an open song");
    if (info == nullptr) return;
    require(std::strlen(info->title) <= 20 && std::strlen(info->tracker) <= 20, "a title or tracker longer than 20");
    require(info->order_count >= 0 && info->pattern_count >= 0 && info->instrument_count >= 0, "a negative count");
    // Every table is read whole, so that a short one is a read outside it.
    uint64_t sum = 0;
    for (int k = 0; k < info->order_count; ++k) sum += info->orders[k];
    for (int k = 0; k < info->pattern_count; ++k) sum += info->pattern_rows[k];
    for (int k = 0; k < info->instrument_count; ++k) {
      const qv_instrument_info& instrument = info->instruments[k];
      require(std::strlen(instrument.name) <= 22, "an instrument name longer than 22");
      for (int s = 0; s < instrument.sample_count; ++s) {
        const qv_sample_info& sample = instrument.samples[s];
        require(std::strlen(sample.name) <= 22, "a sample name longer than 22");
        require(sample.bits == 8 || sample.bits == 16, "sample bits neither 8 nor 16");
        require(sample.volume <= 64, "sample volume above 64");
        require(sample.loop_type <= 2, "loop type beyond ping-pong");
        require(sample.loop_type == 0 || uint64_t{sample.loop_start} + sample.loop_length <= sample.length,
                "a loop past the end of its sample");
      }
    }
    qv_cell cell;
    const int found = qv_get_cell(song, pattern, row, channel, &cell);
    const bool inside = pattern >= 0 && pattern < info->pattern_count && row >= 0 && row < info->pattern_rows[pattern] &&
                        channel >= 0 && channel < info->channels;
    require(found == (inside ? 1 : 0), "a cell found outside the song or missed inside it");
    require(cell.note <= 97, "a note beyond key off");
    require(found == 1 || (cell.note == 0 && cell.instrument == 0 && cell.volume == 0 && cell.effect == 0 &&
                           cell.parameter == 0),
            "a cell beyond the song that is not empty");
    for (int k = -1; k <= std::min(info->channels, 33); ++k) {
      qv_channel state;
      qv_get_channel(song, k, &state);
      require(state.volume >= 0 && state.volume <= 64, "channel volume outside 0..64");
      require(state.panning >= 0 && state.panning <= 255, "channel panning outside 0..255");
      require(state.level >= 0 && state.level <= 32768, "channel level outside 0..32768");
      require(state.note >= 0 && state.note <= 96, "channel note outside 0..96");
      require(state.instrument >= 0 && state.instrument <= info->instrument_count, "channel instrument beyond the song");
      if (k < 0 || k >= info->channels) require(state.sample == -1 && state.active == 0, "a channel the song lacks sounds");
    }
    read_sink = sum;
    check_position();
  }
};

}  // namespace

FuzzOutcome fuzz_song(const uint8_t* data, size_t size) {
  uint8_t head[script_head] = {};
  std::memcpy(head, data, std::min(size, script_head));
  const size_t calls =
      std::min<size_t>(head[4] % (most_calls + 1), size > script_head ? (size - script_head) / call_bytes : 0);
  const size_t module_at = std::min(size, script_head + calls * call_bytes);
  // Rates from 7,999 to 192,001: one past each end of the range too, which
  // must be refused.
  const uint32_t rate = QV_MIN_RATE - 1 + (head[0] | head[1] << 8 | head[2] << 16) % (QV_MAX_RATE - QV_MIN_RATE + 3);
  qv_options options = QV_OPTIONS_INIT;
  options.rate = rate;
  const int32_t passes_by_bits[] = {0, 1, 2, -1};
  options.passes = passes_by_bits[head[3] & 3];
  options.rules = head[3] >> 2 & 1;
  qv_status status = QV_OK;
  qv_song* song = qv_open_memory(data + module_at, size - module_at, &options, &status);
  FuzzOutcome outcome = {song != nullptr, nullptr};
  const bool rate_valid = rate >= QV_MIN_RATE && rate <= QV_MAX_RATE;
  if (song == nullptr) {
    if (status == QV_OK) outcome.fault = "an open failed with QV_OK";
    else if (!rate_valid && status != QV_ERROR_OPTIONS) outcome.fault = "a rate out of range not refused as options";
    else if (qv_status_text(status) == nullptr || *qv_status_text(status) == '\0') outcome.fault = "a status without text";
    return outcome;
  }
  if (!rate_valid) {
    qv_close(song);
    return {true, "a rate out of range opened a song"};
  }
  Checker check{song, rate, options.passes == -1};
  check.check_position();
  const qv_info* info = qv_get_info(song);
  const uint64_t length = qv_length_ms(song);
  for (size_t k = 0; k < calls && check.fault == nullptr; ++k) {
    const uint8_t* call = data + script_head + k * call_bytes;
    const int a = call[1], b = call[2], c = call[3];
    switch (call[0] % 8) {
      case 0:
      case 1:  // odd lengths, 1 to 4,095 frames
        check.render(std::min<size_t>(most_frames, static_cast<size_t>(a << 4 | b >> 4) | 1), call[0] % 8 == 1);
        break;
      case 2:  // within the song's length when it has one, else anywhere near its start
        check.seek_ms(std::min<uint64_t>(
            (static_cast<uint64_t>(a << 8 | b) * (length > 0 ? length + 50 : most_seek_ms)) >> 16, most_seek_ms));
        break;
      case 3:
        check.seek_order(a % (info->order_count + 2) - 1, b % 260 - 1);
        break;
      case 4:  // channels one before and past the song's too, volumes above 64
        qv_set_channel_volume(song, a % (info->channels + 2) - 1, b % 80);
        break;
      case 5:
        qv_set_volume(song, a % 80);
        break;
      case 6:
        check.query(a % (info->pattern_count + 1), b, c % (info->channels + 1));
        break;
      case 7: {
        const uint64_t ms = qv_order_ms(song, a % (info->order_count + 1));
        check.require(ms == UINT64_MAX || length == 0 || ms <= length, "an order reached after the first pass ended");
        check.require(qv_length_ms(song) == length, "the length changed");
        break;
      }
    }
  }
  outcome.fault = check.fault;
  qv_close(song);
  return outcome;
}
