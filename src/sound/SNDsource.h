#pragma once
// Source nodes: the first node of every player's chain. A source delivers
// the raw bytes of a sound's data (format kind 2) for a decoder to turn into
// PCM: from memory (the bank's block), streamed from a member of the sound
// packs, or nothing at all for a silence resource, which counts frames.
//
// Streams are limited engine-wide by the project's "most streaming sources"
// setting: a stream holds a place from its open until its first fetch has
// completed (or it is destroyed). A player that plays parts in a row opens
// the next part's stream while the current one drains, so the change of file
// has no gap. Sources never block: a stream whose data has not arrived
// answers 6 with what it has.
//
// Pulls run on the renderer's tick under the tool lock; opens come from the
// manager's calls under the same lock, so the count needs no lock of its own.

#include "sound/SNDfile.h"
#include "sound/SNDnode.h"

#include <cstdint>

/// Where a sound's data lies. A player may derive others from one by moving
/// the start and shortening the sizes (intro and loop parts).
struct SND_tdst_SourceDescriptor
{
    uint32_t ul_Streamed;       // non-zero: read from a pack member
    const uint8_t* p_Data;      // memory data: the first byte
    const char* sz_FileName;    // streamed data: the member's name
    uint32_t ul_FileOffset;     // streamed data: of the first byte
    int32_t l_BufferSize;       // streamed: the stream's buffer (-2 default); memory: twice the near-end threshold
    uint32_t ul_DataSize;       // bytes
    uint32_t ul_Frames;         // sample frames
};

enum : uint32_t
{
    SND_C_FormatBytes = 2,  // a source's output kind
};

class SSource : public SndNode
{
public:
    int32_t Connect(SndNode*) override { return -1; }
    int32_t ReplaceInput(SndNode*, SndNode*) override { return 0; }
    int32_t Disconnect(SndNode*) override { return 0; }
    bool IsFormatCompatible(const SndFormat*) override { return false; }
    /// Makes the source read another descriptor's data: 1, or 0 refused.
    virtual int32_t Retarget(const SND_tdst_SourceDescriptor* descriptor) = 0;
    /// Binds to a descriptor and its owner resource: 1, or 0.
    virtual int32_t Attach(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* owner) = 0;
};

class SMemory : public SSource
{
public:
    SMemory();
    void SetPosByte(uint32_t position) override;
    SndReal GetPosByte() override;
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;
    int32_t Retarget(const SND_tdst_SourceDescriptor*) override { return 1; }
    int32_t Attach(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* owner) override;

private:
    uint32_t m_ulPosition = 0;
    SND_tdst_SourceDescriptor m_stDescriptor = {};
    uint32_t m_ulNearEndSent = 0;
    uint32_t m_ulThreshold = 0;
};

class SStream : public SSource
{
public:
    SStream();
    ~SStream() override;
    SndReal GetPosByte() override;
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;
    /// Opens the descriptor's data as the next stream (counted against the limit).
    int32_t Retarget(const SND_tdst_SourceDescriptor* descriptor) override;
    /// Stores the owner; 1 when a next stream is open.
    int32_t Attach(const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* owner) override;
    /// True once the next stream's fetch has completed (diagnostics and tests).
    bool IsNextFetched() const;

private:
    int32_t PullCurrent(uint8_t* buffer, uint32_t count, uint32_t* out);
    int32_t PullNext(uint8_t* buffer, uint32_t count, uint32_t* out);
    int32_t EndCurrent();
    void ReleaseCount();

    SND_tdhSndStream m_hNext = SND_C_NoFile;
    SND_tdhSndStream m_hCurrent = SND_C_NoFile;
    uint32_t m_ulPosition = 0;
    uint32_t m_ulRestart = 0;
    uint32_t m_ulNextSize = 0;
    uint32_t m_ulCurrentSize = 0;
    uint32_t m_ulNextLeft = 0;
    uint32_t m_ulCurrentLeft = 0;
    uint32_t m_ulCounted = 0;
    const char* m_pName = nullptr;  // the data file of the last retarget (reports)
};

/// Plays a silence: counts frames and writes nothing.
class SSilence : public SndNode
{
public:
    int32_t Connect(SndNode*) override { return -1; }
    int32_t ReplaceInput(SndNode*, SndNode*) override { return 0; }
    int32_t Disconnect(SndNode*) override { return 0; }
    bool IsFormatCompatible(const SndFormat*) override { return false; }
    void SetPosition(SndReal time) override { m_rPosition = time; }
    SndReal GetPosition() override;
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;
    void StartCountdown(SndReal time);
    void ClearCountdown() { m_ulCountdown = 0; }
    bool CountingDown() const { return m_ulCountdown != 0; }

    uint32_t m_ulNearEndSent = 0;
    uint32_t m_ulCountdown = 0;
    SndReal m_rCountdown = 0;
    uint32_t m_ulFrames = 0;
    SndReal m_rDuration = 0;
    SndReal m_rPosition = 0;
    uint32_t m_ulRate = 0;
};

/// A stream source for a streamed descriptor, else a memory source: 0, or -1.
int32_t SND_CreateSource(SSource** out, const SND_tdst_SourceDescriptor* descriptor, SND_tdst_BinRes* owner);
/// A silence of frames frames in format (16 bits); null when refused or empty.
SSilence* SSilence_Create(const SndFormat* format, uint32_t frames);

/// Counted streams now.
uint32_t SND_GetStreamCount();
/// Sound manager start-up and shutdown steps for streaming.
bool SND_InitStreaming();
void SND_CloseStreaming();
