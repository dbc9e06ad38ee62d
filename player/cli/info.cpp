// --info: what a song holds, printed without playing it, as text or (with
// --json) as one JSON object a line for scripts.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "player/cli/cli.h"

namespace {

constexpr size_t names_shown = 4;  // the first few sample names

const char* const loop_types[] = {"none", "forward", "ping-pong"};

const char* loop_type(uint8_t type) { return type < 3 ? loop_types[type] : "none"; }

// The first few names that are not empty, in quotes.
std::string first_names(const qv_info& info) {
  std::string text;
  size_t shown = 0;
  for (int32_t i = 0; i < info.instrument_count; ++i) {
    for (int32_t k = 0; k < info.instruments[i].sample_count; ++k) {
      const std::string name = cli_shown(info.instruments[i].samples[k].name, 0);
      if (name.empty()) continue;
      if (shown == names_shown) return text + ", ...";
      text += (shown++ == 0 ? ": \"" : ", \"") + name + "\"";
    }
  }
  return text;
}

std::string length_text(const SongFacts& facts) {
  if (!facts.ends) return "none: the song never comes back to a row it played";
  char text[48];
  std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ".%03" PRIu64, facts.length_ms / 60000,
                facts.length_ms / 1000 % 60, facts.length_ms % 1000);
  return text;
}

void print_text(const qv_info& info, const SongFacts& facts, const char* path) {
  uint32_t samples = 0;
  for (int32_t i = 0; i < info.instrument_count; ++i) samples += static_cast<uint32_t>(info.instruments[i].sample_count);
  std::printf("%s\n", cli_shown(path, 0).c_str());
  std::printf("  title        %s\n", cli_shown(info.title, 0).c_str());
  std::printf("  version      %x.%02x\n", info.version >> 8, info.version & 0xFF);
  std::printf("  channels     %d\n", info.channels);
  std::printf("  orders       %d, restart at %d\n", info.order_count, info.restart_position);
  std::printf("  patterns     %d\n", info.pattern_count);
  std::printf("  instruments  %d\n", info.instrument_count);
  std::printf("  samples      %u%s\n", samples, first_names(info).c_str());
  std::printf("  frequencies  %s\n", info.linear_frequencies ? "linear" : "Amiga");
  std::printf("  speed/BPM    %d/%d\n", info.default_speed, info.default_bpm);
  std::printf("  length       %s\n", length_text(facts).c_str());
  if (info.missing_bytes != 0) {
    std::printf("  truncated    %" PRIu64 " bytes missing at the end\n", info.missing_bytes);
  } else {
    std::printf("  truncated    no\n");
  }
  if (info.instrument_count == 0) return;
  // The instruments, each followed by its samples: lengths and loops in
  // frames, the loop's kind, bits a value, volume, finetune, relative note.
  std::printf("  %-6s %-22s %8s %8s %8s %-9s %4s %3s %4s %4s\n", "#", "name", "length", "loop", "loop len", "loop type",
              "bits", "vol", "fine", "rel");
  for (int32_t i = 0; i < info.instrument_count; ++i) {
    const qv_instrument_info& instrument = info.instruments[i];
    std::printf("  %02X     %s\n", static_cast<unsigned>(i + 1), cli_shown(instrument.name, 0).c_str());
    for (int32_t k = 0; k < instrument.sample_count; ++k) {
      const qv_sample_info& s = instrument.samples[k];
      std::printf("  %02X.%02d  %-22s %8u %8u %8u %-9s %4u %3u %+4d %+4d%s\n", static_cast<unsigned>(i + 1), k,
                  cli_shown(s.name, 0).c_str(), s.length, s.loop_start, s.loop_length, loop_type(s.loop_type), s.bits,
                  s.volume, s.finetune, s.relative_note, s.adpcm ? " ADPCM" : "");
    }
  }
}

// A JSON string: quotes, backslashes and control bytes escaped, and each
// byte above 127 taken as the Latin-1 character it is in the file, so that
// the output is valid UTF-8 whatever the names hold.
std::string json_string(const char* text) {
  std::string out = "\"";
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text != nullptr ? text : ""); *at != 0; ++at) {
    if (*at == '"' || *at == '\\') {
      out += '\\';
      out += static_cast<char>(*at);
    } else if (*at < 0x20 || *at >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", *at);
      out += escaped;
    } else {
      out += static_cast<char>(*at);
    }
  }
  return out + "\"";
}

void print_json(const qv_info& info, const SongFacts& facts, const char* path) {
  std::string out = "{\"file\":" + json_string(path);
  out += ",\"title\":" + json_string(info.title) + ",\"tracker\":" + json_string(info.tracker);
  char version[16];
  std::snprintf(version, sizeof version, "%x.%02x", info.version >> 8, info.version & 0xFF);
  out += ",\"version\":\"" + std::string(version) + "\"";
  out += ",\"channels\":" + std::to_string(info.channels);
  out += ",\"frequencies\":\"" + std::string(info.linear_frequencies ? "linear" : "amiga") + "\"";
  out += ",\"speed\":" + std::to_string(info.default_speed) + ",\"bpm\":" + std::to_string(info.default_bpm);
  out += ",\"restart\":" + std::to_string(info.restart_position) + ",\"orders\":[";
  for (int32_t i = 0; i < info.order_count; ++i) out += (i ? "," : "") + std::to_string(info.orders[i]);
  out += "],\"pattern_rows\":[";
  for (int32_t i = 0; i < info.pattern_count; ++i) out += (i ? "," : "") + std::to_string(info.pattern_rows[i]);
  out += "],\"instruments\":[";
  for (int32_t i = 0; i < info.instrument_count; ++i) {
    const qv_instrument_info& instrument = info.instruments[i];
    out += (i ? ",{" : "{") + std::string("\"name\":") + json_string(instrument.name) + ",\"samples\":[";
    for (int32_t k = 0; k < instrument.sample_count; ++k) {
      const qv_sample_info& s = instrument.samples[k];
      out += (k ? ",{" : "{") + std::string("\"name\":") + json_string(s.name);
      out += ",\"length\":" + std::to_string(s.length) + ",\"loop_start\":" + std::to_string(s.loop_start);
      out += ",\"loop_length\":" + std::to_string(s.loop_length) + ",\"loop_type\":\"" + loop_type(s.loop_type) + "\"";
      out += ",\"bits\":" + std::to_string(s.bits) + ",\"volume\":" + std::to_string(s.volume);
      out += ",\"panning\":" + std::to_string(s.panning) + ",\"finetune\":" + std::to_string(s.finetune);
      out += ",\"relative_note\":" + std::to_string(s.relative_note) + ",\"adpcm\":" + (s.adpcm ? "true" : "false") + "}";
    }
    out += "]}";
  }
  out += "],\"length_ms\":" + (facts.ends ? std::to_string(facts.length_ms) : std::string("null"));
  out += ",\"missing_bytes\":" + std::to_string(info.missing_bytes) + "}\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

int cli_print_info(const CliOptions& options, const char* module_path) {
  std::string reason;
  qv_song* song = cli_open_song(module_path, options, &reason);
  if (song == nullptr) return cli_fail(module_path, reason.c_str());
  const SongFacts facts = cli_song_facts(song, module_path);
  const qv_info& info = *qv_get_info(song);
  if (options.json) {
    print_json(info, facts, module_path);
  } else {
    print_text(info, facts, module_path);
  }
  qv_close(song);
  return exit_ok;
}
