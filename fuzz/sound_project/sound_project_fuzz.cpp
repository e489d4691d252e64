// Feeds arbitrary sound project files to the project loader: each input is
// the member "sound/gamesnd.sp0" of the sound pack; a project the engine
// accepts is asked for its bank sets, events and file names, then unloaded.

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
    contentkit::SoundPack pack;
    pack.members["sound/gamesnd.sp0"] = std::string(reinterpret_cast<const char*>(data), size);
    soundfuzz::WritePack(pack);
    if (LoadSoundProject("gamesnd") != 1) return;
    char path[256];
    SND_fn_vResolveFileName("voice.sb0", path, sizeof(path));
    SND_fn_hGetSoundEventHandleFromEditorId(1);
    RequestBankSetLoad("0x00d00001", 0);
    for (int i = 0; i < 64 && IsBankLoadingBusy(); ++i) UpdateBankLoading();
    UnloadSoundProject();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, &OneInput);
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return FUZZ_MutateAfter(data, size, maxSize, seed, 160);
}
