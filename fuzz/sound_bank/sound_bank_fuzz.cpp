// Feeds arbitrary bank files to the bank loader: each input is the bank
// "fz" of a fixed project's bank set; the loader is stepped to its end, the
// events are looked up, and the set is unloaded with the project.

#include "sound/SNDbank.h"
#include "sound/SNDproject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include "FuzzSupport.h"
#include "SoundDataFuzz.h"

namespace
{
void OneInput(const uint8_t* data, size_t size)
{
    if (!soundfuzz::Setup()) return;
    contentkit::SoundProject project;
    project.bankSets = {{"s", {"fz"}}};
    contentkit::SoundPack pack;
    pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &soundfuzz::TocKey);
    pack.members["sound/fz.sb0"] = std::string(reinterpret_cast<const char*>(data), size);
    soundfuzz::WritePack(pack);
    if (LoadSoundProject("gamesnd") != 1) return;
    RequestBankSetLoad("s", 0);
    // Every step moves the loader on, so a bounded count reaches its end.
    for (int i = 0; i < 4096 && IsBankLoadingBusy(); ++i) UpdateBankLoading();
    for (uint32_t id = 0; id < 4; ++id) SND_fn_hGetSoundEventHandleFromEditorId(id);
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
    return FUZZ_MutateAfter(data, size, maxSize, seed, 28);
}
