// Feeds arbitrary composite records (sequence, switch, random, theme,
// MultiLayer) with arbitrary extra data to the bank loader, beside three
// kit samples (bank indices 0 to 2), then plays every composite that
// loaded through the resource layer with parameters from the input, ticks
// the mixer with its queued notifications and polls, updates and stops it.
// Input: byte 0 the number of records (1 to 4), then per record 128 bytes
// (word 4 chooses the type), then the extra data. A bad record is refused
// at conversion or its voice refused or ended, never a crash or a hang.

#include "contentkit/sound/SampleRecordWriter.h"
#include "sound/SNDbank.h"
#include "sound/SNDmixer.h"
#include "sound/SNDproject.h"
#include "sound/SNDqueue.h"
#include "sound/SNDresource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "FuzzSupport.h"
#include "SoundDataFuzz.h"

namespace
{
constexpr uint32_t kTypes[5] = {4, 8, 10, 12, 14};
constexpr uint32_t kFirstId = 0x100;

std::string Bank(const uint8_t* data, size_t size, uint32_t* records)
{
    contentkit::SoundBank bank;
    std::string samples;
    for (uint32_t i = 0; i < 3; ++i)
    {
        contentkit::SoundSample s;
        s.editorId = 0x10 + i;
        s.samples.assign(600 + 500 * i, int16_t(1000 * (i + 1)));
        s.softwareMixed = true;
        s.loops = i == 2;
        s.dataOffset = uint32_t(samples.size());
        samples += contentkit::SampleData(s);
        bank.resources.push_back(contentkit::SampleRecord(s));
    }
    bank.subBlocks = {{1, samples}};
    *records = 1 + data[0] % 4;
    size_t at = 1;
    for (uint32_t i = 0; i < *records; ++i, at += 128)
    {
        std::string r(128, '\0');
        if (at < size) std::memcpy(r.data(), data + at, std::min<size_t>(128, size - at));
        contentkit::PokeU32(&r, 0, kFirstId + i);
        contentkit::PokeU32(&r, 4, kTypes[uint8_t(r[4]) % 5]);
        bank.resources.push_back(r);
    }
    if (at < size) bank.extra.assign(reinterpret_cast<const char*>(data + at), size - at);
    return contentkit::SoundBankFile(bank);
}

void Tick()
{
    int16_t buffer[441 * 2];
    SndRequest request = {441, buffer};
    uint32_t out = 0;
    g_pSndManager->m_pMixer->GetData(&request, &out, nullptr);
    if (out > 441) __builtin_trap();
    SndManager_RunQueuedCalls();
}

void Play(SND_tdst_BinRes* res, const uint8_t* data, size_t size)
{
    GetResourceDuration(res);
    GetResourceLoopState(res);
    uint32_t needs = 0;
    AddResourceVoiceNeeds(res, &needs);
    SndPar par = {};
    par.r_Pitch = 65536;
    par.ul_Pan = 64;
    par.ul_Flags = 1;
    par.ul_SwitchFlag = 1;
    int32_t table[33] = {};
    for (int i = 0; i < 33; ++i) table[i] = int32_t(data[(7 * i) % size]) - 60;
    par.al_Switch[0] = data[size / 2] % 8;
    par.al_Switch[1] = data[size - 1] % 8;
    SND_tdhPlayHandle h = PlayResource(res, -1, &par, nullptr, table);
    SND_tdhPlayHandle again = PlayResource(res, -1, &par, nullptr, table);
    for (int t = 0; t < 40; ++t)
    {
        Tick();
        if (t % 5 == 2)
        {
            table[t % 32] += 17;
            par.al_Switch[t & 1] ^= 3;
            SetPlayHandleParameters(h, &par, table);
        }
        UpdatePlayHandle(h);
        UpdatePlayHandle(again);
        GetPlayHandlePosition(h);
    }
    StopPlayHandle(h);
    StopPlayHandle(again);
}

void OneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || !soundfuzz::Setup()) return;
    static const bool s_Resources = InitResources(nullptr) == 1;
    if (!s_Resources) return;
    contentkit::SoundProject project;
    project.bankSets = {{"s", {"fz"}}};
    contentkit::SoundPack pack;
    pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &soundfuzz::TocKey);
    uint32_t records = 0;
    pack.members["sound/fz.sb0"] = Bank(data, size, &records);
    soundfuzz::WritePack(pack);
    if (LoadSoundProject("gamesnd") != 1) return;
    RequestBankSetLoad("s", 0);
    for (int i = 0; i < 4096 && IsBankLoadingBusy(); ++i) UpdateBankLoading();
    for (uint32_t i = 0; i < records; ++i)
        if (SND_tdst_BinRes* res = SND_fn_pstGetResFromEdIdSnd(kFirstId + i); IsResourceLoaded(res))
            Play(res, data, size);
    RequestBankSetUnload("s", 0);
    for (int i = 0; i < 4096 && IsBankLoadingBusy(); ++i) UpdateBankLoading();
    UnloadSoundProject();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, &OneInput);
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return FUZZ_MutateAfter(data, size, maxSize, seed, 1);
}
