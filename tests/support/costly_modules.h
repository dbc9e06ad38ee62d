// Small files that once cost a great deal to load or to dump: fixtures for
// the loader's tests and seeds for the fuzzers, made with the XM writer.
#pragma once

#include <cstdint>

#include "tools/xm_writer/xm_writer.h"

// 255 channels, one stored pattern of 65535 rows with a packed size of 1 and
// one byte of data, no instruments: 346 bytes that claim 16.7 million cells.
XmModule costly_long_pattern_cut_short();

// `patterns` stored patterns of 65535 rows on 32 channels, each with packed
// size 0 and no data (9 bytes each): 65535 of them make 590 KB.
XmModule costly_empty_patterns(int patterns);

// 32 channels, speed 1 and BPM 65535 (a tick a frame), notes on every row of
// every channel playing one short sample.
XmModule costly_fast_tempo();

// One pattern of 65535 rows on 32 channels whose data ends after a few cells,
// followed by `patterns_after` more pattern headers that the file no longer
// holds, then instruments with sample lengths of 4 GB: everything after the
// cut reads as zeros.
XmModule costly_cut_inside_a_huge_pattern(int patterns_after);
