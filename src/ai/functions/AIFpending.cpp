// Ids of the library functions later work builds, by the file of
// ai/functions/ that will hold them: each row runs the fatal report
// "AI function 0x%04X is not built yet" until its file lands and the ids
// move to its table.

#include "ai/functions/AIfunctions.h"

const char* const AI_gsz_PendingIds =
    // AIFobjphysics.cpp
    "0x2122 "
    // AIFsfx.cpp
    "0x3c9a-0x3c9b "
    // AIFmodifier.cpp
    "0x3d69-0x3d71 "
;
