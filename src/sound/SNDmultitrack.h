#pragma once
// MultiTrack music: 2 to 8 tracks interleaved in fixed-size chunks of one
// stream, played in lock-step so tracks can be brought in and out without
// drift. `TMultiTrack` reads the stream once and hands each track's bytes
// to the decoder bound to that track (the decoder is the caller of its
// pulls); `PMultiTrack` builds one decode chain per track, mixes them and
// plays the mix like any other player.
//
// Stream (little-endian u32 words): a 32-byte header {version 4, tracks,
// size, last chunk id, chunk header size 12 + 4 x tracks, chunk size,
// nominal track bytes per chunk, track table size}; the track table {tracks
// blob sizes, then the blobs in track order}; then chunks of exactly the
// chunk size {id, unused, kind 3, tracks sizes, the tracks' bytes in order}.

#include "sound/SNDplayer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TMixer;

enum : uint32_t
{
    SND_C_MttHeaderBytes = 32,
    SND_C_MttDescBytes = 20,  // per track: rate, bits (u16), channels (u16), decoder type, volume, unused
    SND_C_MttMinTracks = 2,
    SND_C_MttMaxTracks = 8,
};

class TMultiTrack : public SndNode
{
public:
    ~TMultiTrack() override;
    /// Only raw bytes (a source).
    bool IsFormatCompatible(const SndFormat* format) override { return format && format->ul_Kind == 2; }
    bool IsFormatValid(const SndFormat* format) override { return format && format->ul_Kind == 2; }
    /// Bytes delivered on track 0; -2.0 once every track has ended.
    SndReal GetPosByte() override;
    /// A pull for the track bound to caller.
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;
    void Reset() override;

    /// Binds a consumer (a track's decoder) to a track: false when the key
    /// is null, the track out of range or already taken.
    bool AssociateTrack(const void* key, uint32_t track);
    void DissociateTrack(const void* key);
    /// The key's track, or -1.
    int32_t FindTrack(const void* key) const;
    /// Clears every binding and flag; false below 2 tracks.
    bool SetTrackCount(uint32_t count);
    /// The most bytes one track pull may ask (sizes the chunk ring).
    void SetPullBytes(uint32_t bytes) { m_ulPullBytes = bytes; }
    uint32_t TrackCount() const { return m_ulTracks; }

private:
    struct Slot
    {
        uint32_t ul_Filled;  // bytes of the chunk read so far
        uint32_t ul_Id;      // 0: empty
        uint32_t ul_Kind;
        uint32_t ul_Result;  // the source's answer to the read that completed it
    };
    struct Track
    {
        const void* p_Key;
        uint32_t ul_Slot;
        uint32_t ul_Finished;
        uint32_t ul_BlobDelivered;  // bytes of the blob handed over
    };

    int32_t Initialize();
    /// Reads into a buffer until need bytes are there: the source's answer
    /// (6 when more is still owed).
    int32_t ReadInto(uint8_t* into, uint32_t need, uint32_t* have);
    bool CheckHeader();
    bool SizeRing();
    void ResetRing();
    /// Reads the next chunk into a slot: the source's answer.
    int32_t ReadChunk(uint32_t slot);
    /// The track offsets of a complete chunk; false (reported) when its sizes overrun it.
    bool ChunkOffsets(uint32_t slot);
    uint8_t* SlotBytes(uint32_t slot) { return m_Ring.data() + size_t(slot) * m_aulHeader[5]; }
    uint32_t& ReadPos(uint32_t slot, uint32_t track) { return m_Pos[size_t(slot) * m_ulTracks + track]; }
    uint32_t& DataStart(uint32_t slot, uint32_t track) { return m_Start[size_t(slot) * m_ulTracks + track]; }
    uint32_t TrackBytes(uint32_t slot, uint32_t track);
    int32_t Fatal(const char* text);

    std::vector<uint8_t> m_Ring;
    std::vector<Slot> m_Slots;
    std::vector<uint32_t> m_Pos;
    std::vector<uint32_t> m_Start;
    std::vector<Track> m_Tracks;
    std::vector<uint8_t> m_Table;
    uint32_t m_aulHeader[8] = {};
    uint8_t m_aucHeader[SND_C_MttHeaderBytes] = {};
    uint32_t m_ulHeaderHave = 0;
    uint32_t m_ulTableHave = 0;
    uint32_t m_ulHeaderRead = 0;
    uint32_t m_ulInitialised = 0;
    uint32_t m_ulFirstChunkRead = 0;
    uint32_t m_ulFatal = 0;
    uint32_t m_ulTracks = 0;
    uint32_t m_ulPullBytes = 0;
    uint64_t m_ullDelivered = 0;  // track 0
    int32_t m_lWaiting = -1;
    uint32_t m_ulNearEnd = 0;
    uint32_t m_ulSourceEnded = 0;
};

/// 0 and a demultiplexer of tracks tracks, or -1 (fewer than 2).
int32_t TMultiTrack_Create(TMultiTrack** out, uint32_t tracks);

/// One track of a MultiTrack resource, as its descriptor table holds it.
struct SND_tdst_MultiTrackDesc
{
    uint32_t ul_Rate;
    uint16_t uw_Bits;
    uint16_t uw_Channels;
    uint32_t ul_DecoderType;
    SndReal r_Volume;  // 16.16 dB
};

/// Track i of a MultiTrack resource (i below its track count).
SND_tdst_MultiTrackDesc SND_MultiTrackDesc(const SND_tdst_BinRes* res, uint32_t track);

class PMultiTrack : public PPlayer
{
public:
    ~PMultiTrack() override;
    SndNode* Output() const override;
    /// Pitch at most 1.0 (reported); the output gains as a sample's.
    void SetPlayParameters(const SndPar* par) override;
    /// Track 0's chain position.
    SndReal GetPosition() const override;
    bool IsFinished() const override;
    void Pause() override;
    void Resume() override;
    /// A MultiTrack channel value: the track's fade when the channel is ours.
    void SetParameter(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel) override;
    void Fade(SndReal duration, int32_t curve, SndReal target) override;
    bool GetFadeState(SND_tdst_FadeState* state) const override;
    void SetFadeState(const SND_tdst_FadeState& state) override;
    int32_t PrepareSwitch(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res) override;
    int32_t Switch(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* res) override;
    /// Pans by the pan byte only: the angle is kept for the part after it.
    int32_t GetDolbyAngle() const override { return l_DolbyAngle; }
    void SetDolbyAngle(int32_t angle) override { l_DolbyAngle = angle; }

    /// The track's chain volume (the channel's level for it) fades to volume.
    void SetTrackFade(SndReal volume, SndReal duration, int32_t curve, int32_t track, uint32_t channel);
    /// The track's mix volume fades to volume.
    void SetTrackMixFade(SndReal volume, SndReal duration, int32_t curve, int32_t track, uint32_t channel);

    /// The volume nodes a switch carries into the new graph (the rest of
    /// them freed with it).
    struct KeptVolumes
    {
        std::vector<TVolume*> a_Chain, a_Track;
        TVolume* p_Output = nullptr;
        ~KeptVolumes();
    };
    bool Build(KeptVolumes* kept = nullptr);
    void ReleaseGraph();
    template <typename F>
    void ForEachNode(F&& f) const;
    void ApplyChannelVolumes();

    SSource* p_Source = nullptr;
    SSource* p_NextSource = nullptr;
    TMultiTrack* p_Demux = nullptr;
    TResampler* p_Resampler = nullptr;
    TMixer* p_Mixer = nullptr;
    TPanner* p_Panner = nullptr;
    TVolume* p_Volume = nullptr;
    std::vector<SndDecodeChain*> a_Chains;
    std::vector<TVolume*> a_TrackVolumes;
    std::vector<uint32_t> a_Pending;
    int32_t l_DolbyAngle = 0;
    uint32_t ul_Tracks = 0;
    uint32_t ul_BuiltTracks = 0;
    uint32_t ul_HighestRate = 0;
    uint32_t ul_Channel = 0;
    SND_tdst_BinRes* p_Res = nullptr;
    SND_tdst_SourceDescriptor st_Descriptor = {};
    SndFormat st_Format = {0, 0, 0, 0};
    SndDecodeChain st_Output = {};  // the output panner and resampler's play parameters
    PrivSndPar st_Priv = {};
};

/// The stream of a MultiTrack resource.
SND_tdst_SourceDescriptor SND_MultiTrackDescriptor(const SND_tdst_BinRes* res);
/// A player for a MultiTrack resource of 2 to 8 tracks: 0 with it, or -1.
int32_t PMultiTrack_Create(PMultiTrack** out, const SND_tdst_SourceDescriptor* descriptor, const SndFormat* output,
                           SND_tdst_BinRes* res, const SndPar* par);
