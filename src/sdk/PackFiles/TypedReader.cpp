/*
 * Each element type in the header's list gets one Read and one ReadArray generated here. In
 * TypedReader both take the same path: the tracer is told, the bytes are fetched from the block
 * stream by element size, and a bool is then brought to 0 or 1. The base class knows no stream, so
 * its array read is built on the virtual single Read alone. Reads through one TypedReader share
 * its stream, so the order of calls decides which bytes a value gets.
 */
#include "sdk/PackFiles/TypedReader.h"

#include <cstring>

namespace ixo
{

// Each element goes through a local and memcpy, so the destination and stride need not be aligned
// for T: with stride 6, element 3 lands at byte 18.
#define TYPED_READER_ARRAY(T, code)                                                         \
    uint32_t TypedReaderBase::ReadArray(T* destination, uint32_t count, uint32_t stride)    \
    {                                                                                       \
        auto* out = reinterpret_cast<uint8_t*>(destination);                                \
        for (uint32_t i = 0; i < count; ++i)                                                \
        {                                                                                   \
            T value{};                                                                      \
            Read(&value);                                                                   \
            std::memcpy(out + static_cast<size_t>(i) * stride, &value, sizeof(T));          \
        }                                                                                   \
        return count;                                                                       \
    }
TYPED_READER_TYPES(TYPED_READER_ARRAY)
#undef TYPED_READER_ARRAY

void TypedReader::Trace(uint32_t type, uint32_t count)
{
    // An array is reported once, with the position of its first element and its full count, not
    // once for each element.
    if (m_pTracer) m_pTracer->Trace(m_Stream.GetPosition(), type, count);
}

void TypedReader::ReadRaw(void* out, uint32_t size)
{
    switch (size)
    {
    case 1: m_Stream.ReadByte(out); break;
    case 2: m_Stream.Read2(out); break;
    case 4: m_Stream.Read4(out); break;
    // Size 8 takes the default branch, so a wider type added to the list would need a case of its
    // own, here and in ReadRawArray.
    default: m_Stream.Read8(out); break;
    }
}

uint32_t TypedReader::ReadRawArray(void* destination, uint32_t count, uint32_t stride, uint32_t size)
{
    switch (size)
    {
    case 1: return m_Stream.ReadArray1(destination, count, stride);
    case 2: return m_Stream.ReadArray2(destination, count, stride);
    case 4: return m_Stream.ReadArray4(destination, count, stride);
    default: return m_Stream.ReadArray8(destination, count, stride);
    }
}

namespace
{
// A value is read as raw bytes and then stored; bool is one stored byte and
// any non-zero byte reads as 1, so a bool never holds another value.
template <class T>
void Store(T* value, const uint8_t* raw)
{
    std::memcpy(value, raw, sizeof(T));
}

void Store(bool* value, const uint8_t* raw)
{
    *value = raw[0] != 0;
}

template <class T>
void Normalise(T*, uint32_t, uint32_t)
{
}

// As a non-template overload this is preferred to the empty template, so only bool arrays get the
// second pass. It works on bytes because a stored 5 is not a valid bool until it has become 1.
void Normalise(bool* destination, uint32_t count, uint32_t stride)
{
    auto* bytes = reinterpret_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i) bytes[static_cast<size_t>(i) * stride] = bytes[static_cast<size_t>(i) * stride] != 0;
}
}  // namespace

#define TYPED_READER_SINGLE(T, code)                  \
    void TypedReader::Read(T* value)                  \
    {                                                 \
        Trace(code, 1);                               \
        uint8_t raw[sizeof(T)] = {};                  \
        ReadRaw(raw, sizeof(T));                      \
        Store(value, raw);                            \
    }
TYPED_READER_TYPES(TYPED_READER_SINGLE)
#undef TYPED_READER_SINGLE

#define TYPED_READER_ARRAY(T, code)                                                      \
    uint32_t TypedReader::ReadArray(T* destination, uint32_t count, uint32_t stride)     \
    {                                                                                    \
        Trace(code, count);                                                              \
        uint32_t read = ReadRawArray(destination, count, stride, sizeof(T));             \
        Normalise(destination, read, stride);                                            \
        return read;                                                                     \
    }
TYPED_READER_TYPES(TYPED_READER_ARRAY)
#undef TYPED_READER_ARRAY

void TypedReader::TracerCall1()
{
    if (m_pTracer) m_pTracer->Call1();
}

void TypedReader::TracerCall2()
{
    if (m_pTracer) m_pTracer->Call2();
}

void TypedReader::TracerCall3()
{
    if (m_pTracer) m_pTracer->Call3();
}

}  // namespace ixo
