/*
 * Pulls the connected inputs on demand and mixes them into the caller's buffer. GetData picks a
 * path by the number of inputs; the paths for two and more go through Contribute, and each path
 * reaches an input's node through Pull, which folds the node's answer into one merged code. Buffer
 * space past the delivered frames is filled with zeros, and the reported count is that of the
 * longest input. The work buffers belong to the mixer, grow on demand and go with its destructor.
 */
#include "sound/SNDmixer.h"

#include <cstring>
#include <new>

int32_t TMixer_Create(TMixer** out, const SndFormat* format)
{
    TMixer* mixer = new (std::nothrow) TMixer;
    if (!mixer) return -1;
    if (!mixer->SetFormat(format))
    {
        delete mixer;
        return -1;
    }
    *out = mixer;
    return 0;
}

int32_t TMixer_MergeStatus(int32_t answer, int32_t merged, bool* silent)
{
    *silent = answer == SND_C_PullSilence || answer == SND_C_PullSilentEnd || answer == SND_C_PullSilentNearEnd;
    // The result depends on the running code as well as on the answer. Code 4 replaces only 1 or
    // 2, so the answers 0 and 4 give 0 in either order. Code 5 holds against 0 and 4: starting
    // from 1, the answers 0, 5, 4 give 0, 5, 5.
    switch (answer)
    {
    case 0:
    case 1: return (merged == 5 || merged == -1) ? merged : 0;
    case 2: return merged == 1 ? 2 : merged;
    case 3: return 0;
    case 4:
    case 7: return (merged == 1 || merged == 2) ? 4 : merged;
    case 5:
    case 8: return 5;
    case 6: return merged == 1 ? 6 : merged;
    case -1: return -1;
    default: return merged;
    }
}

TMixer::~TMixer()
{
    SND_FreeWorkBuffer(&m_pWork, &m_ulWorkCapacity);
    SND_FreeWorkBuffer(&m_pAccumulator, &m_ulAccumulatorCapacity);
}

bool TMixer::IsFormatCompatible(const SndFormat* f)
{
    return f && f->ul_Kind == m_stFormat.ul_Kind && f->uw_Bits == m_stFormat.uw_Bits &&
           f->uw_Channels == m_stFormat.uw_Channels && f->ul_Rate == m_stFormat.ul_Rate;
}

int32_t TMixer::SetFormat(const SndFormat* format)
{
    if (!SndNode::SetFormat(format)) return 0;
    m_ulChannels = format->uw_Channels;
    // Samples are 16 bits wide, so a stereo frame takes 4 bytes.
    m_ulBytesPerFrame = m_ulChannels * 2;
    return 1;
}

int32_t TMixer::ConnectInput(SndNode* input)
{
    if (!input || !IsFormatCompatible(&input->Format())) return -1;
    // The format is copied at connection time; Pull compares this copy with the mixer's channel
    // count.
    m_Inputs.push_back({input, m_ulNextKey, input->Format()});
    m_ulInputs = uint32_t(m_Inputs.size());
    return int32_t(m_ulNextKey++);
}

int32_t TMixer::ReplaceInputKey(SndNode* input, uint32_t key)
{
    if (!input || !IsFormatCompatible(&input->Format())) return 0;
    for (Entry& e : m_Inputs)
        if (e.ul_Key == key)
        {
            e.p_Node = input;
            e.st_Format = input->Format();
            return 1;
        }
    return 0;
}

int32_t TMixer::DisconnectKey(uint32_t key)
{
    for (size_t i = 0; i < m_Inputs.size(); ++i)
        if (m_Inputs[i].ul_Key == key)
        {
            m_Inputs.erase(m_Inputs.begin() + long(i));
            m_ulInputs = uint32_t(m_Inputs.size());
            return 1;
        }
    return 0;
}

int32_t TMixer::GetData(SndRequest* request, uint32_t* out, void* caller)
{
    *out = 0;
    if (m_Inputs.empty()) return SND_C_PullPaused;
    if (m_ulState == SND_C_NodeFinished) return SND_C_PullFinished;
    if (m_ulState == SND_C_NodePaused) return SND_C_PullPaused;
    // The paths rely on the zero already stored in *out, since they only ever raise it.
    if (m_Inputs.size() == 1) return MixOne(request, out, caller);
    if (m_Inputs.size() == 2) return MixTwo(request, out, caller);
    return MixMany(request, out, caller);
}

int32_t TMixer::Pull(Entry& entry, SndRequest* request, uint32_t* frames, int32_t* merged, bool* silent,
                     void* caller)
{
    if (entry.st_Format.uw_Channels != m_ulChannels) return -1;
    *frames = 0;
    const int32_t answer = entry.p_Node->GetData(request, frames, caller);
    // Sample counts and zero fills are computed from this number, so a larger one would run past
    // the buffer.
    if (*frames > request->ul_Count) *frames = request->ul_Count;
    *merged = TMixer_MergeStatus(answer, *merged, silent);
    return 0;
}

int32_t TMixer::Contribute(Entry& entry, uint32_t count, int16_t* into, int32_t* merged, void* caller)
{
    if (!entry.p_Node) return 0;
    SndRequest request = {count, into};
    uint32_t frames = 0;
    bool silent = false;
    // Negative only when Pull refuses the channel count; an error answered by the node itself
    // travels in merged.
    if (Pull(entry, &request, &frames, merged, &silent, caller) < 0) return -1;
    return silent ? 0 : int32_t(frames);
}

int32_t TMixer::MixOne(SndRequest* request, uint32_t* out, void* caller)
{
    const size_t bytes = size_t(request->ul_Count) * m_ulBytesPerFrame;
    Entry& entry = m_Inputs.front();
    if (!entry.p_Node)
    {
        std::memset(request->p_Buffer, 0, bytes);
        return SND_C_PullPaused;
    }
    int32_t merged = SND_C_PullPaused;
    bool silent = false;
    uint32_t frames = 0;
    if (Pull(entry, request, &frames, &merged, &silent, caller) < 0) return SND_C_PullError;
    if (silent) frames = 0;
    // With 100 stereo frames requested and 60 delivered, the first 240 bytes stay and the
    // remaining 160 are zeroed. A silent input counts as 0 frames, so the whole buffer is cleared.
    std::memset(reinterpret_cast<uint8_t*>(request->p_Buffer) + size_t(frames) * m_ulBytesPerFrame, 0,
                bytes - size_t(frames) * m_ulBytesPerFrame);
    *out = frames;
    return silent ? SND_C_PullData : merged;
}

int32_t TMixer::MixTwo(SndRequest* request, uint32_t* out, void* caller)
{
    const size_t bytes = size_t(request->ul_Count) * m_ulBytesPerFrame;
    if (!SND_GrowWorkBuffer(&m_pWork, &m_ulWorkCapacity, bytes)) return SND_C_PullError;
    int32_t merged = SND_C_PullPaused;
    bool any = false;
    for (Entry& entry : m_Inputs)
    {
        // The first input with data writes straight into the output and a later one into the work
        // buffer. If the first is silent, any stays false and the second lands in the output
        // without an addition.
        const int32_t frames = Contribute(entry, request->ul_Count, any ? m_pWork : request->p_Buffer, &merged, caller);
        if (frames < 0) return SND_C_PullError;
        if (frames == 0) continue;
        const size_t samples = size_t(frames) * m_ulChannels;
        if (!any)
        {
            // The zeros let the second input be the longer one: with 60 and then 100 frames, the
            // last 40 are added to zeros and *out becomes 100.
            std::memset(request->p_Buffer + samples, 0, bytes - samples * 2);
            any = true;
        }
        else
        {
            for (size_t i = 0; i < samples; ++i)
                request->p_Buffer[i] = SND_Saturate16(int32_t(request->p_Buffer[i]) + m_pWork[i]);
        }
        if (uint32_t(frames) > *out) *out = uint32_t(frames);
    }
    if (!any) std::memset(request->p_Buffer, 0, bytes);
    return merged;
}

int32_t TMixer::MixMany(SndRequest* request, uint32_t* out, void* caller)
{
    const size_t bytes = size_t(request->ul_Count) * m_ulBytesPerFrame;
    if (!SND_GrowWorkBuffer(&m_pWork, &m_ulWorkCapacity, bytes) ||
        !SND_GrowWorkBuffer(&m_pAccumulator, &m_ulAccumulatorCapacity, uint64_t(m_ulWorkCapacity) * 2))
        return SND_C_PullError;
    int32_t* sum = reinterpret_cast<int32_t*>(m_pAccumulator);
    int32_t merged = SND_C_PullPaused;
    bool any = false;
    for (Entry& entry : m_Inputs)
    {
        const int32_t frames = Contribute(entry, request->ul_Count, m_pWork, &merged, caller);
        if (frames < 0) return SND_C_PullError;
        if (frames == 0) continue;
        const size_t samples = size_t(frames) * m_ulChannels;
        if (!any)
        {
            for (size_t i = 0; i < samples; ++i) sum[i] = m_pWork[i];
            std::memset(sum + samples, 0, (size_t(request->ul_Count) * m_ulChannels - samples) * 4);
            any = true;
        }
        else
        {
            // Left unclipped until every input is in: 30000 + 30000 - 30000 gives 30000 here,
            // while clipping at each step would give 2767.
            for (size_t i = 0; i < samples; ++i) sum[i] += m_pWork[i];
        }
        if (uint32_t(frames) > *out) *out = uint32_t(frames);
    }
    // When no input had data, *out is still 0: the accumulator is not read and the whole buffer is
    // zeroed.
    const size_t produced = size_t(*out) * m_ulChannels;
    for (size_t i = 0; i < produced; ++i) request->p_Buffer[i] = SND_Saturate16(sum[i]);
    std::memset(request->p_Buffer + produced, 0, bytes - produced * 2);
    return merged;
}
