#include "sdk/BIGfiles/LOAding/LOAyield.h"

void cLoader::Yield(const char* /*stepName*/, int32_t /*step*/, uint32_t /*word*/) {}
