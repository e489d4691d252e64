/*
 * Decodes block-based ADPCM with 4-bit or 6-bit codes into interleaved 16-bit samples, as a node
 * that pulls bytes from its input. GetData first has the header read and checked, then loops:
 * NextBlock gathers a state record when one is due and a whole block, DecodeBlock turns it into
 * samples, and Deliver copies frames out. Bytes gathered so far and frames not yet delivered stay
 * in the node between calls, so a starved input can be resumed. A seek is only noted by
 * SetPosition and carried out once the header has been read again.
 */
#include "sound/SNDadpcm.h"

#include "sound/SNDerror.h"
#include "sound/SNDmemory.h"
#include "sound/SNDresource.h"

#include <cstdio>
#include <cstring>

namespace
{
// Mantissas in units of 1/1024, from 1.0 up to about 1.92. Difference picks one by the five bits
// below the exponent of a level.
const int32_t kAntilog[32] = {1024, 1031, 1053, 1076, 1099, 1123, 1148, 1172, 1198, 1224, 1251,
                              1278, 1306, 1334, 1363, 1393, 1423, 1454, 1485, 1518, 1551, 1584,
                              1619, 1654, 1690, 1726, 1764, 1802, 1841, 1881, 1922, 1964};
const int32_t kDqln4[8] = {0, 8, 269, 425, 545, 645, 745, 850};
const int32_t kW4[8] = {-1536, 2314, 5243, 8192, 14336, 25354, 45445, 143626};
const int32_t kDqln6[32] = {0,   -369, -245, -133, -33, 56,  135, 207, 275, 338, 395,  448,  499,  548,  593,  635,
                            676, 717,  755,  791,  825, 858, 889, 919, 948, 975, 1003, 1029, 1054, 1078, 1103, 1132};
const int32_t kW6[32] = {1800,  1800,  1800,  2048,  3072,  4096,  5000,  5056,  5184,  5240,  6144,
                         6880,  9624,  12880, 14952, 18040, 20480, 22920, 25600, 28040, 32560, 35840,
                         40960, 45832, 51200, 56320, 63488, 67704, 75776, 89088, 102400, 0};

// The header follows 8 bytes that are read and ignored. A record holds 13 words of 4 bytes for
// each channel, hence 52.
const uint32_t kHeaderBytes = 48, kLeadIn = 8, kRecordBytes = 52;

int32_t Sgn(int32_t value)
{
    return value < 0 ? -1 : 1;
}

int32_t Low16(int32_t value)
{
    // Wraps instead of saturating: 32768 becomes -32768.
    return int16_t(uint16_t(uint32_t(value)));
}

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

// The quantised difference of magnitude entry l (a scale-factor sum).
int32_t Difference(int32_t level)
{
    // The level is a logarithm with 8 fraction bits: the high part is the exponent, the top five
    // fraction bits pick the mantissa. Level 1449 has exponent 5 and mantissa index 21, giving
    // (1584 << 5) >> 10 = 49. Levels below 256 give 0, as do exponents of 32 and more, which a
    // scale loaded from a record could reach.
    if (level < 256 || (level >> 8) >= 32) return 0;
    return int32_t((int64_t(kAntilog[(level >> 3) & 31]) << (level >> 8)) >> 10);
}

int32_t NextScale(int32_t weight, int32_t y)
{
    // The old scale decays by 246/256 while the weight of the code pushes it up or down. With y
    // 1024 and weight 8192 the result is (8192 + 251904) >> 8 = 1016. The clamp holds the scale in
    // 271 to 2560 whatever the codes are.
    return Clamp((weight + 246 * y) >> 8, 271, 2560);
}

int32_t Lo(uint32_t word)
{
    return int16_t(uint16_t(word));
}
int32_t Hi(uint32_t word)
{
    return int16_t(uint16_t(word >> 16));
}
uint32_t Pack(int32_t low, int32_t high)
{
    return uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16;
}

uint32_t Word(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Updates the pole coefficients a1, a2 (units of 1/1024).
void UpdatePoles(int32_t* a1, int32_t* a2, int32_t p, int32_t p1, int32_t p2)
{
    // Both coefficients leak towards zero at each sample, and when p is 0 that is the whole
    // change.
    int32_t n1 = (255 * *a1) >> 8, n2 = (254 * *a2) >> 8;
    if (p != 0)
    {
        const int32_t s1 = Sgn(p) * Sgn(p1), s2 = Sgn(p) * Sgn(p2);
        n1 = (255 * *a1 + 3072 * s1) >> 8;
        const int32_t f = Clamp(4 * n1, -2048, 2048);
        // The second coefficient uses the new first one, so n1 must be computed before it.
        // Starting from zero with all signs positive, n1 is 3072 >> 8 = 12, f is 48 and n2 is 2 *
        // (1024 - 48) >> 8 = 7.
        n2 = (254 * *a2 + 2 * (1024 * s2 - f * s1)) >> 8;
    }
    // a2 is limited first because the bound on a1 depends on it: with n2 at 768, a1 may only reach
    // 192 either way. These limits keep the recursive part of the predictor stable.
    n2 = Clamp(n2, -768, 768);
    *a2 = n2;
    *a1 = Clamp(n1, -(960 - n2), 960 - n2);
}
}  // namespace

void SND_AdpcmResetState(SND_tdst_AdpcmChannelState* state)
{
    std::memset(state, 0, sizeof(*state));
    // This start value lies below the floor of NextScale, so it serves the first code only; from
    // then on the scale is at least 271.
    state->aul_Words[1] = 5;
}

// Predicts the sample from the last two outputs (pole part, sezp) and the last four differences
// (zero part, sez), then adds the decoded difference. Old state is copied to locals first, so the
// words can be written back in any order. The predictor and scale must then adapt exactly as the
// encoder's did, since a deviation carries over into later samples.
int16_t SND_AdpcmDecode4(SND_tdst_AdpcmChannelState* state, uint32_t code)
{
    uint32_t* w = state->aul_Words;
    const int32_t y = int32_t(w[1]);
    int32_t a1 = Lo(w[4]), a2 = Hi(w[4]);
    int32_t b[4] = {Lo(w[6]), Hi(w[6]), Lo(w[7]), Hi(w[7])};
    const int32_t sr1 = Lo(w[8]), sr2 = Hi(w[8]);
    const int32_t dq1 = Lo(w[10]), dq2 = Hi(w[10]), dq3 = Lo(w[11]), dq4 = Hi(w[11]);
    const int32_t sez1 = int32_t(w[2]), sez2 = int32_t(w[3]);
    // Code 7 means no difference, lower codes are negative and higher ones positive: 5 and 9 both
    // have magnitude 2. Code 15 is treated as 14, which keeps m inside the tables.
    const int32_t c = int32_t(code > 14 ? 14 : code);
    const int32_t m = c < 7 ? 7 - c : c - 7;
    const int32_t sezp = int32_t((int64_t(a1) * sr1 + int64_t(a2) * sr2) >> 10);
    const int32_t sez = int32_t((int64_t(b[0]) * dq1 + int64_t(b[1]) * dq2 + int64_t(b[2]) * dq3 + int64_t(b[3]) * dq4) >> 10);
    int32_t dq = m == 0 ? 0 : Difference(Clamp(y, 0, 0x7FFF) + kDqln4[m]);
    if (c < 7) dq = -dq;
    const int32_t sr = Low16(int32_t(uint32_t(sez) + uint32_t(dq) + uint32_t(sezp)));
    const int32_t dqs[4] = {dq1, dq2, dq3, dq4};
    // Each zero coefficient leaks by 1/256 and moves by 2048 >> 8 = 8 towards agreement of the new
    // and the old difference's signs. Sgn counts zero as positive, so a zero difference still
    // adapts them.
    for (int i = 0; i < 4; ++i)
        b[i] = Clamp(int32_t(int16_t(uint16_t(255 * b[i]))) + 2048 * Sgn(dq) * Sgn(dqs[i]), -32768, 32767) >> 8;
    const int32_t p = Low16(sez + dq);
    UpdatePoles(&a1, &a2, p, Clamp(dq1 + sez1, -32768, 32767), Clamp(dq2 + sez2, -32768, 32767));
    w[1] = uint32_t(NextScale(kW4[m], Clamp(y, 0, 0x7FFF)));
    w[3] = uint32_t(sez1);
    w[2] = uint32_t(sez);
    w[4] = Pack(a1, a2);
    w[6] = Pack(b[0], b[1]);
    w[7] = Pack(b[2], b[3]);
    w[8] = Pack(sr, sr1);
    w[12] = uint32_t(dq4);
    w[10] = Pack(Low16(dq), dq1);
    w[11] = Pack(dq2, dq3);
    return int16_t(sr);
}

// Has no adaptive predictor: word 8 is the running sample and word 10 the previous difference,
// both added to the new one. The sum wraps in 32 bits and only its low 16 bits are returned. Code
// 31 is the centre, and 63 is treated as 62 so that the magnitude stays at most 31.
int16_t SND_AdpcmDecode6(SND_tdst_AdpcmChannelState* state, uint32_t code)
{
    uint32_t* w = state->aul_Words;
    const int32_t y = Clamp(int32_t(w[1]), 0, 0x7FFF);
    const int32_t g = int32_t(code > 62 ? 62 : code) - 31;
    const int32_t m = g < 0 ? -g : g;
    int32_t dq = m == 0 ? 0 : Difference(y + kDqln6[m]);
    if (g < 0) dq = -dq;
    const uint32_t sample = w[8] + uint32_t(dq) + w[10];
    w[8] = sample;
    w[10] = uint32_t(dq);
    w[1] = uint32_t(NextScale(kW6[m], y));
    return int16_t(uint16_t(sample));
}

// ---------------------------------------------------------------- node

TAdpcm::~TAdpcm()
{
    SND_fn_vFreeSnd(m_pStates);
    SND_fn_vFreeSnd(m_pBytes);
    SND_FreeWorkBuffer(&m_pOutput, &m_ulOutputCapacity);
}

bool TAdpcm::IsFormatValid(const SndFormat* format)
{
    return format && format->ul_Kind != 0 && format->uw_Bits == 16 &&
           (format->uw_Channels == 1 || format->uw_Channels == 2 || format->uw_Channels == 4 ||
            format->uw_Channels == 6);
}

int32_t TAdpcm::SetFormat(const SndFormat* format)
{
    if (!SndNode::SetFormat(format)) return 0;
    m_ulFrameBytes = format->uw_Channels * 2u;
    return 1;
}

void TAdpcm::Reset()
{
    SndNode::Reset();
    // Clearing this flag makes the next GetData read a header again, so the input must stand at
    // its start by then. Buffers and channel states stay allocated for reuse.
    m_ulHeaderRead = m_ulRecordDue = m_ulRecordFrame = m_ulBlock = m_ulSinceRecord = 0;
    m_ulPosition = m_ulSeekPending = m_ulSkip = m_ulEnd = 0;
    m_ulBytesHeld = m_ulWaiting = m_ulWaitingAt = 0;
}

void TAdpcm::SetPosition(SndReal time)
{
    if (!m_pInput || time < 0) return;
    m_pInput->SetPosByte(0);
    Reset();
    m_ulSeekPending = 1;
    // Time is 16.16 fixed point: 98304 (1.5 s) at 22050 Hz gives frame 33075. It is set after
    // Reset, which would zero it, and the input is placed only later, since the block layout comes
    // from the header.
    m_ulPosition = uint32_t((uint64_t(time) * m_stFormat.ul_Rate) >> 16);
}

SndReal TAdpcm::GetPosition()
{
    if (m_ulState == SND_C_NodeFinished || !m_stFormat.ul_Rate) return -2 * SND_C_RealOne;
    if (m_ulHeaderRead)
    {
        const SND_tdst_AdpcmHeader& h = m_stHeader;
        const uint64_t total = uint64_t(h.ul_Blocks - 1) * (h.ul_BlockSamples / h.ul_Channels) +
                               h.ul_LastSamples / h.ul_Channels;
        if (m_ulPosition > total) return -2 * SND_C_RealOne;
    }
    return SndReal((uint64_t(m_ulPosition) << 16) / m_stFormat.ul_Rate);
}

int32_t TAdpcm::Fail(const char* what)
{
    SND_fn_vDisplayErrorFormat(13, "ADPCM data of ResId %x: %s.", m_pRes ? m_pRes->ul_EditorId : 0u, what);
    m_ulState = SND_C_NodeFinished;
    return SND_C_PullError;
}

// Gathers bytes of the unit being read; the input's code (6 while incomplete).
int32_t TAdpcm::Fill(uint32_t bytes, void*)
{
    // Rounds to whole words and leaves at least 4 spare bytes, which DecodeBlock needs for its
    // zero padding: 5 bytes reserve 12.
    const uint32_t room = (bytes + 7) & ~3u;
    if (room > m_ulBytesCapacity)
    {
        void* grown = SND_fn_pvReAllocSnd(m_pBytes, room);
        if (!grown)
        {
            SND_fn_vDisplayError(11, "Not enought memory (DataDisk)");
            return SND_C_PullError;
        }
        m_pBytes = static_cast<uint8_t*>(grown);
        m_ulBytesCapacity = room;
    }
    // Counts in bytes here, unlike requests to this node, which count frames. Only the missing
    // part is asked for, so a caller repeats the call with the same size until the unit is whole
    // and then zeroes m_ulBytesHeld.
    SndRequest request = {bytes - m_ulBytesHeld, reinterpret_cast<int16_t*>(m_pBytes + m_ulBytesHeld)};
    uint32_t got = 0;
    const int32_t code = request.ul_Count ? m_pInput->GetData(&request, &got, this) : SND_C_PullData;
    m_ulBytesHeld += got < request.ul_Count ? got : request.ul_Count;
    // A complete unit can be used even if the input is starving, so that code must not stop the
    // caller.
    if (m_ulBytesHeld == bytes) return code == SND_C_PullStarving ? SND_C_PullData : code;
    if (code == SND_C_PullStarving || code == SND_C_PullPaused) return code;
    return code == SND_C_PullError ? code : SND_C_PullEnd;
}

int32_t TAdpcm::ReadHeader(void* caller)
{
    const int32_t code = Fill(kLeadIn + kHeaderBytes, caller);
    if (m_ulBytesHeld < kLeadIn + kHeaderBytes)
    {
        if (code == SND_C_PullStarving || code == SND_C_PullPaused) return code;
        return Fail("the data ends inside its header");
    }
    const uint8_t* h = m_pBytes + kLeadIn;
    m_stHeader = {Word(h),      Word(h + 8),  Word(h + 12), Word(h + 16), Word(h + 20),
                  Word(h + 28), Word(h + 36), Word(h + 40), Word(h + 44)};
    m_ulBytesHeld = 0;
    if (m_stHeader.ul_Version != 8)
    {
        SND_fn_vDisplayErrorFormat(13,
                                   "ADPCM file used by ResId %x (file=%s) is too old.\n\n Please recompress the "
                                   "original wave file with SoundEditor",
                                   m_pRes ? m_pRes->ul_EditorId : 0u, "unknown");
        m_ulState = SND_C_NodeFinished;
        return SND_C_PullFinished;
    }
    const int32_t prepared = Prepare();
    if (prepared != 0) return prepared;
    m_ulHeaderRead = 1;
    if (m_ulSeekPending) Seek();
    return code == SND_C_PullNearEnd ? code : SND_C_PullData;
}

// Checks the header and sizes the channel states; 0, or -1.
int32_t TAdpcm::Prepare()
{
    const SND_tdst_AdpcmHeader& h = m_stHeader;
    const uint32_t channels = h.ul_Channels;
    if (channels == 4 || channels == 6)
    {
        if (h.ul_Mode != 1 || h.ul_Joint != 0)
        {
            SND_fn_vDisplayError(0, "Only adpcm 4 Bits Separate work with sounds having more than 2 channels");
            m_ulState = SND_C_NodeFinished;
            return SND_C_PullError;
        }
    }
    else if (channels != 1 && channels != 2)
    {
        SND_fn_vDisplayError(0, "Adpcm allows only sound files with 1, 2, 4 and 6 channels");
        m_ulState = SND_C_NodeFinished;
        return SND_C_PullError;
    }
    // DecodeBlock interleaves by the header's channel count while Deliver copies by the format's,
    // so the two must agree.
    if (channels != m_stFormat.uw_Channels) return Fail("its channel count differs from the resource's");
    if (h.ul_Bits != (h.ul_Mode == 1 ? 4u : 6u)) return Fail("its code size does not match its mode");
    // Later code divides by these values and subtracts 1 from the block count, so zeros are
    // refused here. Sizes must be multiples of the channel count so that blocks hold whole frames.
    if (h.ul_Blocks == 0 || h.ul_BlockSamples == 0 || h.ul_BlockSamples > (1u << 20) ||
        h.ul_BlockSamples % channels || h.ul_LastSamples == 0 || h.ul_LastSamples > h.ul_BlockSamples ||
        h.ul_LastSamples % channels)
        return Fail("its block sizes are out of range");
    if (m_ulStateChannels != channels)
    {
        void* states = SND_fn_pvReAllocSnd(m_pStates, channels * uint32_t(sizeof(SND_tdst_AdpcmChannelState)));
        if (!states)
        {
            SND_fn_vDisplayError(10, "Memory Full");
            return SND_C_PullError;
        }
        m_pStates = static_cast<SND_tdst_AdpcmChannelState*>(states);
        m_ulStateChannels = channels;
    }
    for (uint32_t c = 0; c < channels; ++c) SND_AdpcmResetState(&m_pStates[c]);
    return 0;
}

// Places the input at the state record (or the start) before the target
// frame's block and counts the frames to drop before it.
void TAdpcm::Seek()
{
    const SND_tdst_AdpcmHeader& h = m_stHeader;
    m_ulSeekPending = 0;
    const uint32_t perBlock = h.ul_BlockSamples / h.ul_Channels;
    const uint64_t total = uint64_t(h.ul_Blocks - 1) * perBlock + h.ul_LastSamples / h.ul_Channels;
    if (m_ulPosition >= total)
    {
        // With all blocks counted as done, the next GetData finds nothing to decode and ends the
        // sound.
        m_ulBlock = h.ul_Blocks;
        return;
    }
    const uint32_t block = m_ulPosition / perBlock;
    // Only modes 1 and 3 restore channel states from records. In other modes decoding has to run
    // from the start and drop everything before the target.
    const bool records = h.ul_BlocksPerRecord && (h.ul_Mode == 1 || h.ul_Mode == 3);
    const uint32_t group = records ? block / h.ul_BlocksPerRecord : 0;
    const uint32_t first = group * h.ul_BlocksPerRecord;
    if (group == 0) return void(m_ulSkip = m_ulPosition);
    // Group 0 has no record, so group - 1 records lie before the one wanted here. With 1024 frames
    // a block, 4 blocks a record and target 10000, the block is 9, the group 2 and the first block
    // 8; one record is passed over and 10000 - 8192 = 1808 frames are skipped.
    const uint64_t byte = kLeadIn + kHeaderBytes + uint64_t(first) * SND_AdpcmBlockBytes(h.ul_BlockSamples, h.ul_Bits) +
                          uint64_t(group - 1) * h.ul_Channels * kRecordBytes;
    if (byte > 0xFFFFFFFFu) return void(m_ulSkip = m_ulPosition);
    m_pInput->SetPosByte(uint32_t(byte));
    m_ulBlock = first;
    // Makes NextBlock see a record as due, which is what the input now points at.
    m_ulSinceRecord = h.ul_BlocksPerRecord;
    m_ulSkip = m_ulPosition - first * perBlock;
}

uint32_t TAdpcm::BlockFrames(uint32_t block) const
{
    const uint32_t samples = block + 1 == m_stHeader.ul_Blocks ? m_stHeader.ul_LastSamples : m_stHeader.ul_BlockSamples;
    return samples / m_stHeader.ul_Channels;
}

// Reads the state record when one is due, then the next block, and decodes
// it. The input's code; 6 while a unit is incomplete.
int32_t TAdpcm::NextBlock(void* caller)
{
    const SND_tdst_AdpcmHeader& h = m_stHeader;
    if (!m_ulRecordDue && h.ul_BlocksPerRecord && m_ulSinceRecord >= h.ul_BlocksPerRecord) m_ulRecordDue = 1;
    int32_t code = SND_C_PullData;
    if (m_ulRecordDue)
    {
        code = Fill(h.ul_Channels * kRecordBytes, caller);
        if (m_ulBytesHeld < h.ul_Channels * kRecordBytes)
            return code == SND_C_PullStarving || code == SND_C_PullError ? code : Fail("the data ends inside a state record");
        if (h.ul_Mode == 1 || h.ul_Mode == 3)
        {
            for (uint32_t c = 0; c < h.ul_Channels; ++c)
            {
                for (uint32_t i = 0; i < 13; ++i) m_pStates[c].aul_Words[i] = Word(m_pBytes + (c * 13 + i) * 4);
                // The low half of word 2 also serves as the channel's output sample for the first
                // frame after the record.
                m_awRecordFrame[c] = int16_t(uint16_t(m_pStates[c].aul_Words[2]));
            }
            m_ulRecordFrame = 1;
        }
        m_ulBytesHeld = 0;
        // Cleared before the block is read: if the block starves, the next call must go on with
        // the block and not take its bytes for a record. The saved first frame waits in the node
        // meanwhile.
        m_ulRecordDue = 0;
        m_ulSinceRecord = 0;
    }
    const uint32_t samples = BlockFrames(m_ulBlock) * h.ul_Channels;
    const uint32_t bytes = SND_AdpcmBlockBytes(samples, h.ul_Bits);
    code = Fill(bytes, caller);
    if (m_ulBytesHeld < bytes)
        return code == SND_C_PullStarving || code == SND_C_PullError ? code : Fail("the data ends inside a block");
    if (!DecodeBlock(samples)) return SND_C_PullError;
    // Replaces the first decoded frame only after decoding, so its codes have still advanced the
    // channel states.
    if (m_ulRecordFrame) std::memcpy(m_pOutput, m_awRecordFrame, h.ul_Channels * sizeof(int16_t));
    m_ulRecordFrame = 0;
    m_ulBytesHeld = 0;
    ++m_ulBlock;
    ++m_ulSinceRecord;
    return code;
}

// Unpacks and decodes the held block into the output buffer; 0 on failure.
uint32_t TAdpcm::DecodeBlock(uint32_t samples)
{
    if (!SND_GrowWorkBuffer(&m_pOutput, &m_ulOutputCapacity, uint64_t(samples) * 2))
    {
        SND_fn_vDisplayError(11, "Not enought memory (out)");
        m_ulState = SND_C_NodeFinished;
        return 0;
    }
    const uint32_t bits = m_stHeader.ul_Bits, channels = m_stHeader.ul_Channels;
    const uint32_t words = (m_ulBytesHeld + 3) / 4;
    // Pads the last word with zeros, so a block that ends inside a word is not completed with
    // leftover bytes.
    std::memset(m_pBytes + m_ulBytesHeld, 0, words * 4 - m_ulBytesHeld);
    uint64_t window = 0;
    uint32_t held = 0, next = 0;
    for (uint32_t i = 0; i < samples; ++i)
    {
        // Codes are taken from the top bits of little-endian words: with 4 bits, 0x12345678 yields
        // 1, 2, 3 and so on. Six-bit codes can straddle words: after five codes 2 bits remain, and
        // the next code joins them with the top 4 bits of the following word.
        if (held < bits)
        {
            window = (window << 32) | (next < words ? Word(m_pBytes + 4 * next) : 0);
            ++next;
            held += 32;
        }
        const uint32_t code = uint32_t(window >> (held - bits)) & ((1u << bits) - 1);
        held -= bits;
        window &= held ? (uint64_t(1) << held) - 1 : 0;
        SND_tdst_AdpcmChannelState* state = &m_pStates[i % channels];
        m_pOutput[i] = bits == 4 ? SND_AdpcmDecode4(state, code) : SND_AdpcmDecode6(state, code);
    }
    m_ulWaiting = samples / channels;
    m_ulWaitingAt = 0;
    return 1;
}

uint32_t TAdpcm::Deliver(int16_t* output, uint32_t room)
{
    // Frames before a seek target are dropped first, across blocks if needed: a skip of 1808 uses
    // up a block of 1024, then 784 frames of the next, leaving 240 to deliver.
    const uint32_t dropped = m_ulSkip < m_ulWaiting ? m_ulSkip : m_ulWaiting;
    m_ulSkip -= dropped;
    m_ulWaiting -= dropped;
    m_ulWaitingAt += dropped;
    const uint32_t frames = m_ulWaiting < room ? m_ulWaiting : room;
    const uint32_t channels = m_stFormat.uw_Channels;
    std::memcpy(output, m_pOutput + m_ulWaitingAt * channels, size_t(frames) * m_ulFrameBytes);
    m_ulWaiting -= frames;
    m_ulWaitingAt += frames;
    if (!m_ulSkip) m_ulPosition += frames;
    return frames;
}

int32_t TAdpcm::GetData(SndRequest* request, uint32_t* out, void* caller)
{
    *out = 0;
    // The node's state doubles as the pull code, so a finished node keeps giving the same answer.
    if (m_ulState != SND_C_NodeRunning) return int32_t(m_ulState);
    if (!m_pInput) return SND_C_PullError;
    int32_t last = SND_C_PullData;
    if (!m_ulHeaderRead)
    {
        last = ReadHeader(caller);
        if (!m_ulHeaderRead) return last;
    }
    const uint32_t n = request->ul_Count, channels = m_stFormat.uw_Channels;
    uint32_t delivered = m_ulWaiting ? Deliver(request->p_Buffer, n) : 0;
    bool nearEnd = last == SND_C_PullNearEnd;
    // Deliver may yield nothing while a skip is pending, so the loop counts delivered frames, not
    // blocks.
    while (delivered < n && m_ulBlock < m_stHeader.ul_Blocks)
    {
        last = NextBlock(caller);
        if (last == SND_C_PullStarving || last == SND_C_PullError || last == SND_C_PullPaused)
        {
            *out = delivered;
            return last;
        }
        nearEnd = nearEnd || last == SND_C_PullNearEnd;
        delivered += Deliver(request->p_Buffer + delivered * channels, n - delivered);
    }
    *out = delivered;
    // The end is reported together with the last frames, so the caller must still use the count in
    // out. Frames that did not fit in the request postpone the end to a later call.
    if (m_ulBlock >= m_stHeader.ul_Blocks && m_ulWaiting == 0)
    {
        m_ulEnd = 1;
        m_ulState = SND_C_NodeFinished;
        return SND_C_PullEnd;
    }
    return nearEnd ? SND_C_PullNearEnd : SND_C_PullData;
}
