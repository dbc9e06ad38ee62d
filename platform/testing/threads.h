// Test controls of the stand-in's threads.
#pragma once

// Threads made by CreateThread whose procedure has not yet returned.
int platform_test_threads_running();
// Makes the next CreateThread fail with a null handle.
void platform_test_fail_next_thread_create();
// The priority that the last successful SetThreadPriority asked for.
int platform_test_last_thread_priority();
