// The AI tt file reader (see AIFileFuzz.h): the input replaces the kit's
// tt file of a loaded and prepared instance.

#include "AIFileFuzz.h"

KOO_AI_FILE_FUZZ_TARGET(aifuzz::kTableFile)
