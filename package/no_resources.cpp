// The resource table of a program that takes the player from the package: it
// has no resources of the stand-in's kind, so a resource source reads as
// empty and does not load.
#include "platform/posix/win32/resource_table.h"

const EmbeddedResource embedded_resources[1] = {};
const int embedded_resource_count = 0;
