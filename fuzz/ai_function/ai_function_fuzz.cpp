// The AI function file reader (see AIFileFuzz.h): the input replaces the kit's
// function file of a loaded and prepared instance.

#include "AIFileFuzz.h"

KOO_AI_FILE_FUZZ_TARGET(aifuzz::kFunctionFile)
