#pragma once
// The software mixer: every software voice's chain ends here. One input is
// passed through, two are added as 16-bit samples with saturation, three or
// more are summed in 32 bits and clipped once. The inputs' result codes are
// merged into one code for the caller. Connections change on the main
// thread under the tool lock; pulls run on the renderer's tick.

#include "sound/SNDnode.h"

#include <vector>

class TMixer : public SndNode
{
public:
    ~TMixer() override;
    /// A key (never reused), or -1 for an input of another format.
    int32_t ConnectInput(SndNode* input);
    /// 1 when an input had the key.
    int32_t ReplaceInputKey(SndNode* input, uint32_t key);
    int32_t DisconnectKey(uint32_t key);
    bool IsFormatCompatible(const SndFormat* format) override;
    int32_t SetFormat(const SndFormat* format) override;
    int32_t GetData(SndRequest* request, uint32_t* out, void* caller) override;
    uint32_t InputCount() const { return uint32_t(m_Inputs.size()); }

private:
    struct Entry
    {
        SndNode* p_Node;
        uint32_t ul_Key;
        SndFormat st_Format;
    };
    int32_t MixOne(SndRequest* request, uint32_t* out, void* caller);
    int32_t MixTwo(SndRequest* request, uint32_t* out, void* caller);
    int32_t MixMany(SndRequest* request, uint32_t* out, void* caller);
    /// Frames an input wrote into `into` (0: none or silent; -1: error).
    int32_t Contribute(Entry& entry, uint32_t count, int16_t* into, int32_t* merged, void* caller);
    int32_t Pull(Entry& entry, SndRequest* request, uint32_t* frames, int32_t* merged, bool* silent, void* caller);

    std::vector<Entry> m_Inputs;
    uint32_t m_ulChannels = 0;
    uint32_t m_ulBytesPerFrame = 0;
    uint32_t m_ulNextKey = 1;
    int16_t* m_pWork = nullptr;
    uint32_t m_ulWorkCapacity = 0;
    int16_t* m_pAccumulator = nullptr;  // 32-bit samples
    uint32_t m_ulAccumulatorCapacity = 0;
};

/// 0 and the new mixer, or -1 when the format is refused.
int32_t TMixer_Create(TMixer** out, const SndFormat* format);
/// Merges an input's answer into the merged code; sets silent for 3, 7, 8.
int32_t TMixer_MergeStatus(int32_t answer, int32_t merged, bool* silent);
