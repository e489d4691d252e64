// The hero's start-up tracks: the object setup (the model's event-5
// procedure, so it runs before the initial track) and the initialisation,
// which hangs the part objects on their bones, shows the weapons the game's
// abilities allow, registers the hero with the managers and binds the
// running tracks.

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFview.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace hero;

namespace
{
constexpr uint32_t kTrack0Key = 0xbb00002fu, kGroundMovementKey = 0xbb000013u, kPreFrameKey = 0xbb000030u;
constexpr uint32_t kAbilityOffset = 172;
// Floors are normals within about 46 degrees of up for the hero's world.
constexpr float kFloorThreshold = 0.694658f;

/// Objects and functions the initialisation uses, resolved once per load
/// generation.
struct InitRefs
{
    // The enumerators index both kKeys and refs, so an entry added or moved here needs its key at
    // the same place in kKeys. Count must stay last, because it sizes both arrays.
    enum Object
    {
        PartA,        // 0x330005ec, hung on bone 1
        PartB,        // 0x130033fd, hung on bone 1
        Self,         // 0xcc000431
        Caster,       // 0x330057fd
        SkeletonPart, // 0x33000a12, on skeleton entry 5
        BackPart,     // 0x3f000e2f, on skeleton entry 2
        GameState,    // 0xcc00008e
        Sheath,       // 0x2e010f40, on the second weapon
        Scabbard,     // 0x13006dd8, on the second weapon
        Particle,     // 0x2e005825
        FightManager,
        ActorManager,
        SectorManager,
        VcrManager,
        Count
    };
    static constexpr uint32_t kKeys[Count] = {0x330005ecu, 0x130033fdu, kHeroObjectKey, kCasterKey,
                                              0x33000a12u, 0x3f000e2fu, kGameStateKey,  0x2e010f40u,
                                              0x13006dd8u, 0x2e005825u, 0x08002717u,    0x080003b6u,
                                              0x080003e2u, 0x0a000411u};
    AI2C_KeyCache cache;
    uint32_t refs[Count] = {};
    uint32_t track0 = 0, groundMovement = 0, preFrame = 0;
    // Resolves the whole set in one go when the cache reports a change and otherwise leaves the
    // stored references alone.
    void Refresh()
    {
        if (!cache.Refresh()) return;
        // Objects are resolved under '(' and functions under '\''; the first kind is read back
        // through O, the second through AI_ValueToFunction.
        for (int i = 0; i < Count; ++i) refs[i] = AI_ResolveKey('(', kKeys[i]);
        track0 = AI_ResolveKey('\'', kTrack0Key);
        groundMovement = AI_ResolveKey('\'', kGroundMovementKey);
        preFrame = AI_ResolveKey('\'', kPreFrameKey);
    }
    OBJ_tdst_GameObject* O(Object o) const { return AI2C_RefToObject(refs[o]); }
};
InitRefs g_Init;

/// End of the track's pass; it runs from its start next frame.
int EndPass()
{
    return AI_Cl_CompiledDone;
}

/// Hangs the object on the father with the local matrix (position, side,
/// sight, up); nothing when either is missing.
void Hang(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* father, const MATH_tdst_Vector& pos,
          const MATH_tdst_Vector& side, const MATH_tdst_Vector& sight, const MATH_tdst_Vector& up)
{
    if (!object || !father) return;
    // The father is set first, since the matrix that follows is local to it.
    AI_EvalFunc_OBJAttachToFather_C(object, father);
    AI_EvalFunc_OBJSetLocalMatrix_C(object, &pos, &side, &sight, &up);
}

// Side, sight and up lie on the father's own x, y and z axes, so the object differs from the
// father's frame by its position alone.
void HangStraight(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* father, const MATH_tdst_Vector& pos)
{
    Hang(object, father, pos, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

/// Dynamics: active, its forces and rotation records, unit mass, a strong
/// gravity, no drag.
void SetupDynamics(OBJ_tdst_GameObject* hero)
{
    AI_EvalFunc_DYNSetActiveFlag_C(hero);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40021004, 0);
    AI_EvalFunc_DYNSetMass_C(hero, 1.0f);
    const MATH_tdst_Vector gravity{0, 0, -25}, none{0, 0, 0}, down{0, 0, -1};
    AI_EvalFunc_DYNSetGravity_C(hero, &gravity);
    AI_EvalFunc_DYNSetFriction_C(hero, &none);
    AI_EvalFunc_DYNSetSubRecordValue_C(hero, 1.0f);
    AI_EvalFunc_DYNSetFactor_C(hero, 0.3f);
    AI_EvalFunc_DYNSetVector_C(hero, &down);
}

void SetupObject(OBJ_tdst_GameObject* hero)
{
    AI_EvalFunc_AISetMainActor_C(hero, 0);
    AI_EvalFunc_MSGEnable_C(hero);
    SetupDynamics(hero);
    AI_EvalFunc_COLSetGlobalParam_C(kFloorThreshold);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x2cc4, 0x220);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0x17, 0);
    // The place in this array is not the zone number: the third centre goes to zone 4.
    const MATH_tdst_Vector centres[3] = {{0, 0, 0.5f}, {0, -0.1f, 1.6f}, {0, -0.1f, 1.2f}};
    AI_EvalFunc_COLSetZoneCenter_C(hero, 0, &centres[0]);
    AI_EvalFunc_COLSetZoneCenter_C(hero, 1, &centres[1]);
    AI_EvalFunc_COLSetZoneCenter_C(hero, 4, &centres[2]);
    AI_EvalFunc_COLSetZoneTag_C(hero, 2, 1);
    AI_EvalFunc_OBJSetCustomBits_C(hero, 1, 0);
}

/// The skeleton entries the hero's scripts keep as bone objects.
void KeepBones(OBJ_tdst_GameObject* hero, Vars& v)
{
    // Where a variable has a number, that is its skeleton entry. The letters follow no such rule:
    // entries 5 and 6 are foot bones A and B, but 13 is effect bone B and 14 is effect bone A.
    const struct
    {
        int32_t entry;
        Var<VarType::Obj> var;
    } bones[] = {{1, mo_Bone1},   {10, mo_Bone10},      {20, mo_Bone20},      {5, mo_FootBoneA}, {6, mo_FootBoneB},
                 {3, mo_Bone3},   {21, mo_Bone21},      {13, mo_EffectBoneB}, {14, mo_EffectBoneA},
                 {16, mo_Bone16}, {17, mo_Bone17},      {11, mo_Bone11},      {12, mo_Bone12}};
    // Stored as a reference, which Vars::Object turns back into a pointer on use.
    for (const auto& b : bones) v.Set(b.var, AI_ObjectToValue(AI_EvalFunc_ANIGetBoneObject_C(hero, b.entry)));
}

/// Part objects on the bones, the part animation, focus and zone set, the
/// object on skeleton entry 5, the equipped weapon, the object on entry 2.
void HangParts(OBJ_tdst_GameObject* hero, Vars& v)
{
    // Filled by KeepBones during Kaelor_Trk_Setup, so that must have run on this hero before.
    // Without the bone, Hang leaves both parts where they are.
    OBJ_tdst_GameObject* bone1 = v.Object(mo_Bone1);
    for (auto part : {InitRefs::PartA, InitRefs::PartB})
        Hang(g_Init.O(part), bone1, {0, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0});
    HangStraight(g_Init.O(InitRefs::Caster), g_Init.O(InitRefs::Self), {0, 0, 0});
    if (OBJ_tdst_GameObject* partBone = AI_EvalFunc_ANIGetBoneObject_C(g_Init.O(InitRefs::PartA), 3))
    {
        v.Set(mo_PartBone3, AI_ObjectToValue(partBone));
        AI_EvalFunc_MATLayerSetMode_C(partBone, 0, 1, 0);
        AI_EvalFunc_MATLayerEnable_C(partBone, 0, 1, 0);
    }
    Kaelor_fn_PlayPartAnimation(hero, 0, 1, 5.0f);
    const MATH_tdst_Vector none{0, 0, 0};
    Kaelor_fn_SetCameraFocusPoint(hero, &none);
    Kaelor_SetupZde(hero, 0);
    OBJ_tdst_GameObject* entry5 = AI_EvalFunc_ANIGetBoneObject_C(hero, 5);
    if (OBJ_tdst_GameObject* o = g_Init.O(InitRefs::SkeletonPart); entry5 && o)
    {
        MATH_tdst_Vector pos;
        // Unlike in Hang, no local matrix is written after the attachment, so this copy of the
        // position is what places the object on the bone.
        AI_EvalFunc_OBJGetPos_C(entry5, &pos);
        AI_EvalFunc_OBJSetPos_C(o, &pos);
        AI_EvalFunc_OBJAttachToFather_C(o, entry5);
    }
    Kaelor_fn_EquipWeapon(hero, v.Object(mo_EquippedWeapon), v.Get(mi_WeaponKind));
    HangStraight(g_Init.O(InitRefs::BackPart), AI_EvalFunc_ANIGetBoneObject_C(hero, 2), {0, 0, 0});
}

/// Abilities from the game-state word: bit 0 the power, bit 1 the sword.
void ApplyAbilities(Vars& v)
{
    // A word of 1 grants the power and no sword: mo_EquippedWeapon goes inactive and
    // mo_SecondWeapon is left as it is. A word of 2 does the reverse and makes the sheath inactive
    // too.
    const int32_t w = WordOfObject(g_Init.O(InitRefs::GameState), kAbilityOffset);
    v.Set(mb_PowerAbility, w & 1);
    if (!(w & 1)) SetInactive(v.Object(mo_SecondWeapon), 1);
    if (!v.Get(mb_PowerAbility)) SetInactive(g_Init.O(InitRefs::Sheath), 1);
    // Holds 0 or 2, not 1, as the bit is kept in its place; test it against zero.
    v.Set(mb_SwordAbility, w & 2);
    if (!(w & 2)) SetInactive(v.Object(mo_EquippedWeapon), 1);
}

/// The second weapon's objects and layers, the particle hidden, the bones'
/// type-23 modifiers off.
void DressWeapons(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* second = v.Object(mo_SecondWeapon);
    HangStraight(g_Init.O(InitRefs::Scabbard), second, {0, 0, 0.2f});
    Kaelor_fn_ResetLayer0(hero);
    HangStraight(g_Init.O(InitRefs::Sheath), second, {-0.022f, -0.088f, 0.1f});
    Kaelor_fn_SetGlowLevel(hero, 0.0f);
    AI_EvalFunc_SFXParticleSetFlags_C(g_Init.O(InitRefs::Particle), 0x40000, 0);
    for (auto bone : {mo_Bone3, mo_Bone21, mo_Bone16, mo_Bone17})
        if (OBJ_tdst_GameObject* o = v.Object(bone)) AI_EvalFunc_MDFDisable_C(o, 23, 0, 1);
}

void RegisterActive(OBJ_tdst_GameObject* hero)
{
    AI_EvalFunc_AISetOrder_C(hero, 200);
    int32_t added;
    Fight_Manager_fnb_AddActor(g_Init.O(InitRefs::FightManager), &added, 2, hero);
    Actor_Manager_fnv_AddActor(g_Init.O(InitRefs::ActorManager), 0, hero);
    Sector_Manager_fnv_AddIO(g_Init.O(InitRefs::SectorManager), hero);
    // Here the main-actor slot goes just to the object behind kHeroObjectKey; another active
    // instance of the model is registered with the managers but does not claim the slot.
    if (hero == g_Init.O(InitRefs::Self)) AI_EvalFunc_AISetMainActor_C(hero, 0);
}

// Runs only for an instance with mb_Active set, once its parts are hung. The managers come first,
// then the starting values for camera, directions, stick and time stamps, and the tracks are bound
// after the variables have been filled.
void InitActive(OBJ_tdst_GameObject* hero, Vars& v)
{
    RegisterActive(hero);
    if (OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWGetCamera_C(0))
    {
        MATH_tdst_Vector side, sight;
        AI_EvalFunc_OBJGetSide_C(camera, &side);
        AI_EvalFunc_OBJGetSight_C(camera, &sight);
        v.Set(mv_CameraSide, side);
        v.Set(mv_CameraSight, sight);
    }
    AI_EvalFunc_ACTSetAction_C(hero, 1);
    MATH_tdst_Vector sight;
    AI_EvalFunc_OBJGetSight_C(hero, &sight);
    v.Set(mv_MoveDir, sight);
    v.Set(mv_Facing, sight);
    v.Set(mv_GroundUp, MATH_tdst_Vector{0, 0, 1});
    v.Set(mv_AlignUp, MATH_tdst_Vector{0, 0, 1});
    // Stamps of 15 before time zero: an age measured from one is already 15 at time 0, rather than
    // looking like something that has just happened.
    for (auto stamp : {mf_StampA, mf_StampB, mf_SpecialGroundTime, mf_StampD}) v.Set(stamp, -15.0f);
    v.Set(mi_LastStickSector, 0);
    v.Set(mi_PrevStickSector, 0);
    v.Set(maf_StickSectorTimes[0], 0.0f);
    v.Set(maf_StickSectorTimes[1], 0.0f);
    AI_EvalFunc_AITrackChange_C(0, AI_ValueToFunction(g_Init.track0));
    AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(g_Init.groundMovement));
    AI_EvalFunc_AITrackChange_C(3, AI_ValueToFunction(g_Init.preFrame));
    VCR_Manager_fnv_RaiseAvailableTime(g_Init.O(InitRefs::VcrManager), 0.25f);
    AI_EvalFunc_EVEPlayerStart_C();
}
}  // namespace

// Takes the hero through object settings, bone references, default values, saved values over the
// defaults, and then the tables and the weapons chosen from them. Kaelor_Init relies on the bone
// and weapon variables this leaves behind.
int Kaelor_Trk_Setup()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Trk_Setup");
    if (!t) return AI_Cl_CompiledDone;
    SetupObject(hero);
    Kaelor_SetupZde(hero, 0);
    KeepBones(hero, t.V());
    // The defaults are written before Kaelor_fn_LoadSavedValues; set after it, they would wipe
    // whatever it stored in these variables.
    t.V().Set(mi_Life, 100);
    t.V().Set(mi_MaxLife, 100);
    t.V().Set(mi_RewindCharges, 0);
    t.V().Set(mi_MaxRewindCharges, 4);
    t.V().Set(mi_PowerUnits, 0);
    t.V().Set(mi_MaxPowerUnits, 0);
    t.V().Set(mi_WeaponKind, 0);
    Kaelor_fn_LoadSavedValues(hero);
    SetupTables(t.V());
    // Read after the saved values are in and SetupTables has run, since it indexes
    // mao_WeaponTable.
    const int32_t kind = t.V().Get(mi_WeaponKind);
    t.V().Set(mo_SecondWeapon, t.V().Get(mao_WeaponObjects[1]));
    // Only 0 to 5 have an entry in the table; another kind leaves mo_EquippedWeapon as it was.
    if (kind >= 0 && kind < 6) t.V().Set(mo_EquippedWeapon, t.V().Get(mao_WeaponTable[uint32_t(kind)]));
    for (auto weapon : {mo_SecondWeapon, mo_EquippedWeapon})
    {
        // Both weapons are switched on here; ApplyAbilities later puts away those the game has not
        // granted.
        if (OBJ_tdst_GameObject* o = t.V().Object(weapon))
        {
            AI_EvalFunc_OBJSetInactive_C(o, 0);
            AI_EvalFunc_OBJSetAIDisabled_C(o, 0);
        }
    }
    Kaelor_fn_SnapSword(hero, 0, 3);
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    Kaelor_fnv_ClearLayerLevels(hero);
    Kaelor_fn_InitPartActionTables(hero);
    Kaelor_fn_InitIdleSequences(hero);
    return AI_Cl_CompiledDone;
}

// Dresses the hero and then splits on mb_Active: an active instance is registered and gets its
// tracks, an inactive one has its track slots cleared.
int Kaelor_Init()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Init");
    if (!t) return AI_Cl_CompiledDone;
    // Ahead of the rest, because HangParts and the later steps take their objects from g_Init.
    g_Init.Refresh();
    HangParts(hero, t.V());
    // After HangParts, which equips the weapon, so that a missing ability has the last word on
    // whether it shows.
    ApplyAbilities(t.V());
    DressWeapons(hero, t.V());
    if (!t.V().Get(mb_Active))
    {
        Actor_Manager_fnv_AddActor(g_Init.O(InitRefs::ActorManager), 1, hero);
        // Slots 0 to 4 include the three InitActive would have bound, so none of those goes on
        // running for an inactive instance.
        for (int32_t slot = 0; slot < 5; ++slot) AI_EvalFunc_AITrackClear_C(slot);
        return EndPass();
    }
    InitActive(hero, t.V());
    return AI_Cl_CompiledDone;
}

// Has no work of its own and reports done at each call.
int Kaelor_Trk_ScriptControl()
{
    return AI_Cl_CompiledDone;
}
