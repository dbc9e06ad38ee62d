// The public interface's sound device: one song played by a thread of the
// device's own (output.cpp). Changes asked from the controlling thread reach
// the song through atomic requests that the feeder thread takes before each
// block, so that the song is only ever used by one thread at a time.
#include <atomic>
#include <cstring>

#include "player/output.h"
#include "player/qv_song.h"
#include "player/record_heap.h"
#include "quintavell/quintavell.h"

using namespace player;

struct qv_device {
  Device device;
  qv_song* song;
  std::atomic<uint64_t> seek_ms;     // UINT64_MAX for none
  std::atomic<int64_t> seek_order;   // order << 32 | row; -1 for none
};

namespace {

// On the feeder thread: the requests first, then the block through the
// caller-buffer render, silence after the end.
void fill(Device& device, int16_t* block) {
  qv_device* d = reinterpret_cast<qv_device*>(reinterpret_cast<char*>(&device) - offsetof(qv_device, device));
  if (const uint64_t ms = d->seek_ms.exchange(UINT64_MAX); ms != UINT64_MAX) qv_seek_ms(d->song, ms);
  if (const int64_t at = d->seek_order.exchange(-1); at >= 0)
    qv_seek_order(d->song, static_cast<int>(at >> 32), static_cast<int>(at & 0xFFFFFFFF));
  Song& song = d->song->song;
  const size_t frames = qv_render_s16(d->song, block, output_block_frames);
  std::memset(block + frames * output_channels, 0, (output_block_frames - frames) * output_channels * sizeof(int16_t));
  // The song time of the frames handed out, which a seek by time moves.
  song.elapsed_ms = static_cast<uint32_t>(song_ms_after(song, song.frames_delivered));
  BlockStatus& status = device.status[device.render_block_index];
  status.end_frame.store(song.frames_delivered, std::memory_order_release);
  status.ended.store(song.ended && song.frames_delivered >= song.end_frame, std::memory_order_release);
}

}  // namespace

extern "C" {

qv_device* qv_device_open(qv_song* song, qv_status* status) {
  if (song == nullptr) {
    if (status != nullptr) *status = QV_ERROR_ARGUMENT;
    return nullptr;
  }
  qv_device* d = record_new<qv_device>();
  if (d == nullptr) {
    if (status != nullptr) *status = QV_ERROR_OUT_OF_MEMORY;
    return nullptr;
  }
  d->song = song;
  d->seek_ms.store(UINT64_MAX);
  d->seek_order.store(-1);
  d->device.fill = fill;
  if (!output_open(d->device, song->song.rate)) {
    record_delete(d);
    if (status != nullptr) *status = QV_ERROR_DEVICE;
    return nullptr;
  }
  if (!output_begin(d->device, song->song)) {
    record_delete(d);
    if (status != nullptr) *status = QV_ERROR_THREAD;
    return nullptr;
  }
  if (status != nullptr) *status = QV_OK;
  return d;
}

void qv_device_close(qv_device* d) {
  if (d == nullptr) return;
  output_stop(d->device);
  record_delete(d);
}

int qv_device_pause(qv_device* d) {
  HWAVEOUT handle = d != nullptr ? d->device.handle.load() : nullptr;
  return handle != nullptr && waveOutPause(handle) == MMSYSERR_NOERROR;
}

int qv_device_resume(qv_device* d) {
  HWAVEOUT handle = d != nullptr ? d->device.handle.load() : nullptr;
  return handle != nullptr && waveOutRestart(handle) == MMSYSERR_NOERROR;
}

// The master volume and the channel volumes are atomics of the song, read by
// the feeder thread as it renders.
void qv_device_set_volume(qv_device* d, int volume) {
  if (d != nullptr) qv_set_volume(d->song, volume);
}

void qv_device_set_channel_volume(qv_device* d, int channel, int volume) {
  if (d == nullptr || channel < 0 || channel >= d->song->song.channel_count) return;
  d->song->song.channel_cut[channel].store(64 - (volume < 0 ? 0 : volume > 64 ? 64 : volume), std::memory_order_relaxed);
}

int qv_device_seek_ms(qv_device* d, uint64_t ms) {
  if (d == nullptr) return 0;
  d->seek_ms.store(ms);
  return 1;
}

int qv_device_seek_order(qv_device* d, int order, int row) {
  if (d == nullptr || order < 0 || order >= qv_get_info(d->song)->order_count || row < 0) return 0;
  d->seek_order.store(static_cast<int64_t>(order) << 32 | static_cast<uint32_t>(row));
  return 1;
}

void qv_device_get_position(const qv_device* d, qv_position* position) {
  if (position == nullptr) return;
  *position = qv_position{};
  if (d == nullptr) return;
  const BlockStatus& status = d->device.status[d->device.played_block.load()];
  position->frame = status.end_frame.load();
  position->ms = position->frame * 1000 / d->song->song.rate;
  const uint32_t where = status.position.load();
  position->order = static_cast<int32_t>(where >> 16);
  position->row = static_cast<int32_t>(where & 0xFFFF);
  position->pattern = qv_get_info(d->song)->orders[position->order & 0xFF];
  const uint32_t tempo = status.tempo.load();
  position->speed = static_cast<int32_t>(tempo >> 16);
  position->bpm = static_cast<int32_t>(tempo & 0xFFFF);
  const uint32_t level = status.level.load();
  position->level_left = static_cast<int32_t>(level >> 16);
  position->level_right = static_cast<int32_t>(level & 0xFFFF);
  position->ended = static_cast<int32_t>(status.ended.load());
}

}  // extern "C"
