// Songs built with the XM writer that show where the tracker's rules and
// the strict ones part: pattern loops whose start row carries into the next
// pattern (alone and against D, B and further loops), and instruments of
// more than 16 samples. The tests play them under both rule sets;
// write_rule_cases writes them as files for compare_positions.
#pragma once

#include <string>
#include <vector>

#include "tools/xm_writer/xm_writer.h"

struct RuleCase {
  std::string name;   // also the file name, without .xm
  std::string shows;  // what the song is about, in one line
  XmModule module;
};

std::vector<RuleCase> rule_cases();
