#pragma once
// Decoder nodes: the node after the source in a player's chain. A decoder
// pulls raw bytes from its source and delivers 16-bit PCM frames. Three
// codecs: plain PCM (`TPcm`, type 1), the engine's multichannel ADPCM
// (`TAdpcm`, type 2, in SNDadpcm.h) and IMA-ADPCM (`TImaAdpcm`, type 3).
// Bytes that arrive in pieces (a starving stream) are carried to the next
// pull, so a decoder never loses its place.

#include "sound/SNDnode.h"

#include <cstdint>

class TDecoder : public SndNode
{
public:
    /// Only a source's raw bytes (kind 2).
    bool IsFormatCompatible(const SndFormat* format) override { return format && format->ul_Kind == 2; }
    /// Input bytes one renderer buffer (0.4 s) needs.
    virtual uint32_t InputBytesPerBuffer() = 0;
    SndNode* Input() const { return m_pInput; }
};

/// 16-bit PCM as stored: frames = bytes >> shift.
class TPcm : public TDecoder
{
public:
    int32_t SetFormat(const SndFormat* format) override;
    void SetPosition(SndReal time) override;
    SndReal GetPosition() override;
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;
    uint32_t InputBytesPerBuffer() override;

private:
    uint32_t m_ulShift = 1;
};

/// One IMA-ADPCM channel.
struct SND_tdst_ImaState
{
    int16_t w_Predictor;
    int16_t w_Index;
};

/// Decodes one 4-bit code into the channel state; the new sample.
int16_t SND_ImaDecode(SND_tdst_ImaState* state, uint32_t code);

/// IMA-ADPCM data: a 28-byte header (version 5), 10 raw frames, then the
/// codes (mono: two samples a byte, high nibble first; stereo: one frame a
/// byte, high nibble left), and optionally one final sample. Cannot seek.
class TImaAdpcm : public TDecoder
{
public:
    ~TImaAdpcm() override;
    int32_t SetFormat(const SndFormat* format) override;
    SndReal GetPosition() override;
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;
    void Reset() override;
    uint32_t InputBytesPerBuffer() override;

private:
    int32_t Fail(const char* text);
    bool ReadHeader(const uint8_t* bytes);
    uint32_t Consume(const uint8_t* bytes, uint32_t count, int16_t* output, uint32_t room);
    uint32_t AppendEnd(int16_t* output, uint32_t room);

    uint32_t m_ulShift = 1;
    uint32_t m_ulDelivered = 0;
    uint32_t m_ulRawLeft = 10;
    uint32_t m_ulCapacity = 0;
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_ulCarried = 0;  // bytes of an incomplete unit kept at the buffer's start
    SND_tdst_ImaState m_astState[2] = {};
    uint32_t m_ulStereo = 0;
    uint8_t m_aucHeader[28] = {};
    int16_t m_wPending = 0;
    uint32_t m_ulPending = 0;
    uint32_t m_ulHeaderRead = 0;
    uint32_t m_ulEndPending = 0;
};

/// Makes the decoder of a type for a PCM format: 0 with the node, or -1
/// (type 4 makes nothing; an unknown type is reported).
int32_t Create_TDecoder(TDecoder** out, const SndFormat* format, uint32_t type, SND_tdst_BinRes* owner);
