// One song that uses what the layouts of XM versions 0x0102, 0x0103 and
// 0x0104 order differently: several instruments (one without samples, one
// with three samples of every format), stored and empty patterns, a pattern
// the orders add, and notes and effects on every channel.
#pragma once

#include "tools/xm_writer/xm_writer.h"

// The song in the layout of the given version.
XmModule layout_song(uint16_t version);
