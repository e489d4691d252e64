/*
 * Plays resources whose tracks lie interleaved in the chunks of one stream. TMultiTrack reads that
 * stream once, first a header, then a track table, then chunks into a ring, and hands each decoder
 * the bytes of its own track, told apart by the caller pointer. PMultiTrack builds the graph
 * around it: source, demultiplexer, a decode chain and a track volume per track, then mixer,
 * resampler, panner and output volume. The tracks share the ring, so one that runs ahead is told
 * to starve until the others catch up. A switch to another resource rebuilds the graph and carries
 * only the volume nodes over.
 */
#include "sound/SNDmultitrack.h"

#include "sound/SNDconvert.h"
#include "sound/SNDdecoder.h"
#include "sound/SNDerror.h"
#include "sound/SNDgain.h"
#include "sound/SNDmanager.h"
#include "sound/SNDmixer.h"
#include "sound/SNDresampler.h"
#include "sound/SNDresource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace
{
// Shared by every demultiplexer while it initialises: of one cycle of track
// pulls only one attempts to read the header.
uint32_t s_TurnCounter = 0;

// Bounds that keep a hostile header from asking for a huge ring.
constexpr uint32_t kMaxChunkBytes = 1u << 24;
// Four slots of the largest allowed chunk just fit: 4 * 16 MB is exactly this bound.
constexpr uint32_t kMaxRingBytes = 1u << 26;
constexpr uint32_t kMaxTableBytes = 1u << 24;

uint32_t Word(const uint8_t* bytes, uint32_t offset)
{
    return SND_RecordWord(bytes, offset);
}

// Codes after which the source may be asked for more or has just delivered its last bytes;
// ReadInto turns the remaining ones into an error.
bool Usable(int32_t code)
{
    return code == SND_C_PullData || code == SND_C_PullNearEnd || code == SND_C_PullEnd;
}
}  // namespace

int32_t TMultiTrack_Create(TMultiTrack** out, uint32_t tracks)
{
    if (!out) return -1;
    *out = nullptr;
    if (tracks < SND_C_MttMinTracks) return -1;
    auto* node = new (std::nothrow) TMultiTrack;
    if (!node) return -1;
    // A byte format: this node's request counts and positions are bytes, not frames.
    node->m_stFormat = {SND_C_FormatBytes, 16, 1, 0};
    node->SetTrackCount(tracks);
    *out = node;
    return 0;
}

TMultiTrack::~TMultiTrack() = default;

// Doubles as the full reset of the reading state. The ring and table are left empty here because
// their sizes are known only once the header is read. The track keys are wiped too, which is why
// Reset saves them first.
bool TMultiTrack::SetTrackCount(uint32_t count)
{
    if (count < SND_C_MttMinTracks) return false;
    m_ulTracks = count;
    m_Tracks.assign(count, Track{nullptr, 0, 0, 0});
    m_Slots.clear();
    m_Ring.clear();
    m_Pos.clear();
    m_Start.clear();
    m_Table.clear();
    m_ulHeaderHave = m_ulTableHave = m_ulHeaderRead = m_ulInitialised = m_ulFirstChunkRead = m_ulFatal = 0;
    m_ullDelivered = 0;
    m_lWaiting = -1;
    m_ulNearEnd = m_ulSourceEnded = 0;
    return true;
}

void TMultiTrack::Reset()
{
    SndNode::Reset();
    std::vector<const void*> keys;
    for (const Track& t : m_Tracks) keys.push_back(t.p_Key);
    SetTrackCount(m_ulTracks);
    for (uint32_t i = 0; i < m_ulTracks; ++i) m_Tracks[i].p_Key = keys[i];
}

bool TMultiTrack::AssociateTrack(const void* key, uint32_t track)
{
    // A track keeps its first key until DissociateTrack clears it; a second decoder cannot take it
    // over.
    if (!key || track >= m_ulTracks || m_Tracks[track].p_Key) return false;
    m_Tracks[track].p_Key = key;
    return true;
}

void TMultiTrack::DissociateTrack(const void* key)
{
    for (Track& t : m_Tracks)
        if (t.p_Key == key) t.p_Key = nullptr;
}

int32_t TMultiTrack::FindTrack(const void* key) const
{
    if (!key) return -1;
    for (uint32_t i = 0; i < m_ulTracks; ++i)
        if (m_Tracks[i].p_Key == key) return int32_t(i);
    return -1;
}

SndReal TMultiTrack::GetPosByte()
{
    if (m_ulState == SND_C_NodeFinished) return SndReal(-2 * 65536);
    // The count is held at the largest positive 32-bit value, so a long stream does not turn into
    // a negative position.
    return SndReal(m_ullDelivered > 0x7FFFFFFF ? 0x7FFFFFFF : m_ullDelivered);
}

// Ends the node for good: GetData answers with the finished state from now on, until a reset. It
// returns the error code so that callers can return the call itself. A null text means that the
// caller has already displayed its message.
int32_t TMultiTrack::Fatal(const char* text)
{
    if (text)
        SND_fn_vDisplayErrorFormat(13, "MultiTrack 0x%x: %s", m_pRes ? m_pRes->ul_EditorId : 0u, text);
    m_ulFatal = 1;
    m_ulState = SND_C_NodeFinished;
    return SND_C_PullError;
}

// Fills a buffer across several pulls. The progress lives in the caller's counter, so a starved
// read resumes where it stopped: with 32 bytes needed and 20 received, the next call asks for 12
// at offset 20. The source's near-end and end codes are also recorded in the node, since the track
// that triggers a read is not the only one they concern.
int32_t TMultiTrack::ReadInto(uint8_t* into, uint32_t need, uint32_t* have)
{
    int32_t code = SND_C_PullData;
    while (*have < need)
    {
        SndRequest request = {need - *have, reinterpret_cast<int16_t*>(into + *have)};
        uint32_t got = 0;
        code = m_pInput->GetData(&request, &got, this);
        *have += std::min(got, need - *have);
        if (code == SND_C_PullNearEnd) m_ulNearEnd = 1;
        if (code == SND_C_PullEnd) m_ulSourceEnded = 1;
        if (code == SND_C_PullError || code == SND_C_PullStarving || code == SND_C_PullEnd) break;
        if (!Usable(code)) return SND_C_PullError;  // paused or finished source: nothing more comes
        if (got == 0) break;
    }
    // An error or the source's end passes through even when bytes are lacking, so callers must
    // compare their counter with the size they need.
    if (*have < need && code != SND_C_PullError && code != SND_C_PullEnd) return SND_C_PullStarving;
    return code;
}

bool TMultiTrack::CheckHeader()
{
    // As used here, word 1 is the track count, 3 the id of the last chunk, 4 the size of a chunk's
    // header, 5 the size of a whole chunk, 6 the divisor for the ring size and 7 the size of the
    // track table.
    for (uint32_t i = 0; i < 8; ++i) m_aulHeader[i] = Word(m_aucHeader, 4 * i);
    const uint32_t* h = m_aulHeader;
    if (h[0] != 4)
    {
        SND_fn_vDisplayError(13, "You have an old MultiTrack version. Rebuild your MultiTrack files!");
        return false;
    }
    // Three words and then one size per track: 4 tracks give 12 + 16 = 28 bytes.
    const uint64_t chunkHeader = 12 + 4ull * m_ulTracks;
    if (h[1] != m_ulTracks || h[2] <= SND_C_MttHeaderBytes || h[3] == 0 || h[4] != chunkHeader || h[5] == 0 ||
        h[6] == 0 || h[7] == 0)
        return false;
    // Beyond what the reader needs: sizes a chunk and the table must honour.
    if (h[5] < chunkHeader || h[5] > kMaxChunkBytes || h[7] < 4ull * m_ulTracks || h[7] > kMaxTableBytes)
    {
        Fatal("its header's chunk or track table size is out of range.");
        return false;
    }
    return true;
}

bool TMultiTrack::SizeRing()
{
    const uint32_t nominal = m_aulHeader[6], chunk = m_aulHeader[5];
    const uint32_t pull = m_ulPullBytes ? m_ulPullBytes : nominal;
    // Twice the chunks that one pull can span, rounded up: a pull of 5000 bytes with a nominal
    // 2048 gives 2 * 3 = 6 slots. There are at least two, so the slot after the current one is
    // always a different one. The 64-bit arithmetic keeps the product below from wrapping before
    // it is checked.
    const uint64_t slots = 2 * ((uint64_t(pull) + nominal - 1) / nominal);
    if (slots * chunk > kMaxRingBytes) return Fatal("its chunk ring would exceed 64 MB."), false;
    m_Slots.assign(size_t(slots), Slot{0, 0, 0, 0});
    m_Ring.assign(size_t(slots * chunk), 0);
    // Both tables hold one entry per slot and track: how far the track has read in that slot's
    // chunk, and where its data begins there.
    m_Pos.assign(size_t(slots * m_ulTracks), 0);
    m_Start.assign(size_t(slots * m_ulTracks), 0);
    // The blob sizes, then the blobs: all inside the table.
    uint64_t blobs = 4ull * m_ulTracks;
    for (uint32_t t = 0; t < m_ulTracks; ++t) blobs += Word(m_Table.data(), 4 * t);
    // GetData copies blobs by these sizes without another check, so the sum must be proven to fit
    // before the node counts as initialised.
    if (blobs > m_Table.size()) return Fatal("its track blobs leave the track table."), false;
    return true;
}

// Puts every track at slot 0, where GetData reads the first chunk. The progress through the blobs
// is left alone.
void TMultiTrack::ResetRing()
{
    for (Track& t : m_Tracks)
    {
        t.ul_Slot = 0;
        t.ul_Finished = 0;
    }
    for (Slot& s : m_Slots) s = Slot{0, 0, 0, 0};
    std::fill(m_Pos.begin(), m_Pos.end(), 0u);
    std::fill(m_Start.begin(), m_Start.end(), 0u);
}

// Reads the header and the table over as many calls as the source needs. With 4 tracks, the first
// call tries and starves, the next three only advance the counter and starve, and the fifth tries
// again. Each way out other than starving clears the counter, so that the next call is not
// skipped.
int32_t TMultiTrack::Initialize()
{
    if (s_TurnCounter != 0)
    {
        if (++s_TurnCounter >= m_ulTracks) s_TurnCounter = 0;
        return SND_C_PullStarving;
    }
    s_TurnCounter = 1;
    if (m_ulFatal) return s_TurnCounter = 0, SND_C_PullError;
    if (!m_ulHeaderRead)
    {
        const int32_t code = ReadInto(m_aucHeader, SND_C_MttHeaderBytes, &m_ulHeaderHave);
        if (code == SND_C_PullStarving) return SND_C_PullStarving;
        if (m_ulHeaderHave < SND_C_MttHeaderBytes)
        {
            SND_fn_vDisplayError(8, "Initialize : Problem getting data from source!");
            s_TurnCounter = 0;
            return Fatal(nullptr);
        }
        if (!CheckHeader())
        {
            s_TurnCounter = 0;
            return Fatal(nullptr);
        }
        m_ulHeaderRead = 1;
        // Allocated once, when the header has been accepted; later calls go on filling the same
        // table from m_ulTableHave.
        m_Table.assign(m_aulHeader[7], 0);
    }
    const int32_t code = ReadInto(m_Table.data(), uint32_t(m_Table.size()), &m_ulTableHave);
    if (code == SND_C_PullStarving) return SND_C_PullStarving;
    s_TurnCounter = 0;
    if (m_ulTableHave < m_Table.size())
    {
        SND_fn_vDisplayError(8, "Initialize : Problem getting data from source!");
        return Fatal(nullptr);
    }
    // SizeRing has already called Fatal when it returns false.
    if (!SizeRing()) return SND_C_PullError;
    ResetRing();
    m_ulInitialised = 1;
    return SND_C_PullData;
}

// A full slot answers with the result stored when it was read, and a partly filled one continues
// from ul_Filled. Once the source has reported its end it is not asked again, so callers must also
// look at ul_Filled.
int32_t TMultiTrack::ReadChunk(uint32_t slot)
{
    Slot& s = m_Slots[slot];
    if (s.ul_Filled == m_aulHeader[5]) return int32_t(s.ul_Result);
    if (m_ulSourceEnded) return SND_C_PullEnd;
    const int32_t code = ReadInto(SlotBytes(slot), m_aulHeader[5], &s.ul_Filled);
    s.ul_Result = uint32_t(code);
    return code;
}

uint32_t TMultiTrack::TrackBytes(uint32_t slot, uint32_t track)
{
    // The track sizes follow the three leading words of a chunk, of which the first is its id and
    // the third its kind.
    return Word(SlotBytes(slot), 12 + 4 * track);
}

// Must run after each chunk read, before a track takes data from the slot. The tracks' data lie
// back to back behind the chunk header: with two tracks of 100 and 60 bytes and a 20-byte header
// they start at 20 and 120 and end at 180. A chunk of a kind other than 3 counts as holding no
// track data, so readers step over it.
bool TMultiTrack::ChunkOffsets(uint32_t slot)
{
    Slot& s = m_Slots[slot];
    const uint8_t* bytes = SlotBytes(slot);
    s.ul_Id = Word(bytes, 0);
    s.ul_Kind = Word(bytes, 8);
    uint64_t at = m_aulHeader[4];
    for (uint32_t t = 0; t < m_ulTracks; ++t)
    {
        ReadPos(slot, t) = 0;
        DataStart(slot, t) = uint32_t(at);
        at += s.ul_Kind == 3 ? TrackBytes(slot, t) : 0;
    }
    // Compared with the bytes really read, not the nominal chunk size, because the last chunk may
    // be short. The sum is 64 bits wide and only grows, so a start cut to 32 bits cannot slip
    // through.
    if (s.ul_Kind == 3 && at > s.ul_Filled)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "chunk %u holds more track bytes than its %u bytes.", s.ul_Id, s.ul_Filled);
        Fatal(text);
        return false;
    }
    return true;
}

int32_t TMultiTrack::GetData(SndRequest* request, uint32_t* out, void* caller)
{
    *out = 0;
    // The state value itself serves as the answer to the pull.
    if (m_ulState != SND_C_NodeRunning) return int32_t(m_ulState);
    if (!m_pInput) return SND_C_PullError;
    if (!m_ulInitialised)
    {
        const int32_t code = Initialize();
        if (code != SND_C_PullData) return code;
    }
    const int32_t track = FindTrack(caller);
    if (track < 0)
    {
        SND_fn_vDisplayError(8, "Problem associating tracks!");
        return SND_C_PullError;
    }
    // While one track waits for a partly read chunk, the others starve, so the waiting track is
    // the one that completes the read.
    if (m_lWaiting != -1 && m_lWaiting != track) return SND_C_PullStarving;
    Track& t = m_Tracks[size_t(track)];
    auto* into = reinterpret_cast<uint8_t*>(request->p_Buffer);
    const uint32_t n = request->ul_Count;
    uint32_t delivered = 0;

    // The blob first (whatever the track's codec expects at its start).
    const uint32_t blobSize = Word(m_Table.data(), 4 * uint32_t(track));
    // The blobs follow the size words in track order. With 3 tracks and sizes 10, 20 and 30, the
    // blob of track 2 starts at 12 + 10 + 20 = 42.
    const uint32_t blobStart = 4 * m_ulTracks + [&] {
        uint32_t s = 0;
        for (int32_t i = 0; i < track; ++i) s += Word(m_Table.data(), 4 * uint32_t(i));
        return s;
    }();
    // Kept so that a starved read of the first chunk can put the blob bytes back: that answer
    // reports 0 bytes, and the decoder would otherwise miss them.
    const uint32_t blobWas = t.ul_BlobDelivered;
    if (t.ul_BlobDelivered < blobSize)
    {
        const uint32_t take = std::min(blobSize - t.ul_BlobDelivered, n);
        std::memcpy(into, m_Table.data() + blobStart + t.ul_BlobDelivered, take);
        t.ul_BlobDelivered += take;
        delivered = take;
        if (delivered == n)
        {
            *out = delivered;
            return SND_C_PullData;
        }
    }

    // Done once for all tracks, by whichever gets here first; each of them still stands at slot 0.
    if (!m_ulFirstChunkRead)
    {
        const int32_t code = ReadChunk(t.ul_Slot);
        if (code == SND_C_PullStarving)
        {
            m_lWaiting = track;
            t.ul_BlobDelivered = blobWas;
            return SND_C_PullStarving;
        }
        if (code == SND_C_PullError || m_Slots[t.ul_Slot].ul_Filled < m_aulHeader[4])
        {
            SND_fn_vDisplayError(8, "First chunk : Problem getting data from source!");
            return Fatal(nullptr);
        }
        if (!ChunkOffsets(t.ul_Slot)) return SND_C_PullError;
        m_ulFirstChunkRead = 1;
    }
    // Getting here means that nobody was waiting or that this track was, and its wait is over.
    m_lWaiting = -1;

    if (t.ul_Finished)
    {
        *out = delivered;
        return SND_C_PullEnd;
    }

    // Where this pull started, to give its bytes back when it must wait.
    const uint32_t startSlot = t.ul_Slot, startPos = ReadPos(t.ul_Slot, uint32_t(track));
    uint32_t moved = 0;
    int32_t last = SND_C_PullData;
    while (delivered < n)
    {
        const uint32_t slot = t.ul_Slot;
        const Slot& s = m_Slots[slot];
        const uint32_t size = s.ul_Kind == 3 ? TrackBytes(slot, uint32_t(track)) : 0;
        uint32_t& pos = ReadPos(slot, uint32_t(track));
        // The position is a reference into the ring's table, so progress inside a chunk outlives
        // this pull.
        if (pos < size)
        {
            const uint32_t take = std::min(size - pos, n - delivered);
            std::memcpy(into + delivered, SlotBytes(slot) + DataStart(slot, uint32_t(track)) + pos, take);
            pos += take;
            delivered += take;
            continue;
        }
        // The current chunk is used up. If it carries the last id, there is no next slot to look
        // for.
        if (s.ul_Id == m_aulHeader[3])
        {
            t.ul_Finished = 1;
            break;
        }
        const uint32_t next = (slot + 1) % uint32_t(m_Slots.size());
        Slot& ns = m_Slots[next];
        // The next slot is usable as it stands only if it is full and newer, which is the case
        // when another track has read ahead. In a ring of 4, a track leaving chunk 8 in slot 3
        // finds slot 0: id 9 there is taken as it is, while id 5 is left from the previous round
        // and must be replaced.
        if (!(ns.ul_Filled == m_aulHeader[5] && ns.ul_Id > s.ul_Id))
        {
            // The slot may only be refilled once no other track still reads it.
            bool busy = false;
            for (uint32_t u = 0; u < m_ulTracks; ++u)
                busy = busy || (int32_t(u) != track && !m_Tracks[u].ul_Finished && m_Tracks[u].ul_Slot == next);
            if (!busy && ns.ul_Filled == m_aulHeader[5]) ns.ul_Filled = 0;  // an older chunk: read over it
            const int32_t code = busy ? SND_C_PullStarving : ReadChunk(next);
            if (code == SND_C_PullStarving)
            {
                // Only a wait for the source claims the node. If the slot is held by a slower
                // track, claiming it would starve that very track, and neither would move again.
                if (!busy) m_lWaiting = track;
                // Rewinds the chunk positions, since a starving answer reports 0 bytes. The slots
                // passed in this pull were entered at position 0 and go back to it: starting in
                // slot 2 of 4 with moved at 2, slots 3 and 0 are cleared.
                t.ul_Slot = startSlot;
                ReadPos(startSlot, uint32_t(track)) = startPos;
                for (uint32_t k = 1; k <= moved; ++k)
                    ReadPos((startSlot + k) % uint32_t(m_Slots.size()), uint32_t(track)) = 0;
                return SND_C_PullStarving;
            }
            // A chunk shorter than its own header has no track sizes to read.
            if (code == SND_C_PullError || ns.ul_Filled < m_aulHeader[4])
            {
                SND_fn_vDisplayError(8, "GetDataByte : Problem getting data from source!");
                last = SND_C_PullError;
                break;
            }
            last = code;
            if (!ChunkOffsets(next)) return SND_C_PullError;
            const bool lastChunk = ns.ul_Id == m_aulHeader[3];
            // The two mismatches between chunk id and source end are only reported; playback goes
            // on.
            if (lastChunk && code != SND_C_PullEnd)
                SND_fn_vDisplayError(8, "Problem found with stream source, C_END_OF_STREAM never returned!!");
            if (!lastChunk && code == SND_C_PullEnd)
                SND_fn_vDisplayError(8,
                                     "Incoherency found with Last Chunk ID when getting C_END_OF_STREAM from source");
            if (!lastChunk && code == SND_C_PullEnd)
            {
                // Nothing follows: the track ends with this chunk's data.
                ns.ul_Id = m_aulHeader[3];
            }
        }
        t.ul_Slot = next;
        ++moved;
    }
    // Track 0 stands for the whole stream in GetPosByte.
    if (track == 0) m_ullDelivered += delivered;
    *out = delivered;
    if (t.ul_Finished)
    {
        // The node finishes only when its last track does; until then a finished track gets the
        // end code on each pull while the others go on reading.
        bool all = true;
        for (const Track& u : m_Tracks) all = all && u.ul_Finished;
        if (all) m_ulState = SND_C_NodeFinished;
        return SND_C_PullEnd;
    }
    if (last == SND_C_PullError) return Fatal(nullptr);
    // The near-end mark belongs to the source, not to a track. It is reported once, to the first
    // track that completes a pull after it was set, and then cleared.
    if (m_ulNearEnd && (last == SND_C_PullData || last == SND_C_PullNearEnd || last == SND_C_PullEnd))
    {
        m_ulNearEnd = 0;
        return SND_C_PullNearEnd;
    }
    // The source's end belongs to the track that reaches it, not to this one.
    return last == SND_C_PullEnd ? SND_C_PullData : last;
}

// ---------------------------------------------------------------- player

SND_tdst_MultiTrackDesc SND_MultiTrackDesc(const SND_tdst_BinRes* res, uint32_t track)
{
    const uint8_t* d = res->p_TrackHeader + size_t(track) * SND_C_MttDescBytes;
    // Two 16-bit values share this word: 0x00020010 gives 16 from the low half and 2 from the high
    // half.
    const uint32_t bitsChannels = Word(d, 4);
    return {Word(d, 0), uint16_t(bitsChannels & 0xFFFF), uint16_t(bitsChannels >> 16), Word(d, 8),
            SndReal(int32_t(Word(d, 12)))};
}

// Sample data already in memory makes the source read from there; without it the source streams
// from the file at the given offset. The data pointer is passed on and not copied, so the resource
// must outlive the descriptor's use.
SND_tdst_SourceDescriptor SND_MultiTrackDescriptor(const SND_tdst_BinRes* res)
{
    SND_tdst_SourceDescriptor d = {};
    d.ul_Streamed = res->p_SampleData ? 0 : 1;
    d.p_Data = res->p_SampleData;
    d.sz_FileName = res->sz_FileName;
    d.ul_FileOffset = res->ul_DataOffset;
    d.l_BufferSize = res->p_SampleData ? int32_t(std::min<uint32_t>(res->ul_DataBytes, 0x7FFFFFFF)) : -2;
    d.ul_DataSize = res->ul_DataBytes;
    d.ul_Frames = 0;
    return d;
}

int32_t PMultiTrack_Create(PMultiTrack** out, const SND_tdst_SourceDescriptor* descriptor, const SndFormat* output,
                           SND_tdst_BinRes* res, const SndPar* par)
{
    if (!out) return -1;
    *out = nullptr;
    if (!descriptor || !output || !res || res->ul_Type != SND_C_ResMultiTrack || !res->p_TrackHeader ||
        res->ul_TrackCount < SND_C_MttMinTracks || res->ul_TrackCount > SND_C_MttMaxTracks)
        return -1;
    auto* p = new (std::nothrow) PMultiTrack;
    if (!p) return -1;
    p->p_Res = res;
    p->st_Descriptor = *descriptor;
    p->st_Format = {1, 16, output->uw_Channels, output->ul_Rate};
    // The track count at creation is the ceiling for later switches; Build refuses a resource with
    // more.
    p->ul_BuiltTracks = res->ul_TrackCount;
    p->st_Priv = {SND_C_RealOne, 0, 0, 64, 0, 0};
    if (!p->Build())
    {
        delete p;
        return -1;
    }
    // Both calls need the finished graph: before Build there is neither a panner nor an output
    // volume.
    if (par) p->SetPlayParameters(par);
    TVolume_StartFade(p->p_Volume, 0, 0, 0);
    *out = p;
    return 0;
}

PMultiTrack::~PMultiTrack()
{
    // ReleaseGraph leaves the sources alone, because Switch needs them after it; that is why they
    // are deleted here.
    ReleaseGraph();
    delete p_Source;
    delete p_NextSource;
}

// Runs on finished graphs, on those left half built by a failed Build, and a second time when a
// switch fails. Each pointer is therefore cleared after its delete. st_Output only borrows the
// panner and the resampler, so its copies are cleared and not deleted.
void PMultiTrack::ReleaseGraph()
{
    for (SndDecodeChain*& chain : a_Chains) SndDecodeChain_Destroy(&chain);
    for (TVolume*& v : a_TrackVolumes)
    {
        delete v;
        v = nullptr;
    }
    a_Chains.clear();
    a_TrackVolumes.clear();
    delete p_Volume;
    delete p_Panner;
    delete p_Resampler;
    delete p_Mixer;
    delete p_Demux;
    p_Volume = nullptr;
    p_Panner = nullptr;
    p_Resampler = nullptr;
    p_Mixer = nullptr;
    p_Demux = nullptr;
    st_Output.p_Panner = nullptr;
    st_Output.p_Resampler = nullptr;
}

namespace
{
// A volume node kept across a switch takes its place behind input again.
TVolume* Reuse(TVolume** kept, SndNode* input, SND_tdst_BinRes* owner)
{
    // Ownership moves out of the kept set at once, so its destructor will not delete the node a
    // second time. If connecting fails, the node is deleted here and the caller gets null.
    TVolume* node = *kept;
    *kept = nullptr;
    node->Disconnect(nullptr);
    node->Reset();
    node->m_pRes = owner;
    if (node->Connect(input) == 0) return node;
    delete node;
    return nullptr;
}
}  // namespace

// Builds from the source towards the output and stores each node in its member as soon as it
// exists, so that after a failure ReleaseGraph can find whatever was made. Without kept volumes it
// creates new ones, as on creation; Switch passes the old ones in.
bool PMultiTrack::Build(KeptVolumes* kept)
{
    SND_tdst_BinRes* res = p_Res;
    const uint32_t tracks = res->ul_TrackCount;
    // A switch may reduce the number of tracks but not raise it above the count at creation.
    if (tracks < SND_C_MttMinTracks || tracks > ul_BuiltTracks) return false;
    ul_Tracks = tracks;
    ul_Channel = res->ul_MttChannel;
    a_Chains.assign(tracks, nullptr);
    a_TrackVolumes.assign(tracks, nullptr);
    // A track whose volumes carry over keeps its channel level and fades.
    a_Pending.assign(tracks, 1);
    if (kept)
        for (uint32_t i = 0; i < tracks && i < kept->a_Chain.size(); ++i) a_Pending[i] = 0;
    ul_HighestRate = 0;
    // The tracks are mixed at the highest rate among them: with 22050 and 44100 the mix runs at
    // 44100, and the resampler behind the mixer then converts it to the output rate.
    for (uint32_t i = 0; i < tracks; ++i) ul_HighestRate = std::max(ul_HighestRate, SND_MultiTrackDesc(res, i).ul_Rate);
    // After a switch the source is already there and attached to the new resource, so it is used
    // again.
    if (!p_Source && SND_CreateSource(&p_Source, &st_Descriptor, res) != 0) return false;
    if (TMultiTrack_Create(&p_Demux, tracks) != 0) return false;
    p_Demux->m_pRes = res;
    if (p_Demux->Connect(p_Source) != 0) return false;
    const SndFormat mixed = {1, 16, st_Format.uw_Channels, ul_HighestRate};
    uint32_t pullBytes = 0;
    for (uint32_t i = 0; i < tracks; ++i)
    {
        const SND_tdst_MultiTrackDesc d = SND_MultiTrackDesc(res, i);
        const SndFormat input = {1, d.uw_Bits, d.uw_Channels, d.ul_Rate};
        if (SndDecodeChain_Create(&a_Chains[i], &input, d.ul_DecoderType, &mixed, res) != 0 ||
            a_Chains[i]->p_Decoder->Connect(p_Demux) != 0)
            return false;
        SndDecodeChain* chain = a_Chains[i];
        if (kept && i < kept->a_Chain.size())
        {
            // The chain comes with a volume node of its own, which has to give way to the kept
            // one. The track volume is then connected behind that node, so the chain's volume must
            // be in place first.
            delete chain->p_Volume;
            chain->p_Volume = Reuse(&kept->a_Chain[i], chain->p_Panner, res);
            a_TrackVolumes[i] = Reuse(&kept->a_Track[i], chain->p_Volume, res);
            if (!chain->p_Volume || !a_TrackVolumes[i]) return false;
        }
        else
        {
            a_TrackVolumes[i] = new (std::nothrow) TVolume;
            if (!a_TrackVolumes[i] || !a_TrackVolumes[i]->SetFormat(&mixed) ||
                a_TrackVolumes[i]->Connect(SndDecodeChain_Output(chain)) != 0)
                return false;
        }
        pullBytes = std::max(pullBytes, a_Chains[i]->p_Decoder->InputBytesPerBuffer());
    }
    if (TMixer_Create(&p_Mixer, &mixed) != 0) return false;
    for (TVolume* v : a_TrackVolumes)
        if (p_Mixer->ConnectInput(v) < 0) return false;
    // Has to be known before the first pull, because that is when SizeRing derives the number of
    // slots from it. The decoder that takes the most input per buffer decides.
    p_Demux->SetPullBytes(pullBytes + 8);
    const SndFormat resampled = {1, 16, st_Format.uw_Channels, st_Format.ul_Rate};
    p_Panner = new (std::nothrow) TPanner;
    if (TResampler_CreateWithFormat(&p_Resampler, &resampled) != 0 || !p_Panner || !p_Panner->SetFormat(&st_Format) ||
        p_Resampler->Connect(p_Mixer) != 0 || p_Panner->Connect(p_Resampler) != 0)
        return false;
    if (kept && kept->p_Output)
        p_Volume = Reuse(&kept->p_Output, p_Panner, res);
    else if ((p_Volume = new (std::nothrow) TVolume) != nullptr &&
             (!p_Volume->SetFormat(&st_Format) || p_Volume->Connect(p_Panner) != 0))
        return false;
    // Catches both a failed reuse and a failed allocation; the branches above let a null pointer
    // through.
    if (!p_Volume) return false;
    // The decoder's address is the key that GetData later looks up from its caller argument. An
    // unregistered decoder would get an error instead of data.
    for (uint32_t i = 0; i < tracks; ++i)
        if (!p_Demux->AssociateTrack(a_Chains[i]->p_Decoder, i)) return false;
    for (SndNode* node : {static_cast<SndNode*>(p_Mixer), static_cast<SndNode*>(p_Resampler),
                          static_cast<SndNode*>(p_Panner), static_cast<SndNode*>(p_Volume)})
        node->m_pRes = res;
    st_Output.p_Panner = p_Panner;
    st_Output.p_Resampler = p_Resampler;
    // Comes last because it needs the chains, the track volumes and st_Output.
    ApplyChannelVolumes();
    return true;
}

void PMultiTrack::ApplyChannelVolumes()
{
    SndDecodeChain_ApplyPlayParameters(&st_Output, &st_Priv);
    const auto* channel = static_cast<const SndMttChannel*>(FindMttChannel(ul_Channel));
    for (uint32_t i = 0; i < ul_Tracks; ++i)
    {
        // Done once per track and graph. The flag keeps later calls from cutting off a running
        // fade, and Build leaves it at 0 for tracks whose volumes were carried over.
        if (a_Pending[i])
        {
            // A missing channel or one with too few values counts as level 0: with 3 values and 4
            // tracks, the last track gets 0.
            const SndReal level = channel && i < channel->ul_Count ? channel->p_Values[i] : 0;
            TVolume_StartFade(a_Chains[i]->p_Volume, 0, 0, level);
            TVolume_StartFade(a_TrackVolumes[i], 0, 0, 0);
            a_Pending[i] = 0;
        }
        // The track's own volume from its descriptor goes in as a play parameter of the chain,
        // apart from the two fades.
        const PrivSndPar trackPar = {SND_C_RealOne, SND_MultiTrackDesc(p_Res, i).r_Volume, 0, 64, 0, 0};
        SndDecodeChain_ApplyPlayParameters(a_Chains[i], &trackPar);
    }
}

SndNode* PMultiTrack::Output() const
{
    return p_Volume;
}

// Converts the caller's parameters and applies them to the output stage only; the tracks keep
// theirs. The result is stored in st_Priv so that Build can apply it again after a switch.
void PMultiTrack::SetPlayParameters(const SndPar* par)
{
    if (!par || !p_Panner) return;
    PrivSndPar priv = {};
    const uint32_t channels = uint32_t(GetResourceChannelCount(p_Res));
    SND_fn_vBestConvertionForSndParToPrivSndPar(par, &priv, 0, channels, channels == 1);
    if (priv.r_Pitch > SND_C_RealOne)
    {
        SND_fn_vDisplayErrorEx(29,
                               "Pitch factor cannot be greater than 1.0 for MultiTrack resources.\nPitch ratio will be "
                               "clamp to 1.0)",
                               3);
        priv.r_Pitch = SND_C_RealOne;
    }
    // Only a mono resource can be panned; the others get the same 64 that a new player starts
    // with.
    if (channels != 1) priv.uc_Pan = 64;
    st_Priv = priv;
    SndDecodeChain_ApplyPlayParameters(&st_Output, &st_Priv);
}

SndReal PMultiTrack::GetPosition() const
{
    // The first track's decoder answers for all tracks. Without a graph, as after a failed switch,
    // the answer is minus one.
    return a_Chains.empty() || !a_Chains[0] ? SND_C_MinusOne : a_Chains[0]->p_Decoder->GetPosition();
}

bool PMultiTrack::IsFinished() const
{
    // A player whose switch failed has no output volume and so reads as finished.
    return !p_Volume || p_Volume->IsFinished();
}

template <typename F>
void PMultiTrack::ForEachNode(F&& f) const
{
    // The output volume is the last node that Build creates, so its presence means that the others
    // exist too; after ReleaseGraph it is null and the empty chain list is not touched.
    if (!p_Volume) return;
    for (SndNode* node : {static_cast<SndNode*>(p_Source), static_cast<SndNode*>(p_Demux),
                          static_cast<SndNode*>(p_Mixer), static_cast<SndNode*>(p_Resampler),
                          static_cast<SndNode*>(p_Panner), static_cast<SndNode*>(p_Volume)})
        f(node);
    for (uint32_t i = 0; i < ul_Tracks; ++i)
    {
        const SndDecodeChain* c = a_Chains[i];
        for (SndNode* node : {static_cast<SndNode*>(c->p_Decoder), static_cast<SndNode*>(c->p_Resampler),
                              static_cast<SndNode*>(c->p_Panner), static_cast<SndNode*>(c->p_Volume),
                              static_cast<SndNode*>(a_TrackVolumes[i])})
            f(node);
    }
}

void PMultiTrack::Pause()
{
    ForEachNode([](SndNode* node) { node->Pause(); });
}

void PMultiTrack::Resume()
{
    ForEachNode([](SndNode* node) { node->Resume(); });
}

void PMultiTrack::SetParameter(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel)
{
    SetTrackFade(value, duration, curve, track, channel);
}

// Fades the volume inside the track's chain, the one that starts at the channel's level. A request
// for another channel or for a track out of range is ignored, so callers may address a player
// without knowing what it plays.
void PMultiTrack::SetTrackFade(SndReal volume, SndReal duration, int32_t curve, int32_t track, uint32_t channel)
{
    if (channel != ul_Channel || track < 0 || uint32_t(track) >= ul_Tracks) return;
    TVolume_StartFade(a_Chains[size_t(track)]->p_Volume, duration, curve, volume);
}

// Works on the second volume in the track's path, behind the one SetTrackFade uses, so the two
// fades run side by side without overwriting each other.
void PMultiTrack::SetTrackMixFade(SndReal volume, SndReal duration, int32_t curve, int32_t track, uint32_t channel)
{
    if (channel != ul_Channel || track < 0 || uint32_t(track) >= ul_Tracks) return;
    TVolume_StartFade(a_TrackVolumes[size_t(track)], duration, curve, volume);
}

void PMultiTrack::Fade(SndReal duration, int32_t curve, SndReal target)
{
    if (p_Volume) TVolume_StartFade(p_Volume, duration, curve, target);
}

bool PMultiTrack::GetFadeState(SND_tdst_FadeState* state) const
{
    if (!p_Volume || !state) return false;
    *state = p_Volume->GetFadeState();
    return true;
}

void PMultiTrack::SetFadeState(const SND_tdst_FadeState& state)
{
    if (p_Volume) p_Volume->SetFadeState(state);
}

int32_t PMultiTrack::PrepareSwitch(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res)
{
    // Makes the next source ready while the current one plays on; Switch picks it up from
    // p_NextSource.
    return SND_PrepareSourceSwitch(p_Source, &p_NextSource, &st_Descriptor, descriptor, res);
}

// A refusal in the first check leaves the player as it was. Past that point the old graph is gone,
// and a failure leaves a player without graph or source that reports itself finished.
int32_t PMultiTrack::Switch(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res)
{
    if (!descriptor || !res || res->ul_Type != SND_C_ResMultiTrack || !res->p_TrackHeader) return 0;
    // The volume nodes stay: the channel levels, the track fades and the
    // output fade go on in the new resource's graph.
    KeptVolumes kept;
    kept.a_Chain.assign(ul_Tracks, nullptr);
    kept.a_Track.assign(ul_Tracks, nullptr);
    for (uint32_t i = 0; i < ul_Tracks; ++i)
    {
        // The swaps put null in the graph's place, so ReleaseGraph passes over these nodes.
        std::swap(kept.a_Chain[i], a_Chains[i]->p_Volume);
        std::swap(kept.a_Track[i], a_TrackVolumes[i]);
    }
    std::swap(kept.p_Output, p_Volume);
    ReleaseGraph();
    // The old source goes only now, after the demultiplexer connected to it has been deleted.
    // Without a prepared source the current one stays and is attached to the new resource.
    if (p_NextSource)
    {
        delete p_Source;
        p_Source = p_NextSource;
        p_NextSource = nullptr;
    }
    if (res->ul_TrackCount < kept.a_Chain.size())
    {
        kept.a_Chain.resize(res->ul_TrackCount);
        kept.a_Track.resize(res->ul_TrackCount);
    }
    // The order matters: the resource and descriptor are replaced only after the source has
    // accepted them, and before Build, which reads the tracks and the channel from p_Res.
    const bool ok =
        p_Source && p_Source->Attach(descriptor, res) && (p_Res = res, st_Descriptor = *descriptor, Build(&kept));
    if (!ok)
    {
        ReleaseGraph();
        delete p_Source;
        p_Source = nullptr;
        return 0;
    }
    return 1;
}

// Frees the volumes that Build did not take over; those that Reuse took are null here by now.
PMultiTrack::KeptVolumes::~KeptVolumes()
{
    for (TVolume* v : a_Chain) delete v;
    for (TVolume* v : a_Track) delete v;
    delete p_Output;
}
