// The hero's tracks: the object setup (the model's event-5 procedure, so it
// runs before the initial tracks), the initialisation, and the per-frame
// bookkeeping around the behaviour track.

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
constexpr uint32_t kTrack0Key = 0xbb00002fu, kGroundMovementKey = 0xbb000013u, kPreFrameKey = 0xbb000030u;
constexpr uint32_t kAbilityOffset = 172;

/// Ends the track's pass; it runs from its start next frame.
int EndPass()
{
    return AI_Cl_CompiledDone;
}

void SetupObject(OBJ_tdst_GameObject* hero)
{
    AI_EvalFunc_AISetMainActor_C(hero, 0);
    AI_EvalFunc_MSGEnable_C(hero);
    pending::Record("AI_EvalFunc_DYNSetActiveFlag_C", {});
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x2cc4, 0x220);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0x17, 0);
    const MATH_tdst_Vector centres[3] = {{0, 0, 0.5f}, {0, -0.1f, 1.6f}, {0, -0.1f, 1.2f}};
    AI_EvalFunc_COLSetZoneCenter_C(hero, 0, &centres[0]);
    AI_EvalFunc_COLSetZoneCenter_C(hero, 1, &centres[1]);
    AI_EvalFunc_COLSetZoneCenter_C(hero, 4, &centres[2]);
    AI_EvalFunc_COLSetZoneTag_C(hero, 2, 1);
    AI_EvalFunc_OBJSetCustomBits_C(hero, 1, 0);
}

/// Abilities from the game-state word: bit 0 the power, bit 1 the sword.
void ApplyAbilities(Vars& v)
{
    const int32_t w = WordOfObject(ObjectOfKey(kGameStateKey), kAbilityOffset);
    v.Set(mb_PowerAbility, w & 1);
    if (!(w & 1)) SetInactive(v.Object(mo_SecondWeapon), 1);
    if (!v.Get(mb_PowerAbility)) SetInactive(ObjectOfKey(0x2e010f40u), 1);
    v.Set(mb_SwordAbility, w & 2);
    if (!(w & 2)) SetInactive(v.Object(mo_EquippedWeapon), 1);
}

void InitActive(OBJ_tdst_GameObject* hero, Vars& v)
{
    AI_EvalFunc_AISetOrder_C(hero, 200);
    pending::Record("Fight_Manager_fnb_AddActor", {2});
    pending::Record("Actor_Manager_fnv_AddActor", {0});
    pending::Record("Sector_Manager_fnv_AddIO", {});
    if (hero == ObjectOfKey(kHeroObjectKey)) AI_EvalFunc_AISetMainActor_C(hero, 0);
    if (OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWGetCamera_C(0))
    {
        MATH_tdst_Vector side, sight;
        AI_EvalFunc_OBJGetSide_C(camera, &side);
        AI_EvalFunc_OBJGetSight_C(camera, &sight);
        v.Set(mv_CameraSide, side);
        v.Set(mv_CameraSight, sight);
    }
    pending::Record("AI_EvalFunc_ACTSetAction_C", {1});
    MATH_tdst_Vector sight;
    AI_EvalFunc_OBJGetSight_C(hero, &sight);
    v.Set(mv_MoveDir, sight);
    v.Set(mv_Facing, sight);
    v.Set(mv_GroundUp, MATH_tdst_Vector{0, 0, 1});
    v.Set(mv_AlignUp, MATH_tdst_Vector{0, 0, 1});
    for (auto stamp : {mf_StampA, mf_StampB, mf_SpecialGroundTime, mf_StampD}) v.Set(stamp, -15.0f);
    v.Set(mi_LastStickSector, 0);
    v.Set(mi_PrevStickSector, 0);
    v.Set(maf_StickSectorTimes[0], 0.0f);
    v.Set(maf_StickSectorTimes[1], 0.0f);
    AI_EvalFunc_AITrackChange_C(0, FunctionOfKey(kTrack0Key));
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kGroundMovementKey));
    AI_EvalFunc_AITrackChange_C(3, FunctionOfKey(kPreFrameKey));
    pending::Record("VCR_Manager_fnv_RaiseAvailableTime", {0.25});
    pending::Record("AI_EvalFunc_EVEPlayerStart_C", {});
}
}  // namespace

int Kaelor_Trk_Setup()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Trk_Setup");
    if (!t) return AI_Cl_CompiledDone;
    SetupObject(hero);
    Kaelor_SetupZde(hero, 0);
    t.V().Set(mi_Life, 100);
    t.V().Set(mi_MaxLife, 100);
    t.V().Set(mi_RewindCharges, 0);
    t.V().Set(mi_MaxRewindCharges, 4);
    t.V().Set(mi_PowerUnits, 0);
    t.V().Set(mi_MaxPowerUnits, 0);
    t.V().Set(mi_WeaponKind, 0);
    Kaelor_fn_LoadSavedValues(hero);
    SetupTables(t.V());
    const int32_t kind = t.V().Get(mi_WeaponKind);
    t.V().Set(mo_SecondWeapon, t.V().Get(mao_WeaponObjects[1]));
    if (kind >= 0 && kind < 6) t.V().Set(mo_EquippedWeapon, t.V().Get(mao_WeaponTable[uint32_t(kind)]));
    for (auto weapon : {mo_SecondWeapon, mo_EquippedWeapon})
    {
        if (OBJ_tdst_GameObject* o = t.V().Object(weapon))
        {
            AI_EvalFunc_OBJSetInactive_C(o, 0);
            AI_EvalFunc_OBJSetAIDisabled_C(o, 0);
        }
    }
    pending::Record("Kaelor_fn_SnapSword", {0, 3});
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    pending::Record("Kaelor_fn_ResetLayerLevels", {});
    pending::Record("Kaelor_fn_InitPartActionTables", {});
    pending::Record("Kaelor_fn_InitIdleSequences", {});
    return AI_Cl_CompiledDone;
}

int Kaelor_Init()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Init");
    if (!t) return AI_Cl_CompiledDone;
    pending::Record("Kaelor_fn_EquipWeapon", {double(t.V().Get(mo_EquippedWeapon)), double(t.V().Get(mi_WeaponKind))});
    ApplyAbilities(t.V());
    if (!t.V().Get(mb_Active))
    {
        pending::Record("Actor_Manager_fnv_AddActor", {1});
        for (int32_t slot = 0; slot < 5; ++slot) AI_EvalFunc_AITrackClear_C(slot);
        return EndPass();
    }
    InitActive(hero, t.V());
    return AI_Cl_CompiledDone;
}

int Kaelor_PreFrame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_PreFrame");
    if (!t) return AI_Cl_CompiledDone;
    t.V().Set(i_PrevAction, t.V().Get(i_Action));
    t.V().Set(i_Action, int32_t(pending::Record("AI_EvalFunc_ACTGetAction_C", {})));
    t.V().Set(f_StickNormPrev, t.V().Get(f_StickNorm));
    MATH_tdst_Vector pos;
    AI_EvalFunc_OBJGetPos_C(hero, &pos);
    t.V().Set(v_FramePos, pos);
    t.V().Set(b_FrameEvent, 0);
    const float now = AI_EvalFunc_TIMEGet_C();
    const int32_t action = t.V().Get(i_Action);
    if (action != 59 && action != 399) t.V().Set(f_LastActiveTime, now);
    if (now - t.V().Get(f_LastActiveTime) >= 15.0f)
    {
        pending::Record("Global_fnv_OpenInGameMenu", {});
        return EndPass();
    }
    Kaelor_fnv_UpdateZoneBlend(hero);
    Kaelor_fnv_RegenerateLife(hero);
    return AI_Cl_CompiledDone;
}

int Kaelor_PostFrame()
{
    Target t(AI_gpst_CurrentGameObject, "Kaelor_PostFrame");
    if (t) pending::Record("Kaelor_PostFrame", {});
    return AI_Cl_CompiledDone;
}

int Kaelor_Trk_ScriptControl()
{
    return AI_Cl_CompiledDone;
}
