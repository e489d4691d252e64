/*
 * Answers sound option queries from one INI file, going back to the file at each query; the path
 * is the state they share. LoadSoundOptions has to run first, because reads and writes both go
 * through s_Path, which is empty until then. The numeric getters parse the text and replace
 * unusable input with a built-in default, and some also write that default into the file when the
 * key is absent.
 */
#include "sound/SNDoptions.h"

#include "platform/os/OSini.h"
#include "sound/SNDerror.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
char s_Path[256] = "";
int32_t s_Debug = 0;

// A positive decimal number at the start of text; 0 otherwise.
uint32_t PositiveNumber(const char* text)
{
    int value = 0;
    // Text after the digits is ignored, so "44100 Hz" gives 44100, while "abc" and "-5" give 0.
    if (std::sscanf(text, "%d", &value) != 1 || value <= 0) return 0;
    return uint32_t(value);
}

// The key's number; when the key is absent the default, written back when
// asked; a value that is not a positive number gives the default.
uint32_t NumberOption(const char* section, const char* key, uint32_t fallback, bool writeBack)
{
    char text[32];
    if (!SND_fn_bGetOptions(section, key, text, sizeof(text)))
    {
        if (writeBack)
        {
            // Sixteen characters hold the ten digits of the largest 32-bit value and its
            // terminator.
            char value[16];
            std::snprintf(value, sizeof(value), "%u", fallback);
            SND_fn_vSetOptions(section, key, value);
        }
        return fallback;
    }
    // A present but unusable text gives the default without touching the file; only an absent key
    // is written back.
    const uint32_t value = PositiveNumber(text);
    return value ? value : fallback;
}
}  // namespace

void LoadSoundOptions(const char* softDirectory)
{
    std::snprintf(s_Path, sizeof(s_Path), "%s\\%s", softDirectory ? softDirectory : "", "ZARO.INI");
    s_Debug = 0;
    char text[16];
    OS_GetPrivateProfileString("Options", "SUPERVISATER_ON_OFF", "None", text, sizeof(text), s_Path);
    // The match is exact and case-sensitive: "On" or an absent key ends the load here, before
    // error 17 is reported.
    if (std::strcmp(text, "ON") != 0) return;
    s_Debug = 1;
    // No debug library exists for this system: the load always fails.
    char library[256];
    std::snprintf(library, sizeof(library), "%s\\%s", softDirectory ? softDirectory : "", "SNDdbgV.DLL");
    SND_fn_vDisplayError(17, library);
}

void FreeSoundDebugLibrary() {}

void* SND_fn_vGetHModuleDbg()
{
    return nullptr;
}

const char* SND_GetOptionsPath()
{
    return s_Path;
}

bool SND_fn_bGetOptions(const char* section, const char* key, char* buffer, uint32_t size)
{
    // An absent key and a stored "None" look the same to callers. The buffer needs at least five
    // characters, or the default could not compare equal.
    OS_GetPrivateProfileString(section, key, "None", buffer, size, s_Path);
    return std::strcmp(buffer, "None") != 0;
}

bool SND_fn_vSetOptions(const char* section, const char* key, const char* value)
{
    const bool ok = OS_WritePrivateProfileString(section, key, value, s_Path);
    if (!ok) SND_fn_vDisplayError(8, "Cannot change options in ZARO.INI (check if file has write access).");
    return ok;
}

uint32_t SND_GetOutputFrequency()
{
    char text[8];
    if (!SND_fn_bGetOptions("Renderer options", "Output frequency", text, sizeof(text))) return 44100;
    const uint32_t rate = PositiveNumber(text);
    return rate ? rate : 44100;
}

uint32_t SND_GetAudibleVoicesOption()
{
    char text[32];
    if (SND_fn_bGetOptions("Sound Manager Options", "NB_AUDIBLE_VOICES", text, sizeof(text)))
    {
        // Zero is accepted here, unlike in NumberOption: "0" gives 0 voices, while "-3" or "abc"
        // gives 20.
        int value = -1;
        return std::sscanf(text, "%d", &value) == 1 && value >= 0 ? uint32_t(value) : 20;
    }
    return NumberOption("Sound Manager Options", "NB_AUDIBLE_VOICES", 20, true);
}

uint32_t SND_GetDS3DCacheSizeOption()
{
    return NumberOption("Renderer DS3D Options", "DS3D_CACHE_SIZE", 2097152, true);
}
