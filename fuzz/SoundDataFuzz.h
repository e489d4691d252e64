#pragma once
// Shared by the sound data fuzz targets: a temporary folder holding the
// sound pack pair (written with the content kit for every input), the sound
// engine started once with a sound manager on a loopback output device, and
// master directory "sound/" with language "english". The process works in
// that folder from the first input on: give libFuzzer absolute paths for the
// corpus and artifacts.

#include <sys/stat.h>
#include <unistd.h>

#include "base/files/FileManager.h"
#include "base/files/ReadAheadStream.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "platform/audio/AUDdevice.h"
#include "sound/SNDconvert.h"
#include "sound/SNDdirectory.h"
#include "sound/SNDfile.h"
#include "sound/SNDframe.h"
#include "sound/SNDmanager.h"
#include "sound/SNDrenderer.h"
#include "sound/SNDtool.h"

#include <cstdio>
#include <string>

namespace soundfuzz
{
inline bool Setup()
{
    static const bool s_Ready = [] {
        char pattern[] = "/tmp/koo-fuzz-sound-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made || chdir(made) != 0 || mkdir("Sound", 0700) != 0) return false;
        ixo::FileMount* disks = nullptr;
        if (ixo::FileManager::GetInstance()->FindMount("/disks/", &disks) != 0) return false;
        ixo::ReadAhead_Create(disks->m_pDevice);
        disks->Release();
        const SND_tdst_InitParameters parameters = {nullptr, nullptr, "Sound/"};
        InitSoundEngine(&parameters);
        const SndFormat format = {1, 16, 2, 44100};
        AUD_Device* device = AUD_OpenLoopback(44100, 2);
        if (!device) return false;
        RDSound3D* renderer = nullptr;
        if (RDSound3D_Create(&format, SND_CreateDeviceRing(device, &format), &renderer) != 0) return false;
        RDSound3D_AttachDevice(renderer, device);
        SND_InitMicrophoneList();
        if (SndManager_Create(&g_pSndManager, &format, &parameters) != 0) return false;
        SND_fn_vSetMasterDirectory("sound/");
        SND_fn_vSetCurrentLanguage("english");
        return true;
    }();
    return s_Ready;
}

inline void WriteFile(const char* path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path, "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

/// Writes the pack pair; the engine opens it again at the next use.
inline void WritePack(const contentkit::SoundPack& pack)
{
    SND_CloseSoundPacks();
    WriteFile("Sound/Sound.FAT", pack.BuildTable());
    WriteFile("Sound/Sound.BIG", pack.BuildData());
}

inline int32_t TocKey(const char* name)
{
    return SND_fn_lGenerateSndTocKey(name);
}
}  // namespace soundfuzz
