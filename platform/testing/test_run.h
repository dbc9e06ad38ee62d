// Inside the test controls: the settings of a test run. Any control that
// sets the driver, the ticks, resources or the escape makes the run a test
// run, with the headless video from then on.
#pragma once

#include "platform/posix/stand_in.h"

stand_in::StandInSettings& test_run_settings();
