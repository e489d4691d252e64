#pragma once
// Foundation services the engine's start-up calls: the container and the
// loader's key table, all built; this header only gathers them.

#include "sdk/BIGfiles/BIGio.h"

#include "sdk/BIGfiles/LOAding/LOAresolve.h"
