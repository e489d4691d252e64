#pragma once
// A game folder's movies for the loading-screen and player tests: one clip
// written under Video/ by several names, the player pointed at that folder
// and given a loopback sound device.

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "engine/VIDeo/VIDEO.h"
#include "pc/PCmain.h"
#include "platform/audio/AUDdevice.h"
#include "support/TestSupport.h"

namespace kootest
{

/// Writes clip as Video/<name> of game for every name (sub-folders made),
/// sets the movie folder and the player's sound device; answers the device.
inline AUD_Device* OpenMovieFolder(const TempDir& game, const std::string& clip,
                                   std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        const std::string path = game / (std::string("Video/") + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, clip);
    }
    std::snprintf(PC_gsz_VideoFolder, sizeof PC_gsz_VideoFolder, "Video\\");
    AUD_Device* sound = AUD_OpenLoopback(44100, 1);
    VIDEO_gpst_SoundDevice = sound;
    return sound;
}

/// Undoes OpenMovieFolder once the player is closed.
inline void CloseMovieFolder(AUD_Device* sound)
{
    VIDEO_gpst_SoundDevice = nullptr;
    AUD_CloseDevice(sound);
    PC_gsz_VideoFolder[0] = 0;
}

}  // namespace kootest
