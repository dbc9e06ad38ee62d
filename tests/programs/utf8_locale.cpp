// The programs print their text in the character set of the locale they run
// in (an em dash in UTF-8, a hyphen in plain ASCII). The tests expect UTF-8
// whatever locale the machine gives them; a test that wants another names it
// in its own command line (LC_ALL=C ...), which wins over this.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool utf8_locale = setenv("LC_ALL", "C.UTF-8", 1) == 0;

}  // namespace
