// The fight manager's fight state: the fighter count, the start and the
// three ends of a fight with their music, the engaged-attacker test, the
// decision token of each eight-frame cycle, slow motion, suspension and the
// small shared values the enemy models keep here.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include <algorithm>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EncounterAnswers.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWaliases.h"

using namespace encounters::fight;
using enemy::layouts::Manager;

namespace
{
// Keeps the state of a fight in one variable block, reached through a Manager wrapper that is
// tested before use: if the test fails, getters answer 0 or null and setters do nothing.
// Fight_Manager_fnv_UpdateFightState drives the fight. It starts one when MayStart and
// EngagedAttacker agree, and later ends it on a clear request or after quiet time. The request
// procedures only raise flags, which a later call turns into an end with its own music. The
// decision token, suspension, slow motion, event counts and watchers share the block but not this
// cycle.
constexpr uint32_t kEncounterSoldierModelKey = 0x33000908u;
constexpr int32_t kMusicFight = 3, kMusicCalm = 0, kMusicWon = 4, kMusicBrokenOff = 5;
constexpr int32_t kMostFighters = 999, kRunsAi = 0x40000;
// The suspension reach is compared strictly, so a point exactly 15 away from the hero is already
// outside it.
constexpr float kQuietEnd = 10.0f, kSuspendReach = 15.0f;
/// The sound state that accompanies a suspended fight.
constexpr int32_t kSuspensionSoundState = 5;

auto g_Keys = enemy::Keys(enemy::KeyRef{'(', enemy::kHeroObjectKey}, enemy::KeyRef{'(', enemy::kGlobalKey},
                          enemy::KeyRef{'*', enemy::kVeshManModelKey},
                          enemy::KeyRef{'*', kEncounterSoldierModelKey});
// The values are positions in g_Keys, counted over objects and models together, so kVeshMan is 2.
// The two lists must change together.
enum KeyIndex : size_t
{
    kHero,
    kGlobal,
    kVeshMan,
    kEncounterSoldier,
};

bool RunsAi(OBJ_tdst_GameObject* actor)
{
    return actor && (AI_EvalFunc_OBJGetControlFlags_C(actor) & kRunsAi) != 0;
}

bool CinematicOn()
{
    return Global_fnb_IsCinematicOn(g_Keys.Object(kGlobal)) != 0;
}

/// Ends a running fight with the music state; every request and the quiet
/// stamp are cleared.
void EndFight(Vars& v, int32_t music)
{
    // Without a running fight nothing is touched, so a request raised between fights stays set
    // until StartFight clears it.
    if (!v.Get(b_FightOn)) return;
    AI_EvalFunc_SNDSetState_C(music);
    v.Set(b_FightOn, 0);
    v.Set(b_FightStateCopy, 0);
    v.Set(b_EndRequested, 0);
    v.Set(b_EndWhenCleared, 0);
    v.Set(i_FightScratch, 0);
    v.Set(f_QuietSince, 0.0f);
}

// A second start is ignored, so neither the music nor the start time begins again. Both requests
// are cleared because one left from before could end the new fight at once.
void StartFight(Vars& v)
{
    if (v.Get(b_FightOn)) return;
    AI_EvalFunc_SNDSetState_C(kMusicFight);
    v.Set(b_FightOn, 1);
    v.Set(b_FightStateCopy, 1);
    v.Set(f_FightStartTime, AI_EvalFunc_TIMEGet_C());
    v.Set(f_QuietSince, 0.0f);
    v.Set(b_EndRequested, 0);
    v.Set(b_EndWhenCleared, 0);
}

/// The engagement answer of one attacker: a soldier's flag, an encounter
/// soldier's engagement object; 0 for any other model.
int32_t Engagement(OBJ_tdst_GameObject* actor)
{
    // The answer is a flag for one model and an object reference for the other, so callers may
    // only test it against 0.
    int32_t answer = 0;
    if (enemy::HasModel(actor, g_Keys.Model(kVeshMan)))
        VeshMan_fnb_IsEngaged(actor, &answer);
    else if (enemy::HasModel(actor, g_Keys.Model(kEncounterSoldier)))
        answer = int32_t(enemy::RefOf(Soldier_fno_GetEngagement(actor)));
    return answer;
}

// Gives the first non-zero answer in slot order. Slots without an object, or whose actor does not
// run its AI, are passed over.
int32_t EngagedAttacker(const Vars& v)
{
    for (int32_t i = 0; i < kAttackers; ++i)
    {
        OBJ_tdst_GameObject* actor = AI2C_RefToObject(v.Get(ao_Attackers, i));
        if (!RunsAi(actor)) continue;
        if (const int32_t answer = Engagement(actor)) return answer;
    }
    return 0;
}

/// Whether a fight may start: the hero available, fighters registered, the
/// music not at "won", the first target not on a cell no one may stand on,
/// no cinematic.
bool MayStart(const Vars& v)
{
    int32_t available = 0;
    Kaelor_fnb_IsAvailable(g_Keys.Object(kHero), &available);
    // This is the value Fight_Manager_fnv_MarkTargetCell keeps for layout target 0, not a fresh
    // read of the grid. The test below needs the whole mask, so a value with only part of its bits
    // does not block the start.
    const int32_t cell = v.Get(ai_TargetCellValue, 0);
    return available && v.Get(i_FighterCount) > 0 && AI_EvalFunc_SNDGetState_C() != kMusicWon &&
           (cell & enemy::cell::kNoStandPair) != enemy::cell::kNoStandPair && !CinematicOn();
}

/// A running fight without requests: quiet time runs while no attacker is
/// engaged (not during cinematics); 10 s of it, 10 s into the fight, end it.
void UpdateQuiet(Vars& v)
{
    const float now = AI_EvalFunc_TIMEGet_C();
    // Engagement counts only while fighters are registered. At a count of 0 quiet time runs even
    // if an attacker still answers as engaged.
    if (EngagedAttacker(v) && v.Get(i_FighterCount) > 0)
    {
        v.Set(f_QuietSince, 0.0f);
        return;
    }
    // A stamp of 0 means that quiet time has not begun, so the first quiet call only stores the
    // time. In a cinematic the stamp moves on with the clock: at stamp 100 and time 104, a frame
    // of 0.03 s gives 100.03 and 104.03, and the quiet time stays at 4 s.
    if (v.Get(f_QuietSince) == 0.0f)
        v.Set(f_QuietSince, now);
    else if (CinematicOn())
        v.Set(f_QuietSince, v.Get(f_QuietSince) + AI_EvalFunc_TIMEGetFrameTime_C());
    // A fight begun at 50 whose last engagement is over at 52 ends at the first update from 62 on,
    // if no cinematic runs in between.
    if (now - v.Get(f_QuietSince) >= kQuietEnd && now - v.Get(f_FightStartTime) >= kQuietEnd)
        EndFight(v, kMusicCalm);
}
}  // namespace

// ---------------------------------------------------------------- fight state

int32_t Fight_Manager_fnb_IsFightOn(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnb_IsFightOn");
    return m ? m.V().Get(b_FightOn) : 0;
}

int32_t Fight_Manager_fni_GetFighterCount(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fni_GetFighterCount");
    return m ? m.V().Get(i_FighterCount) : 0;
}

void Fight_Manager_fnv_AddFighters(OBJ_tdst_GameObject* manager, int32_t count)
{
    Manager m(manager, "Fight_Manager_fnv_AddFighters");
    if (!m) return;
    const int32_t n = m.V().Get(i_FighterCount) + count;
    m.V().Set(i_FighterCount, n);
    // The report comes from 1000 on and does not undo the addition; the new count is already
    // stored.
    if (n > kMostFighters)
        enemy::Report("Fight_Manager_fnv_AddFighters", "AI Error: Too much actor. Call is Probably looping");
    // Each layout with a target has its cell looked at again, which refreshes the value that
    // MayStart reads for target 0.
    for (int32_t t = 0; t < kLayouts; ++t)
        if (m.V().Get(ao_LayoutTargets, t)) Fight_Manager_fnv_MarkTargetCell(manager, t, 0);
}

void Fight_Manager_fnv_RemoveFighters(OBJ_tdst_GameObject* manager, int32_t count)
{
    Manager m(manager, "Fight_Manager_fnv_RemoveFighters");
    if (!m) return;
    const int32_t n = m.V().Get(i_FighterCount) - count;
    m.V().Set(i_FighterCount, n);
    if (n < 0) enemy::Report("Fight_Manager_fnv_RemoveFighters", "AI Error: Too many to remove. Count mismatch");
    // Only an exact 0 asks for the update. Taking 3 from 2 stores -1 and reports it, and MayStart
    // then treats it like an empty fight.
    if (n == 0) m.V().Set(b_ForceUpdate, 1);
}

// Starts at once, without the conditions of MayStart that the regular update checks first.
void Fight_Manager_fnv_StartFight(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_StartFight");
    if (m) StartFight(m.V());
}

void Fight_Manager_fnv_EndFightQuiet(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_EndFightQuiet");
    if (m) EndFight(m.V(), kMusicCalm);
}

// Needs an earlier Fight_Manager_fnv_RequestEndWhenCleared. The regular update acts on the same
// flag and EndFight clears it, so whichever runs first ends the fight and the other finds nothing
// to do.
void Fight_Manager_fnv_EndFightCleared(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_EndFightCleared");
    if (m && m.V().Get(b_EndWhenCleared)) EndFight(m.V(), kMusicWon);
}

// Answers 1 only in the call that ends the fight. EndFight clears the request, so asking again
// gives 0.
void Fight_Manager_fnb_EndFightRequested(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_EndFightRequested");
    if (!m || !m.V().Get(b_FightOn) || !m.V().Get(b_EndRequested)) return;
    EndFight(m.V(), kMusicBrokenOff);
    *out = 1;
}

// Does not end the fight itself: it holds back the quiet-time end until
// Fight_Manager_fnb_EndFightRequested is called.
void Fight_Manager_fnv_RequestEnd(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_RequestEnd");
    if (m) m.V().Set(b_EndRequested, 1);
}

void Fight_Manager_fnv_RequestEndWhenCleared(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_RequestEndWhenCleared");
    if (m) m.V().Set(b_EndWhenCleared, 1);
}

// The order of the branches matters: a clear request wins over a plain end request when both are
// set. With only the plain one set, this update leaves the fight as it is.
void Fight_Manager_fnv_UpdateFightState(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_UpdateFightState");
    if (!m) return;
    Vars& v = m.V();
    if (!v.Get(b_FightOn))
    {
        if (MayStart(v) && EngagedAttacker(v)) StartFight(v);
    }
    else if (v.Get(b_EndWhenCleared))
        EndFight(v, kMusicWon);
    else if (!v.Get(b_EndRequested))
        UpdateQuiet(v);
}

// Passes on the raw answer of EngagedAttacker, which can be an object reference, so it is zero or
// non-zero and not 0 or 1.
void Fight_Manager_fnb_HasEngagedAttacker(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_HasEngagedAttacker");
    if (m) *out = EngagedAttacker(m.V());
}

// ---------------------------------------------------------------- decision token and frames

void Fight_Manager_fnb_IsIdle(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_IsIdle");
    // The counter is 0 in one frame of eight. Asking does not take the token, so the asker that
    // goes ahead has to call Fight_Manager_fnv_TakeToken for later ones to get 0.
    if (m) *out = m.V().Get(b_TokenTaken) == 0 && m.V().Get(i_FrameCount8) == 0 ? 1 : 0;
}

void Fight_Manager_fnv_TakeToken(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_TakeToken");
    if (m) m.V().Set(b_TokenTaken, 1);
}

// Belongs once at the end of a frame, after the askers: it frees the token, and an extra call
// would shorten the cycle.
void Fight_Manager_fnv_EndUpdateFrame(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_EndUpdateFrame");
    if (!m) return;
    // The mask wraps the count: 7 + 1 = 8, and 8 & 7 = 0.
    m.V().Set(i_FrameCount8, (m.V().Get(i_FrameCount8) + 1) & 7);
    m.V().Set(b_TokenTaken, 0);
}

// ---------------------------------------------------------------- suspension, slow motion, shared data

int32_t Fight_Manager_fnb_IsFightSuspended(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnb_IsFightSuspended");
    return m ? m.V().Get(b_FightSuspended) : 0;
}

void Fight_Manager_fnb_IsSuspendedNear(OBJ_tdst_GameObject* manager, int32_t* out, const MATH_tdst_Vector& point)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_IsSuspendedNear");
    if (!m || !m.V().Get(b_FightSuspended)) return;
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    if (!hero) return;
    const MATH_tdst_Vector at = enemy::PosOf(hero);
    *out = MATH_f_Distance(&point, &at) < kSuspendReach ? 1 : 0;
}

// A non-zero value only sets the flag. A 0 runs the resume walk each time, even if the fight was
// not suspended.
void Fight_Manager_fnv_SetFightSuspended(OBJ_tdst_GameObject* manager, int32_t value)
{
    Manager m(manager, "Fight_Manager_fnv_SetFightSuspended");
    if (!m) return;
    Vars& v = m.V();
    // Stored before the walk, so a soldier that asks for the suspension while it resumes already
    // gets the new value.
    v.Set(b_FightSuspended, value);
    if (value != 0) return;
    // The fight resumes: the running soldiers of the first occupied row of
    // each layout in use come out of their suspension.
    OBJ_tdst_GameObject* self = v.Object(o_Self);
    for (int32_t layout = 0; layout < kLayouts; ++layout)
    {
        if (!v.Get(ao_LayoutTargets, layout)) continue;
        for (int32_t ring = 0; ring < kRings; ++ring)
        {
            // The cap keeps the slot loop within kSlots whatever count is stored.
            const int32_t count = std::min(v.Get(ai_SlotCount, ring, layout), kSlots);
            if (count < 1) continue;
            for (int32_t slot = 0; slot < count; ++slot)
            {
                const uint32_t ref = v.Get(ao_SlotOccupant, slot, ring, layout);
                OBJ_tdst_GameObject* actor = ref ? AI2C_RefToObject(ref) : nullptr;
                if (!actor || actor == self || !(AI_EvalFunc_OBJGetControlFlags_C(actor) & kRunsAi)) continue;
                // Other models have no suspension to leave.
                if (enemy::HasModel(actor, g_Keys.Model(kVeshMan))) VeshMan_fnv_ResumeAfterSuspension(actor);
            }
            // Stops at the first ring that has slots, even if none of its occupants resumed. With
            // counts of 0 and 3 in the first two rings, only the three slots of the second are
            // visited.
            break;
        }
    }
}

// The answer tells whether there was a suspension to cancel, so it is read before the flag is
// cleared. Only this path also stops the sound state.
void Fight_Manager_fnv_CancelSuspension(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = Fight_Manager_fnb_IsFightSuspended(manager);
    if (!*out) return;
    AI_EvalFunc_SNDStopState_C(kSuspensionSoundState);
    Fight_Manager_fnv_SetFightSuspended(manager, 0);
}

// The cause is replaced on each call, also when slow motion is switched off.
void Fight_Manager_fnv_SetSlowMotion(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* cause, int32_t on)
{
    Manager m(manager, "Fight_Manager_fnv_SetSlowMotion");
    if (!m) return;
    m.V().Set(o_SlowMotionCause, enemy::RefOf(cause));
    m.V().Set(b_SlowMotion, on);
}

int32_t Fight_Manager_fnb_IsSlowMotion(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnb_IsSlowMotion");
    return m ? m.V().Get(b_SlowMotion) : 0;
}

// Does not look at b_SlowMotion, so it can return a cause while slow motion is off.
OBJ_tdst_GameObject* Fight_Manager_fno_GetSlowMotionCause(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fno_GetSlowMotionCause");
    return m ? m.V().Object(o_SlowMotionCause) : nullptr;
}

int32_t Fight_Manager_fnb_IsHeroSlowMotion(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnb_IsHeroSlowMotion");
    if (!m || !m.V().Get(b_SlowMotion)) return 0;
    OBJ_tdst_GameObject* cause = m.V().Object(o_SlowMotionCause);
    // The cause is tested for null first, so that two missing objects do not count as a match.
    return cause && cause == AI2C_RefToObject(1) ? 1 : 0;
}

void Fight_Manager_fnv_SetData(OBJ_tdst_GameObject* manager, int32_t, int32_t kind, float value)
{
    Manager m(manager, "Fight_Manager_fnv_SetData");
    if (!m) return;
    // The bits are tested in order, so kind 3 sets only i_EnemyData. The conversion cuts towards
    // zero: 2.9 is stored as 2.
    if (kind & 1)
        m.V().Set(i_EnemyData, int32_t(value));
    else if (kind & 2)
        m.V().Set(f_EnemyStamp, value);
    else
        enemy::Report("Fight_Manager_fnv_SetData", "AI Error: NO DATA Type to Set. Not Supported");
}

void Fight_Manager_fnv_CountEvent(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_CountEvent");
    if (!m) return;
    m.V().Set(i_EventCountA, m.V().Get(i_EventCountA) + 1);
    m.V().Set(i_EventCountB, m.V().Get(i_EventCountB) + 1);
}

void Fight_Manager_fni_GetEventCount(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fni_GetEventCount");
    if (m) *out = m.V().Get(i_EventCountA);
}

// One pass looks for the object and remembers the first empty entry, so an object behind a gap is
// not entered twice. With entries A, empty, B, adding B changes nothing and adding C fills the
// gap. If the list is full the object is not added, and nothing is reported.
void Fight_Manager_fnv_AddWatcher(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object)
{
    Manager m(manager, "Fight_Manager_fnv_AddWatcher");
    if (!m || !object) return;
    int32_t empty = -1;
    for (int32_t i = 0; i < kWatchers; ++i)
    {
        const uint32_t ref = m.V().Get(ao_Watchers, i);
        if (ref && AI2C_RefToObject(ref) == object) return;
        if (!ref && empty < 0) empty = i;
    }
    if (empty >= 0) m.V().Set(ao_Watchers, empty, enemy::RefOf(object));
}

void Fight_Manager_fnv_RemoveWatcher(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object)
{
    Manager m(manager, "Fight_Manager_fnv_RemoveWatcher");
    if (!m || !object) return;
    // Entries do not move up. The gap stays until Fight_Manager_fnv_AddWatcher fills it.
    for (int32_t i = 0; i < kWatchers; ++i)
        if (AI2C_RefToObject(m.V().Get(ao_Watchers, i)) == object) m.V().Set(ao_Watchers, i, 0u);
}
