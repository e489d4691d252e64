#pragma once
// Foundation services the spine calls whose modules are not built yet:
// the virtual file system's existence query, the content container's open,
// close and read buffers, the loader's key tables, the growable-table registry
// and the math start-up.

#include <cstdint>

namespace ixo
{
/// The virtual file system singleton.
class FileManager
{
public:
    static FileManager* GetInstance();
    /// True when the path names an existing file.
    bool FileExists(const char* path);
};
}  // namespace ixo

/// Set while the container is open: the file it reads.
extern uint32_t BIG_gul_OpenFile;
void BIG_SetRedirectSelector(uint32_t selector);
void BIG_Open(const char* path);
void BIG_Close();
void BIG_FreeReadBuffers();
/// The content key of the global AI instance named in the container's header.
uint32_t BIG_GetGlobalAIKey();
/// The container's read-ahead stream on a mount.
void BIG_CreateReadAheadStream(const char* mount);

void LOA_InitAddressTables();
void LOA_ClearAddressTables();
void LOA_InitKeyTable();

void ARR_InitRegistry();
void ARR_CloseRegistry();
void ARR_CompactAllTables();

void MATH_Init();
