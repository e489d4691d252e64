// Foundation services called by the spine; each body is an empty placeholder
// until its module lands, except the file-existence answers, which the
// start-up checks need to run at all.

#include "engine/ENGine/pending/ENGpendingFoundation.h"

#include "platform/crt/CRTrand.h"
#include "platform/os/OSfile.h"

namespace ixo
{
// not built yet
FileManager* FileManager::GetInstance()
{
    static FileManager s_Instance;
    return &s_Instance;
}

// not built yet: answers from the host file system, relative to the current folder.
bool FileManager::FileExists(const char* path)
{
    return OS_FileExists(path);
}
}  // namespace ixo

uint32_t BIG_gul_OpenFile = 0;

void BIG_SetRedirectSelector(uint32_t) {}  // not built yet

// not built yet: only checks that the container exists.
void BIG_Open(const char* path)
{
    BIG_gul_OpenFile = OS_FileExists(path) ? 1 : 0;
}

// not built yet
void BIG_Close()
{
    BIG_gul_OpenFile = 0;
}

void BIG_FreeReadBuffers() {}  // not built yet

// not built yet
uint32_t BIG_GetGlobalAIKey()
{
    return 0xFFFFFFFFu;
}

void BIG_CreateReadAheadStream(const char*) {}  // not built yet
void LOA_InitAddressTables() {}                 // not built yet
void LOA_ClearAddressTables() {}                // not built yet
void LOA_InitKeyTable() {}                      // not built yet
void ARR_InitRegistry() {}                      // not built yet
void ARR_CloseRegistry() {}                     // not built yet
void ARR_CompactAllTables() {}                  // not built yet
// not built yet: only the seed of the random sequence.
void MATH_Init()
{
    CRT_srand(1);
}
