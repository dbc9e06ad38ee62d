// The test controls of threads.h.
#include "platform/testing/threads.h"

#include "platform/posix/stand_in.h"

using namespace stand_in;

int platform_test_threads_running() { return threads_running(); }

void platform_test_fail_next_thread_create() { threads_fail_next_create(); }

int platform_test_last_thread_priority() { return threads_last_priority(); }
