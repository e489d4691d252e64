// The Global object's tracks: its set-up, its main track (the per-frame
// services, the portal message, the world reinitialisation request, the
// end sequence) and the reload road. A reload request freezes the world and
// fades to black; half a second later the road goes to the latest
// checkpoint: the world back on, the hero put back, then either a
// reinitialisation in place (the main track's next frame) or a change to
// the checkpoint's world list (the universe's next frame).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORworld.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/flow/FLWinterface.h"

namespace
{
using flow::GlobalVars;
using flow::UniverseVars;

// Drives level restarts and end sequences as a small state machine spread over tracks and frames.
// A request stores its destination in the universe's variables and swaps the track in kGlobalSlot;
// the reload track waits, moves the hero on and hands the slot back to the main track, which picks
// up any reinitialisation flag. Timers in GlobalVars carry the state between frames: a negative
// f_ReloadStart, f_FlashStart or f_BlackFadeStart means idle, while f_ResetStart uses zero for
// that. Named objects are looked up through one handle cache.
constexpr uint32_t kCameraKey = 0xcc000403u, kMenusKey = 0x0e0001f6u, kInterfaceKey = 0x0e00027fu,
                   kMarkerKey = 0xbb0000ddu, kCompanionWorldKey = 0x33000677u;
constexpr uint32_t kOpaqueBlack = 0xff000000u, kOpaqueWhite = 0xffffffffu;
constexpr int32_t kPortalId = 2, kPortalCode = 206, kCloseMenusId = 111, kEveryFlag = -1;
// Flash animates this post effect; its last step and trk_ResetPostEffects both put back the same
// values, 128, 4 and 1, so the two places must change together.
constexpr int32_t kFlashPost = 21;
/// The reload track's cursor while it waits out the fade (its second step).
AI_tdst_Node* const kReloadWaited = reinterpret_cast<AI_tdst_Node*>(uintptr_t(1));

/// Handles of the objects the flow names, resolved once per load generation.
struct Refs
{
    AI2C_KeyCache cache;
    std::vector<std::pair<uint32_t, uint32_t>> handles;
    // The refresh test comes before the search, since handles from an earlier load must not be
    // returned. The result of a lookup is stored whatever it is, so a key is resolved once until
    // the next refresh.
    uint32_t Of(uint32_t key)
    {
        if (cache.Refresh()) handles.clear();
        for (const auto& [k, h] : handles)
            if (k == key) return h;
        handles.emplace_back(key, AI_ResolveKey('(', key));
        return handles.back().second;
    }
};
Refs g_Refs;

void Trace(const char*) {}

// The quote selects functions, where Refs::Of uses the parenthesis for objects. Callers test the
// result for null before they change a track.
AI_tdst_Function* TrackOfKey(uint32_t key)
{
    return AI_ValueToFunction(AI_ResolveKey('\'', key));
}

/// The message loop: a portal's list becomes the current and the requested
/// one (the portal loads it itself).
void TakeMessages(OBJ_tdst_GameObject* global)
{
    UniverseVars* u = flow::Universe();
    // Every message is taken off the queue, also when it is not the portal's or the universe is
    // missing. If several portal messages wait, the last one taken decides the list.
    while (AI_EvalFunc_MSGCount_C(global) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(global);
        if (m.l_Id == kPortalId && m.l_Int1 == kPortalCode && u)
            u->ul_CurrentWOL = u->ul_RequestedWOL = uint32_t(m.l_Int2);
    }
}

/// The flash of an end sequence, while f_FlashStart >= 0.
void Flash(OBJ_tdst_GameObject* global, GlobalVars& v, float now)
{
    // Counts frames before the timed part. From 3, the first frame writes 2 and returns; the next
    // writes 1 and falls through to restart the clock, so t begins at 0 in that same call.
    if (v.i_FlashCountdown > 1)
    {
        v.i_FlashCountdown -= 1;
        AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 7, float(v.i_FlashCountdown));
        if (v.i_FlashCountdown > 1) return;
        AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 5, 0.0f);
        AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 0, 0.0f);
        v.f_FlashStart = now;
        AI_EvalFunc_SFXDelete_C(global, flow::kWhiteFadeId);
        // With -1 the timed part below creates a fresh white fade instead of taking the deleted
        // one as still there.
        v.i_WhiteFadeId = -1;
    }
    const float t = now - v.f_FlashStart;
    // Rises over the first second: t = 0.5 writes 127.5. After that the last value written stays
    // until the restore at 2.4.
    if (t < 1.0f) AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 5, t * 255.0f);
    if (t >= 1.0f)
    {
        // The stored id makes this happen once; without the test the fade would be deleted and
        // created again on each frame.
        if (v.i_WhiteFadeId == -1)
        {
            flow::CreateScreenFade(global, flow::kWhiteFadeId, kOpaqueWhite, 100000.0f);
            // Must follow CreateScreenFade, which writes 0.5 to this same float.
            AI_EvalFunc_SFXSetFloat_C(global, flow::kWhiteFadeId, 25000, 1.0f);
            v.i_WhiteFadeId = flow::kWhiteFadeId;
        }
        // At t = 1.0 the product is 0 and is raised to 1; t = 1.5 gives 127; from t = 2.0 it stays
        // at 255.
        const int32_t level = std::clamp(int32_t((t - 1.0f) * 255.0f), 1, 255);
        AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 7, float(level));
    }
    if (t >= 2.4f)
    {
        AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 5, 128.0f);
        AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 7, 4.0f);
        AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 0, 1.0f);
        // Cleared before the action, so the flash does not run again, and EndSequence, which goes
        // on after this call, can start the black fade of kind 2 in the same frame.
        v.f_FlashStart = -1.0f;
        Global_fnv_EndSequenceAction(global);
    }
}

void EndSequence(OBJ_tdst_GameObject* global, GlobalVars& v, float now)
{
    Global_fnv_ResetActorStates(global);
    if (v.f_FlashStart >= 0.0f) Flash(global, v, now);
    if (v.f_BlackFadeStart >= 0.0f)
    {
        // The same 0.5 that CreateScreenFade writes to float 25000: the reload or the done flag is
        // held back until the fade has had its time.
        if (now - v.f_BlackFadeStart < 0.5f) return;
        AI_EvalFunc_SFXSetInt_C(global, flow::kBlackFadeId, 25100, int32_t(kOpaqueBlack));
        v.f_BlackFadeStart = -1.0f;
        if (v.i_EndSequenceKind == 3) v.b_EndSequenceDone = 1;
        if (v.i_EndSequenceKind == 2) Global_fnv_ReloadWOL(global, v.ul_EndSequenceWOL);
        // The value is -1, not 0, so Global_trk_Main still calls this function and the actor
        // states go on being reset, but neither fade branch starts again.
        v.i_EndSequenceKind = -1;
    }
    else if (v.i_EndSequenceKind == 2 && v.f_FlashStart < 0.0f)
    {
        v.f_BlackFadeStart = now;
        flow::CreateScreenFade(global, flow::kBlackFadeId, kOpaqueBlack, 100000.0f);
    }
}

/// The particle tables of the set-up: content keys of generators, 0 none.
constexpr uint32_t kFootStep[5][2] = {{0x2e004f22u, 0},
                                      {0x2e004f59u, 0x2e004f22u},
                                      {0x2e00587au, 0},
                                      {0x2e005865u, 0},
                                      {0, 0}};
constexpr uint32_t kWeaponHit[6] = {0x2e004f22u, 0x2e004f59u, 0x2e00584cu, 0x2e005831u, 0x2e00586fu, 0x2e00587au};
constexpr uint32_t kSurface[5] = {0x2e0104fbu, 0x2e0104fbu, 0x2e010502u, 0, 0};
constexpr uint32_t kImpact[5][2] = {{0x2e004f2du, 0},
                                    {0x2e010ecfu, 0},
                                    {0x2e010ecdu, 0},
                                    {0x2e010ecau, 0},
                                    {0x2e004f2du, 0x2e004f38u}};

// Key 0 stays 0 without a lookup, so an empty table entry never reaches the handle cache.
uint32_t Generator(uint32_t key)
{
    return key ? AI_ObjectToValue(flow::FlowObject(key)) : 0;
}

void FillParticleTables(GlobalVars& v)
{
    // The bounds are written out by hand: five rows here and six weapon entries below must match
    // the tables above. Those have two columns, so kSlots must not exceed 2.
    for (int32_t k = 0; k < 5; ++k)
        for (int32_t slot = 0; slot < flow::kSlots; ++slot)
        {
            v.ao_FootStepFx[k][slot] = Generator(kFootStep[k][slot]);
            v.ao_ImpactFx[k][slot] = Generator(kImpact[k][slot]);
        }
    for (int32_t w = 0; w < 6; ++w) v.ao_WeaponHitFx[w] = Generator(kWeaponHit[w]);
    for (int32_t k = 0; k < 5; ++k) v.ao_SurfaceFx[k] = Generator(kSurface[k]);
}
}  // namespace

namespace flow
{
// Keys 1 and 2 are not content keys but stand for main actor slots 0 and 1. They are read from the
// engine's array on each call, so a changed actor is seen at once; other keys go through the
// cache.
OBJ_tdst_GameObject* FlowObject(uint32_t key)
{
    if (key == 1 || key == 2) return MainActor(int32_t(key) - 1);
    return AI_WordToObject(g_Refs.Of(key));
}

OBJ_tdst_GameObject* GlobalObject()
{
    return FlowObject(kGlobalKey);
}

// Any slot but 0 and 1 gives null instead of an index outside those two entries.
OBJ_tdst_GameObject* MainActor(int32_t slot)
{
    return slot == 0 || slot == 1 ? AI_gpst_MainActors[slot] : nullptr;
}

// Deletes an effect with the same id first, so a repeated call replaces the fade. Callers that
// want other timings must set them after this call, because it writes all three floats.
void CreateScreenFade(OBJ_tdst_GameObject* owner, int32_t id, uint32_t colour, float hold)
{
    AI_EvalFunc_SFXDelete_C(owner, id);
    AI_EvalFunc_SFXCreate_C(owner, 25, id);
    AI_EvalFunc_SFXSetInt_C(owner, id, 25100, int32_t(colour));
    AI_EvalFunc_SFXSetFloat_C(owner, id, 25000, 0.5f);
    AI_EvalFunc_SFXSetFloat_C(owner, id, 25002, 0.0f);
    AI_EvalFunc_SFXSetFloat_C(owner, id, 25001, hold);
}

// Cancels a pending reload by removing the black fade, waking the world and returning the slot to
// the main track. The checkpoint list and spawn id stored by the request stay as they are.
void UndoReloadRoad()
{
    OBJ_tdst_GameObject* global = GlobalObject();
    GlobalVars* v = GlobalOf(global);
    if (!v) return;
    // AITrackChange is given a slot but no object, so the scope names the Global object as its
    // target.
    AI2C_ScopedTarget scope(global);
    AI_EvalFunc_SFXDelete_C(global, kBlackFadeId);
    if (WOR_gst_AllWorlds.st_Worlds.p_Base && WOR_gst_AllWorlds.st_Worlds.p_End > WOR_gst_AllWorlds.st_Worlds.p_Base)
        AI_EvalFunc_WORActivateObjects_C(0, kEveryFlag);
    v->f_ReloadStart = -1.0f;
    if (AI_tdst_Function* main = TrackOfKey(kGlobalMainKey)) AI_EvalFunc_AITrackChange_C(kGlobalSlot, main);
}
}  // namespace flow

// Freezes the game and starts the reload track. Without the Global or universe variables it
// returns before changing anything. The destination is written first, since
// Global_fnv_GoToLatestCheckpoint later reads it from the universe and not from an argument.
void Global_fnv_RequestReload(OBJ_tdst_GameObject* global, uint32_t listKey, int32_t spawnId)
{
    GlobalVars* v = flow::GlobalOf(global);
    UniverseVars* u = flow::Universe();
    if (!v || !u) return;
    AI2C_ScopedTarget scope(global);
    if (flow::g_FlowTrace.pfn_Reload) flow::g_FlowTrace.pfn_Reload();
    u->ul_CheckpointWOL = listKey;
    u->i_SpawnId = spawnId;
    Global_fnv_ResetActorStates(global);
    AI_EvalFunc_INOSetPadMessageFlag_C(0);
    if (OBJ_tdst_GameObject* menus = flow::FlowObject(kMenusKey))
        AI_EvalFunc_MSGSendId2_C(menus, kCloseMenusId, 0, 0);
    GameInterfaceManager_fnv_Deactivate(flow::FlowObject(kInterfaceKey));
    AI_EvalFunc_WORDeactivateObjects_C(0, kEveryFlag);
    // The line before switched off the Global object with the rest; it has to be woken again to
    // run the reload track.
    AI_EvalFunc_OBJActivate_C(global);
    // A time of zero or more is what tells Global_trk_Reload to wait for the fade.
    v->f_ReloadStart = AI_EvalFunc_TIMEGet_C();
    flow::CreateScreenFade(global, flow::kBlackFadeId, kOpaqueBlack, 1000000.0f);
    if (AI_tdst_Function* reload = TrackOfKey(flow::kGlobalReloadKey))
        AI_EvalFunc_AITrackChange_C(flow::kGlobalSlot, reload);
}

void Global_fnv_ReloadLatestCheckpoint(OBJ_tdst_GameObject* global)
{
    const UniverseVars* u = flow::Universe();
    if (u) Global_fnv_RequestReload(global, u->ul_CheckpointWOL, u->i_SpawnId);
}

// Overwrites the stored spawn id with -1, so the earlier checkpoint's id is not carried over to
// the new list.
void Global_fnv_ReloadWOL(OBJ_tdst_GameObject* global, uint32_t listKey)
{
    Global_fnv_RequestReload(global, listKey, -1);
}

void Global_fnv_GoToLatestCheckpoint(OBJ_tdst_GameObject* global)
{
    GlobalVars* v = flow::GlobalOf(global);
    UniverseVars* u = flow::Universe();
    if (!v || !u) return;
    AI2C_ScopedTarget scope(global);
    Trace("Actor Death. Go to the latest checkpoint");
    // Undoes the freeze of the request, before the camera and the hero are touched.
    AI_EvalFunc_WORActivateObjects_C(0, kEveryFlag);
    if (OBJ_tdst_GameObject* camera = flow::FlowObject(kCameraKey)) AI_EvalFunc_OBJDetachFromFather_C(camera);
    AI_EvalFunc_SFXDeleteAllDynamic_C();
    OBJ_tdst_GameObject* hero = flow::MainActor(0);
    if (hero) Kaelor_fnv_DeathReset(hero);
    // A list key of all ones, or the list already loaded, needs no map change. This path returns
    // early, so the weapon, marker, companion and movie steps below belong to a map change only.
    if (u->ul_CheckpointWOL == 0xFFFFFFFFu || u->ul_CheckpointWOL == u->ul_CurrentWOL)
    {
        u->b_ReinitRequest = 1;
        return;
    }
    Trace("ChangeMap will occur");
    u->ul_RequestedWOL = u->ul_CheckpointWOL;
    u->i_ChangeDelay = flow::kChangeNow;
    if (hero)
    {
        Kaelor_fnv_EquipWeapon(hero, nullptr, -1);
        if (OBJ_tdst_GameObject* marker = flow::FlowObject(kMarkerKey)) AI_EvalFunc_OBJCopyWorld_C(hero, marker);
    }
    if (OBJ_tdst_GameObject* companion = flow::MainActor(1))
        AI_EvalFunc_OBJSetWorld_C(companion, int32_t(kCompanionWorldKey));
    if (v->i_DeathMovie != -1)
    {
        Trace("-= Play video cin before reinit =-");
        AI_EvalFunc_VIDEOPlayNumber_C(1, v->i_DeathMovie, 1, 0);
    }
}

// Runs when the flash ends. Kind 1 reloads at once. Kind 2 plays the movie, after which
// EndSequence fades to black and reloads. Kind 3 starts the black fade here, and EndSequence sets
// the done flag half a second later.
void Global_fnv_EndSequenceAction(OBJ_tdst_GameObject* global)
{
    GlobalVars* v = flow::GlobalOf(global);
    if (!v) return;
    AI2C_ScopedTarget scope(global);
    switch (v->i_EndSequenceKind)
    {
    case 2: AI_EvalFunc_VIDEOPlayFile_C("e3_end.int", 1, 0); break;
    case 1: Global_fnv_ReloadWOL(global, v->ul_EndSequenceWOL); break;
    case 3:
        v->f_BlackFadeStart = AI_EvalFunc_TIMEGet_C();
        flow::CreateScreenFade(global, flow::kBlackFadeId, kOpaqueBlack, 100000.0f);
        break;
    default: break;
    }
}

int Global_trk_Init()
{
    OBJ_tdst_GameObject* global = AI_gpst_CurrentGameObject;
    GlobalVars* v = flow::GlobalOf(global);
    if (!v) return AI_Cl_CompiledDone;
    AI_EvalFunc_AISetOrder_C(global, 1);
    FillParticleTables(*v);
    Global_fnv_ResetActorStates(global);
    AI_EvalFunc_INOSetPadMessageFlag_C(1);
    // The track replaces itself with the main track, so this set-up does not run each frame.
    if (AI_tdst_Function* main = TrackOfKey(flow::kGlobalMainKey)) AI_EvalFunc_AITrackCurChange_C(main);
    return AI_Cl_CompiledDone;
}

int Global_trk_Main()
{
    OBJ_tdst_GameObject* global = AI_gpst_CurrentGameObject;
    GlobalVars* pv = flow::GlobalOf(global);
    if (!pv) return AI_Cl_CompiledDone;
    GlobalVars& v = *pv;
    v.i_FrameWord = 0;
    Global_fnv_UpdateSignalEdge(global);
    Global_fnv_UpdateControlsLock(global);
    Global_fnv_UpdateBackupCountdown(global);
    Global_fnv_UpdateFreeCountdown(global);
    flow::FlushInput(v);
    TakeMessages(global);
    UniverseVars* u = flow::Universe();
    if (u && u->b_ReinitRequest)
    {
        // Cleared before the call; left set, it would ask for another reinitialisation on the next
        // frame. The return also skips the input bookkeeping and the end sequence for this frame.
        u->b_ReinitRequest = 0;
        return AI_EvalFunc_WORReinit_C();
    }
    flow::InputBookkeeping(v);
    const float now = AI_EvalFunc_TIMEGet_C();
    if (v.i_EndSequenceKind != 0) EndSequence(global, v, now);
    // Here 0 means idle. A start at 10.0 resets the actor states on each frame until the clock
    // reaches 10.4.
    if (v.f_ResetStart != 0.0f)
    {
        Global_fnv_ResetActorStates(global);
        if (now - v.f_ResetStart >= 0.4f) v.f_ResetStart = 0.0f;
    }
    return AI_Cl_CompiledDone;
}

// Works in passes: the first marks the cursor and yields for the wait, the second clears
// f_ReloadStart, and a pass from the top then finds it negative and goes to the checkpoint. With
// no cursor the wait is skipped.
int Global_trk_Reload()
{
    OBJ_tdst_GameObject* global = AI_gpst_CurrentGameObject;
    GlobalVars* v = flow::GlobalOf(global);
    if (!v) return AI_Cl_CompiledDone;
    AI_tdst_Node** cursor = AI_gppst_CurrentNode;
    if (cursor && *cursor == kReloadWaited)
    {
        v->f_ReloadStart = -1.0f;
        return AI_Cl_CompiledDone;
    }
    Global_fnv_ResetActorStates(global);
    if (v->f_ReloadStart >= 0.0f && cursor)
    {
        *cursor = kReloadWaited;
        AI_EvalFunc_TIMEWait_C(0.5f);
        return AI_Cl_Yield;
    }
    AI_EvalFunc_SFXSetInt_C(global, flow::kBlackFadeId, 25100, int32_t(kOpaqueBlack));
    Global_fnv_GoToLatestCheckpoint(global);
    // The main track must take over again, because it is the one that acts on b_ReinitRequest.
    if (AI_tdst_Function* main = TrackOfKey(flow::kGlobalMainKey)) AI_EvalFunc_AITrackCurChange_C(main);
    return AI_Cl_CompiledDone;
}

namespace
{
/// Word n of the running instance's variables; null beyond its buffer.
uint8_t* CurrentWord(uint32_t n)
{
    AI_tdst_Instance* i = AI_gpst_CurrentInstance;
    // The whole word must fit: word 148 needs 149 * 4 = 596 bytes. The sum is done in 64 bits so
    // that a large n cannot wrap round and pass the test.
    return i && i->puc_Variables && (uint64_t(n) + 1) * 4 <= i->ul_VariableSize ? i->puc_Variables + 4 * n : nullptr;
}

void SetCurrentWord(uint32_t n, int32_t value)
{
    if (uint8_t* p = CurrentWord(n)) std::memcpy(p, &value, 4);
}

/// Flags 0, 3, 2 on and 4 off, and the object's own graphic object.
void OutlineLook(OBJ_tdst_GameObject* self, int32_t id)
{
    for (const int32_t bit : {0, 3, 2}) AI_EvalFunc_SFXSetFlag_C(self, id, bit, 1);
    AI_EvalFunc_SFXSetFlag_C(self, id, 4, 0);
    AI_EvalFunc_SFXSetGraphic_C(self, id, self, -1);
}
}  // namespace

int Global_trk_CreateOutlineEffect()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const uint8_t* word = CurrentWord(148);
    if (!word) return AI_Cl_CompiledDone;
    // Word 148 holds the id of the previous outline; deleting it first keeps repeated runs from
    // piling up effects.
    AI_EvalFunc_SFXDelete_C(self, AI_Word(word));
    const int32_t id = AI_EvalFunc_SFXCreateOnObject_C(self, 11);
    SetCurrentWord(148, id);
    OutlineLook(self, id);
    AI_EvalFunc_SFXSetInt_C(self, id, 11100, int32_t(kOpaqueBlack));
    AI_EvalFunc_SFXSetInt_C(self, id, 11101, 0);
    const float floats[] = {0, 1, 1, 0, 0, 1};
    for (int32_t i = 0; i < 6; ++i) AI_EvalFunc_SFXSetFloat_C(self, id, 11000 + i, floats[i]);
    return AI_Cl_CompiledDone;
}

int Global_trk_CreateGlowEffect()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    constexpr int32_t id = 1;
    // Unlike the outline, the glow asks for a fixed id. If another id comes back, word 118 and the
    // effect's settings are left alone.
    if (AI_EvalFunc_SFXCreate_C(self, 14, id) != id) return AI_Cl_CompiledDone;
    SetCurrentWord(118, id);
    OutlineLook(self, id);
    AI_EvalFunc_SFXSetInt_C(self, id, 14100, 258);
    AI_EvalFunc_SFXSetInt_C(self, id, 14101, int32_t(kOpaqueBlack));
    const float floats[] = {0, 0.15f, 1.0f, 0.85f, 0, 0.5f, 0.5f};
    // Index i selects float 14000 + i, so the order of the array matters: 0.85 goes to 14003.
    for (int32_t i = 0; i < 7; ++i) AI_EvalFunc_SFXSetFloat_C(self, id, 14000 + i, floats[i]);
    return AI_Cl_CompiledDone;
}

int trk_ResetPostEffects()
{
    AI_EvalFunc_WORSetLetterbox_C(0.0f);
    AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 5, 128.0f);
    AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 7, 4.0f);
    AI_EvalFunc_SFXSetPostEffect_C(kFlashPost, 1, 0, 1.0f);
    AI_EvalFunc_SFXSetPostEffect_C(17, 0, 0, 0.0f);
    AI_EvalFunc_SFXSetPostEffect_C(4, 0, 0, 0.0f);
    return AI_Cl_CompiledDone;
}
