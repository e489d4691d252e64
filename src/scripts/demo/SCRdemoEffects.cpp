// The demo's compiled effects track.

#include "scripts/demo/SCRdemoEffects.h"

#include "ai/AIstruct.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXhud.h"
#include "gfx/GFXobject.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
using namespace scrdemo;

/// What the track keeps between passes, for the instance it started with.
struct EffectsState
{
    AI_tdst_Instance* instance = nullptr;
    uint32_t generation = 0;  ///< the load the effects belong to
    WOR_tdst_World* world = nullptr;  ///< null until the effects are made
    OBJ_tdst_GameObject* hudOwner = nullptr;
    int32_t ribbon = -1;
    int32_t smoke = -1;
    float puffCarry = 0.0f;
    float hudTime = 0.0f;
};
EffectsState s_Effects;

/// The loaded game object of a content key, or null.
OBJ_tdst_GameObject* KeyedObject(uint32_t key)
{
    const uint32_t pos = BIG_FindPositionOfKey(key);
    void* found = pos == key ? LOA_pv_NotFound : LOA_FindAddressOfPos(pos);
    return found == LOA_pv_NotFound ? nullptr : static_cast<OBJ_tdst_GameObject*>(found);
}

/// The first object of the world whose visual shows a graphic object of type.
OBJ_tdst_GameObject* FirstShowing(WOR_tdst_World* world, uint32_t type)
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

MATH_tdst_Vector Above(OBJ_tdst_GameObject* o, float lift)
{
    MATH_tdst_Vector at;
    AI_EvalFunc_OBJGetPos_C(o, &at);
    at.z += lift;
    return at;
}

/// Shown, and relative to nothing; answers 1 for a made effect.
int Show(int32_t id)
{
    if (id < 0) return 0;
    AI_EvalFunc_SFXSetFlag_C(nullptr, id, 0, 1);
    return 1;
}

int MakeFlares()
{
    int made = 0;
    for (uint32_t key : kLampKeys)
        if (OBJ_tdst_GameObject* lamp = KeyedObject(key))
        {
            const int32_t id = AI_EvalFunc_SFXCreateOnObject_C(lamp, 4);
            const MATH_tdst_Vector at = Above(lamp, 0.0f);
            AI_EvalFunc_SFXSetVector_C(lamp, id, 4200, &at);
            AI_EvalFunc_SFXSetFloat_C(lamp, id, 4000, 2.0f);
            AI_EvalFunc_SFXSetInt_C(lamp, id, 4102, int32_t(0xFF60D0FFu));
            made += Show(id);
        }
    return made;
}

/// A beam between the two posts, a little above their tops.
int MakeBeam()
{
    OBJ_tdst_GameObject* a = KeyedObject(kPostKeys[0]);
    OBJ_tdst_GameObject* b = KeyedObject(kPostKeys[1]);
    if (!a || !b) return 0;
    const int32_t id = AI_EvalFunc_SFXCreateOnObject_C(a, 1);
    const MATH_tdst_Vector from = Above(a, 0.8f), to = Above(b, 0.8f);
    AI_EvalFunc_SFXSetVector_C(a, id, 1200, &from);
    AI_EvalFunc_SFXSetVector_C(a, id, 1201, &to);
    AI_EvalFunc_SFXSetFloat_C(a, id, 1000, 0.05f);
    AI_EvalFunc_SFXSetFloat_C(a, id, 1001, 0.3f);
    AI_EvalFunc_SFXSetInt_C(a, id, 1100, int32_t(0xFFFFA040u));
    return Show(id);
}

/// Smoke from the chimney's top.
int MakeSmoke()
{
    OBJ_tdst_GameObject* chimney = KeyedObject(kChimneyKey);
    if (!chimney) return 0;
    const int32_t id = s_Effects.smoke = AI_EvalFunc_SFXCreateOnObject_C(chimney, 6);
    const MATH_tdst_Vector top = Above(chimney, 0.6f), up = {0.1f, 0.0f, 0.8f};
    AI_EvalFunc_SFXSetVector_C(chimney, id, 6200, &top);
    AI_EvalFunc_SFXSetVector_C(chimney, id, 6201, &up);
    AI_EvalFunc_SFXSetInt_C(chimney, id, 6100, 24);
    AI_EvalFunc_SFXSetInt_C(chimney, id, 6101, int32_t(0xC0A0A0A0u));
    AI_EvalFunc_SFXSetFloat_C(chimney, id, 6001, 0.99f);
    AI_EvalFunc_SFXSetFloat_C(chimney, id, 6000, 3.0f);
    return Show(id);
}

/// A ribbon of two points per cross-section behind the mover.
int MakeRibbon()
{
    OBJ_tdst_GameObject* mover = KeyedObject(kRibbonMoverKey);
    if (!mover) return 0;
    const int32_t id = s_Effects.ribbon = AI_EvalFunc_SFXCreateOnObject_C(mover, 12);
    const struct
    {
        int32_t param, value;
    } ints[] = {{12100, 2}, {12101, 1}, {12102, 32}, {12105, 0}, {12107, 1}};
    for (const auto& p : ints) AI_EvalFunc_SFXSetInt_C(mover, id, p.param, p.value);
    AI_EvalFunc_SFXSetFloat_C(mover, id, 12004, 0.05f);
    AI_EvalFunc_SFXSetFloat_C(mover, id, 12002, 1.0f);
    const MATH_tdst_Vector offsets[2] = {{0.0f, 0.0f, -0.2f}, {0.0f, 0.0f, 0.2f}};
    for (int32_t k = 0; k < 2; ++k)
    {
        AI_EvalFunc_SFXSetInt_C(mover, id, 12104, k);
        AI_EvalFunc_SFXSetVector_C(mover, id, 12200, &offsets[k]);
        AI_EvalFunc_SFXSetInt_C(mover, id, 12109, int32_t(0xFF40FF80u));
    }
    const MATH_tdst_Vector axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (int32_t k = 0; k < 3; ++k) AI_EvalFunc_SFXSetVector_C(mover, id, 12203 + k, &axes[k]);
    AI_EvalFunc_SFXSetInt_C(mover, id, 12103, 1);
    return Show(id);
}

/// The screen mask opens from the centre over two seconds.
int MakeMask()
{
    if (AI_EvalFunc_SFXCreate_C(nullptr, 14, kMaskId) != kMaskId) return 0;
    AI_EvalFunc_SFXSetInt_C(nullptr, kMaskId, 14100, 0x100 | 0x2 | 0x1);
    for (int32_t k = 0; k < 4; ++k) AI_EvalFunc_SFXSetFloat_C(nullptr, kMaskId, 14000 + k, 0.5f);
    AI_EvalFunc_SFXSetFloat_C(nullptr, kMaskId, 14004, 0.5f);
    AI_EvalFunc_SFXSetFloat_C(nullptr, kMaskId, 14005, 2.0f);
    return Show(kMaskId);
}

/// The start flash, the head-up set with a bar and a counter on the first
/// particle generator's object, and the text object's first string.
void MakeScreenEffects(WOR_tdst_World* world)
{
    AI_EvalFunc_SFXCreateType25_C(kFlashColour, kFlashTimes[0], kFlashTimes[1], kFlashTimes[2]);
    OBJ_tdst_GameObject* owner = FirstShowing(world, GFX_C_Type_ParticleGenerator);
    if (owner && AI_EvalFunc_SFXCreate_C(owner, 24, kHudId) == kHudId)
    {
        s_Effects.hudOwner = owner;
        AI_EvalFunc_SFXSetFloat_C(owner, kHudId, 24001, 1.0f);
        // The animator functions run as the global instance: no calling
        // object, so they find the set in the current world's list, where
        // it was made (the owner's own world may be another one of the list).
        FX_AttachAnimatorD(nullptr, kHudId, 0, 0x1, 0.05f, 0.05f, 0.2f, 0.04f, 0, -1);
        FX_AttachAnimatorE(nullptr, kHudId, 1, 0x1, 0.05f, 0.12f, 0.04f, 0.06f, 0, -1);
    }
    if (OBJ_tdst_GameObject* text = KeyedObject(kTextObjectKey))
        if (AI_EvalFunc_SFXCreate_C(text, 19, kTextId) == kTextId) AI_EvalFunc_SFXSetInt_C(text, kTextId, 19100, 0);
}

void MakeEffects(WOR_tdst_World* world)
{
    s_Effects.world = world;
    const int made = MakeFlares() + MakeBeam() + MakeSmoke() + MakeRibbon() + MakeMask();
    ERR_LogPrintf("AI demo: %d effects\n", made);
    MakeScreenEffects(world);
}

/// The gauges stay shown while their show timers are restarted within half
/// a second: the bar runs over four seconds, the counter shows the seconds.
void FeedGauges(float dt)
{
    if (!s_Effects.hudOwner) return;
    const float t = s_Effects.hudTime += dt;
    for (int32_t slot : {0, 1}) FX_Animator_Reset(nullptr, kHudId, slot);
    FX_Animator_SetValue(nullptr, kHudId, 0, t * 0.25f - float(int32_t(t * 0.25f)));
    FX_Animator_SetMode(nullptr, kHudId, 1, float(int32_t(t) % 10));
}

void FeedSmokeAndRibbon(float dt, bool madeNow)
{
    s_Effects.puffCarry += dt;
    if (s_Effects.puffCarry > kPuffPeriod)
    {
        s_Effects.puffCarry = 0.0f;
        AI_EvalFunc_SFXSetInt_C(nullptr, s_Effects.smoke, 6103, 0);
    }
    // The mover reaches its circle in the world's first AI pass, after this
    // one: a section at its start would join the circle's centre to the ribbon.
    if (madeNow) return;
    if (OBJ_tdst_GameObject* mover = KeyedObject(kRibbonMoverKey))
    {
        const MATH_tdst_Vector at = Above(mover, 0.0f);
        AI_EvalFunc_SFXSetVector_C(mover, s_Effects.ribbon, 12206, &at);
        AI_EvalFunc_SFXSetInt_C(mover, s_Effects.ribbon, 12103, 1);
    }
}

int EffectsTrack()
{
    AI_tdst_Instance* instance = AI_gpst_CurrentInstance;
    // Another instance or a new load starts again: a reloaded instance or
    // world can come back at the address of the one before.
    if (instance != s_Effects.instance || WOR_gul_LoadGeneration != s_Effects.generation)
        s_Effects = EffectsState{instance, WOR_gul_LoadGeneration};
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!world) return AI_Cl_CompiledDone;
    const bool madeNow = !s_Effects.world;
    if (madeNow) MakeEffects(world);
    if (world != s_Effects.world) return AI_Cl_CompiledDone;
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    FeedGauges(dt);
    FeedSmokeAndRibbon(dt, madeNow);
    return AI_Cl_CompiledDone;
}

const CompiledEntry kRows[] = {{kEffectsTrackKey, &EffectsTrack}};
}  // namespace

const AI_tdst_CompiledTable SCR_gst_DemoEffectsTable{"demo effects", kRows, 1};
