#pragma once
// Typed reads over a block-stream reader: single values and arrays of the
// twelve element types, copied as stored (no byte swapping). An optional
// tracer hears of every read (stream position, type code, element count)
// before it happens.

#include "base/streams/BlockStream.h"

#include <cstdint>

namespace ixo
{

/// Element types in slot order, with their type codes.
#define TYPED_READER_TYPES(X) \
    X(char, 11)               \
    X(bool, 10)               \
    X(double, 9)              \
    X(float, 8)               \
    X(uint64_t, 7)            \
    X(int64_t, 6)             \
    X(uint32_t, 5)            \
    X(int32_t, 4)             \
    X(uint16_t, 3)            \
    X(int16_t, 2)             \
    X(uint8_t, 1)             \
    X(int8_t, 0)

class TypedReaderTracer
{
public:
    virtual ~TypedReaderTracer() = default;
    virtual void Trace(uint32_t position, uint32_t type, uint32_t count) = 0;
    virtual void Call1() = 0;
    virtual void Call2() = 0;
    virtual void Call3() = 0;
};

class TypedReaderBase
{
public:
    virtual ~TypedReaderBase() = default;
    virtual bool IsReader() = 0;  // true for readers
    virtual bool IsWriter() = 0;  // false for readers
    /// count elements placed stride bytes apart; answers the count. By
    /// default a loop of the matching single read.
#define TYPED_READER_ARRAY(T, code) virtual uint32_t ReadArray(T* destination, uint32_t count, uint32_t stride);
    TYPED_READER_TYPES(TYPED_READER_ARRAY)
#undef TYPED_READER_ARRAY
#define TYPED_READER_SINGLE(T, code) virtual void Read(T* value) = 0;
    TYPED_READER_TYPES(TYPED_READER_SINGLE)
#undef TYPED_READER_SINGLE
    virtual void TracerCall1() = 0;
    virtual void TracerCall2() = 0;
    virtual void TracerCall3() = 0;
};

class TypedReader : public TypedReaderBase
{
public:
    /// Reads through provider (owned by the caller); tracer may be null.
    explicit TypedReader(BlockProvider* provider, TypedReaderTracer* tracer = nullptr)
        : m_Stream(provider), m_pTracer(tracer)
    {
    }
    bool IsReader() override { return true; }
    bool IsWriter() override { return false; }
#define TYPED_READER_ARRAY(T, code) uint32_t ReadArray(T* destination, uint32_t count, uint32_t stride) override;
    TYPED_READER_TYPES(TYPED_READER_ARRAY)
#undef TYPED_READER_ARRAY
#define TYPED_READER_SINGLE(T, code) void Read(T* value) override;
    TYPED_READER_TYPES(TYPED_READER_SINGLE)
#undef TYPED_READER_SINGLE
    void TracerCall1() override;
    void TracerCall2() override;
    void TracerCall3() override;

    uint32_t GetPosition() const { return m_Stream.GetPosition(); }

private:
    void Trace(uint32_t type, uint32_t count);
    void ReadRaw(void* out, uint32_t size);
    uint32_t ReadRawArray(void* destination, uint32_t count, uint32_t stride, uint32_t size);

    BlockReaderStream m_Stream;
    TypedReaderTracer* m_pTracer;
};

}  // namespace ixo
