/*
 * Lends one disk-cache block at a time by keeping the read request that holds it. The lent
 * pointers stay good until the next GetBlock, ReleaseBlock or the destructor deletes that request.
 */
#include "base/files/FileBlockProvider.h"

#include <algorithm>

namespace ixo
{

FileBlockProvider::FileBlockProvider(FileObject* file) : m_pFile(file) {}

FileBlockProvider::~FileBlockProvider()
{
    delete m_pRequest;
}

void FileBlockProvider::GetBlock(uint32_t position, uint8_t** block, uint8_t** cursor, uint8_t** end)
{
    delete m_pRequest;
    m_pRequest = nullptr;
    *block = *cursor = *end = m_Empty;
    uint32_t blockSize = DiskCache::GetBlockSize();
    if (blockSize == 0) return;
    FileRequest* request = m_pFile->ReadBlocks(position / blockSize, 1);
    request->Wait(0);
    if (request->IsFailed()) m_bFailed = true;
    if (request->GetState() != FileRequest::STATE_COMPLETE || request->GetBlockCount() == 0)
    {
        delete request;
        return;
    }
    m_pRequest = request;
    CacheBlock* lent = request->GetBlock(0);
    // With 4096-byte blocks, position 5000 reads block 1 at offset 904; if that block holds only
    // 500 bytes, the cursor is held at its end.
    uint32_t offset = position % blockSize;
    *block = lent->m_pData;
    *cursor = lent->m_pData + std::min(offset, lent->m_ulBytes);
    *end = lent->m_pData + lent->m_ulBytes;
}

void FileBlockProvider::ReleaseBlock(uint8_t*)
{
    delete m_pRequest;
    m_pRequest = nullptr;
}

}  // namespace ixo
