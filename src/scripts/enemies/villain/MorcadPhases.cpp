// The villain's confrontation: his message track, the cinematic starts and
// ends that freeze him and start the fight, the phases 0 to 6 (each a step
// machine waiting on his actions, the voice queue and his copies' events),
// the per-frame track that watches the copies, the hit reaction, his hurt
// and command handling, and the calling up of his copies.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"
#include "scripts/enemies/villain/MorcadCommon.h"
#include "scripts/enemies/villain/MorcadProcs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"

using namespace enemy;
using namespace enemy::villain;

namespace
{
using Vector = MATH_tdst_Vector;

constexpr uint32_t kStaffKey = 0x1a0030d1u, kPropKey = 0x6c0003f6u, kSpeakerItemKey = 0x1a00262bu;
// Morcad_fnv_Freeze passes this bit as the last argument of DYNChangeFlags, and the cinematic end
// passes it as the one before, so the second call undoes the first. Both must use the same value.
constexpr int32_t kDynamicsHold = 0x40000000;
// In radians these are 135, 1 and 35 degrees. kTurnRate has two uses: it scales the turning speed
// in Morcad_fnb_TurnToward, and it is the outer limit of the side sector when a hurt message picks
// an action, so changing it changes both.
constexpr float kTurnRate = 2.356194f, kFacingAngle = 0.017453f, kFrontHalfAngle = 0.610865f;

// The order here must match KeyIndex below, because the entries are looked up by position. The
// first four are used through g_Keys.Object and the rest through g_Keys.Function, so a new key
// needs its KeyRef and its enumerator at the same place in both lists.
auto g_Keys = Keys(KeyRef{'(', kVcrManagerKey}, KeyRef{'(', kStaffKey}, KeyRef{'(', kPropKey},
                   KeyRef{'(', kSpeakerItemKey}, KeyRef{'\'', track::kFrame}, KeyRef{'\'', track::kPhase0},
                   KeyRef{'\'', track::kPhase1}, KeyRef{'\'', track::kPhase2}, KeyRef{'\'', track::kPhase3},
                   KeyRef{'\'', track::kPhase4}, KeyRef{'\'', track::kPhase5}, KeyRef{'\'', track::kPhase6},
                   KeyRef{'\'', track::kHitReaction}, KeyRef{'\'', track::kEnding});
enum KeyIndex : size_t
{
    kVcr,
    kStaff,
    kPropSource,
    kSpeakerItem,
    kFrameTrack,
    kPhase0,
    kPhase1,
    kPhase2,
    kPhase3,
    kPhase4,
    kPhase5,
    kPhase6,
    kHitReactionTrack,
    kEndingTrack,
};

constexpr Vector kUp{0.0f, 0.0f, 1.0f}, kZero{0.0f, 0.0f, 0.0f};

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

// Any non-zero state bit counts as ended. The phase steps start an action and then test this in a
// later step, which is how they wait without blocking.
bool ActionEnded(OBJ_tdst_GameObject* self)
{
    return AI_EvalFunc_ACTGetStateBit_C(self) != 0;
}

void Action(OBJ_tdst_GameObject* self, int32_t n)
{
    AI_EvalFunc_ACTSetAction_C(self, n);
}

// With no object to speak, nothing is queued, so a step that then waits on QueueEmpty is not held
// up by the absent speaker's line.
void Voice(OBJ_tdst_GameObject* on, int32_t line, int32_t mode, float delay)
{
    if (on) AI_EvalFunc_SNDPlayVoice_C(on, kVoiceBank, line, mode, delay);
}

// The query names no speaker, so a step waiting here waits for the villain's, the speaker's and
// the hero's lines alike.
bool QueueEmpty()
{
    return AI_EvalFunc_SNDIsVoiceQueueEmpty_C() != 0;
}

/// The time-rewind manager is granted the seconds unless the fight is suspended.
void GrantRewind(float seconds)
{
    if (Fight_Manager_fnb_IsFightSuspended(FightManager())) return;
    if (OBJ_tdst_GameObject* vcr = g_Keys.Object(kVcr)) VCR_Manager_fnv_RaiseAvailableTime(vcr, seconds);
}

/// Track slot n runs the function of the key index (emptied when it is not loaded).
void Install(int32_t slot, size_t key)
{
    // Clearing the slot for a key that is not loaded stops the function that ran there before from
    // carrying on under the new phase and step numbers.
    if (AI_tdst_Function* f = g_Keys.Function(key))
        AI_EvalFunc_AITrackChange_C(slot, f);
    else
    {
        ReportMissing("Morcad", g_Keys.Key(key));
        AI_EvalFunc_AITrackClear_C(slot);
    }
}

/// The phase's change: slot 3 runs the next phase from its step 0.
void NextPhase(Vars& v, size_t key, int32_t phase)
{
    // All phases share i_Step, so it has to be reset with the change. Phase 1, for example, ends
    // on step 16, for which phase 2 has no case, and it would sit there doing nothing.
    Install(3, key);
    v.Set(i_Phase, phase);
    v.Set(i_Step, 0);
}

/// A phase function's entry: its running outside its phase is reported
/// (the step still runs).
Vars PhaseVars(int32_t phase, const char* function)
{
    Vars v = CurrentVars();
    if (v.Valid() && v.Get(i_Phase) != phase) Report(function, "runs outside its phase", AI_gpst_CurrentGameObject);
    return v;
}

/// A talk step's tail: a beaten copy ends the talk; else, once the queue is
/// empty, the hero has spoken and the step moves on.
void Tail(Vars& v, int32_t next, int32_t last)
{
    // The defeat is tested before the queue, so the talk is cut short at once instead of waiting
    // for the current line to finish.
    if (v.Get(b_CopyDefeated))
        v.Set(i_Step, last);
    else if (QueueEmpty())
    {
        v.Set(b_HeroSpeaking, 0);
        v.Set(i_Step, next);
    }
}

/// The hero speaks the line (mode 2, delay 2.0) and the step moves on.
void HeroLine(OBJ_tdst_GameObject* hero, Vars& v, int32_t line, int32_t next)
{
    // The flag stays up while the line plays. The following step, through Tail or its own check,
    // lowers it once the queue is empty.
    v.Set(b_HeroSpeaking, 1);
    Voice(hero, line, 2, 2.0f);
    v.Set(i_Step, next);
}

void Attach(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* father, const Vector& side, const Vector& sight,
            const Vector& up)
{
    // Both ends must exist, so callers can pass the result of a bone or key lookup without testing
    // it first.
    if (!object || !father) return;
    AI_EvalFunc_OBJAttachToFather_C(object, father);
    // A zero local position puts the object exactly on its father's origin, and the three axes
    // give its orientation relative to that bone.
    AI_EvalFunc_OBJSetLocalMatrix_C(object, &kZero, &side, &sight, &up);
    AI_EvalFunc_OBJSetInactive_C(object, 0);
}

// Dropping the height leaves a horizontal direction, so turning toward a higher or lower target
// does not tilt the villain.
Vector Flat(Vector d)
{
    d.z = 0.0f;
    return d;
}

float Length(const Vector& d)
{
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A zero vector comes back as zero instead of being divided by its length, and callers can detect
// that case by testing the length of the result.
Vector Unit(const Vector& d)
{
    const float n = Length(d);
    return n > 0.0f ? Vector{d.x / n, d.y / n, d.z / n} : kZero;
}

/// The angle between two unit vectors (0 for a zero vector).
float AngleBetween(const Vector& a, const Vector& b)
{
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN,
    // hence the clamp. With a zero vector the product is 0 and the result is about 1.57, a quarter
    // turn.
    const float d = a.x * b.x + a.y * b.y + a.z * b.z;
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, d)));
}
}  // namespace

// ---------------------------------------------------------------- procedures

void fnv_SendMessageId(OBJ_tdst_GameObject*, OBJ_tdst_GameObject* target, int32_t id, int32_t value)
{
    if (!target) return;
    AI_tdst_Message m{};
    // The sender is the object whose script is running, not the first argument, which is ignored.
    m.ul_Sender = AI_ObjectToValue(AI_gpst_CurrentGameObject);
    m.l_Id = id;
    m.l_Int1 = value;
    AI_EvalFunc_MSGSend_C(target, &m);
}

// The value decides how Morcad_fni_ProcessHurtMessage answers: at 0 a hit raises the shield effect
// and is blocked, otherwise it counts. Phase 6 opens and closes its window through this call.
void Morcad_fnv_SetVulnerable(OBJ_tdst_GameObject* villain, int32_t value)
{
    Target m(villain, "Morcad_fnv_SetVulnerable");
    if (m) m.V().Set(b_Vulnerable, value);
}

void Morcad_fnv_MoveToAnchor(OBJ_tdst_GameObject* villain, int32_t n)
{
    Target m(villain, "Morcad_fnv_MoveToAnchor");
    // An index outside the anchor array leaves the villain where he is, as does an empty entry,
    // whose reference is 0.
    if (!m || n < 0 || n >= int32_t(ao_Anchors.count)) return;
    const uint32_t ref = m.V().Get(ao_Anchors, n);
    if (OBJ_tdst_GameObject* anchor = ref ? AI2C_RefToObject(ref) : nullptr)
    {
        const Vector p = PosOf(anchor);
        AI_EvalFunc_OBJSetPos_C(villain, &p);
    }
}

// Stops the villain for a cinematic: collision zones switched, dynamics held, speed zeroed, and
// slots 1 and 3, which hold the frame and phase tracks, emptied. The cinematic end undoes the
// zones and the flag, and Morcad_fnb_StartFight refills the two slots.
void Morcad_fnv_Freeze(OBJ_tdst_GameObject* villain)
{
    Target m(villain, "Morcad_fnv_Freeze");
    if (!m) return;
    AI_EvalFunc_COLChangeActiveZones_C(villain, 0, 1);
    AI_EvalFunc_DYNChangeFlags_C(villain, 0, kDynamicsHold);
    AI_EvalFunc_DYNSetSpeed_C(villain, &kZero);
    AI_EvalFunc_AITrackClear_C(1);
    AI_EvalFunc_AITrackClear_C(3);
}

void Morcad_fnb_StartFight(OBJ_tdst_GameObject* villain, int32_t* out)
{
    *out = 1;
    Target m(villain, "Morcad_fnb_StartFight");
    if (!m) return;
    Install(1, kFrameTrack);
    Install(3, kPhase0);
    // Phase and step are set along with the tracks because the phase 0 function checks i_Phase on
    // entry and resumes from whatever i_Step holds.
    m.V().Set(i_Phase, 0);
    m.V().Set(i_Step, 0);
}

// Turns the villain one frame's share toward the point and sets out to 1 once he faces it. It
// works from the cached v_Position and v_Sight, so these must be refreshed beforehand, as
// Morcad_Trk_Frame does.
void Morcad_fnb_TurnToward(OBJ_tdst_GameObject* villain, int32_t* out, const Vector* point, float factor)
{
    *out = 0;
    Target m(villain, "Morcad_fnb_TurnToward");
    if (!m || !point) return;
    Vars& v = m.V();
    const Vector at = v.Get(v_Position);
    const Vector toward = Flat({point->x - at.x, point->y - at.y, 0.0f});
    const Vector d = Unit(toward), s = Unit(v.Get(v_Sight));
    // A point straight above or below him gives no horizontal direction. He keeps his sight and
    // out stays 0.
    if (Length(d) == 0.0f) return;
    // The blend fraction grows with frame time, so turning speed does not hang on the frame rate.
    // A frame of 0.05 s with factor 1 gives about 0.118, and the cap at 1 stops a very long frame
    // from overshooting the target.
    const float t = std::fmin(1.0f, AI_EvalFunc_TIMEGetFrameTime_C() * kTurnRate * factor);
    const Vector n = AI_EvalFunc_MATHBlendDirections_C(&s, &d, t);
    // Within one degree the sight is set to the exact direction. Blending a fraction of the
    // remaining angle would keep approaching it without arriving.
    if (AngleBetween(Unit(n), d) < kFacingAngle)
    {
        AI_EvalFunc_OBJSetSightUp_C(villain, &toward, &kUp);
        *out = 1;
        return;
    }
    AI_EvalFunc_OBJSetSightUp_C(villain, &n, &kUp);
}

// Duplicates the template as the villain's new copy, faces it along the line from the spawn point
// to the hero, and drops it onto the ground below. It is not moved to the spawn point here;
// Morcad_fnv_ShowCopy does that later, using the o_Copy stored at the end.
void Morcad_fnv_SpawnCopy(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* spawnPoint, int32_t index)
{
    Target m(villain, "Morcad_fnv_SpawnCopy");
    if (!m) return;
    Vars& v = m.V();
    OBJ_tdst_GameObject* source = v.Object(o_CopyTemplate);
    OBJ_tdst_GameObject* copy = source ? AI_EvalFunc_OBJDuplicate_C(source, &kZero, villain) : nullptr;
    if (!source) Report("Morcad_fnv_SpawnCopy", "no copy template", villain);
    if (copy)
    {
        const Vector hero = PosOf(v.Object(o_Hero)), from = PosOf(spawnPoint);
        const Vector sight{hero.x - from.x, hero.y - from.y, hero.z - from.z};
        AI_EvalFunc_OBJSetSightUp_C(copy, &sight, &kUp);
        // The copy must know its master and index before it is of use to the fight.
        Morcad_Boss_fnv_SetMaster(copy, villain);
        Morcad_Boss_fnv_SetCopyIndex(copy, index);
        // The flag still holds the previous copy's defeat. Without this reset, the phases that
        // wait on it would take the new copy as already beaten.
        v.Set(b_CopyDefeated, 0);
        const Vector here = PosOf(copy);
        // The ray starts 1 above the copy so that ground level with the copy's own position still
        // lies below the start and can be hit.
        const Vector origin{here.x, here.y, here.z + 1.0f}, down{0.0f, 0.0f, -50.0f};
        if (AI_EvalFunc_COLRayCast_C(villain, &origin, &down, -1, 0, 0, 1))
        {
            Vector hit = kZero;
            // The cast was made on the villain, so the hit point is read back through him and then
            // given to the copy.
            AI_EvalFunc_COLGetRayHitPoint_C(villain, &hit);
            AI_EvalFunc_OBJSetPos_C(copy, &hit);
            AI_EvalFunc_COLSetZonesOffset_C(copy, &hit);
        }
    }
    // This is written even when no copy was made, so the variable does not go on naming the
    // previous one.
    v.Set(o_Copy, RefOf(copy));
}

// Prepares the copy made by Morcad_fnv_SpawnCopy and starts its appearing effect, so the spawn
// command has to come first. Three of its bone objects are stored for the effect, it is moved to
// the spawn point, and the speaker is alerted to it.
void Morcad_fnv_ShowCopy(OBJ_tdst_GameObject* villain)
{
    Target m(villain, "Morcad_fnv_ShowCopy");
    if (!m) return;
    Vars& v = m.V();
    OBJ_tdst_GameObject* copy = v.Object(o_Copy);
    if (copy)
    {
        OBJ_tdst_GameObject* second = nullptr;
        Morcad_Boss_fno_GetSecondObject(copy, &second);
        OBJ_tdst_GameObject* a = AI_EvalFunc_ANIGetBoneObject_C(copy, 3);
        OBJ_tdst_GameObject* b = AI_EvalFunc_ANIGetBoneObject_C(copy, 10);
        OBJ_tdst_GameObject* c = second ? AI_EvalFunc_ANIGetBoneObject_C(second, 30) : nullptr;
        v.Set(o_MatObjectA, RefOf(a));
        v.Set(o_MatObjectB, RefOf(b));
        v.Set(o_MatObjectC, RefOf(c));
        // Each object is paired with the material index to change: 1 for bone 10 of the copy, 0
        // for the other two. A bone that was not found is skipped.
        for (auto [o, sub] : {std::pair{a, 0}, std::pair{b, 1}, std::pair{c, 0}})
        {
            if (!o) continue;
            // The material is made unique before its layers are written, so that the values do not
            // reach other objects using the same material.
            AI_EvalFunc_MATMakeUnique_C(o);
            AI_EvalFunc_MATLayerSetValue_C(o, sub, 0, 255);
            AI_EvalFunc_MATLayerSetValue_C(o, sub, 1, 255);
        }
        const Vector at = PosOf(v.Object(o_CopySpawnPoint));
        if (v.Object(o_CopySpawnPoint)) AI_EvalFunc_OBJSetPos_C(copy, &at);
        if (OBJ_tdst_GameObject* speaker = v.Object(o_Speaker))
            Spawner_fnv_SetAlerted(speaker, int32_t(RefOf(copy)));
    }
    // The effect is triggered outside the copy check, so it is raised even when o_Copy names
    // nothing.
    v.Set(b_FxShowCopy, 1);
    v.Set(i_FxShowCopyStep, 0);
}

namespace
{
/// A trigger procedure: the slot's trigger raised, its step (or guard) cleared.
void Trigger(OBJ_tdst_GameObject* villain, const char* name, Var<VarType::I32> trigger, Var<VarType::I32> step)
{
    // Clearing the step along with raising the trigger makes a second call restart an effect that
    // is already running.
    Target m(villain, name);
    if (!m) return;
    m.V().Set(trigger, 1);
    m.V().Set(step, 0);
}
}  // namespace

void Morcad_fnv_StartFxCommand1(OBJ_tdst_GameObject* villain)
{
    Trigger(villain, "Morcad_fnv_StartFxCommand1", b_FxCommand1, i_FxCommand1Guard);
}
void Morcad_fnv_StartFxCommand2(OBJ_tdst_GameObject* villain)
{
    // The head glow is not restarted while it runs.
    Target m(villain, "Morcad_fnv_StartFxCommand2");
    if (!m || m.V().Get(b_FxCommand2)) return;
    m.V().Set(b_FxCommand2, 1);
    m.V().Set(i_FxCommand2Step, 0);
}
void Morcad_fnv_StartFxCommand3(OBJ_tdst_GameObject* villain)
{
    Trigger(villain, "Morcad_fnv_StartFxCommand3", b_FxCommand3, i_FxCommand3Step);
}
void Morcad_fnv_StartFxCommand6(OBJ_tdst_GameObject* villain)
{
    Trigger(villain, "Morcad_fnv_StartFxCommand6", b_FxCommand6, i_FxCommand6Guard);
}
void Morcad_fnv_StartFxShield(OBJ_tdst_GameObject* villain)
{
    Trigger(villain, "Morcad_fnv_StartFxShield", b_FxShield, i_FxShieldGuard);
}
void Morcad_fnv_StartFxVulnerable(OBJ_tdst_GameObject* villain)
{
    Trigger(villain, "Morcad_fnv_StartFxVulnerable", b_FxVulnerable, i_FxVulnerableGuard);
}
void Morcad_fnv_StartFxPhase(OBJ_tdst_GameObject* villain)
{
    Trigger(villain, "Morcad_fnv_StartFxPhase", b_FxPhase, i_FxPhaseGuard);
}
void Morcad_fnv_StartFxSpeaker(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* anchor)
{
    Target m(villain, "Morcad_fnv_StartFxSpeaker");
    if (!m) return;
    m.V().Set(b_FxSpeaker, 1);
    m.V().Set(i_FxSpeakerGuard, 0);
    // The anchor given by the caller is kept for the effect, which runs later from the raised flag
    // rather than inside this call.
    m.V().Set(o_BurstAnchor, RefOf(anchor));
}

// Decides what a hit does and reports it in out. An invulnerable villain blocks it, in phase 6 a
// single hit defeats him, and in other phases the hit picks a reaction action and is counted.
void Morcad_fni_ProcessHurtMessage(OBJ_tdst_GameObject* villain, int32_t* out, const AI_tdst_Message* message)
{
    *out = 0;
    Target m(villain, "Morcad_fni_ProcessHurtMessage");
    if (!m || !message) return;
    Vars& v = m.V();
    if (!v.Get(b_Vulnerable))
    {
        Morcad_fnv_StartFxShield(villain);
        *out = hurt::kBlocked;
        return;
    }
    *out = hurt::kHit;
    // The early return keeps a phase 6 hit out of the reaction and counting below. It raises
    // b_Defeated, which step 2 of phase 6 picks up on its next run.
    if (v.Get(i_Phase) == 6)
    {
        GrantRewind(2.0f);
        v.Set(b_Defeated, 1);
        return;
    }
    const uint32_t word = uint32_t(message->l_Int1);
    // The low four bits are the kind and bits 12 to 14 the direction. A word of 0x1004 gives kind
    // 4 and direction 1.
    const uint32_t kind = word & 0xfu, direction = (word >> 12) & 0x7u;
    if (kind == 4)
    {
        const Vector at = v.Get(v_Position), from = PosOf(AI_ValueToObject(message->ul_Sender));
        const Vector s = v.Get(v_Sight), d{from.x - at.x, from.y - at.y, 0.0f};
        // This is the signed horizontal angle from his sight to the sender. With sight (1, 0) and
        // a sender at (0, 2) it is atan2(2, 0), about 1.57, which falls in the side sector and
        // plays 41. At (0, -2) it is -1.57 and plays 42, as does a sender behind him. Within 35
        // degrees of the front the message's direction decides.
        const float a = std::atan2(s.x * d.y - s.y * d.x, s.x * d.x + s.y * d.y);
        if (a > -kFrontHalfAngle && a < kFrontHalfAngle)
            Action(villain, direction == 1 ? 42 : 41);
        else if (a > kFrontHalfAngle && a < kTurnRate)
            Action(villain, 41);
        else
            Action(villain, 42);
    }
    const int32_t hits = v.Get(i_HitCount) + 1;
    v.Set(i_HitCount, hits);
    // The third hit sets status 8, the value that makes the frozen-status interaction answer yes.
    // The fourth also marks him defeated and takes the hero's controls away.
    if (hits > 2) v.Set(i_CombatStatus, 8);
    if (hits > 3)
    {
        v.Set(b_Defeated, 1);
        if (OBJ_tdst_GameObject* hero = v.Object(o_Hero)) Kaelor_fnv_EnableControls(hero, 0);
    }
}

// Handles event messages whose first value is 1; the second value picks the command. Out stays 1
// for commands 1 to 6 and goes back to 0 for an unknown one.
void Morcad_fni_ProcessCommandMessage(OBJ_tdst_GameObject* villain, int32_t* out, const AI_tdst_Message* message)
{
    *out = 0;
    Target m(villain, "Morcad_fni_ProcessCommandMessage");
    if (!m || !message || message->l_Int1 != 1) return;
    Vars& v = m.V();
    *out = 1;
    switch (message->l_Int2)
    {
    case 1: Morcad_fnv_StartFxCommand1(villain); break;
    case 2: Morcad_fnv_StartFxCommand2(villain); break;
    case 3: Morcad_fnv_StartFxCommand3(villain); break;
    case 4:
        // The copy takes the count before it is raised, so from a count of 0 the copies get
        // indices 0, 1, 2, 3 and then 3 again for each further one, because of the cap.
        Morcad_fnv_SpawnCopy(villain, v.Object(o_CopySpawnPoint), v.Get(i_CopyCount));
        GrantRewind(2.0f);
        v.Set(i_CopyCount, std::min(v.Get(i_CopyCount) + 1, 3));
        break;
    case 5: Morcad_fnv_ShowCopy(villain); break;
    case 6: Morcad_fnv_StartFxCommand6(villain); break;
    default: *out = 0; break;
    }
}

// Tells the cinematics apart by i_CinematicEndCount, the number of ends handled so far. The first
// end starts the fight, the second installs the ending track, and later ends are ignored. A start
// freezes the villain whatever the count.
void Morcad_fni_ProcessCinematicMessage(OBJ_tdst_GameObject* villain, int32_t* out, const AI_tdst_Message* message)
{
    *out = 0;
    Target m(villain, "Morcad_fni_ProcessCinematicMessage");
    if (!m || !message) return;
    Vars& v = m.V();
    const int32_t count = v.Get(i_CinematicEndCount);
    if (message->l_Int1 == msg::kCinematicStart)
    {
        // The staff, prop and speaker's item are attached before the first end has been counted,
        // so a later cinematic does not duplicate the prop again.
        if (count == 0)
        {
            OBJ_tdst_GameObject* staff = g_Keys.Object(kStaff);
            OBJ_tdst_GameObject* bone30 = AI_EvalFunc_ANIGetBoneObject_C(villain, 30);
            v.Set(o_Staff, RefOf(staff));
            v.Set(o_Bone30, RefOf(bone30));
            Attach(staff, bone30, {0, 0, 1}, {0, -1, 0}, {1, 0, 0});
            const Vector at = PosOf(villain);
            OBJ_tdst_GameObject* source = g_Keys.Object(kPropSource);
            OBJ_tdst_GameObject* prop = source ? AI_EvalFunc_OBJDuplicate_C(source, &at, villain) : nullptr;
            OBJ_tdst_GameObject* bone10 = AI_EvalFunc_ANIGetBoneObject_C(villain, 10);
            v.Set(o_Prop, RefOf(prop));
            v.Set(o_Bone10, RefOf(bone10));
            // The modifiers are changed just when both the prop and its bone exist; otherwise the
            // prop is left as it was duplicated.
            if (prop && bone10)
            {
                Attach(prop, bone10, {1, 0, 0}, {0, -1, 0}, {0, 0, 1});
                AI_EvalFunc_MDF9Enable_C(prop, 0, 0);
                AI_EvalFunc_MDF9Enable_C(prop, 1, 0);
            }
            OBJ_tdst_GameObject* speaker = v.Object(o_Speaker);
            OBJ_tdst_GameObject* speakerBone = speaker ? AI_EvalFunc_ANIGetBoneObject_C(speaker, 30) : nullptr;
            v.Set(o_SpeakerBone, RefOf(speakerBone));
            Attach(g_Keys.Object(kSpeakerItem), speakerBone, {0, 0, 1}, {0, -1, 0}, {1, 0, 0});
        }
        Morcad_fnv_Freeze(villain);
        *out = 1;
        return;
    }
    // Out stays 0 both for other state messages and for ends after the second.
    if (message->l_Int1 != msg::kCinematicEnd || count > 1) return;
    if (count == 1)
    {
        // At the second end the ending object is made active and its collision turned on before
        // the ending track is installed.
        if (OBJ_tdst_GameObject* ending = v.Object(o_EndingObject))
        {
            AI_EvalFunc_OBJSetInactive_C(ending, 0);
            AI_EvalFunc_COLChangeActiveCobs_C(ending, 0xff, 0);
        }
    }
    // The hold set by Morcad_fnv_Freeze is lifted before the fight starts, since the phases need
    // him to move and be hit again.
    AI_EvalFunc_DYNChangeFlags_C(villain, kDynamicsHold, 0);
    AI_EvalFunc_COLChangeActiveZones_C(villain, 1, 0);
    v.Set(i_CinematicEndCount, count + 1);
    if (count == 0)
    {
        int32_t started = 0;
        Morcad_fnb_StartFight(villain, &started);
    }
    else
        Install(2, kEndingTrack);
    *out = 1;
}

void Morcad_fni_Action_ActionInterraction(OBJ_tdst_GameObject* villain, int32_t* out, int32_t id)
{
    *out = 0;
    Target m(villain, "Morcad_fni_Action_ActionInterraction");
    if (!m) return;
    switch (id)
    {
    // These interactions are accepted in every state, while the frozen one depends on the combat
    // status. A standing retrieval is refused without a report, and an unknown id is refused with
    // one.
    case interaction::kCounter:
    case interaction::kWallingAttack:
    case 9: *out = 1; return;
    case interaction::kFrozenStatus: *out = m.V().Get(i_CombatStatus) == 8 ? 1 : 0; return;
    case interaction::kRetrieveStanding: return;
    default:
        Report("Morcad : _Morcad_Function : fni_Action_ActionInterraction(...) ", "Unsupported interraction type");
        return;
    }
}

// ---------------------------------------------------------------- registered functions

int Morcad_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!CurrentVars().Valid()) return 1000;
    // The loop empties the queue in one run, taking the last message first, and passes each to the
    // handler for its id. Other ids are dropped.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* taken = AI_EvalFunc_MSGTakeLast_C(self);
        if (!taken) break;
        // The handlers work on a local copy, so their data does not depend on the queue's storage
        // if they cause further messages to be sent.
        const AI_tdst_Message m = *taken;
        int32_t result = 0;
        switch (m.l_Id)
        {
        case msg::kState: Morcad_fni_ProcessCinematicMessage(self, &result, &m); break;
        case msg::kHurt: Morcad_fni_ProcessHurtMessage(self, &result, &m); break;
        case msg::kEvent: Morcad_fni_ProcessCommandMessage(self, &result, &m); break;
        default: break;
        }
    }
    return 1000;
}

int Morcad_Trk_StartByInput()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // The input is tested as just pressed, so holding it down does not send the start message
    // again on each run.
    if (!CurrentVars().Valid() || !AI_EvalFunc_INOIsActionJustPressed_C(0, 12)) return 1000;
    fnv_SendMessageId(self, self, msg::kStart, 0);
    Install(1, kFrameTrack);
    return 1000;
}

// Refreshes the cached positions and sights, turns the villain to his copy or else to the hero,
// and supervises slot 3 while a phase awaits a copy. It can pull the phase function out of that
// slot for a hit reaction and put it back afterwards.
int Morcad_Trk_Frame()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    // The cache is filled before anything else because Morcad_fnb_TurnToward below and the hurt
    // handler read it instead of asking for the position themselves.
    v.Set(v_Position, PosOf(self));
    v.Set(v_Sight, SightOf(self));
    OBJ_tdst_GameObject* hero = v.Object(o_Hero);
    v.Set(v_HeroPosition, PosOf(hero));
    v.Set(v_HeroSight, SightOf(hero));
    OBJ_tdst_GameObject* copy = v.Object(o_Copy);
    if (copy)
    {
        v.Set(v_CopyPosition, PosOf(copy));
        v.Set(v_CopySight, SightOf(copy));
    }
    const Vector toward = copy ? v.Get(v_CopyPosition) : v.Get(v_HeroPosition);
    int32_t facing = 0;
    Morcad_fnb_TurnToward(self, &facing, &toward, 1.0f);

    // Phases 1, 3 and 5 raise this flag in step 0 and lower it when their copy is beaten, so the
    // reactions below do not disturb the phases in between.
    if (v.Get(b_AwaitingCopy))
    {
        const int32_t phase = v.Get(i_Phase);
        // A requested reaction comes before a defeat. The defeat is then noticed once the reaction
        // has played and the phase function is back.
        if (!v.Get(b_ReactionDone))
        {
            if (v.Get(b_ReactRequestA) || v.Get(b_ReactRequestB) || v.Get(b_ReactRequestC))
                Install(3, kHitReactionTrack);
            else if (v.Get(b_CopyDefeated))
            {
                // The step is moved straight to the one that handles the defeat, skipping what is
                // left of the talk: 16 in phase 1, 10 in phase 3 and 1 in phase 5. These numbers
                // must follow any renumbering of those phases.
                if (phase == 1) Install(3, kPhase1), v.Set(i_Step, 16);
                if (phase == 3) Install(3, kPhase3), v.Set(i_Step, 10);
                if (phase == 5) Install(3, kPhase5), v.Set(i_Step, 1);
            }
        }
        else if (ActionEnded(self))
        {
            // Once the reaction action has ended, the phase's waiting action is started again and
            // its function put back. i_Step was not touched, so the talk goes on from where it was
            // interrupted.
            if (phase == 1) Action(self, 94), Install(3, kPhase1);
            if (phase == 3) Action(self, 95), Install(3, kPhase3);
            if (phase == 5) Action(self, 96), Install(3, kPhase5);
            v.Set(b_ReactionDone, 0);
        }
    }
    // Both followers are placed 1.5 above the villain on each run, so they move with him.
    const Vector p = v.Get(v_Position), above{p.x, p.y, p.z + 1.5f};
    for (Var<VarType::Obj> f : {o_FollowerA, o_FollowerB})
        if (OBJ_tdst_GameObject* o = v.Object(f)) AI_EvalFunc_OBJSetPos_C(o, &above);
    return 1000;
}

// Plays one reaction and then removes itself. The frame track installs it in place of the phase
// function, and b_ReactionDone tells that track to restore the phase when the action ends.
int Morcad_Trk_HitReaction()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    // The request picks the base and the phase adds 0, 1 or 2, so request B in phase 3 plays 80 +
    // 1 = 81. One request is consumed per run, A before B before C, and the others stay raised for
    // a later reaction.
    int32_t triple = 72;
    if (v.Get(b_ReactRequestA))
    {
        triple = 76;
        v.Set(b_ReactRequestA, 0);
    }
    else if (v.Get(b_ReactRequestB))
    {
        triple = 80;
        v.Set(b_ReactRequestB, 0);
    }
    else
        v.Set(b_ReactRequestC, 0);
    switch (v.Get(i_Phase))
    {
    case 1: Action(self, triple); break;
    case 3: Action(self, triple + 1); break;
    case 5: Action(self, triple + 2); break;
    default: break;
    }
    v.Set(b_ReactionDone, 1);
    // The slot is emptied so the reaction is not started again on the next run.
    AI_EvalFunc_AITrackClear_C(3);
    return 1000;
}

// The opening phase: the villain goes to his first anchor, faces the hero, speaks, and plays his
// actions in turn until phase 1 takes over. Each step starts something and the next waits for it.
int Morcad_Trk_Phase0()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = PhaseVars(0, "Morcad_Trk_Phase0");
    if (!v.Valid()) return 1000;
    switch (v.Get(i_Step))
    {
    case 0:
    {
        GrantRewind(1.0f);
        v.Set(b_AwaitingCopy, 0);
        Morcad_fnv_MoveToAnchor(self, 0);
        if (OBJ_tdst_GameObject* hero = v.Object(o_Hero))
        {
            // The position is read from the object, not from v_Position, because he has just been
            // moved and the cached value may still be the one from before.
            const Vector at = PosOf(self), h = PosOf(hero);
            const Vector sight{h.x - at.x, h.y - at.y, 0.0f};
            // Standing exactly over or under the hero leaves no horizontal direction, so his sight
            // is left alone.
            if (Length(sight) > 0.0f) AI_EvalFunc_OBJSetSightUp_C(self, &sight, &kUp);
        }
        Morcad_fnv_SetActive(self, 1);
        v.Set(i_CombatStatus, 128);
        Voice(self, 1, 2, 1.0f);
        v.Set(i_Step, 1);
        break;
    }
    case 1:
        if (!QueueEmpty()) break;
        AI_EvalFunc_SNDSetState_C(3);
        Action(self, 36);
        Morcad_fnv_StartFxPhase(self);
        v.Set(b_Introduced, 1);
        v.Set(i_Step, 4);
        break;
    case 4:
        if (!ActionEnded(self)) break;
        // The hero is flagged with the fight manager from here on; the defeat in phase 6 takes the
        // flag back.
        Fight_Manager_fnv_SetTargetFlag(FightManager(), v.Object(o_Hero), 1);
        Voice(self, 16, 2, 0.5f);
        Action(self, 89);
        v.Set(i_Step, 5);
        break;
    case 5:
        if (!ActionEnded(self)) break;
        Action(self, 71);
        v.Set(i_Step, 6);
        break;
    case 6:
        if (!ActionEnded(self)) break;
        Action(self, 84);
        v.Set(i_Step, 7);
        break;
    // There is no wait for action 84 here, because step 0 of phase 1 waits for it before doing
    // anything.
    case 7: NextPhase(v, kPhase1, 1); break;
    default: break;
    }
    return 1000;
}

// The first fight against a copy, with a conversation running over it. Hero lines come in pairs of
// steps, one to speak and one to wait, and a beaten copy sends any of the waiting steps to the
// last one.
int Morcad_Trk_Phase1()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = PhaseVars(1, "Morcad_Trk_Phase1");
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* hero = v.Object(o_Hero);
    constexpr int32_t kLast = 16;
    switch (v.Get(i_Step))
    {
    case 0:
        if (!ActionEnded(self)) break;
        GrantRewind(1.0f);
        v.Set(b_AwaitingCopy, 1);
        Action(self, 94);
        v.Set(i_Step, 2);
        break;
    case 2:
        // A copy beaten before it was seen to engage also lets the step go on, so the phase cannot
        // hang here.
        if (!v.Get(b_CopyEngaged) && !v.Get(b_CopyDefeated)) break;
        Voice(v.Object(o_Speaker), 4, 2, 2.0f);
        Voice(self, 5, 0, 0.5f);
        v.Set(i_Step, 3);
        break;
    case 3:
    case 9:
        // Steps 3 and 9 both wait for lines not spoken by the hero and move on by one, to 4 and
        // 10, so each must stay just before the hero line that answers it.
        if (v.Get(b_CopyDefeated))
            v.Set(i_Step, kLast);
        else if (QueueEmpty())
            v.Set(i_Step, v.Get(i_Step) + 1);
        break;
    case 4: HeroLine(hero, v, 6, 5); break;
    case 5: Tail(v, 6, kLast); break;
    case 6: HeroLine(hero, v, 7, 7); break;
    case 7: Tail(v, 8, kLast); break;
    case 8:
        Voice(self, 8, 2, 2.0f);
        v.Set(i_Step, 9);
        break;
    case 10: HeroLine(hero, v, 11, 11); break;
    case 11: Tail(v, 12, kLast); break;
    case 12: HeroLine(hero, v, 12, 13); break;
    case 13: Tail(v, 14, kLast); break;
    case 14: HeroLine(hero, v, 13, 15); break;
    case 15:
        if (!v.Get(b_CopyDefeated))
        {
            if (!QueueEmpty()) break;
            v.Set(b_HeroSpeaking, 0);
        }
        v.Set(i_Step, kLast);
        break;
    case kLast:
        // When the talk ends first, the phase rests here until the copy falls.
        if (!v.Get(b_CopyDefeated)) break;
        v.Set(b_AwaitingCopy, 0);
        // Action 68 is started before the change, and step 0 of phase 2 waits for it to end.
        Action(self, 68);
        NextPhase(v, kPhase2, 2);
        break;
    default: break;
    }
    return 1000;
}

// A pause between copies: the villain speaks, plays his actions in turn, and hands over to phase
// 3. No copy is awaited, so the frame track leaves slot 3 alone.
int Morcad_Trk_Phase2()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = PhaseVars(2, "Morcad_Trk_Phase2");
    if (!v.Valid()) return 1000;
    switch (v.Get(i_Step))
    {
    case 0:
        if (!ActionEnded(self)) break;
        GrantRewind(1.0f);
        Action(self, 91);
        Voice(self, 15, 2, 2.0f);
        v.Set(i_Step, 1);
        break;
    case 1:
        // This step waits on the voice queue, so the speech decides when action 65 starts, however
        // long action 91 lasts.
        if (!QueueEmpty()) break;
        Action(self, 65);
        v.Set(i_Step, 2);
        break;
    case 2:
        if (!ActionEnded(self)) break;
        Voice(self, 16, 2, 0.5f);
        Voice(v.Object(o_Speaker), 17, 0, 3.0f);
        Action(self, 71);
        v.Set(i_Step, 3);
        break;
    case 3:
        if (!ActionEnded(self)) break;
        Action(self, 85);
        v.Set(i_Step, 4);
        break;
    case 4: NextPhase(v, kPhase3, 3); break;
    default: break;
    }
    return 1000;
}

int Morcad_Trk_Phase3()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = PhaseVars(3, "Morcad_Trk_Phase3");
    if (!v.Valid()) return 1000;
    constexpr int32_t kLast = 10;
    // The flag is read once per run, so each step sees the same value throughout its checks.
    const bool beaten = v.Get(b_CopyDefeated) != 0;
    switch (v.Get(i_Step))
    {
    case 0:
        if (!ActionEnded(self)) break;
        GrantRewind(1.0f);
        v.Set(b_AwaitingCopy, 1);
        Action(self, 95);
        v.Set(i_Step, 1);
        break;
    case 1:
        if (beaten)
        {
            v.Set(i_Step, kLast);
            break;
        }
        if (!QueueEmpty()) break;
        Voice(v.Object(o_Speaker), 18, 2, 5.0f);
        Voice(self, 19, 0, 0.5f);
        v.Set(i_Step, 6);
        break;
    case 6:
        // The three lines are queued in one step, and step 7 then waits until all of them have
        // been spoken.
        Voice(self, 22, 0, 2.0f);
        Voice(self, 23, 0, 0.5f);
        Voice(self, 24, 0, 2.0f);
        v.Set(i_Step, 7);
        break;
    case 7:
        if (beaten)
        {
            v.Set(i_Step, kLast);
            break;
        }
        if (!QueueEmpty()) break;
        v.Set(b_HeroSpeaking, 1);
        Voice(v.Object(o_Hero), 25, 2, 1.0f);
        v.Set(i_Step, 8);
        break;
    case 8:
        if (beaten)
        {
            v.Set(i_Step, kLast);
            break;
        }
        if (!QueueEmpty()) break;
        v.Set(b_HeroSpeaking, 0);
        Voice(self, 26, 2, 2.0f);
        v.Set(i_Step, 9);
        break;
    case 9:
        // This is reached when the talk has run its course. A copy beaten earlier jumps to the
        // last step and leaves the flag as it was.
        v.Set(b_TauntPending, 1);
        v.Set(i_Step, kLast);
        break;
    case kLast:
        if (!beaten) break;
        v.Set(b_AwaitingCopy, 0);
        Action(self, 69);
        NextPhase(v, kPhase4, 4);
        break;
    default: break;
    }
    return 1000;
}

// The second pause, built like phase 2 with other lines and actions, leading to the third copy
// fight.
int Morcad_Trk_Phase4()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = PhaseVars(4, "Morcad_Trk_Phase4");
    if (!v.Valid()) return 1000;
    switch (v.Get(i_Step))
    {
    case 0:
        if (!ActionEnded(self)) break;
        GrantRewind(1.0f);
        // A sound value of 0 means none is set, and nothing is played.
        if (const int32_t sound = v.Get(k_Phase4Sound)) AI_EvalFunc_SNDPlay_C(self, 0, sound);
        Action(self, 92);
        Voice(self, 28, 2, 2.0f);
        Voice(v.Object(o_Hero), 29, 0, 2.0f);
        v.Set(i_Step, 1);
        break;
    case 1:
        if (!QueueEmpty()) break;
        Action(self, 66);
        v.Set(i_Step, 2);
        break;
    case 2:
        if (!ActionEnded(self)) break;
        Voice(self, 14, 2, 0.5f);
        Action(self, 71);
        v.Set(i_Step, 3);
        break;
    case 3:
        if (!ActionEnded(self)) break;
        Action(self, 86);
        v.Set(i_Step, 4);
        break;
    case 4: NextPhase(v, kPhase5, 5); break;
    default: break;
    }
    return 1000;
}

// The last copy fight, without any talk. Phase 6 returns here when its time runs out, so the two
// alternate until the villain is defeated.
int Morcad_Trk_Phase5()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = PhaseVars(5, "Morcad_Trk_Phase5");
    if (!v.Valid()) return 1000;
    switch (v.Get(i_Step))
    {
    case 0:
        if (!ActionEnded(self)) break;
        GrantRewind(1.0f);
        v.Set(b_AwaitingCopy, 1);
        Action(self, 96);
        v.Set(i_Step, 1);
        break;
    case 1:
        if (!v.Get(b_CopyDefeated)) break;
        v.Set(b_AwaitingCopy, 0);
        // This does the work of NextPhase and also sets status 8, which lets the frozen-status
        // interaction succeed during phase 6.
        Install(3, kPhase6);
        Action(self, 58);
        v.Set(i_CombatStatus, 8);
        v.Set(i_Phase, 6);
        v.Set(i_Step, 0);
        break;
    default: break;
    }
    return 1000;
}

// The villain's vulnerable spell. One hit in step 2 ends the fight, while running out of time
// closes the window and leads through steps 3 to 6 back to phase 5.
int Morcad_Trk_Phase6()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = PhaseVars(6, "Morcad_Trk_Phase6");
    if (!v.Valid()) return 1000;
    const float now = Now();
    switch (v.Get(i_Step))
    {
    case 0:
        GrantRewind(1.0f);
        Morcad_fnv_StartFxVulnerable(self);
        // He can be hit from step 0 on, while action 58 is still playing. The 15 seconds are
        // counted from the end of that action, so the whole window is longer than that.
        Morcad_fnv_SetVulnerable(self, 1);
        v.Set(i_Step, 1);
        break;
    case 1:
        if (!ActionEnded(self)) break;
        Action(self, 43);
        v.Set(f_VulnerableStart, now);
        v.Set(f_VulnerableTime, 15.0f);
        v.Set(f_TauntStart, now);
        v.Set(f_TauntDelay, 2.0f);
        v.Set(i_Step, 2);
        break;
    case 2:
        // Defeat is tested before the time limit, so a hit that lands just as the time runs out
        // still counts.
        if (v.Get(b_Defeated))
        {
            if (OBJ_tdst_GameObject* hero = v.Object(o_Hero)) Kaelor_fnv_EnableControls(hero, 0);
            if (OBJ_tdst_GameObject* receiver = v.Object(o_DefeatReceiver))
            {
                // The start message and the hiding of the two objects both depend on the receiver
                // being there. The objects lose their collision as well as being made inactive.
                fnv_SendMessageId(self, receiver, msg::kStart, 0);
                for (Var<VarType::Obj> hide : {o_DefeatHideA, o_DefeatHideB})
                    if (OBJ_tdst_GameObject* o = v.Object(hide))
                    {
                        AI_EvalFunc_OBJSetInactive_C(o, 1);
                        AI_EvalFunc_COLChangeActiveCobs_C(o, 0, 0xff);
                    }
            }
            v.Set(i_CombatStatus, 0);
            Fight_Manager_fnv_SetTargetFlag(FightManager(), v.Object(o_Hero), 0);
            // With slot 3 empty and the phase at 7, which has no function, no further phase step
            // runs after the defeat.
            AI_EvalFunc_AITrackClear_C(3);
            v.Set(i_Step, 0);
            v.Set(b_Defeated, 0);
            v.Set(i_Phase, 7);
        }
        else if (now - v.Get(f_VulnerableStart) >= v.Get(f_VulnerableTime))
        {
            v.Set(i_Step, 3);
            Morcad_fnv_SetVulnerable(self, 0);
            // Clearing the flag here keeps an old defeat from ending the next window as soon as it
            // opens.
            v.Set(b_Defeated, 0);
        }
        else if (ActionEnded(self))
        {
            // The delay is looked at when an action ends, so a taunt can come later than planned.
            // With a delay of 2 s, an action ending at 1.5 s is followed by 43 again, and the next
            // one ending at 3 s by the taunt.
            if (now - v.Get(f_TauntStart) >= v.Get(f_TauntDelay))
            {
                Voice(self, 30, 2, 0.5f);
                Action(self, 44);
                v.Set(f_TauntStart, now);
                // Each taunt draws a new delay between 3 and 5 seconds, so they do not come at a
                // fixed beat.
                v.Set(f_TauntDelay, float(AI_EvalFunc_MATHRandInt_C(3, 5)));
            }
            else
                Action(self, 43);
        }
        break;
    case 3:
        if (!ActionEnded(self)) break;
        Morcad_fnv_StartFxPhase(self);
        Action(self, 59);
        // Leaving status 8 makes the frozen-status interaction refuse again now that the window is
        // closed.
        v.Set(i_CombatStatus, 0);
        v.Set(i_Step, 4);
        break;
    case 4:
        if (!ActionEnded(self)) break;
        Voice(self, 14, 2, 0.5f);
        Action(self, 71);
        v.Set(i_Step, 5);
        break;
    case 5:
        if (!ActionEnded(self)) break;
        Action(self, 86);
        v.Set(i_Step, 6);
        break;
    // Action 86 is still playing at this point, and step 0 of phase 5 waits for it before awaiting
    // the copy.
    case 6: NextPhase(v, kPhase5, 5); break;
    default: break;
    }
    return 1000;
}
