// The demo flow's screen effects: a white start flash, a head-up display set
// with a bar and a counter on the particle generator, and a screen text on
// the demo text object; every pass the gauges' show timers are restarted and
// their values follow the flow's time.

#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXhud.h"
#include "gfx/FXmanager.h"
#include "gfx/FXscreen.h"
#include "gfx/GFXobject.h"
#include "pc/TIMframe.h"
#include "scripts/demo/SCRdemo.h"

namespace
{
constexpr int32_t kScreenHudId = 600, kScreenTextId = 601;  // screen-list ids of the flow's effects
WOR_tdst_World* s_ScreenWorld = nullptr;
OBJ_tdst_GameObject* s_HudOwner = nullptr;
float s_ScreenTime = 0.0f;

/// The first object of the world whose visual shows a graphic object of type.
OBJ_tdst_GameObject* ScreenFindShowing(WOR_tdst_World* world, uint32_t type)
{
    const ARR_tdst_PtrValueTable& t = world->st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = t.p_Base; t.p_Base && e < t.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        auto* graphic = static_cast<GFX_tdst_Object*>(OBJ_GetGraphicObject(o));
        if (graphic && GFX_ul_Type(graphic) == type) return o;
    }
    return nullptr;
}
}  // namespace

void scrdemo::StartScreenEffects(WOR_tdst_World* world)
{
    s_ScreenWorld = nullptr;
    s_HudOwner = nullptr;
    if (!world) return;
    FX_tdst_Effect** screen = &world->apst_EffectLists[FX_Cl_ScreenList];
    FX_Flash(screen, 0x00FFFFFF, 0.0f, 0.1f, 0.6f);
    s_HudOwner = ScreenFindShowing(world, GFX_C_Type_ParticleGenerator);
    if (s_HudOwner && FX_CreateEffectWithId(screen, 24, kScreenHudId, s_HudOwner) == kScreenHudId)
    {
        FX_SetEffectFloat(*screen, kScreenHudId, 24001, 1.0f);
        FX_AttachAnimatorD(s_HudOwner, kScreenHudId, 0, 0x1, 0.05f, 0.05f, 0.2f, 0.04f, 0, -1);
        FX_AttachAnimatorE(s_HudOwner, kScreenHudId, 1, 0x1, 0.05f, 0.12f, 0.04f, 0.06f, 0, -1);
    }
    // The screen text shows the demo text object's first string.
    if (OBJ_tdst_GameObject* text = ScreenFindShowing(world, GFX_C_Type_Text))
        if (FX_CreateEffectWithId(screen, 19, kScreenTextId, text) == kScreenTextId)
            FX_SetEffectInt(*screen, kScreenTextId, 19100, 0);
    s_ScreenWorld = world;
    s_ScreenTime = 0.0f;
}

void scrdemo::ScreenEffectsFrame()
{
    if (!s_ScreenWorld || !s_HudOwner || WOR_gpst_CurrentWorld != s_ScreenWorld) return;
    // The gauges stay shown while their show timers are restarted within half a second.
    s_ScreenTime += TIM_gf_FrameTime;
    for (int32_t slot : {0, 1}) FX_Animator_Reset(s_HudOwner, kScreenHudId, slot);
    const float phase = s_ScreenTime * 0.25f - float(int32_t(s_ScreenTime * 0.25f));
    FX_Animator_SetValue(s_HudOwner, kScreenHudId, 0, phase);
    FX_Animator_SetMode(s_HudOwner, kScreenHudId, 1, float(int32_t(s_ScreenTime) % 10));
}
