#pragma once
// Foundation services the engine's start-up calls whose bodies are not built
// yet: the loader's key table.

#include "sdk/BIGfiles/BIGio.h"

#include "sdk/BIGfiles/LOAding/LOAresolve.h"
