// Stand-in declarations: filled in by the service's own code.
#pragma once

#include "base_types.h"
