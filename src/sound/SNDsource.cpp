/*
 * Delivers sound data on request from three kinds of source: bytes in memory, bytes streamed from
 * a file, and timed silence. SND_CreateSource builds one of the first two from a descriptor, and
 * SSilence_Create builds the third. GetData stores the amount delivered and returns a code that
 * tells data, near end, end or starvation apart. A stream has two file handles: Retarget opens the
 * next one, and GetData makes it current once its last fetch is done, which leaves room to open
 * the following part early. Streams waiting for that change are counted in s_Streams against the
 * project's limit.
 */
#include "sound/SNDsource.h"

#include "sound/SNDdirectory.h"
#include "sound/SNDerror.h"
#include "sound/SNDframe.h"
#include "sound/SNDmaths.h"
#include "sound/SNDmemory.h"
#include "sound/SNDresource.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace
{
// The counted streams and the resources that opened the first 16 places.
struct StreamCount
{
    uint32_t ul_Count = 0;
    // Used just for the message in CheckLimit, which names the resources holding places.
    uint32_t aul_Ids[16] = {};
} s_Streams;

uint32_t OwnerId(const SND_tdst_BinRes* owner)
{
    return owner ? owner->ul_EditorId : 0;
}

// Appends piece to text unless that would take it to 1024 characters.
void Append(char* text, const char* piece)
{
    // text must be a buffer of 1024 bytes; the strict comparison leaves room for the terminator. A
    // piece that does not fit is dropped whole, never cut.
    const size_t length = std::strlen(text), add = std::strlen(piece);
    if (length + add < 1024) std::memcpy(text + length, piece, add + 1);
}

bool CheckLimit(const SND_tdst_BinRes* owner)
{
    const uint32_t limit = GetMaxStreamingSources();
    if (s_Streams.ul_Count < limit) return true;
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "There are currently more than %d Streaming Source playing at the same time !\n->Res 0x%x cannot "
                  "be started because ",
                  int(limit), OwnerId(owner));
    // The count may exceed the 16 recorded ids, so the list stops there.
    const uint32_t listed = s_Streams.ul_Count < 16 ? s_Streams.ul_Count : 16;
    for (uint32_t i = 0; i < listed; ++i)
    {
        char piece[32];
        // Ids 1, 2 and 3 give "0x1, 0x2 and 0x3". The first place is tested before the last, so a
        // single id gets no leading "and".
        const char* form = i == 0 ? "0x%x" : i + 1 == listed ? " and 0x%x" : ", 0x%x";
        std::snprintf(piece, sizeof(piece), form, s_Streams.aul_Ids[i]);
        Append(text, piece);
    }
    Append(text, " are already being streamed.\n");
    SND_fn_vDisplayErrorEx(8, text, 3);
    return false;
}

const char* FileName(const char* name)
{
    return name ? name : "unknown";
}
}  // namespace

// ---------------------------------------------------------------- memory

SMemory::SMemory()
{
    m_stFormat.ul_Kind = SND_C_FormatBytes;
}

int32_t SMemory::Attach(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* owner)
{
    if (!descriptor) return 0;
    Reset();
    m_pRes = owner;
    // Copies the descriptor but not the sample bytes, which must outlive the node.
    m_stDescriptor = *descriptor;
    m_stFormat.ul_Kind = SND_C_FormatBytes;
    m_ulPosition = 0;
    m_ulNearEndSent = 0;
    const uint32_t buffer = descriptor->l_BufferSize > 0 ? uint32_t(descriptor->l_BufferSize) : 0;
    // Near end is announced with half a buffer left: a size of 4096 gives 2048. A zero or negative
    // size gives 0, and then the announcement never comes, because GetData tests for the end
    // first.
    m_ulThreshold = buffer / 2;
    return 1;
}

int32_t SMemory::GetData(SndRequest* request, uint32_t* out, void*)
{
    *out = 0;
    // The node's state value doubles as the pull result when it is not running.
    if (m_ulState != SND_C_NodeRunning) return int32_t(m_ulState);
    const uint32_t size = m_stDescriptor.ul_DataSize;
    // Cannot wrap, as SetPosByte stores no position beyond the size.
    const uint32_t left = size - m_ulPosition;
    const uint32_t count = request->ul_Count < left ? request->ul_Count : left;
    if (count) std::memcpy(request->p_Buffer, m_stDescriptor.p_Data + m_ulPosition, count);
    m_ulPosition += count;
    *out = count;
    // The end comes together with the last bytes, so the caller must use them before acting on the
    // code. With 1000 bytes, a threshold of 200 and requests of 400, the pulls return data, near
    // end (200 left), then end with 200 bytes.
    if (count < request->ul_Count || m_ulPosition == size)
    {
        m_ulState = SND_C_NodeFinished;
        return SND_C_PullEnd;
    }
    if (!m_ulNearEndSent && size - m_ulPosition <= m_ulThreshold)
    {
        m_ulNearEndSent = 1;
        return SND_C_PullNearEnd;
    }
    return SND_C_PullData;
}

void SMemory::SetPosByte(uint32_t position)
{
    // A position equal to the size is accepted, and the next pull then ends with no bytes. An
    // overshoot of up to 500 bytes is moved to the end: for a size of 1000, 1500 becomes 1000,
    // while 1501 is reported and changes nothing. The 64-bit sum keeps sizes near the 32-bit limit
    // from wrapping.
    const uint32_t size = m_stDescriptor.ul_DataSize;
    if (position <= size)
    {
        m_ulPosition = position;
        m_ulState = SND_C_NodeRunning;
    }
    else if (uint64_t(position) <= uint64_t(size) + 500)
        m_ulPosition = size;
    else
        SND_fn_vDisplayErrorEx(
            0, "SMemory::SetPosByte() -> A position is requested that is out of memory resource range.", 3);
}

SndReal SMemory::GetPosByte()
{
    // The plain byte count, not scaled to fixed point; -2.0 marks a finished node.
    return m_ulState == SND_C_NodeFinished ? -2 * SND_C_RealOne : SndReal(m_ulPosition);
}

// ---------------------------------------------------------------- stream

SStream::SStream()
{
    m_stFormat.ul_Kind = SND_C_FormatBytes;
}

SStream::~SStream()
{
    for (SND_tdhSndStream* handle : {&m_hNext, &m_hCurrent})
    {
        if (*handle == SND_C_NoFile) continue;
        SND_fn_vAbortLastStreamAsyncSnd(*handle);
        SND_fn_vDestroyStreamAsyncSnd(*handle);
        *handle = SND_C_NoFile;
    }
    // A stream deleted before its next handle became current still holds a place in the count.
    ReleaseCount();
}

void SStream::ReleaseCount()
{
    // The mark lets both PullNext and the destructor call this while the place is given back once.
    if (!m_ulCounted) return;
    m_ulCounted = 0;
    if (s_Streams.ul_Count) --s_Streams.ul_Count;
}

int32_t SStream::Retarget(const SND_tdst_SourceDescriptor* descriptor)
{
    if (!descriptor || !CheckLimit(m_pRes)) return 0;
    char path[256];
    SND_fn_vResolveFileName(descriptor->sz_FileName ? descriptor->sz_FileName : "", path, 255);
    // The new handle is opened before the old next one is destroyed, so a failed open leaves the
    // stream as it was.
    const SND_tdhSndStream handle = SND_fn_hCreateStreamAsyncSnd(path, descriptor->l_BufferSize);
    if (handle == SND_C_NoFile) return 0;
    if (m_hNext != SND_C_NoFile) SND_fn_vDestroyStreamAsyncSnd(m_hNext);
    SND_fn_vStartStreamAsyncSnd(handle, descriptor->ul_FileOffset, descriptor->ul_DataSize);
    m_hNext = handle;
    // Keeps the pointer, not a copy, so the name must stay valid while the stream can still report
    // errors.
    m_pName = descriptor->sz_FileName;
    m_ulNextSize = m_ulNextLeft = descriptor->ul_DataSize;
    if (!m_ulCounted)
    {
        if (s_Streams.ul_Count < 16) s_Streams.aul_Ids[s_Streams.ul_Count] = OwnerId(m_pRes);
        ++s_Streams.ul_Count;
        m_ulCounted = 1;
    }
    return 1;
}

int32_t SStream::Attach(const SND_tdst_SourceDescriptor*, SND_tdst_BinRes* owner)
{
    // Opens nothing: the descriptor is ignored, and success means that an earlier Retarget left a
    // next handle waiting.
    m_pRes = owner;
    return m_hNext != SND_C_NoFile ? 1 : 0;
}

bool SStream::IsNextFetched() const
{
    return m_hNext != SND_C_NoFile && SND_fn_bIsLastStreamAsyncDoneSnd(m_hNext);
}

SndReal SStream::GetPosByte()
{
    return m_ulState == SND_C_NodeFinished ? -2 * SND_C_RealOne : SndReal(m_ulPosition);
}

int32_t SStream::EndCurrent()
{
    SND_fn_vDestroyStreamAsyncSnd(m_hCurrent);
    m_hCurrent = SND_C_NoFile;
    // The position is zeroed by the next GetData instead of here, so GetPosByte still gives the
    // final position after the end. The node stays running and can go on with a part opened by
    // Retarget.
    m_ulRestart = 1;
    return SND_C_PullEnd;
}

int32_t SStream::PullCurrent(uint8_t* buffer, uint32_t count, uint32_t* out)
{
    // Taken before the read, as the tests below need the amount left at that time. The request is
    // cut to it so that reading stops at the end of this part's data.
    const uint32_t left = m_ulCurrentLeft;
    const uint32_t asked = count < left ? count : left;
    const int32_t result = SND_fn_eSynchStreamAsyncSnd(m_hCurrent, asked, buffer, out);
    m_ulCurrentLeft -= *out < left ? *out : left;
    m_ulPosition += *out;
    const char* name = FileName(m_pName);
    switch (result)
    {
    case 0:
        // The data's last bytes end the stream now, as a memory source does.
        return m_ulCurrentLeft ? SND_C_PullData : EndCurrent();
    case 1:
        if (m_ulCurrentLeft) SND_fn_vDisplayErrorFormat(13, "Size of file %s size was lower than expected.", name);
        return EndCurrent();
    case 2:
    case 4:
        // Starving still delivers the bytes counted in out. If everything left has arrived, the
        // code falls through and ends the stream.
        if (*out < left) return SND_C_PullStarving;
        SND_fn_vDisplayErrorFormat(13, "GetData requested too many data while streaming %s.", name);
        [[fallthrough]];
    case 3:
        if (*out < asked || m_ulCurrentLeft) SND_fn_vDisplayErrorFormat(13, "Size of file %s size was lower than expected.", name);
        return EndCurrent();
    default:
        SND_fn_vDisplayErrorFormat(13, "Unexpected return value %d for SND_fn_eSynchStreamAsyncSnd.", int(result));
        return SND_C_PullError;
    }
}

int32_t SStream::PullNext(uint8_t* buffer, uint32_t count, uint32_t* out)
{
    // The last fetch is done, so the next handle becomes the current one and its slot is free for
    // Retarget. For 1000 bytes with 400 already pulled, m_ulNextLeft is 600; a pull of 400 here
    // leaves 200 and returns near end, and PullCurrent ends with those 200.
    if (SND_fn_bIsLastStreamAsyncDoneSnd(m_hNext))
    {
        SND_fn_eSynchStreamAsyncSnd(m_hNext, count < m_ulNextLeft ? count : m_ulNextLeft, buffer, out);
        m_hCurrent = m_hNext;
        m_hNext = SND_C_NoFile;
        m_ulCurrentLeft = m_ulNextLeft - (*out < m_ulNextLeft ? *out : m_ulNextLeft);
        m_ulCurrentSize = m_ulNextSize;
        m_ulNextSize = 0;
        m_ulPosition += *out;
        // The place is returned now, not at the end, because Retarget checks the limit before
        // opening the following part. With a limit of 1, the stream's own place would refuse it.
        ReleaseCount();
        // A first read that took the data's last bytes ends the stream now:
        // the next part the caller prepares must not find this one open.
        return m_ulCurrentLeft ? SND_C_PullNearEnd : EndCurrent();
    }
    // Data can be pulled while fetching goes on; lowering m_ulNextLeft carries the true remainder
    // over to the change of handle.
    const uint32_t asked = count < m_ulNextLeft ? count : m_ulNextLeft;
    const int32_t result = SND_fn_eSynchStreamAsyncSnd(m_hNext, asked, buffer, out);
    m_ulNextLeft -= *out < m_ulNextLeft ? *out : m_ulNextLeft;
    m_ulPosition += *out;
    switch (result)
    {
    case 0:
        return SND_C_PullData;
    case 1:
    case 3:
        SND_fn_vDisplayErrorFormat(13, "End of file %s occured too soon (file is probably not big enough).", FileName(m_pName));
        return SND_C_PullEnd;
    case 2:
    case 4:
        return SND_C_PullStarving;
    default:
        SND_fn_vDisplayErrorFormat(13, "Unexpected error %d while streaming %s.", int(result), FileName(m_pName));
        return SND_C_PullEnd;
    }
}

int32_t SStream::GetData(SndRequest* request, uint32_t* out, void*)
{
    *out = 0;
    // Runs before the state test, so the position restarts even if the node is no longer running.
    if (m_ulRestart)
    {
        m_ulRestart = 0;
        m_ulPosition = 0;
    }
    if (m_ulState != SND_C_NodeRunning) return int32_t(m_ulState);
    auto* buffer = reinterpret_cast<uint8_t*>(request->p_Buffer);
    // The current part is drained before the next handle is touched, which keeps parts in order
    // when both are open.
    if (m_hCurrent != SND_C_NoFile) return PullCurrent(buffer, request->ul_Count, out);
    if (m_hNext == SND_C_NoFile) return SND_C_PullEnd;
    return PullNext(buffer, request->ul_Count, out);
}

// ---------------------------------------------------------------- silence

SSilence* SSilence_Create(const SndFormat* format, uint32_t frames)
{
    // A zero rate must be refused, since the duration here and each step in GetData divide by it.
    // The caller owns the returned node.
    if (!format || frames == 0 || format->ul_Rate == 0) return nullptr;
    auto* node = new (std::nothrow) SSilence;
    if (!node) return nullptr;
    const SndFormat pcm = {1, 16, format->uw_Channels, format->ul_Rate};
    if (!node->SetFormat(&pcm))
    {
        delete node;
        return nullptr;
    }
    node->m_ulFrames = frames;
    node->m_ulRate = format->ul_Rate;
    // Seconds in 16.16: 22050 frames at 44100 Hz give 0x8000, half a second. The shift is done in
    // 64 bits because it would overflow 32 from 65536 frames on.
    node->m_rDuration = SndReal((uint64_t(frames) << 16) / format->ul_Rate);
    return node;
}

SndReal SSilence::GetPosition()
{
    return m_ulState == SND_C_NodeFinished ? -2 * SND_C_RealOne : m_rPosition;
}

void SSilence::StartCountdown(SndReal time)
{
    // GetData lowers the countdown by the time of each full request and clears this mark when it
    // reaches zero.
    m_ulCountdown = 1;
    m_rCountdown = time;
}

int32_t SSilence::GetData(SndRequest* request, uint32_t* out, void*)
{
    *out = 0;
    if (m_ulState != SND_C_NodeRunning) return int32_t(m_ulState);
    // ul_Count is in frames here, not bytes. The division truncates: 4800 frames at 48000 Hz give
    // 6553, not 6553.6.
    const SndReal step = SndReal((uint64_t(request->ul_Count) << 16) / m_ulRate);
    // An exact fit is not yet the end; the pull after it ends with zero frames. For one second
    // (65536) in steps of 6553, ten pulls reach 65530 and the eleventh ends with the 6 units left,
    // which make 4 frames.
    if (int64_t(m_rDuration) < int64_t(m_rPosition) + step)
    {
        const int64_t left = int64_t(m_rDuration) - m_rPosition;
        *out = left > 0 ? uint32_t((left * m_ulRate) >> 16) : 0;
        m_ulState = SND_C_NodeFinished;
        m_rPosition = -2 * SND_C_RealOne;
        m_ulNearEndSent = 0;
        return SND_C_PullSilentEnd;
    }
    m_rPosition += step;
    if (m_ulCountdown)
    {
        m_rCountdown -= step;
        if (m_rCountdown <= 0) m_ulCountdown = 0;
    }
    *out = request->ul_Count;
    // Sent once, when less than half a second remains.
    if (!m_ulNearEndSent && m_rDuration - m_rPosition < 0x8000)
    {
        m_ulNearEndSent = 1;
        return SND_C_PullSilentNearEnd;
    }
    return SND_C_PullSilence;
}

// ---------------------------------------------------------------- creation

int32_t SND_CreateSource(SSource** out, const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* owner)
{
    if (!out || !descriptor) return -1;
    *out = nullptr;
    SSource* source = nullptr;
    if (descriptor->ul_Streamed)
    {
        auto* stream = new (std::nothrow) SStream;
        if (!stream)
        {
            SND_fn_vDisplayError(0, "SStream Error: Not enough memory to create streaming source.");
            return -1;
        }
        // Must precede Retarget, which uses the owner's id for the limit message and the count.
        stream->m_pRes = owner;
        source = stream;
        // The comma expression deletes the node and then yields -1; out is already null.
        if (!stream->Retarget(descriptor)) return delete stream, -1;
    }
    else
    {
        auto* memory = new (std::nothrow) SMemory;
        if (!memory) return -1;
        source = memory;
        if (!memory->Attach(descriptor, owner)) return delete memory, -1;
    }
    *out = source;
    return 0;
}

uint32_t SND_GetStreamCount()
{
    return s_Streams.ul_Count;
}

bool SND_InitStreaming()
{
    // The sound memory must be up before the stream layer starts. The project settings must also
    // be in place, as both arguments below are read from them now.
    if (!SND_fn_bInitMallocSnd()) return false;
    const SndReal parameter = SND_RealFromFloat(double(GetStreamParameter()) + 1.0);
    return SND_fn_bInitStreamAsyncSnd(GetMaxStreamingSources(), uint32_t(parameter)) != 0;
}

void SND_CloseStreaming()
{
    // Existing sources and the stream count are not touched; a stream still gives back its place
    // when deleted.
    SND_fn_vDesInitErrorSnd();
}
