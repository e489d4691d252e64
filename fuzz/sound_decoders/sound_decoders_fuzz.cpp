// Feeds arbitrary sample data to the decoders through a memory source. The
// first byte chooses the decoder type (PCM, the engine's ADPCM, IMA-ADPCM)
// and the channel count, the next eight the sizes of the pulls, which cycle;
// a seek to the middle follows the first pass. The rest is the data.

#include "sound/SNDdecoder.h"
#include "sound/SNDsource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "FuzzSupport.h"

namespace
{
void Drain(TDecoder* decoder, const uint8_t* sizes, uint16_t channels)
{
    std::vector<int16_t> buffer(size_t(4096) * channels);
    int32_t code = SND_C_PullData;
    // A pull that delivers nothing and does not end counts too, so the loop is bounded.
    for (int i = 0; i < 20000 && (code == 0 || code == 5 || code == 6); ++i)
    {
        SndRequest request = {uint32_t(sizes[i % 8]) * 16u + 1u, buffer.data()};
        uint32_t out = 0;
        code = decoder->GetData(&request, &out, nullptr);
        if (out > request.ul_Count) __builtin_trap();
    }
}

void OneInput(const uint8_t* data, size_t size)
{
    if (size < 9) return;
    static const uint32_t kTypes[3] = {1, 2, 3};
    static const uint16_t kChannels[4] = {1, 2, 4, 6};
    const uint32_t type = kTypes[data[0] % 3];
    const uint16_t channels = kChannels[(data[0] >> 2) % (type == 2 ? 4 : 2)];
    const SND_tdst_SourceDescriptor d = {0, data + 9, nullptr, 0, 4096, uint32_t(size - 9), 0};
    SSource* raw = nullptr;
    if (SND_CreateSource(&raw, &d, nullptr) != 0) return;
    std::unique_ptr<SSource> source(raw);
    const SndFormat format = {1, 16, channels, 22050};
    TDecoder* node = nullptr;
    if (Create_TDecoder(&node, &format, type, nullptr) != 0) return;
    std::unique_ptr<TDecoder> decoder(node);
    if (decoder->Connect(source.get()) != 0) return;
    Drain(decoder.get(), data + 1, channels);
    decoder->SetPosition(SND_C_RealOne / 4);
    Drain(decoder.get(), data + 1, channels);
    decoder->GetPosition();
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
