// Counts the program's heap allocations through operator new, so that a test
// can show that a stretch of code allocates nothing.
#pragma once

#include <cstdint>

// Allocations made through any form of operator new since the program started.
uint64_t alloc_counter_count();
