#pragma once
// Byte buffers carrying the data of profile chunks between the profile file
// and the modules that own the data (input bindings, settings), and the
// checksum that guards chunks and saved games.

#include <cstddef>
#include <cstdint>

/// Appends bytes; grows to the needed size plus 262,144 bytes. Out of memory
/// throws ixo::MemoryException. Reset keeps the memory.
class PCChunkWriter
{
public:
    PCChunkWriter() = default;
    ~PCChunkWriter() { Free(); }
    PCChunkWriter(const PCChunkWriter&) = delete;
    PCChunkWriter& operator=(const PCChunkWriter&) = delete;

    void Write(const void* data, size_t size);
    void WriteU8(uint8_t v) { Write(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteF32(float v);
    void Reset() { m_Length = 0; }
    void Free();
    const uint8_t* GetData() const { return m_pData; }
    size_t GetLength() const { return m_Length; }
    size_t GetCapacity() const { return m_Capacity; }

private:
    uint8_t* m_pData = nullptr;
    size_t m_Length = 0;
    size_t m_Capacity = 0;
};

/// Reads bytes in order. A read of n bytes fails (false, nothing copied, the
/// position kept) when fewer than n remain; a read of 0 bytes succeeds.
class PCChunkReader
{
public:
    PCChunkReader() = default;
    ~PCChunkReader() { Free(); }
    PCChunkReader(const PCChunkReader&) = delete;
    PCChunkReader& operator=(const PCChunkReader&) = delete;

    /// Copies size bytes in; the position goes back to 0.
    void SetData(const void* data, size_t size);
    bool Read(void* out, size_t size);
    bool ReadU8(uint8_t* v) { return Read(v, 1); }
    bool ReadU16(uint16_t* v);
    bool ReadU32(uint32_t* v);
    bool ReadF32(float* v);
    void Free();
    size_t GetLength() const { return m_Length; }
    size_t GetPosition() const { return m_Position; }

private:
    uint8_t* m_pData = nullptr;
    size_t m_Length = 0;
    size_t m_Position = 0;
    size_t m_Capacity = 0;
};

/// The checksum of profile chunks and saved games: the reflected CRC-32 of
/// polynomial 0x04C11DB7 started at 0xFFFFFFFF, with no final inversion.
uint32_t PC_Checksum(const void* data, size_t size);

/// Little-endian field access for the fixed headers of profile and save files.
uint32_t PC_GetU32(const uint8_t* p);
void PC_PutU32(uint8_t* p, uint32_t v);
uint16_t PC_GetU16(const uint8_t* p);
void PC_PutU16(uint8_t* p, uint16_t v);
