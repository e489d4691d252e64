#pragma once
// The engine's own multichannel ADPCM (decoder type 2): 4-bit codes with a
// pole-zero predictor (mode 1) or 6-bit codes with a scale-factor-only
// predictor (other modes), 1, 2, 4 or 6 channels (4 and 6 only as 4-bit
// codes coded channel by channel), and periodic state records so that a
// seek can resume mid-stream.
//
// The data: an 8-byte lead-in, a 48-byte header of twelve u32 words
// {version 8, -, blocks, samples in the last block, samples per block (all
// channels), blocks per state record, -, joint flag, -, bits per code, mode,
// channels}, then blocks of (samples x bits / 8 + 1) bytes, with a state
// record of channels x 52 bytes after every (blocks per state record)
// blocks while blocks follow. A block's codes are packed into little-endian
// u32 words, most significant bits first, frame by frame, channel by channel.

#include "sound/SNDdecoder.h"

#include <cstdint>

/// One channel's state: 13 u32 words, also the layout of a state record.
/// 1 scale factor; 2, 3 the last two zero-section predictions (in a state
/// record, word 2's low 16 bits are also the first output frame of the block
/// that follows, in place of its first code's sample); 4 pole
/// coefficients (a1, a2); 6, 7 zero coefficients (b1..b4); 8 the last two
/// samples (4-bit) or the last sample (6-bit); 10, 11 the last four
/// differences, newest first (4-bit) or 10 the last difference (6-bit);
/// 12 the fifth-last difference.
struct SND_tdst_AdpcmChannelState
{
    uint32_t aul_Words[13];
};

/// The state a decoder starts from: scale factor 5, every other word 0.
void SND_AdpcmResetState(SND_tdst_AdpcmChannelState* state);
/// Decodes one code into the state; the new sample (its low 16 bits).
/// Codes outside the tables (15, 63) decode as the largest step.
int16_t SND_AdpcmDecode4(SND_tdst_AdpcmChannelState* state, uint32_t code);
int16_t SND_AdpcmDecode6(SND_tdst_AdpcmChannelState* state, uint32_t code);

/// The fields of the 48-byte header that shape the data.
struct SND_tdst_AdpcmHeader
{
    uint32_t ul_Version;
    uint32_t ul_Blocks;
    uint32_t ul_LastSamples;
    uint32_t ul_BlockSamples;
    uint32_t ul_BlocksPerRecord;  // 0: no state records
    uint32_t ul_Joint;
    uint32_t ul_Bits;
    uint32_t ul_Mode;
    uint32_t ul_Channels;
};

/// Bytes of a block of samples codes.
inline uint32_t SND_AdpcmBlockBytes(uint32_t samples, uint32_t bits)
{
    return uint32_t(uint64_t(samples) * bits / 8 + 1);
}

class TAdpcm : public TDecoder
{
public:
    ~TAdpcm() override;
    /// 16 bits and 1, 2, 4 or 6 channels.
    bool IsFormatValid(const SndFormat* format) override;
    int32_t SetFormat(const SndFormat* format) override;
    /// Carried out by the next pull: it resumes at the frame of time.
    void SetPosition(SndReal time) override;
    SndReal GetPosition() override;
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;
    void Reset() override;
    uint32_t InputBytesPerBuffer() override { return 1153; }

private:
    int32_t Fill(uint32_t bytes, void* caller);
    int32_t Fail(const char* what);
    int32_t ReadHeader(void* caller);
    int32_t Prepare();
    void Seek();
    int32_t NextBlock(void* caller);
    uint32_t DecodeBlock(uint32_t samples);
    uint32_t Deliver(int16_t* output, uint32_t room);
    uint32_t BlockFrames(uint32_t block) const;

    SND_tdst_AdpcmHeader m_stHeader = {};
    SND_tdst_AdpcmChannelState* m_pStates = nullptr;
    uint32_t m_ulStateChannels = 0;
    uint8_t* m_pBytes = nullptr;     // input gathered for the unit being read
    uint32_t m_ulBytesCapacity = 0;
    uint32_t m_ulBytesHeld = 0;
    int16_t* m_pOutput = nullptr;    // decoded frames of the last block
    uint32_t m_ulOutputCapacity = 0;
    uint32_t m_ulWaiting = 0;        // frames of the last block not delivered
    uint32_t m_ulWaitingAt = 0;
    uint32_t m_ulFrameBytes = 2;
    uint32_t m_ulHeaderRead = 0;
    uint32_t m_ulRecordDue = 0;
    uint32_t m_ulRecordFrame = 0;    // the next block starts with the record's frame
    int16_t m_awRecordFrame[6] = {};
    uint32_t m_ulBlock = 0;          // blocks read
    uint32_t m_ulSinceRecord = 0;
    uint32_t m_ulPosition = 0;       // frames delivered (or the seek target)
    uint32_t m_ulSeekPending = 0;
    uint32_t m_ulSkip = 0;
    uint32_t m_ulEnd = 0;
};
