// The sound language and the bank sets that depend on it.

#include "engine/Sound/SNDlanguage.h"

#include "engine/Sound/SNDinterface.h"
#include "engine/WORld/WORlist.h"
#include "sound/SNDbank.h"
#include "sound/SNDdirectory.h"

#include <cstdio>

int SND_gi_InterfaceReady = 0;

const char* SND_LanguageName(int32_t textLanguage)
{
    switch (textLanguage)
    {
    case 1: case 6: return "french";
    case 2: case 7: return "spanish";
    case 3: return "italian";
    case 4: return "german";
    default: return "english";
    }
}

void SND_SetLanguage(int32_t textLanguage)
{
    if (!SND_gi_EngineRunning || SND_gb_SoundOff) return;
    // Sounds are stopped before the bank set they may use is unloaded.
    SND_StopAll();
    // A key of 0xFFFFFFFF means that no world bank set is loaded.
    const bool worldSet = SND_gi_InterfaceReady && SND_gul_BankSetKey != 0xFFFFFFFFu;
    char name[16];
    // The set's name is its key in hex: 0x1234 gives "0x00001234", ten characters that fit the
    // buffer.
    std::snprintf(name, sizeof(name), "0x%08x", SND_gul_BankSetKey);
    if (worldSet) UnloadBankSetAndWait(name);
    // Changed between the unload and the new loads, so that the banks come back in the new
    // language.
    SND_fn_vSetCurrentLanguage(SND_LanguageName(textLanguage));
    if (!worldSet) return;
    LoadBankSetAndWait("chglang");
    RequestBankSetUnload("chglang", 1);
    RequestBankSetLoad(name, 1);
    ProcessBankSetRequests();
}
