/*
 * Produces 16-bit PCM frames on demand by pulling bytes from the node connected as input. The PCM
 * decoder only scales between bytes and frames, while the IMA decoder gathers bytes in a buffer of
 * its own, reads the header once, then decodes raw frames, codes and an optional closing sample in
 * that order. Its counters and channel states live across pulls, so a pull may stop in the middle
 * of a unit. The factory hands a node out only after its format has been accepted.
 */
#include "sound/SNDdecoder.h"

#include "sound/SNDadpcm.h"
#include "sound/SNDerror.h"
#include "sound/SNDmemory.h"
#include "sound/SNDresource.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// The renderer's buffer time, 0.4 s.
uint32_t BufferBytes(const SndFormat& format)
{
    // Whole frames first, then bytes per frame: 44100 Hz stereo gives 17640 frames, or 70560
    // bytes.
    return uint32_t(uint64_t(format.ul_Rate) * 2 / 5) * format.uw_Channels * 2;
}

const int16_t kImaStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int8_t kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

uint16_t Half(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
}  // namespace

// The low three bits scale the step and bit 3 is the sign. From predictor 0 and index 0, code 5
// gives 7 * 11 >> 3 = 9 and moves the index to 4. The product is truncated once; the common
// shift-and-add form truncates each term and would give 8, so the two are not interchangeable.
int16_t SND_ImaDecode(SND_tdst_ImaState* state, uint32_t code)
{
    // The index can come straight from a file header, so it is clamped before it selects a step.
    const int32_t index = state->w_Index < 0 ? 0 : state->w_Index > 88 ? 88 : state->w_Index;
    const int32_t step = kImaStep[index];
    const int32_t diff = (step * int32_t(2 * (code & 7) + 1)) >> 3;
    const int32_t predictor = (code & 8) ? state->w_Predictor - diff : state->w_Predictor + diff;
    state->w_Predictor = SND_Saturate16(predictor);
    const int32_t next = index + kImaIndex[code & 7];
    state->w_Index = int16_t(next < 0 ? 0 : next > 88 ? 88 : next);
    return state->w_Predictor;
}

// ---------------------------------------------------------------- PCM

int32_t TPcm::SetFormat(const SndFormat* format)
{
    if (!SndNode::SetFormat(format)) return 0;
    // Shifting by the channel count matches the frame size for one and two channels: 2 and 4
    // bytes.
    m_ulShift = format->uw_Channels;
    return 1;
}

void TPcm::SetPosition(SndReal time)
{
    if (!m_pInput || time < 0) return;
    // Time is 16.16 seconds: 98304 (1.5 s) at 44100 Hz is frame 66150, byte 264600 in stereo.
    const uint64_t frames = (uint64_t(time) * m_stFormat.ul_Rate) >> 16;
    m_pInput->SetPosByte(uint32_t(frames << m_ulShift));
}

SndReal TPcm::GetPosition()
{
    if (!m_pInput || !m_stFormat.ul_Rate) return SND_C_MinusOne;
    const SndReal bytes = m_pInput->GetPosByte();
    if (bytes < 0) return bytes;
    return SndReal((uint64_t(uint32_t(bytes) >> m_ulShift) << 16) / m_stFormat.ul_Rate);
}

int32_t TPcm::GetData(SndRequest* request, uint32_t* out, void*)
{
    *out = 0;
    if (m_ulState != SND_C_NodeRunning) return int32_t(m_ulState);
    if (!m_pInput) return SND_C_PullError;
    // The input counts in bytes and the caller in frames, so the count is shifted on the way in
    // and back on the way out.
    SndRequest bytes = {request->ul_Count << m_ulShift, request->p_Buffer};
    uint32_t got = 0;
    const int32_t code = m_pInput->GetData(&bytes, &got, this);
    *out = got >> m_ulShift;
    return code;
}

uint32_t TPcm::InputBytesPerBuffer()
{
    return BufferBytes(m_stFormat);
}

// ---------------------------------------------------------------- IMA-ADPCM

TImaAdpcm::~TImaAdpcm()
{
    SND_fn_vFreeSnd(m_pBuffer);
}

int32_t TImaAdpcm::SetFormat(const SndFormat* format)
{
    if (!SndNode::SetFormat(format)) return 0;
    m_ulShift = format->uw_Channels;
    m_ulStereo = format->uw_Channels != 1;
    return 1;
}

// The input is not asked for its position; the frames handed out so far serve as the clock.
SndReal TImaAdpcm::GetPosition()
{
    if (m_ulState == SND_C_NodeFinished) return -2 * SND_C_RealOne;
    if (!m_stFormat.ul_Rate) return SND_C_MinusOne;
    return SndReal((uint64_t(m_ulDelivered) << 16) / m_stFormat.ul_Rate);
}

// Puts every value carried between pulls back to its first-pull state. The buffer and its capacity
// stay, so a reused node need not allocate again.
void TImaAdpcm::Reset()
{
    SndNode::Reset();
    Disconnect(nullptr);
    m_astState[0] = m_astState[1] = {0, 0};
    m_ulDelivered = 0;
    m_ulRawLeft = 10;
    m_ulCarried = 0;
    m_ulPending = 0;
    m_ulHeaderRead = 0;
    m_ulEndPending = 0;
}

uint32_t TImaAdpcm::InputBytesPerBuffer()
{
    // Each 16-bit sample is stored as a 4-bit code, hence a quarter; the extra byte covers the
    // remainder of the division.
    return BufferBytes(m_stFormat) / 4 + 1;
}

// The text is a format string and has to hold exactly one conversion, for the resource id.
// Finishing the node makes later pulls return its state without reading the input.
int32_t TImaAdpcm::Fail(const char* text)
{
    char message[160];
    std::snprintf(message, sizeof(message), text, m_pRes ? m_pRes->ul_EditorId : 0u);
    SND_fn_vDisplayError(8, message);
    m_ulState = SND_C_NodeFinished;
    return SND_C_PullError;
}

bool TImaAdpcm::ReadHeader(const uint8_t* bytes)
{
    // The whole header is kept because AppendEnd needs bytes 24 to 27 long after the input buffer
    // has been overwritten.
    std::memcpy(m_aucHeader, bytes, 28);
    const uint32_t version = uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24);
    if (version != 5)
    {
        Fail("TImaAdpcm: IMA-ADPCM version seems to be too old (res id 0x%x).");
        return false;
    }
    const uint32_t stereo = uint32_t(bytes[12] | bytes[13] << 8 | bytes[14] << 16 | uint32_t(bytes[15]) << 24);
    if (stereo != (m_ulStereo ? 1u : 0u))
    {
        Fail("TImaAdpcm: Incoherency in IMA-ADPCM resource header (res id 0x%x).");
        return false;
    }
    m_astState[0] = {int16_t(Half(bytes + 16)), int16_t(Half(bytes + 18))};
    m_astState[1] = {int16_t(Half(bytes + 20)), int16_t(Half(bytes + 22))};
    m_ulHeaderRead = 1;
    return true;
}

// Decodes the whole units of count bytes (header, raw frames, code bytes)
// into output; the bytes of an incomplete unit stay carried.
uint32_t TImaAdpcm::Consume(const uint8_t* bytes, uint32_t count, int16_t* output, uint32_t room)
{
    const uint32_t channels = m_ulStereo ? 2 : 1;
    uint32_t used = 0, written = 0;
    if (m_ulPending && written < room) output[written++] = m_wPending, m_ulPending = 0;
    for (; m_ulRawLeft && written < room && count - used >= 2 * channels; --m_ulRawLeft, ++written)
        for (uint32_t c = 0; c < channels; ++c, used += 2) output[written * channels + c] = int16_t(Half(bytes + used));
    for (; !m_ulRawLeft && written < room && used < count; ++used)
    {
        const uint8_t code = bytes[used];
        if (m_ulStereo)
        {
            output[2 * written] = SND_ImaDecode(&m_astState[0], code >> 4);
            output[2 * written++ + 1] = SND_ImaDecode(&m_astState[1], code & 15);
            continue;
        }
        output[written++] = SND_ImaDecode(&m_astState[0], code >> 4);
        // Both halves of a mono byte are decoded at once, since the byte is then used up. With
        // room for 3 samples, two bytes are read and the fourth sample waits in m_wPending for the
        // next pull.
        const int16_t second = SND_ImaDecode(&m_astState[0], code & 15);
        if (written < room)
            output[written++] = second;
        else
            m_wPending = second, m_ulPending = 1;
    }
    m_ulCarried = count - used;
    // Source and target lie in the same buffer and may overlap, which rules out memcpy.
    if (m_ulCarried) std::memmove(m_pBuffer, bytes + used, m_ulCarried);
    return written;
}

// The pending and the final sample at the end; 0 when they do not fit.
uint32_t TImaAdpcm::AppendEnd(int16_t* output, uint32_t room)
{
    const bool final = Half(m_aucHeader + 24) == 1;
    const uint32_t need = (m_ulPending ? 1 : 0) + (final ? 1 : 0);
    const uint32_t channels = m_ulStereo ? 2 : 1;
    // Nothing is written when the tail does not fit; the flag makes the next pull try again
    // without reading the input.
    if (need > room) return m_ulEndPending = 1, 0;
    uint32_t written = 0;
    if (m_ulPending) output[written++ * channels] = m_wPending, m_ulPending = 0;
    for (uint32_t c = 0; final && c < channels; ++c) output[written * channels + c] = int16_t(Half(m_aucHeader + 26));
    written += final ? 1 : 0;
    m_ulState = SND_C_NodeFinished;
    return written;
}

int32_t TImaAdpcm::GetData(SndRequest* request, uint32_t* out, void*)
{
    *out = 0;
    if (m_ulState != SND_C_NodeRunning) return int32_t(m_ulState);
    const uint32_t n = request->ul_Count;
    if (n == 0) return SND_C_PullData;
    if (m_ulEndPending)
    {
        m_ulEndPending = 0;
        *out = AppendEnd(request->p_Buffer, n);
        m_ulDelivered += *out;
        return m_ulEndPending ? SND_C_PullData : SND_C_PullEnd;
    }
    if (!m_pInput) return SND_C_PullError;
    const uint32_t channels = m_ulStereo ? 2 : 1;
    const uint32_t raw = m_ulRawLeft < n ? m_ulRawLeft : n;
    int64_t k = int64_t(n) - (m_ulPending ? 1 : 0) - m_ulRawLeft;
    if (k < 0) k = 0;
    if (!m_ulStereo && (k & 1)) ++k;
    // Mono codes take half a byte per frame, stereo codes a whole one. A first mono pull of 100
    // frames needs 28 + 20 + 45 = 93 bytes.
    const uint64_t wanted = (m_ulHeaderRead ? 0 : 28) + uint64_t(raw) * 2 * channels + ((uint64_t(k) << m_ulShift) >> 2);
    // Never less than the carried bytes, so the subtraction for the request cannot wrap; when both
    // are equal nothing is pulled.
    const uint64_t bytes = wanted > m_ulCarried ? wanted : m_ulCarried;
    if (bytes > m_ulCapacity)
    {
        // Held apart so that a failure does not overwrite m_pBuffer, which the destructor still
        // has to free.
        void* grown = bytes < 0x7FFFFFFF ? SND_fn_pvReAllocSnd(m_pBuffer, uint32_t(bytes)) : nullptr;
        if (!grown)
        {
            SND_fn_vDisplayError(10, "IMA input buffer is not valid.");
            m_ulState = SND_C_NodeFinished;
            return SND_C_PullError;
        }
        m_pBuffer = static_cast<uint8_t*>(grown);
        m_ulCapacity = uint32_t(bytes);
    }
    SndRequest input = {uint32_t(bytes - m_ulCarried), reinterpret_cast<int16_t*>(m_pBuffer + m_ulCarried)};
    uint32_t got = 0;
    const int32_t code = input.ul_Count ? m_pInput->GetData(&input, &got, this) : SND_C_PullData;
    const bool usable = code == SND_C_PullData || code == SND_C_PullNearEnd || code == SND_C_PullEnd ||
                        code == SND_C_PullStarving;
    if (!usable)
    {
        m_ulState = SND_C_NodeFinished;
        return code;
    }
    uint32_t count = m_ulCarried + got;
    const uint8_t* data = m_pBuffer;
    // The header is parsed once all 28 bytes are there; until then everything stays carried at the
    // start of the buffer.
    if (!m_ulHeaderRead && count >= 28)
    {
        if (!ReadHeader(data)) return SND_C_PullError;
        data += 28, count -= 28;
    }
    uint32_t written = 0;
    if (m_ulHeaderRead)
        written = Consume(data, count, request->p_Buffer, n);
    else
        m_ulCarried = count;
    if (code == SND_C_PullEnd) written += AppendEnd(request->p_Buffer + written * channels, n - written);
    *out = written;
    m_ulDelivered += written;
    // While the tail is still waiting the end is reported as ordinary data, so that the caller
    // pulls once more to fetch it.
    return code == SND_C_PullEnd && m_ulEndPending ? SND_C_PullData : code;
}

// ---------------------------------------------------------------- creation

int32_t Create_TDecoder(TDecoder** out, const SndFormat* format, uint32_t type, SND_tdst_BinRes* owner)
{
    if (!out) return -1;
    *out = nullptr;
    TDecoder* node = nullptr;
    switch (type)
    {
    case 1:
        node = new (std::nothrow) TPcm;
        break;
    case 2:
        node = new (std::nothrow) TAdpcm;
        break;
    case 3:
        node = new (std::nothrow) TImaAdpcm;
        break;
    case 4:
        return -1;
    default:
        SND_fn_vDisplayError(24, "Create_TDecoder : Invalid decoder type");
        return -1;
    }
    if (!node) return -1;
    node->m_pRes = owner;
    if (!node->SetFormat(format))
    {
        delete node;
        return -1;
    }
    *out = node;
    return 0;
}
