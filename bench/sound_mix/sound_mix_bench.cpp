// The software mixing chain against OpenAL Soft's mixer: 32 voices of
// 22,050 Hz mono, each through a resampler, a panner and a volume node into
// the mixer, give 10 s of 44,100 Hz stereo; the baseline plays the same
// sources with the same channel gains on a loopback device (the engine's
// 2-D voices: one unspatialised source per channel, its linear resampler)
// and renders the same 10 s. The two outputs must agree.

#include "platform/audio/AUDdevice.h"
#include "platform/audio/AUDvoice.h"
#include "sound/SNDgain.h"
#include "sound/SNDmixer.h"
#include "sound/SNDresampler.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Builds one set of 32 looping sine sources and renders it through two paths, a pull chain of
// sound nodes and a loopback device. Both paths read the PCM held by Sources(), so it has to
// outlive them. A pull on the mixer draws samples through volume, panner and resampler from each
// source, while the device mixes voices that Restart has set playing. The registered benchmarks
// time each path alone. Compare then aligns the outputs, ends the program if they disagree, and
// times the paths in alternating rounds.
constexpr uint32_t kVoices = 32, kInRate = 22050, kOutRate = 44100, kSeconds = 10;
// 256 frames of two 16-bit channels are 1024 bytes. The 441,000 output frames are no multiple of
// 256: 1,722 full pulls leave a last one of 168 frames, hence the std::min in both passes.
constexpr uint32_t kBlock = 256;  // frames per pull: the renderer's 1024-byte blocks
constexpr uint32_t kOutFrames = kOutRate * kSeconds;
// The formats follow the stages: kIn leaves the source, kMono leaves the resampler at exactly
// twice the rate, and kStereo holds from the panner to the mixer.
const SndFormat kIn = {1, 16, 1, kInRate}, kMono = {1, 16, 1, kOutRate}, kStereo = {1, 16, 2, kOutRate};

struct Source
{
    std::vector<int16_t> pcm;  // one second, looped
    float left, right;
};

std::vector<Source> MakeSources()
{
    std::vector<Source> out(kVoices);
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        // Whole periods in a second, so that the loop is seamless.
        const double frequency = 110.0 + 37.0 * v;
        out[v].pcm.resize(kInRate);
        // An amplitude of 700 keeps the mix inside 16 bits: even at full gain 32 voices sum to at
        // most 22,400.
        for (uint32_t i = 0; i < kInRate; ++i)
            out[v].pcm[i] = int16_t(700.0 * std::sin(2.0 * M_PI * frequency * i / kInRate));
        // The voices spread from left to right: voice 0 has gains 1.0 and 0.25, voice 31 has
        // 0.03125 and 0.9765625.
        out[v].left = 1.0f - float(v) / kVoices;
        out[v].right = 0.25f + 0.75f * float(v) / kVoices;
    }
    return out;
}

const std::vector<Source>& Sources()
{
    // Built on the first call and kept until exit, because the Loop nodes keep pointers into these
    // vectors.
    static const std::vector<Source> s_Sources = MakeSources();
    return s_Sources;
}

// A source node looping its PCM.
class Loop : public SndNode
{
public:
    explicit Loop(const std::vector<int16_t>* pcm) : m_pPcm(pcm) { SetFormat(&kIn); }
    int32_t GetData(SndRequest* request, uint32_t* out, void*) override
    {
        // Fills the whole request and carries m_ulAt over to the next pull, so the source never
        // runs dry and block borders leave no gap. The PCM must not be empty.
        for (uint32_t i = 0; i < request->ul_Count; ++i)
        {
            request->p_Buffer[i] = (*m_pPcm)[m_ulAt];
            m_ulAt = m_ulAt + 1 == m_pPcm->size() ? 0 : m_ulAt + 1;
        }
        *out = request->ul_Count;
        return SND_C_PullData;
    }

private:
    const std::vector<int16_t>* m_pPcm;
    uint32_t m_ulAt = 0;
};

struct Voice
{
    std::unique_ptr<Loop> source;
    TResampler* resampler = nullptr;
    TPanner panner;
    TVolume volume;
    // The body runs before the members are destroyed, so the resampler goes while the source it
    // was connected to still exists.
    ~Voice() { delete resampler; }
};

struct Chain
{
    std::vector<std::unique_ptr<Voice>> voices;
    TMixer* mixer = nullptr;
    // The mixer is deleted before the voices vector, while the volume nodes connected to it are
    // still alive.
    ~Chain() { delete mixer; }
};

std::unique_ptr<Chain> BuildChain()
{
    auto chain = std::make_unique<Chain>();
    if (TMixer_Create(&chain->mixer, &kStereo) != 0) return nullptr;
    for (const Source& s : Sources())
    {
        // Each voice is allocated on its own, so the addresses given to Connect and ConnectInput
        // stay valid when the vector grows or the pointer is moved.
        auto v = std::make_unique<Voice>();
        v->source = std::make_unique<Loop>(&s.pcm);
        if (TResampler_CreateWithFormat(&v->resampler, &kMono) != 0 || v->resampler->Connect(v->source.get()) != 0)
            return nullptr;
        v->panner.SetFormat(&kStereo);
        if (v->panner.Connect(v->resampler) != 0) return nullptr;
        // Gains are passed in 16.16 fixed point: 1.0 becomes 65536 and 0.25 becomes 16384.
        v->panner.SetGains(SndReal(s.left * 65536.0f), SndReal(s.right * 65536.0f));
        v->volume.SetFormat(&kStereo);
        // ConnectInput succeeds with a positive result, unlike the Connect calls, which succeed
        // with 0.
        if (v->volume.Connect(&v->panner) != 0 || chain->mixer->ConnectInput(&v->volume) <= 0) return nullptr;
        chain->voices.push_back(std::move(v));
    }
    return chain;
}

void ChainPass(Chain* chain, std::vector<int16_t>* out)
{
    for (uint32_t at = 0; at < kOutFrames; at += kBlock)
    {
        SndRequest request = {std::min(kBlock, kOutFrames - at), out->data() + size_t(at) * 2};
        uint32_t frames = 0;
        chain->mixer->GetData(&request, &frames, nullptr);
    }
}

struct Loopback
{
    AUD_Device* device = nullptr;
    std::vector<AUD_Sample*> samples;
    std::vector<AUD_Voice*> voices;
    ~Loopback()
    {
        // Voices go before the samples they play, and the device that both were created on goes
        // last.
        for (AUD_Voice* v : voices) AUD_DestroyVoice(v);
        for (AUD_Sample* s : samples) AUD_DestroySample(s);
        AUD_CloseDevice(device);
    }
};

std::unique_ptr<Loopback> OpenLoopback()
{
    auto l = std::make_unique<Loopback>();
    l->device = AUD_OpenLoopback(kOutRate, 2);
    if (!l->device) return nullptr;
    for (const Source& s : Sources())
    {
        // kInRate appears twice because one second of mono PCM has as many samples as its rate.
        l->samples.push_back(AUD_CreateSample(l->device, s.pcm.data(), kInRate, 1, kInRate, false));
        l->voices.push_back(AUD_CreateVoice(l->device, false));
        if (!l->samples.back() || !l->voices.back()) return nullptr;
        AUD_VoiceSetChannelGains(l->voices.back(), s.left, s.right);
    }
    return l;
}

void Restart(Loopback* l)
{
    // Pairs voices and samples by index, which holds because OpenLoopback pushes one of each per
    // source.
    for (uint32_t v = 0; v < kVoices; ++v) AUD_VoicePlay(l->voices[v], l->samples[v], 0, true);
}

void LoopbackPass(Loopback* l, std::vector<int16_t>* out)
{
    for (uint32_t at = 0; at < kOutFrames; at += kBlock)
        AUD_RenderLoopback(l->device, out->data() + size_t(at) * 2, std::min(kBlock, kOutFrames - at));
}

// The difference of the outputs against the output, in dB, with b read
// lag frames later than a.
double DifferenceDb(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int lag)
{
    double signal = 0, difference = 0;
    // Stopping 128 frames early keeps b[i + 2 * lag] in range for lags from 0 to 128. The factor 2
    // steps whole stereo frames, so left is compared with left.
    for (size_t i = 2 * 4096; i + 2 * 128 < a.size(); ++i)  // past the device's gain ramps
    {
        const double d = double(a[i]) - b[i + 2 * lag];
        signal += double(a[i]) * a[i];
        difference += d * d;
    }
    // Adding 1.0 avoids a division by zero and the logarithm of zero. Two silent outputs give 0
    // dB, which fails the -30 dB limit in Compare.
    return 10.0 * std::log10((difference + 1.0) / (signal + 1.0));
}

void BM_Chain(benchmark::State& state)
{
    std::vector<int16_t> out(size_t(kOutFrames) * 2);
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new chain starts every source at its first sample, so each iteration renders the same
        // 10 s.
        std::unique_ptr<Chain> chain = BuildChain();
        state.ResumeTiming();
        ChainPass(chain.get(), &out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Chain)->Unit(benchmark::kMillisecond);

void BM_Loopback(benchmark::State& state)
{
    std::unique_ptr<Loopback> l = OpenLoopback();
    if (!l) return state.SkipWithError("no loopback device");
    std::vector<int16_t> out(size_t(kOutFrames) * 2);
    for (auto _ : state)
    {
        state.PauseTiming();
        Restart(l.get());
        state.ResumeTiming();
        LoopbackPass(l.get(), &out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Loopback)->Unit(benchmark::kMillisecond);

void Compare(int rounds)
{
    std::unique_ptr<Loopback> l = OpenLoopback();
    std::unique_ptr<Chain> chain = BuildChain();
    std::vector<int16_t> ours(size_t(kOutFrames) * 2), theirs(ours.size());
    if (!l || !chain)
    {
        // An empty ratio list prints "not measured", and the program still ends normally.
        bench::PrintRatio("sound mixing chain / OpenAL Soft loopback", {}, 0.8);
        return;
    }
    Restart(l.get());
    ChainPass(chain.get(), &ours);
    LoopbackPass(l.get(), &theirs);
    // The device's output comes a fixed number of frames late (its mixing
    // latency): the outputs are compared at the best of 128 lags.
    int lag = 0;
    double difference = DifferenceDb(ours, theirs, 0);
    for (int k = 1; k < 128; ++k)
        if (const double d = DifferenceDb(ours, theirs, k); d < difference) difference = d, lag = k;
    std::printf("outputs differ by %.1f dB of the output (the device %d frames late)\n", difference, lag);
    // At -30 dB the difference holds a thousandth of the output's energy, about 3% in amplitude.
    if (difference > -30.0)
    {
        std::fprintf(stderr, "the chain and the loopback mixed other outputs\n");
        std::exit(1);
    }
    bench::Rounds r = bench::Alternate(
        2, rounds,
        [&](size_t side) {
            // Runs untimed, and so does the destruction of the previous chain by this assignment.
            if (side == 0)
                chain = BuildChain();
            else
                Restart(l.get());
        },
        [&](size_t side) { side == 0 ? ChainPass(chain.get(), &ours) : LoopbackPass(l.get(), &theirs); });
    std::printf("chain %.1f ms, loopback %.1f ms per %u s of 44,100 Hz stereo from %u voices\n",
                r.MedianWall(0) * 1e3, r.MedianWall(1) * 1e3, kSeconds, kVoices);
    // The ratio is loopback time over chain time: 40 ms against 50 ms gives 0.8, which just meets
    // the target.
    bench::PrintRatio("sound mixing chain / OpenAL Soft loopback", r.Ratios(0, 1), 0.8);
}
}  // namespace

int main(int argc, char** argv)
{
    // Has to come first: it takes the library's own flags out of argv, and RoundsFromArgs searches
    // what is left.
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 7);
    benchmark::RunSpecifiedBenchmarks();
    Compare(rounds);
    benchmark::Shutdown();
    return 0;
}
