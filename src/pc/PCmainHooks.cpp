// The services the entry, the frame timer, the local settings, the front-end
// pack and the renderer offer to the settings, profile and input modules.
// The menu and AI bridge slots are the front end's; the sound slots are the
// engine's sound interface and the output's reverb, each answering as with the
// sound off until the sound start-up has run.

#include <vector>

#include "engine/Sound/SNDinterface.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCDataPack.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCShellHooks.h"
#include "pc/PCmain.h"
#include "pc/TIMframe.h"
#include "pc/frontend/PCMenuInput.h"
#include "render/PCObjectTargetPass.h"
#include "render/PCRender.h"
#include "render/PCTextureMgr.h"
#include "sdk/INOut/INOjoystick.h"
#include "sound/SNDframe.h"

namespace
{

// Small adapters give the settings, profile and input modules access to the frame timer, local
// settings, front-end pack, renderer and sound through plain function pointers.
// PC_InstallShellHooks puts them into PC_gst_ShellHooks, next to functions whose signatures
// already fit a slot. The local-settings and pack wrappers look up their object at each call and
// answer a fallback while it is null, so the table can be filled before either exists.
float ElapsedSeconds()
{
    // Real time as of the last TIM_Update, so calls within one frame agree; 2500000 µs gives 2.5
    // s.
    return float(TIM_gull_RealTimeUs) * 1e-6f;
}

uint32_t Region()
{
    return PC_gpst_LocalSettings ? PC_gpst_LocalSettings->GetRegion() : 0;
}

void SetLocalValue(const char* section, const char* key, const char* value)
{
    // Without local settings the value is dropped and the caller is not told.
    if (PC_gpst_LocalSettings) PC_gpst_LocalSettings->SetValue(section, key, value);
}

// Copies the whole member into the caller's vector. On false the vector is left as it was; a
// member without a buffer answers true with an empty vector.
bool OpenDataPackMember(const char* name, std::vector<uint8_t>* bytes)
{
    PCDataPack* pack = PC_GetFrontEndPack();
    PCMemFile* member = pack ? pack->OpenMember(name) : nullptr;
    if (!member) return false;
    const uint8_t* data = member->GetBuffer();
    // With null data both ends are null, which empties the vector without adding a length to a
    // null pointer.
    bytes->assign(data, data ? data + member->GetLength() : data);
    // The opened member is owned here; it is deleted only after the copy, because data was
    // obtained from it.
    delete member;
    return true;
}

const char* KeyName(uint8_t device, uint8_t code)
{
    return PC_gpst_LocalSettings ? PC_gpst_LocalSettings->GetKeyName(device, code, false) : " ";
}

bool RendererHasDevice()
{
    return g_PCRender.GetDevice() != nullptr;
}

uint32_t RendererBackBufferFormat()
{
    // The present parameters are read only once a device exists; until then the answer is
    // A8R8G8B8.
    return g_PCRender.GetDevice() ? uint32_t(g_PCRender.GetPresentParams().backBufferFormat) : PC_FMT_A8R8G8B8;
}

void RendererSetGamma(float gamma)
{
    g_PCRender.SetGamma(gamma);
}

void RendererReleaseShadowTextures()
{
    g_PCTextureMgr.FreeShadowTextures();
}

void RendererCreateShadowTextures()
{
    g_PCTextureMgr.CreateShadowTextures();
}

void RendererSetTargetPass(bool on)
{
    if (on)
        g_PCObjectTargetPass.CreateTarget();
    else
        g_PCObjectTargetPass.Release();
}

void RendererApplyDisplayMode()
{
    g_PCRender.ChangeDisplayMode();
}

void RendererSaveScreenshot()
{
    g_PCRender.SaveBackBufferToFile();
}

void SoundSetForceSoftwareMixing(bool on)
{
    SetForceSoftwareMixing(on ? 1 : 0);
}

void SoundSetDS3DAlgorithm(uint32_t algorithm)
{
    SetDS3DAlgorithm(int32_t(algorithm));
}

void SoundEnableReverb(bool on)
{
    EnableEAX(on ? 1 : 0);
}

bool SoundIsReverbCompatible()
{
    return IsEAXCompatible() != 0;
}

void SoundSetCategoryVolume(uint32_t category, float decibels)
{
    SND_SetCategoryVolume(int(category), decibels);
}

}  // namespace

void PC_InstallShellHooks()
{
    // A reference to the global table, so each assignment takes effect at once. A caller may find
    // a slot still empty: SoundOn in PCMenuBridge.cpp tests for that.
    PC_tdst_ShellHooks& hooks = PC_gst_ShellHooks;
    hooks.pfn_GetCurrentDir = PC_GetCurrentDir;
    hooks.pfn_IsSafeMode = PC_IsSafeMode;
    hooks.pfn_SetErrorCode = PC_SetErrorCode;
    hooks.pfn_GetPlayTimeSeconds = TIM_GetPlayTimeSeconds;
    hooks.pfn_GetElapsedSeconds = ElapsedSeconds;
    hooks.pfn_GetRegion = Region;
    hooks.pfn_SetLocalValue = SetLocalValue;
    hooks.pfn_OpenDataPackMember = OpenDataPackMember;
    hooks.pfn_HasDevice = RendererHasDevice;
    hooks.pfn_GetBackBufferFormat = RendererBackBufferFormat;
    hooks.pfn_SetGamma = RendererSetGamma;
    hooks.pfn_ReleaseShadowTextures = RendererReleaseShadowTextures;
    hooks.pfn_CreateShadowTextures = RendererCreateShadowTextures;
    hooks.pfn_SetTargetPass = RendererSetTargetPass;
    hooks.pfn_ApplyDisplayMode = RendererApplyDisplayMode;
    hooks.pfn_SaveScreenshot = RendererSaveScreenshot;
    hooks.pfn_SetForceSoftwareMixing = SoundSetForceSoftwareMixing;
    hooks.pfn_SetDS3DAlgorithm = SoundSetDS3DAlgorithm;
    hooks.pfn_IsSoundOn = SND_IsSoundOn;
    hooks.pfn_SetCategoryVolume = SoundSetCategoryVolume;
    hooks.pfn_EnableEAX = SoundEnableReverb;
    hooks.pfn_IsEAXCompatible = SoundIsReverbCompatible;
    PC_InstallMenuHooks(&hooks);
    // Key names do not go through the table; the input module takes this function directly.
    INO_SetTextSources(KeyName, nullptr);
}
