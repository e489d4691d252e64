#include "sdk/BIGfiles/LOAding/LOAyield.h"

int ENG_gb_DynamicLoading = 0;
int ENG_gb_Quit = 0;

void cLoader::Yield(const char* /*stepName*/, int32_t /*step*/, uint32_t /*word*/) {}
