// Loading a 4 MB sound bank of eight sub-blocks by stepping the bank loader
// to its end, against reading the same pack member whole through the pack's
// member stream into memory. Both sides sum the sub-blocks' words.

#include <sys/stat.h>
#include <unistd.h>

#include "base/files/FileManager.h"
#include "base/files/ReadAheadStream.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "platform/audio/AUDdevice.h"
#include "sdk/PackFiles/BigFile.h"
#include "sound/SNDbank.h"
#include "sound/SNDconvert.h"
#include "sound/SNDdirectory.h"
#include "sound/SNDframe.h"
#include "sound/SNDmanager.h"
#include "sound/SNDproject.h"
#include "sound/SNDrenderer.h"
#include "sound/SNDtool.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Writes a small sound pack to a temporary folder, starts the sound engine on it and times loading
// its bank against reading the same member straight from the pack. LoaderPass and StreamPass both
// return a word sum of the sub-block data, with 0 for failure, so that Compare can insist on equal
// contents. MakeData has to run before StartEngine because it changes the working directory that
// the relative paths depend on. A loaded bank set must be unloaded before the next loader pass,
// and that is kept out of the timing.
constexpr uint32_t kSubBlocks = 8;
constexpr uint32_t kSubBlockBytes = 512 * 1024;
// Holds the absolute path, which still works for the final removal although the working directory
// has moved inside the folder.
std::string g_Folder;

void Write(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::exit(1);
    std::fclose(f);
}

// Lets the project writer compute its keys with the engine's own function, so that they match the
// ones the engine looks up.
int32_t TocKey(const char* name)
{
    return SND_fn_lGenerateSndTocKey(name);
}

// The pack with the project and the bank, in a temporary folder made current.
void MakeData()
{
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/koo-bench-sound-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0 || mkdir("Sound", 0700) != 0) std::exit(1);
    g_Folder = pattern;
    contentkit::SoundBank bank;
    for (uint32_t b = 0; b < kSubBlocks; ++b)
    {
        std::string bytes(kSubBlockBytes, '\0');
        // Sub-block b starts at value 7 * b, so the first bytes are 0, 7, 14 and so on to 49, and
        // no two sub-blocks have the same contents.
        for (uint32_t i = 0; i < kSubBlockBytes; ++i) bytes[i] = char((i * 31 + b * 7) & 0xFF);
        bank.subBlocks.push_back({0, bytes});
    }
    contentkit::SoundProject project;
    // Set "s" holds the single bank "big"; LoaderPass loads by the first name and finds the data
    // by the second.
    project.bankSets = {{"s", {"big"}}};
    contentkit::SoundPack pack;
    pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &TocKey);
    pack.members["sound/big.sb0"] = contentkit::SoundBankFile(bank);
    Write("Sound/Sound.FAT", pack.BuildTable());
    Write("Sound/Sound.BIG", pack.BuildData());
}

void StartEngine()
{
    ixo::FileMount* disks = nullptr;
    if (ixo::FileManager::GetInstance()->FindMount("/disks/", &disks) != 0) std::exit(1);
    ixo::ReadAhead_Create(disks->m_pDevice);
    // Gives back the mount obtained from FindMount once its device has been handed to the
    // read-ahead.
    disks->Release();
    const SND_tdst_InitParameters parameters = {nullptr, nullptr, "Sound/"};
    InitSoundEngine(&parameters);
    const SndFormat format = {1, 16, 2, 44100};
    AUD_Device* device = AUD_OpenLoopback(44100, 2);
    RDSound3D* renderer = nullptr;
    if (!device || RDSound3D_Create(&format, SND_CreateDeviceRing(device, &format), &renderer) != 0) std::exit(1);
    RDSound3D_AttachDevice(renderer, device);
    SND_InitMicrophoneList();
    if (SndManager_Create(&g_pSndManager, &format, &parameters) != 0) std::exit(1);
    SND_fn_vSetMasterDirectory("sound/");
    // Comes last because it needs the manager and the master directory set above, and the bank set
    // can be loaded by name only once its project is known.
    if (LoadSoundProject("gamesnd") != 1) std::exit(1);
}

// Ours: the loader stepped to its end; the word sum of the sub-blocks.
uint64_t LoaderPass()
{
    if (!LoadBankSetAndWait("s")) return 0;
    uint64_t sum = 0;
    for (uint32_t b = 0; b < kSubBlocks; ++b)
    {
        uint32_t size = 0;
        const uint8_t* data = SND_GetBankSubBlock(SND_FindBank("big"), b, &size);
        if (!data) return 0;
        // Each call carries on from the previous sum, so eight separate sub-blocks can be compared
        // with the single run over contiguous data in StreamPass.
        sum = bench::WordSum(data, size, sum);
    }
    return sum;
}

void Unload()
{
    if (!UnloadBankSetAndWait("s")) std::exit(1);
}

// Reference: the member read whole through its stream into memory.
uint64_t StreamPass(std::vector<uint8_t>& memory)
{
    // Opened on the first call and kept, so later passes do not pay for opening the pack.
    static ixo::BigFile* s_Pack = new ixo::BigFile("sound/sound");
    ixo::BigFileStream* file = s_Pack->OpenMember("sound/big.sb0", 102400);
    if (!file) return 0;
    memory.resize(file->m_ulSize);
    file->BeginStream(0, file->m_ulSize);
    const uint32_t got = file->Read(file->m_ulSize, memory.data());
    file->EndStream();
    delete file;
    // The data begins after 28 bytes plus 8 for each sub-block, at 28 + 64 = 92.
    const uint32_t dataAt = 28 + 8 * kSubBlocks;
    // Accepts only a complete read of the expected length, 92 + 4194304 = 4194396 bytes; anything
    // else returns 0.
    if (got != memory.size() || got != dataAt + kSubBlocks * kSubBlockBytes) return 0;
    return bench::WordSum(memory.data() + dataAt, size_t(kSubBlocks) * kSubBlockBytes);
}

void BankLoader(benchmark::State& state)
{
    for (auto _ : state)
    {
        if (!LoaderPass()) state.SkipWithError("the bank did not load");
        // Unloading is required before the next iteration can load again, but it is not part of
        // the measured work.
        state.PauseTiming();
        Unload();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSubBlocks * kSubBlockBytes);
}

void MemberStream(benchmark::State& state)
{
    std::vector<uint8_t> memory;
    for (auto _ : state)
        if (!StreamPass(memory)) state.SkipWithError("short read");
    state.SetBytesProcessed(int64_t(state.iterations()) * kSubBlocks * kSubBlockBytes);
}

// Wall time is used so that time spent waiting for a read counts towards the result.
BENCHMARK(BankLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(MemberStream)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void Compare(int rounds)
{
    std::vector<uint8_t> memory;
    const uint64_t expected = StreamPass(memory);
    // Besides checking the contents, this leaves the bank loaded, which is why the flag below
    // starts as true.
    if (!expected || LoaderPass() != expected)
    {
        std::fprintf(stderr, "the loader and the stream delivered other bytes\n");
        std::exit(1);
    }
    // Side 0: the bank loader; side 1: the member stream. One load per block;
    // the bank is unloaded untimed before each of the loader's blocks.
    bool loaded = true;
    bench::Rounds r = bench::Alternate(
        2, rounds,
        [&](size_t side) {
            // The stream side needs no preparation, so a bank left by the loader stays loaded
            // during the stream's block until the loader's turn comes round.
            if (side != 0 || !loaded) return;
            Unload();
            loaded = false;
        },
        [&](size_t side) {
            const uint64_t sum = side == 0 ? LoaderPass() : StreamPass(memory);
            // A loader pass sets the flag; a stream pass leaves it unchanged.
            loaded = loaded || side == 0;
            if (sum != expected)
            {
                std::fprintf(stderr, "a pass delivered other bytes\n");
                std::exit(1);
            }
        });
    std::printf("bank loader %.2f ms, member stream %.2f ms per 4 MB bank\n", r.MedianWall(0) * 1e3,
                r.MedianWall(1) * 1e3);
    bench::PrintRatio("bank loader / member stream into memory", r.Ratios(0, 1), 0.8);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 7);
    MakeData();
    StartEngine();
    // BankLoader unloads after every iteration, so Compare starts with the bank not loaded.
    benchmark::RunSpecifiedBenchmarks();
    Compare(rounds);
    benchmark::Shutdown();
    UnloadSoundProject();
    std::filesystem::remove_all(g_Folder);
    return 0;
}
