// Test controls of the stand-in's threads.
#pragma once

// Threads made by CreateThread whose procedure has not yet returned.
int threads_running();
// Makes the next CreateThread fail with a null handle.
void threads_fail_next_create();
// The priority that the last successful SetThreadPriority asked for.
int threads_last_priority();
