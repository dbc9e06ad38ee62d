/* Read ahead of every source of the player (the build's -include): the
 * public calls are declared under default visibility, while everything else
 * the player defines is hidden (-fvisibility=hidden). A definition keeps the
 * visibility of its first declaration, so the qv_ calls are what the shared
 * library can export, wherever in the player they are defined. */
#pragma GCC visibility push(default)
#include "player/include/quintavell/quintavell.h"
#pragma GCC visibility pop
