/*
 * Answers the renderer's questions about settings from one of three sources, tried in order: the
 * override record, the settings manager, then fixed defaults. Nothing is cached, so a change in
 * the source shows at the next call. Only the capability word is altered on the way, by two masks
 * kept here that outlive a change of override.
 */
#include "render/PCRenderSettings.h"

#include "pc/GameSettingsMgr.h"

namespace
{
// Bits the capability check changed, laid over the settings' word.
uint32_t s_ul_CapsSet = 0;
uint32_t s_ul_CapsCleared = 0;
const PCR_tdst_Settings* s_pst_Override = nullptr;
} // namespace

void PCR_SetSettingsOverride(const PCR_tdst_Settings* settings)
{
    // Only the pointer is kept: the record must stay alive until another one, or null, is set.
    s_pst_Override = settings;
}


bool PCR_IsVideoOptionOn(uint32_t n)
{
    // Tested first because n indexes the switch array of either source.
    if (n >= PC_VIDEO_SWITCH_COUNT) return false;
    if (s_pst_Override) return s_pst_Override->aul_Switches[n] != 0;
    if (!PC_gpst_GameSettingsMgr) return true;
    return PC_gpst_GameSettingsMgr->GetVideoSettings().aul_Switches[n] != 0;
}

uint32_t PCR_GetCaps()
{
    uint32_t caps = s_pst_Override          ? s_pst_Override->ul_Caps
                    : PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetCapabilities() : 0;
    // The masks are laid over the override's word too. With caps 0x3, switching 0x800000 on gives
    // 0x800003; switching it off again gives 0x3, even if the source has the bit set.
    return (caps | s_ul_CapsSet) & ~s_ul_CapsCleared;
}

void PCR_SetCapsBits(uint32_t mask, bool on)
{
    // A bit moves from one mask to the other, so it is never in both and the last call decides.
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
    if (s_pst_Override) return s_pst_Override->ul_RenderFlags;
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetRenderFlags() : 0;
}

uint32_t PCR_GetScreenWidth()
{
    if (s_pst_Override) return s_pst_Override->ul_Width;
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().ul_Width : 800;
}

uint32_t PCR_GetScreenHeight()
{
    if (s_pst_Override) return s_pst_Override->ul_Height;
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().ul_Height : 600;
}

uint32_t PCR_GetColourDepth()
{
    if (s_pst_Override) return s_pst_Override->ul_Depth;
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().ul_Depth : 32;
}

bool PCR_IsFullScreen()
{
    if (s_pst_Override) return s_pst_Override->ul_FullScreen != 0;
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().ul_FullScreen != 0 : false;
}

uint32_t PCR_GetTextureFilterLevel()
{
    if (s_pst_Override) return s_pst_Override->aul_Options[0];
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().aul_Options[0] : 2;
}

uint32_t PCR_GetShadowQuality()
{
    if (s_pst_Override) return s_pst_Override->aul_Options[3];
    return PC_gpst_GameSettingsMgr ? PC_gpst_GameSettingsMgr->GetVideoSettings().aul_Options[3] : 2;
}
