// Feeds arbitrary MultiTrack streams to the demultiplexer through a memory
// source and pulls every track in turn. The first byte chooses the track
// count (2 to 8), the next eight the sizes of the pulls, which cycle; the
// rest is the stream. A damaged stream ends with an error or the tracks'
// ends, never with bytes beyond a request.

#include "sound/SNDmultitrack.h"
#include "sound/SNDsource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "FuzzSupport.h"

namespace
{
void OneInput(const uint8_t* data, size_t size)
{
    if (size < 9) return;
    const uint32_t tracks = 2 + data[0] % 7;
    const SND_tdst_SourceDescriptor d = {0, data + 9, nullptr, 0, 4096, uint32_t(size - 9), 0};
    SSource* raw = nullptr;
    if (SND_CreateSource(&raw, &d, nullptr) != 0) return;
    std::unique_ptr<SSource> source(raw);
    TMultiTrack* node = nullptr;
    if (TMultiTrack_Create(&node, tracks) != 0) return;
    std::unique_ptr<TMultiTrack> demux(node);
    demux->SetPullBytes(1 + data[1] * 64u);
    if (demux->Connect(source.get()) != 0) return;
    int keys[8] = {};
    for (uint32_t t = 0; t < tracks; ++t)
        if (!demux->AssociateTrack(&keys[t], t)) __builtin_trap();
    std::vector<int16_t> buffer(8192);
    bool ended[8] = {};
    uint32_t live = tracks;
    // Pulls that deliver nothing count too, so the loop is bounded.
    for (int i = 0; i < 20000 && live; ++i)
    {
        const uint32_t t = uint32_t(i) % tracks;
        if (ended[t]) continue;
        SndRequest request = {uint32_t(data[1 + i % 8]) * 61u + 1u, buffer.data()};
        uint32_t out = 0;
        const int32_t code = demux->GetData(&request, &out, &keys[t]);
        if (out > request.ul_Count) __builtin_trap();
        if (code == SND_C_PullEnd || code == SND_C_PullError || code == SND_C_PullFinished)
        {
            ended[t] = true;
            --live;
        }
    }
    demux->GetPosByte();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, &OneInput);
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return FUZZ_MutateAfter(data, size, maxSize, seed, 9);
}
