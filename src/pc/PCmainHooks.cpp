// The services the entry, the frame timer, the local settings and the
// front-end pack offer to the settings, profile and input modules. Slots
// whose owners are not built yet (menus, sound, renderer, AI bridge, text
// variables) stay null: their callers then give the answer written beside
// each slot in PCShellHooks.h.

#include <vector>

#include "pc/PCDataPack.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCShellHooks.h"
#include "pc/PCmain.h"
#include "pc/TIMframe.h"
#include "sdk/INOut/INOjoystick.h"

namespace
{

float ElapsedSeconds()
{
    return float(TIM_gull_RealTimeUs) * 1e-6f;
}

uint32_t Region()
{
    return PC_gpst_LocalSettings ? PC_gpst_LocalSettings->GetRegion() : 0;
}

void SetLocalValue(const char* section, const char* key, const char* value)
{
    if (PC_gpst_LocalSettings) PC_gpst_LocalSettings->SetValue(section, key, value);
}

bool OpenDataPackMember(const char* name, std::vector<uint8_t>* bytes)
{
    PCDataPack* pack = PC_GetFrontEndPack();
    PCMemFile* member = pack ? pack->OpenMember(name) : nullptr;
    if (!member) return false;
    const uint8_t* data = member->GetBuffer();
    bytes->assign(data, data ? data + member->GetLength() : data);
    delete member;
    return true;
}

const char* KeyName(uint8_t device, uint8_t code)
{
    return PC_gpst_LocalSettings ? PC_gpst_LocalSettings->GetKeyName(device, code, false) : " ";
}

}  // namespace

void PC_InstallShellHooks()
{
    PC_tdst_ShellHooks& hooks = PC_gst_ShellHooks;
    hooks.pfn_GetCurrentDir = PC_GetCurrentDir;
    hooks.pfn_IsSafeMode = PC_IsSafeMode;
    hooks.pfn_SetErrorCode = PC_SetErrorCode;
    hooks.pfn_GetPlayTimeSeconds = TIM_GetPlayTimeSeconds;
    hooks.pfn_GetElapsedSeconds = ElapsedSeconds;
    hooks.pfn_GetRegion = Region;
    hooks.pfn_SetLocalValue = SetLocalValue;
    hooks.pfn_OpenDataPackMember = OpenDataPackMember;
    INO_SetTextSources(KeyName, nullptr);
}
