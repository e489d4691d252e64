#pragma once
// The collision readers the object reader queues its zone-set and
// collision-set references with.

#include "collision/COLload.h"
