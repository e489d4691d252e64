#pragma once
// A block-stream provider over a file of the virtual file system: each block
// it lends is the disk-cache block holding the stream's position, read through
// the file's device. Past the end of the file (or when the cache had no free
// block) it lends an empty block, so a reader sees the end of the data.

#include "base/files/FileDevice.h"
#include "base/streams/BlockStream.h"

namespace ixo
{

class FileBlockProvider : public BlockProvider
{
public:
    /// file stays owned by the caller and must outlive the provider.
    explicit FileBlockProvider(FileObject* file);
    ~FileBlockProvider() override;

    void GetBlock(uint32_t position, uint8_t** block, uint8_t** cursor, uint8_t** end) override;
    void Flush(uint8_t*, uint8_t*) override {}
    void ReleaseBlock(uint8_t* block) override;

    /// True once a block could not be read because every cache block was taken.
    bool HasFailed() const { return m_bFailed; }

private:
    FileObject* m_pFile;
    FileRequest* m_pRequest = nullptr;  // holds the lent block
    uint8_t m_Empty[1] = {};
    bool m_bFailed = false;
};

}  // namespace ixo
