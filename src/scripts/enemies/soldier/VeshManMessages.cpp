// The soldier's message track (slot 1 for its whole life): every frame it
// empties the soldier's box, newest message first, handing each to its
// handler by id and sub-id. A weapon-off message that meets a weapon-on
// message in the same frame waits for the next frame, so the on message is
// always handled first; at most four wait.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <cmath>

#include "ai/AIstruct.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/AIstack.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/enemies/soldier/VeshManCommon.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr uint32_t kHoldTrackKey = 0x320007ceu, kBodyRemovalKey = 0x32001ab9u;
constexpr int32_t kMaxKept = 4, kCinematicFlags = 0x40000004, kAllZones = -1;
const char* const kTrack = "VeshMan_Trk_Messages";

/// Messages that wait for the next frame.
struct Kept
{
    // Messages are held by value, since each leaves the box before it is kept. The list lives for
    // one run of the track, and a fifth message is reported and dropped.
    AI_tdst_Message messages[kMaxKept];
    int32_t count = 0;
    void Add(const AI_tdst_Message& m)
    {
        if (count < kMaxKept)
            messages[count++] = m;
        else
            Report(kTrack, "more than four weapon messages wait for the next frame");
    }
};

/// The integer part of a float (0 for NaN, clamped to the int range).
int32_t IntegerPart(float f)
{
    // NaN is the one value unequal to itself. The limits are tested before the cast because
    // converting an out-of-range float to int is undefined in C++. 2.9 gives 2 and -2.9 gives -2.
    if (!(f == f)) return 0;
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return int32_t(std::trunc(f));
}

// The box is emptied from its newest end, so either message of a pair can arrive here first. Each
// branch therefore searches the rest of the box for its partner.
void WeaponMessage(OBJ_tdst_GameObject* self, const AI_tdst_Message& m, Kept& kept)
{
    if (m.l_Int1 == msg::kWeaponOn)
    {
        // The off message of the same frame waits for the next one.
        const int32_t off = AI_EvalFunc_MSGFind_C(self, msg::kEvent, msg::kWeaponOff);
        // The off message must leave the box as well as be kept; left there, the same loop would
        // reach it and switch the weapons off again this frame.
        if (off >= 0) kept.Add(*AI_EvalFunc_MSGTake_C(self, off));
        VeshMan_fnv_ClearHitList(self);
        VeshMan_fnv_SetWeaponsActive(self);
        return;
    }
    if (AI_EvalFunc_MSGFind_C(self, msg::kEvent, msg::kWeaponOn) >= 0)
    {
        // The on message stays in the box and is reached later in this same run, so only the off
        // message moves to the next frame.
        kept.Add(m);
        return;
    }
    // The hit list is emptied on both switches, before the weapons change state, so hits of one
    // swing do not carry over into the next.
    VeshMan_fnv_ClearHitList(self);
    VeshMan_fnv_ClearWeaponsActive(self);
}

void EventMessage(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m, Kept& kept)
{
    switch (m.l_Int1)
    {
    case msg::kWeaponOn:
    case msg::kWeaponOff: WeaponMessage(self, m, kept); return;
    case msg::kWeaponState1:
    case msg::kWeaponState2:
    {
        // The message names the weapon in l_Int2, which is turned into a channel first; the two
        // sub-ids differ only in the state given, 1 or 2.
        int32_t channel = -1;
        VeshMan_fni_GetWeaponChannel(self, &channel, m.l_Int2);
        VeshMan_fnv_SetWeaponState(self, channel, m.l_Int1 == msg::kWeaponState1 ? 1 : 2);
        return;
    }
    case msg::kSpawnerLink:
    case msg::kSpawnerLink2: v.Set(o_Spawner, m.ul_Object2); return;
    case msg::kRecall: VeshMan_fnv_OnRecall(self, m.l_Int2); return;
    case msg::kRecallEnd: VeshMan_fnv_EndRecall(self, m.l_Int2); return;
    case msg::kSpawn: VeshMan_fnv_StartFromSpawn(self, &m); return;
    case msg::kTurnTime:
    {
        // A turn time needs both values above 0: none is set otherwise.
        const bool value = m.f_Float1 > 0.0f, ratio = v.Get(f_AnimMaxRatio) > 0.0f;
        if (!value) Report(kTrack, "AI Error: the turn time message's value is not above 0");
        if (!ratio) Report(kTrack, "AI Error: f_AnimMaxRatio is not above 0");
        // The value is divided by the largest animation ratio: 0.5 with a ratio of 2 sets a turn
        // time of 0.25. The test above also keeps a zero out of the divisor.
        if (value && ratio) VeshMan_fnv_SetTurnTime(self, m.f_Float1 / v.Get(f_AnimMaxRatio));
        return;
    }
    case msg::kLife:
    {
        const int32_t life = AI_FloatToInt(m.f_Float1);
        if (life == 0) Report(kTrack, "AI Error: a life of 0 was given");
        // Current life and maximum are set together, so the soldier starts full. A life of 0 is
        // reported but still written to both.
        v.Set(i_Life, life);
        v.Set(i_LifeMax, life);
        return;
    }
    case msg::kWeaponMessageA:
    case msg::kWeaponMessageB: VeshMan_fnv_CheckWeaponMessage(self, &m); return;
    default: return;
    }
}

// Used in pairs round a cinematic: off removes gravity, the dynamics flags and the collision
// zones, and on puts them back. The speed is zeroed both ways, so no earlier motion carries across
// the switch.
void SetBody(OBJ_tdst_GameObject* self, bool on)
{
    const MATH_tdst_Vector still{0, 0, 0}, gravity{0, 0, on ? -25.0f : 0.0f};
    AI_EvalFunc_DYNSetGravity_C(self, &gravity);
    AI_EvalFunc_DYNSetSpeed_C(self, &still);
    AI_EvalFunc_DYNChangeFlags_C(self, on ? kCinematicFlags : 0, on ? 0 : kCinematicFlags);
    AI_EvalFunc_COLChangeActiveZones_C(self, on ? kAllZones : 0, on ? 0 : kAllZones);
}

void StateMessage(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    int32_t free = 0;
    switch (m.l_Int1)
    {
    case msg::kCinematicStart:
    {
        int32_t actor = 0;
        Camera_fnb_IsCinematicActor(AI2C_RefToObject(m.ul_Sender), &actor, self);
        VeshMan_fnb_IsNotInCinematic(self, &free);
        // The sender decides whether the soldier plays a part. A non-actor gets the plain
        // cinematic, an actor the timed one unless it is already in a cinematic. The body is
        // switched off in each case.
        if (!actor)
            VeshMan_fnv_StartCinematic(self);
        else if (free)
            VeshMan_fnv_StartTimedCinematic(self);
        SetBody(self, false);
        return;
    }
    case msg::kCinematicEnd:
        // With a cinematic action still set, the end is only requested through a flag; otherwise
        // the cinematic ends at once. The body comes back on either way.
        if (v.Get(i_CinematicAction) != -1 && v.Get(b_InCinematic))
            v.Set(b_CinematicEndRequest, 1);
        else
            VeshMan_fnv_EndCinematic(self);
        if (v.Get(i_ActivityState) != 2) VeshMan_fnv_ResetToActive(self);
        SetBody(self, true);
        return;
    case msg::kCinematicData: VeshMan_fnv_StoreCinematicMessage(self, &m); return;
    case msg::kCinematicGo:
        VeshMan_fnb_IsNotInCinematic(self, &free);
        // The data must have come before the go message; without it the start is reported and
        // skipped.
        if (!v.Get(b_CinematicMessage))
            Report(kTrack, "AI Error: a timed cinematic without its cinematic data", self);
        else if (free)
            VeshMan_fnv_StartTimedCinematic(self);
        return;
    default: return;
    }
}

void Shake(Vars& v, const AI_tdst_Message& m)
{
    // A slot in state 70 swallows one shake and returns to 0. Only the first such slot is used, so
    // two of them absorb two messages before the camera shakes.
    for (int32_t k = 0; k < 5; ++k)
        if (v.Get(i_AttackerStates, k) == 70)
        {
            v.Set(i_AttackerStates, k, 0);
            return;
        }
    OBJ_tdst_GameObject* camera = CameraObject();
    if (!camera)
    {
        ReportMissing(kTrack, kCameraKey);
        return;
    }
    Camera_fnv_StartShake(camera, m.af_Vector1[0], m.af_Vector1[1], m.af_Vector1[2], IntegerPart(m.af_Vector2[0]),
                          m.af_Vector2[1], m.af_Vector2[2]);
}

void CombatOrder(OBJ_tdst_GameObject* self, const AI_tdst_Message& m)
{
    VeshMan_fnv_PostCombatOrder(self, &m);
    VeshMan_fnv_ProcessCombatOrders(self, 0, 1);
    int32_t active = 0;
    VeshMan_fnb_HasActiveOrder(self, &active);
    // When processing leaves no active order, the hold track goes into slot 2, if that track can
    // be found.
    if (active) return;
    if (AI_tdst_Function* hold = SoldierFunction(kHoldTrackKey)) AI_EvalFunc_AITrackChange_C(2, hold);
}

void Handle(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m, Kept& kept)
{
    int32_t result = 0;
    switch (m.l_Id)
    {
    case msg::kHurt: VeshMan_fni_ProcessHurtMessage(self, &result, &m); return;
    case msg::kEvent: EventMessage(self, v, m, kept); return;
    case msg::kState: StateMessage(self, v, m); return;
    case msg::kStop: v.Set(b_Message111, 1); return;
    case msg::kShake: Shake(v, m); return;
    case msg::kCombatOrder: CombatOrder(self, m); return;
    case msg::kTwoPositions:
        if (m.l_Int1 == msg::kTwoPositionsSub) VeshMan_fnv_TakeTwoPositions(self, &m);
        return;
    default: return;
    }
}

/// A decision waits (slot 2 holds a track other than the body removal)
/// while slot 3 has no behaviour and the behaviour is not done. The hold
/// track waits for its wake time, not for a behaviour: a new soldier's first
/// order puts it there before the soldier has any behaviour.
void CheckTracks(const Vars& v)
{
    // This check only reports; it changes no track.
    const AI_tdst_Function* decision = AI_EvalFunc_AITrackGet_C(2);
    if (v.Get(b_TrackDone) == 0 && decision && decision->ul_Key != kBodyRemovalKey &&
        decision->ul_Key != kHoldTrackKey && !AI_EvalFunc_AITrackGet_C(3))
        Report(kTrack, "AI Error: a decision track waits without a behaviour track");
}
}  // namespace

int VeshMan_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Cleared before the messages are read, so a request raised in this run lasts until the track
    // runs again.
    v.Set(b_CinematicEndRequest, 0);
    Kept kept;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // The message is copied, because handling it can take another message out of the same box.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Death is tested for each message, so one that kills the soldier stops those after it.
        // The early return also discards the kept messages, which are sent back only further down.
        if (v.Get(b_Dead) == 1)
        {
            AI_EvalFunc_MSGClearAll_C(self);
            return AI_Cl_CompiledDone;
        }
        Handle(self, v, m, kept);
    }
    // The kept messages go back only once the box is empty. Sent from inside the loop, they would
    // be taken again in the same frame and the wait would be lost.
    for (int32_t i = 0; i < kept.count; ++i) AI_EvalFunc_MSGSend_C(self, &kept.messages[i]);
    CheckTracks(v);
    return AI_Cl_CompiledDone;
}

// A soldier that cannot be resolved answers 0, the same as one in a cinematic, so callers do not
// start a timed cinematic on it.
void VeshMan_fnb_IsNotInCinematic(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsNotInCinematic");
    if (t) *out = t.V().Get(b_InCinematic) == 0;
}
