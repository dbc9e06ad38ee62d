// The program's one-line messages on stderr, and how a value from outside
// is shown in them.
#include <langinfo.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "player/cli/cli.h"

namespace {

// The length of the UTF-8 sequence at `text` when it is a whole, shortest
// encoding of a printable character (not a C1 control, no surrogate); 0
// when it is not.
size_t printable_utf8(const unsigned char* text) {
  const unsigned char lead = text[0];
  size_t length;
  uint32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (text[i] & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0xA0) return 0;
  return length;
}

}  // namespace

bool cli_utf8() {
  static const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  return utf8;
}

std::string cli_shown(const char* text, size_t most) {
  std::string shown;
  size_t characters = 0;
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  while (*at != '\0') {
    if (most != 0 && characters == most) return shown + "...";
    const size_t sequence = *at >= 0x80 && cli_utf8() ? printable_utf8(at) : 0;
    if (sequence != 0) {
      shown.append(reinterpret_cast<const char*>(at), sequence);
      at += sequence;
    } else if (*at < 0x20 || *at >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", *at);
      shown += escaped;
      ++at;
    } else {
      shown += static_cast<char>(*at++);
    }
    ++characters;
  }
  return shown;
}

int cli_fail(const char* path, const char* reason, int status) {
  std::fflush(stdout);  // what came before goes out before the error
  std::fprintf(stderr, "quintavell-play: %s: %s\n", cli_shown(path, 0).c_str(), reason);
  return status;
}

int cli_fail(const char* path, const char* reason) { return cli_fail(path, reason, exit_failed); }

void cli_warn(const CliOptions& options, const char* path, const char* text) {
  std::fflush(stdout);
  if (!options.quiet) std::fprintf(stderr, "quintavell-play: %s: warning: %s\n", cli_shown(path, 0).c_str(), text);
}
