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

// A profile image whose chunk checksums do not match is refused whole, so
// random images end there. The reader byte always stays; three times in four
// a profile image's chunks then get lengths that fit and their checksums.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    size = FUZZ_MutateAfter(data, size, maxSize, seed, 1);
    if (seed % 4 == 0 || size < 1 || data[0] % 6 != 0) return size;
    uint8_t* image = data + 1;
    const size_t n = size - 1;
    size_t at = PCHD_PROFILE_HEADER_SIZE;
    while (at + PCHD_CHUNK_HEADER_SIZE <= n)
    {
        const size_t room = n - at - PCHD_CHUNK_HEADER_SIZE;
        const uint32_t length = uint32_t(PC_GetU32(image + at + 4) % (room + 1));
        PC_PutU32(image + at + 4, length);
        PC_PutU32(image + at + 8, PC_Checksum(image + at + PCHD_CHUNK_HEADER_SIZE, length));
        at += PCHD_CHUNK_HEADER_SIZE + length;
    }
    return size;
}
