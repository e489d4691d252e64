// Feeds arbitrary maps files to the maps module: each input is "MAPS.SM0"
// of a fixed project in load mode MAP; the map fix "Fix" and the map
// "level1" are loaded, their submaps changed, then everything unloaded.

#include "sound/SNDmaps.h"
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
    project.loadMode = "MAP ";
    contentkit::SoundPack pack;
    pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &soundfuzz::TocKey);
    pack.members["sound/maps.sm0"] = std::string(reinterpret_cast<const char*>(data), size);
    soundfuzz::WritePack(pack);
    if (LoadSoundProject("gamesnd") != 1) return;
    LoadMap("Fix", nullptr, 0, nullptr, 0);
    LoadMap("level1", nullptr, 0, nullptr, 0);
    for (int32_t id : {5, 6, 5}) ChangeSubMap(id);
    for (uint32_t id = 0x100; id < 0x400; id += 0x100) SND_fn_hGetSoundEventHandleFromEditorId(id);
    UnloadCurrentMap();
    UnloadMapFix();
    UnloadSoundProject();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, &OneInput);
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return FUZZ_MutateAfter(data, size, maxSize, seed, 12);
}
