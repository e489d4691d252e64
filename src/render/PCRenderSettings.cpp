#include "render/PCRenderSettings.h"

#include "pc/GameSettingsMgr.h"

namespace
{
// Bits the capability check changed, laid over the settings' word.
uint32_t s_ul_CapsSet = 0;
uint32_t s_ul_CapsCleared = 0;
} // namespace

bool PCR_IsVideoOptionOn(uint32_t n)
{
    if (n >= PC_VIDEO_SWITCH_COUNT) return false;
    if (!PC_gpst_GameSettingsMgr) return true;
    return PC_gpst_GameSettingsMgr->GetVideoSettings().aul_Switches[n] != 0;
}

uint32_t PCR_GetCaps()
{
    uint32_t caps = PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetCapabilities() : 0;
    return (caps | s_ul_CapsSet) & ~s_ul_CapsCleared;
}

void PCR_SetCapsBits(uint32_t mask, bool on)
{
    if (on)
    {
        s_ul_CapsSet |= mask;
        s_ul_CapsCleared &= ~mask;
    }
    else
    {
        s_ul_CapsCleared |= mask;
        s_ul_CapsSet &= ~mask;
    }
}

uint32_t PCR_GetSettingsRenderFlags()
{
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetRenderFlags() : 0;
}

uint32_t PCR_GetScreenWidth()
{
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().ul_Width : 800;
}

uint32_t PCR_GetScreenHeight()
{
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().ul_Height : 600;
}

uint32_t PCR_GetColourDepth()
{
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().ul_Depth : 32;
}

bool PCR_IsFullScreen()
{
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().ul_FullScreen != 0 : false;
}

uint32_t PCR_GetTextureFilterLevel()
{
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().aul_Options[0] : 2;
}

uint32_t PCR_GetShadowQuality()
{
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().aul_Options[3] : 2;
}
