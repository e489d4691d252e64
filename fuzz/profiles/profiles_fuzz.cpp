// Feeds one input to the readers of player data: the first byte picks the
// reader (profile image, settings chunks, input chunk, gamepads.dat).

#include "pc/GameSettingsMgr.h"
#include "pc/InputManagerPC.h"
#include "pc/PCChunk.h"
#include "pc/PCProfile.h"

#include <cstddef>
#include <cstdint>
#include "FuzzSupport.h"

static int OneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static GameSettingsMgr s_Settings;
    static bool s_Init = [] {
        PC_gpst_GameSettingsMgr = &s_Settings;
        return PC_gst_InputManager.Init();
    }();
    (void)s_Init;
    const uint8_t* body = data + 1;
    size_t n = size - 1;
    PCChunkReader reader;
    reader.SetData(body, n);
    switch (data[0] % 6)
    {
    case 0: PCHD_ParseChunks(body, n, PCHD_CHUNK_ALL); break;
    case 1: s_Settings.LoadVideoData(&reader); break;
    case 2: s_Settings.LoadAudioData(&reader); break;
    case 3: s_Settings.LoadGameSettingsData(&reader); break;
    case 4: PC_gst_InputManager.LoadData(&reader); break;
    default: PC_ReadPadLayouts(body, n); break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}
