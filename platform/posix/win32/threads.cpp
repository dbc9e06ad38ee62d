// The stand-in's threads over the C++ threads of the system. A thread record
// lives until both its handle is closed and its procedure has returned, so a
// handle may be closed while the thread runs on, as on Windows.
#include "platform/posix/win32/threads.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/posix/stand_in.h"

using namespace stand_in;

namespace {

struct ThreadObject final : KernelObject {
  std::mutex lock;
  std::condition_variable ended_signal;
  bool ended = false;
  int references = 2;  // 2: the handle and the running procedure
  pthread_t native{};

  void release() {
    bool last;
    {
      std::lock_guard<std::mutex> hold(lock);
      last = --references == 0;
    }
    if (last) delete this;
  }
  void close() override { release(); }
};

std::atomic<int> threads_alive{0};
std::atomic<bool> next_create_fails{false};
std::atomic<DWORD> next_thread_id{1};
std::atomic<int> last_priority_set{THREAD_PRIORITY_NORMAL};

ThreadObject* as_thread(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<ThreadObject*>(static_cast<KernelObject*>(handle));
}

// How each published priority is asked of the scheduler: real-time policies
// for the levels above normal, the ordinary one below.
struct PriorityRequest {
  int priority;
  int policy;
  bool top_level;  // the highest real-time level rather than the lowest
};
constexpr PriorityRequest priority_requests[] = {
    {THREAD_PRIORITY_IDLE, SCHED_OTHER, false},         {THREAD_PRIORITY_LOWEST, SCHED_OTHER, false},
    {THREAD_PRIORITY_BELOW_NORMAL, SCHED_OTHER, false}, {THREAD_PRIORITY_NORMAL, SCHED_OTHER, false},
    {THREAD_PRIORITY_ABOVE_NORMAL, SCHED_FIFO, false},  {THREAD_PRIORITY_HIGHEST, SCHED_FIFO, false},
    {THREAD_PRIORITY_TIME_CRITICAL, SCHED_FIFO, true},
};

}  // namespace

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD flags, LPDWORD thread_id) {
  if (start == nullptr || flags != 0 || next_create_fails.exchange(false)) return nullptr;
  ThreadObject* object = new ThreadObject;
  threads_alive.fetch_add(1);
  std::thread body([object, start, parameter] {
    start(parameter);
    threads_alive.fetch_sub(1);
    {
      std::lock_guard<std::mutex> hold(object->lock);
      object->ended = true;
    }
    object->ended_signal.notify_all();
    object->release();
  });
  object->native = body.native_handle();
  body.detach();
  if (thread_id != nullptr) *thread_id = next_thread_id.fetch_add(1);
  return static_cast<KernelObject*>(object);
}

BOOL WINAPI SetThreadPriority(HANDLE handle, int priority) {
  ThreadObject* object = as_thread(handle);
  if (object == nullptr) return FALSE;
  for (const PriorityRequest& request : priority_requests) {
    if (request.priority != priority) continue;
    last_priority_set.store(priority);
    std::lock_guard<std::mutex> hold(object->lock);
    if (object->ended) return TRUE;  // nothing left to schedule
    sched_param level{};
    if (request.policy != SCHED_OTHER)
      level.sched_priority =
          request.top_level ? sched_get_priority_max(request.policy) : sched_get_priority_min(request.policy);
    // Refused (no right to real-time scheduling): the thread keeps its policy.
    pthread_setschedparam(object->native, request.policy, &level);
    return TRUE;
  }
  return FALSE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  ThreadObject* object = as_thread(handle);
  if (object == nullptr) return WAIT_FAILED;
  std::unique_lock<std::mutex> hold(object->lock);
  auto has_ended = [object] { return object->ended; };
  if (milliseconds == INFINITE) {
    object->ended_signal.wait(hold, has_ended);
    return WAIT_OBJECT_0;
  }
  return object->ended_signal.wait_for(hold, std::chrono::milliseconds(milliseconds), has_ended) ? WAIT_OBJECT_0
                                                                                                 : WAIT_TIMEOUT;
}

int stand_in::threads_running() { return threads_alive.load(); }

void stand_in::threads_fail_next_create() { next_create_fails.store(true); }

int stand_in::threads_last_priority() { return last_priority_set.load(); }
