// How the outputs that the controls ask for decide a run's exit status: a
// capture or a wav: file that could not be written, or a capture of a frame
// the run never presented, makes a run that would end with 0 end with 1.
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/posix/stand_in.h"

using namespace stand_in;

namespace {

std::atomic<bool> an_output_failed{false};

}  // namespace

void stand_in::output_failed() { an_output_failed.store(true); }

UINT stand_in::run_exit_status(UINT status) {
  if (status != 0) return status;  // the run failed already, and said why
  const StandInSettings& settings = stand_in_settings();
  const int presented = stand_in_counters().presented_frames.load();
  if (settings.capture_frame > presented) {
    std::fprintf(stderr, "%s: QUINTAVELL_CAPTURE: frame %d was never presented (the run ended after %d)\n",
                 program_invocation_short_name, settings.capture_frame, presented);
    return 1;
  }
  return an_output_failed.load() ? 1 : 0;
}
