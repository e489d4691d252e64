#pragma once
// The mixing chain's node base and pull protocol. Every software voice is
// pulled as a small graph: source, decoder, resampler, panner, volume, then
// the mixer, whose output the renderer pulls through the manager's
// resampler. All audio is 16-bit signed PCM interleaved by frame.
//
// A pull asks a node for count frames (a source node: bytes) into a buffer;
// the node stores how many it wrote and answers a result code. A paused (1)
// or finished (2) node writes nothing and answers its state.

#include "sound/SNDtypes.h"

#include <cstdint>

struct SND_tdst_BinRes;

enum : int32_t
{
    SND_C_PullData = 0,
    SND_C_PullPaused = 1,
    SND_C_PullFinished = 2,
    SND_C_PullSilence = 3,
    SND_C_PullEnd = 4,
    SND_C_PullNearEnd = 5,
    SND_C_PullStarving = 6,
    SND_C_PullSilentEnd = 7,
    SND_C_PullSilentNearEnd = 8,
    SND_C_PullError = -1,
};

enum : uint32_t
{
    SND_C_NodeRunning = 0,
    SND_C_NodePaused = 1,
    SND_C_NodeFinished = 2,
};

struct SndRequest
{
    uint32_t ul_Count;
    int16_t* p_Buffer;
};

class SndNode
{
public:
    SndNode() = default;
    SndNode(const SndNode&) = delete;
    SndNode& operator=(const SndNode&) = delete;

    /// 0 connected, -1 refused.
    virtual int32_t Connect(SndNode* input);
    /// Swaps old for new; the old one is reconnected when new is refused.
    virtual int32_t ReplaceInput(SndNode* input, SndNode* old);
    virtual int32_t Disconnect(SndNode* input);
    virtual bool IsFormatCompatible(const SndFormat* format);
    /// Kind non-zero, 16 bits, 1 or 2 channels.
    virtual bool IsFormatValid(const SndFormat* format);
    virtual int32_t SetFormat(const SndFormat* format);
    virtual void SetVolume(SndReal) {}
    virtual void SetPosByte(uint32_t) {}
    virtual SndReal GetPosByte() { return SND_C_MinusOne; }
    virtual void SetPosition(SndReal) {}
    virtual SndReal GetPosition() { return SND_C_MinusOne; }
    virtual int32_t Reserved() { return 0; }
    virtual bool IsFinished() { return m_ulState == SND_C_NodeFinished; }
    virtual int32_t GetSourceData(SndRequest*, uint32_t* out, void*);
    virtual int32_t GetData(SndRequest*, uint32_t* out, void*);
    virtual void Reset() { m_ulState = SND_C_NodeRunning; }
    virtual ~SndNode() = default;

    /// State 1 only from 0; answers the previous state.
    uint32_t Pause();
    /// State 0 only from 1.
    void Resume();
    const SndFormat& Format() const { return m_stFormat; }

    SND_tdst_BinRes* m_pRes = nullptr;
    uint32_t m_ulState = SND_C_NodeRunning;
    uint32_t m_ulInputs = 0;
    SndFormat m_stFormat = {0, 0, 0, 0};

protected:
    SndNode* m_pInput = nullptr;
};

/// Grows an 8-byte aligned work buffer to at least bytes; false when it cannot.
bool SND_GrowWorkBuffer(int16_t** buffer, uint32_t* capacity, uint64_t bytes);
void SND_FreeWorkBuffer(int16_t** buffer, uint32_t* capacity);

inline int16_t SND_Saturate16(int32_t value)
{
    return int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}
