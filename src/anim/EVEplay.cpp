// The event-track player.

#include "anim/EVEplay.h"

#include "anim/ANIplayer.h"
#include "collision/COLstruct.h"

#include "ai/AIpass.h"
#include "anim/EVErecord.h"
#include "anim/TIMErecorder.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFik.h"
#include "modifier/MDFmodifier.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHquaternion.h"
#include "sdk/MATHs/MATHvector.h"

#include <cmath>
#include <cstring>

// The handlers take little beyond the event and read the rest of their input from these globals.
// EVE_PlayTrackList and EVE_PlayRecordedTrack fill them before calling EVE_PlayTrack and put the
// previous values back afterwards, so playback started from inside other playback leaves the outer
// one intact.
OBJ_tdst_GameObject* EVE_gpst_Owner = nullptr;
OBJ_tdst_GameObject* EVE_gpst_Target = nullptr;
EVE_tdst_TrackList* EVE_gpst_CurrentList = nullptr;
EVE_tdst_TrackListData* EVE_gpst_CurrentData = nullptr;
EVE_tdst_Track* EVE_gpst_CurrentTrack = nullptr;
EVE_tdst_TrackParams* EVE_gpst_CurrentParam = nullptr;
MATH_tdst_Matrix* EVE_gpst_CurrentRefMatrix = nullptr;
EVE_tdst_Event* EVE_gpst_CurrentEvent = nullptr;
// Seconds of the step used by the current event, negative when time runs backwards;
// EVE_gf_ConsumedBefore is the part used by the events before it. With a step of 0.05 s and 0.02 s
// left in the first event, that event sees 0.02 and 0, and the next one 0.03 and 0.02.
float EVE_gf_EventConsumed = 0.0f;
float EVE_gf_ConsumedBefore = 0.0f;
// Raised by a go-to in all tracks inside EVE_PlayTrack. EVE_PlayTrackList lowers it before each
// track it plays and restarts the list when it finds it raised.
bool EVE_gb_Restart = false;
bool EVE_gb_RecorderPlayback = false;
bool EVE_gb_NotDominant = false;
bool EVE_gb_FadingOut = false;
// One bit per bone for indices 0 to 63. A set bit suppresses the handlers of that bone's tracks,
// while their time still advances.
uint32_t EVE_gaul_HiddenTracks[2] = {0, 0};
// When set, these two receive the interpolated position and rotation of keys on non-bone tracks,
// as they are before any reference matrix is applied.
MATH_tdst_Vector* EVE_gpst_RootPosition = nullptr;
MATH_tdst_Quaternion* EVE_gpst_RootRotation = nullptr;
bool EVE_gb_Rebase = true;
// When false, keys are written to the object's own matrix even if it has a father.
bool EVE_gb_Hierarchy = true;
bool EVE_gb_WorldPass = false;

// AI code and the bone solver are called through these pointers, so another implementation can be
// installed without touching the handlers. Neither call tests for null.
bool (*EVE_gpfn_RunNodeList)(OBJ_tdst_GameObject*, const uint8_t*, uint32_t, uint32_t*) = &AI_RunNodeList;
void (*EVE_gpfn_SolveTwoBones)(MATH_tdst_Matrix*, MATH_tdst_Matrix*, const MATH_tdst_Matrix*, float, float) =
    &MDF_IK_SolveTwoBones;

namespace
{
// Event lengths are stored as whole units and converted to seconds here. EVE_PlayTrack parks a
// finished track on exactly this value and later compares against it with ==, so both must come
// from the same computation.
float Length(const EVE_tdst_Event* e) { return float(e->uw_Duration) / EVE_Cf_UnitsPerSecond; }
uint16_t Type(const EVE_tdst_Event* e) { return e->uw_Flags & EVE_C_EventFlag_TypeMask; }

bool Rewinding() { return ENG_gpst_TimeRecorder && ENG_gpst_TimeRecorder->IsRewinding(); }

OBJ_tdst_Hierarchy* Hierarchy(OBJ_tdst_GameObject* o)
{
    // The hierarchy pointer is read only when the identity flag announces it; callers take null to
    // mean the object cannot be attached.
    return (o && o->pst_Base && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)) ? o->pst_Base->pst_Hierarchy : nullptr;
}

bool Hidden(uint16_t bone)
{
    if (bone > 63) return false;
    // Bone 37, for example, is bit 5 of word 1.
    return (EVE_gaul_HiddenTracks[bone >> 5] >> (bone & 31)) & 1u;
}

// Snapshot of the context an entry point restores.
struct Context
{
    OBJ_tdst_GameObject *owner, *target;
    EVE_tdst_TrackList* list;
    EVE_tdst_TrackListData* data;
    EVE_tdst_Track* track;
    EVE_tdst_TrackParams* params;
    MATH_tdst_Matrix* ref;
    EVE_tdst_Event* event;
    // The frame step belongs to the snapshot because the players overwrite TIM_gf_FrameTime with a
    // scaled or recorded step.
    float step;
    static Context Save()
    {
        // The values are matched to the fields by position. Several neighbours share a type, such
        // as owner and target, so a changed field order would compile and swap them silently. The
        // EVE_gb_ flags are not part of the snapshot; code that changes one has to put it back
        // itself.
        return {EVE_gpst_Owner, EVE_gpst_Target, EVE_gpst_CurrentList, EVE_gpst_CurrentData, EVE_gpst_CurrentTrack,
                EVE_gpst_CurrentParam, EVE_gpst_CurrentRefMatrix, EVE_gpst_CurrentEvent, TIM_gf_FrameTime};
    }
    void Restore() const
    {
        EVE_gpst_Owner = owner, EVE_gpst_Target = target, EVE_gpst_CurrentList = list, EVE_gpst_CurrentData = data;
        EVE_gpst_CurrentTrack = track, EVE_gpst_CurrentParam = params, EVE_gpst_CurrentRefMatrix = ref;
        EVE_gpst_CurrentEvent = event;
        TIM_gf_FrameTime = step;
    }
};

// Makes the target's present placement the reference that its later keys are relative to.
void Rebase(OBJ_tdst_GameObject* target)
{
    if (!target) return;
    const MATH_tdst_Matrix* current = target->pst_Matrices;
    OBJ_tdst_Hierarchy* h = Hierarchy(target);
    // An attached object is placed by its local matrix, which is also what EVE_PlayKeyEvent
    // writes, so the reference is taken in that same space.
    if (h && h->pst_Father) current = &h->st_LocalMatrix;
    MATH_tdst_Matrix copy;
    MATH_CopyMatrix(&copy, current);
    // An action fading out plays through its player's own reference and
    // re-bases that one: re-basing the object's would move the action
    // fading in beside it.
    MATH_tdst_Matrix* own = EVE_gb_FadingOut && target == EVE_gpst_Target ? EVE_gpst_CurrentRefMatrix : nullptr;
    if (own && own != OBJ_GetExtraMatrix(target))
    {
        *own = copy;
        return;
    }
    EVE_StoreReferenceMatrix(target, &copy);
    // The pointer is fetched again after the store, so the rest of this track works with the
    // reference the object has now.
    if (target == EVE_gpst_Target) EVE_gpst_CurrentRefMatrix = OBJ_GetExtraMatrix(target);
}

// The first track of the current list (up to the current one) that drives
// the target starts with a re-base key.
bool TargetTrackRebases(OBJ_tdst_GameObject* target)
{
    EVE_tdst_TrackListData* data = EVE_gpst_CurrentData;
    if (!data) return false;
    // The first non-bone track driving the target decides alone: if it has no events or starts
    // with anything but a re-base key, the answer is false whatever later tracks hold.
    for (uint32_t i = 0; i < data->uw_NumTracks; i++)
    {
        EVE_tdst_Track* t = &data->pst_AllTracks[i];
        OBJ_tdst_GameObject* drives = t->pst_GameObject ? static_cast<OBJ_tdst_GameObject*>(t->pst_GameObject) : EVE_gpst_Owner;
        if (drives == target && t->uw_Gizmo == EVE_C_NoBone)
            return t->uw_NumEvents && Type(&t->pst_AllEvents[0]) == EVE_C_EventType_Key &&
                   (t->pst_AllEvents[0].uw_Flags & EVE_C_EventFlag_Rebase);
        // Tested after the match, so the current track itself still counts.
        if (t == EVE_gpst_CurrentTrack) break;
    }
    return false;
}

float VectorLength(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Bends the two-link chain above a bone so that it reaches the position the key gave that bone.
void SolveChain(OBJ_tdst_GameObject* bone)
{
    OBJ_tdst_GameObject* father = OBJ_GetSkeletonLink(bone);
    OBJ_tdst_GameObject* grand = OBJ_GetSkeletonLink(father);
    if (!father || !grand) return;
    // Refreshed from the top of the chain downwards, since each global matrix builds on its
    // father's.
    OBJ_ComputeGlobalMatrix(grand);
    OBJ_ComputeGlobalMatrix(father);
    OBJ_ComputeGlobalMatrix(bone);
    // Link lengths come from the translations of the initial matrices, so the animated pose cannot
    // stretch them. An initial translation of (3, 4, 0) gives a length of 5.
    float first = VectorLength(OBJ_GetInitialMatrix(father)->T);
    float second = VectorLength(OBJ_GetInitialMatrix(bone)->T);
    EVE_gpfn_SolveTwoBones(grand->pst_Matrices, father->pst_Matrices, bone->pst_Matrices, first, second);
    // The solver works on global matrices, so the local ones are derived again; otherwise the next
    // pass through the hierarchy would undo the result. The bone needs it too, because its father
    // has moved.
    if (OBJ_GetFather(grand)) OBJ_ComputeLocalMatrix(grand);
    OBJ_ComputeLocalMatrix(father);
    OBJ_ComputeLocalMatrix(bone);
}

void SetFather(OBJ_tdst_GameObject* bone, OBJ_tdst_GameObject* father)
{
    OBJ_tdst_Hierarchy* h = Hierarchy(bone);
    if (!h || !father || h->pst_Father == father) return;
    // Only the father changes here; recomputing the local matrix from the global one keeps the
    // bone where it is in the world.
    h->pst_Father = father;
    OBJ_ComputeLocalMatrix(bone);
}
}  // namespace

// ------------------------------------------------------------ handlers

void EVE_RunAIEvent(EVE_tdst_Event* event)
{
    EVE_tdst_Track* track = EVE_gpst_CurrentTrack;
    if (!event->ul_Data || !track) return;
    // When the playing action is not the dominant one, its AI events are dropped unless the track
    // asks to run on any channel.
    if (EVE_gb_NotDominant && !(track->uw_Flags & EVE_C_TrackFlag_AnyChannelAI)) return;
    OBJ_tdst_GameObject* object;
    if (track->uw_Gizmo == EVE_C_NoBone)
        object = track->pst_GameObject ? static_cast<OBJ_tdst_GameObject*>(track->pst_GameObject) : EVE_gpst_Owner;
    else
    {
        if (!EVE_gpst_Owner || !(EVE_gpst_Owner->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims)) return;
        object = OBJ_GetBoneObject(EVE_gpst_Owner, track->uw_Gizmo);
    }
    if (!object) return;
    const auto* data = reinterpret_cast<const uint8_t*>(event->ul_Data);
    uint32_t size;
    std::memcpy(&size, data, 4);
    // The block starts with a 4-byte size that counts itself, followed by nodes of 8 bytes. A size
    // of 28 gives (28 - 4) / 8 = 3 nodes; a size below 4 gives none instead of wrapping around.
    uint32_t count = size >= 4 ? (size - 4) / 8 : 0;
    Context saved = Context::Save();
    // Fetched before the code runs, so the result goes to this track's params even if the run
    // changes the globals.
    EVE_tdst_TrackParams* params = EVE_gpst_CurrentParam;
    uint32_t word = 0;
    // The AI runner keeps the interpreter's registers and stack marks; a
    // value the code leaves is kept in the params' ring word, which only
    // ring tracks (never loaded with AI events) use as a ring.
    if (EVE_gpfn_RunNodeList(object, data + 4, count, &word) && params && !(track->uw_Flags & EVE_C_TrackFlag_Ring))
    {
        // The 32-bit result is split into low and high halves: 0x00020005 is stored as capacity 5
        // and start 2.
        params->uw_RingCapacity = uint16_t(word);
        params->uw_RingStart = uint16_t(word >> 16);
    }
    saved.Restore();
}

// Interpolates between this key and the next at the track's current time and writes the result to
// the target or to one of its bones. Position and rotation are handled separately, so a key that
// yields only one leaves the other as it was.
void EVE_PlayKeyEvent(EVE_tdst_Event* event)
{
    EVE_tdst_Track* track = EVE_gpst_CurrentTrack;
    EVE_tdst_TrackParams* params = EVE_gpst_CurrentParam;
    OBJ_tdst_GameObject* target = EVE_gpst_Target;
    if (!event || !event->ul_Data || !track || !params || !target) return;
    EVE_tdst_KeyView key = EVE_GetKey(track, event);
    if (key.uw_Flags == 0xFFFF) return;

    OBJ_tdst_GameObject* object = target;
    bool bone = track->uw_Gizmo != EVE_C_NoBone;
    if (bone)
    {
        object = OBJ_GetBoneObject(target, track->uw_Gizmo);
        if (!object) return;
        if (!EVE_gb_WorldPass && (object->ul_ControlFlags & 0x80000000u)) return;
    }

    // The next key.
    uint32_t index = params->uw_CurrentEvent, n = track->uw_NumEvents;
    EVE_tdst_Event* next = nullptr;
    // After the last key, a looping track blends towards its first event, and any other track uses
    // the same key on both sides.
    if (index + 1 < n)
        next = EVE_GetEvent(track, params, index + 1);
    else
        next = (track->uw_Flags & EVE_C_TrackFlag_Loop) ? EVE_GetEvent(track, params, 0) : event;
    // A following event that is neither a key nor a wait means this key applies nothing. A wait
    // passes null on to the interpolation.
    if (next && Type(next) != EVE_C_EventType_Key && Type(next) != EVE_C_EventType_Wait) return;
    if (next && Type(next) == EVE_C_EventType_Wait) next = nullptr;

    float t = EVE_WarpTime(key, params->f_Time);
    if (bone)
    {
        // Keys with the bone flag hang the bone directly under the target; any other key gives it
        // back its skeleton father. This comes before the destination is chosen, because that
        // choice depends on the father.
        if (key.uw_Flags & EVE_C_KeyFlag_Bone)
            SetFather(object, target);
        else if (Hierarchy(object))
            SetFather(object, OBJ_GetSkeletonLink(object));
    }
    OBJ_tdst_Hierarchy* h = Hierarchy(object);
    bool throughHierarchy = EVE_gb_Hierarchy && h && h->pst_Father;
    // With a father, the key goes into the local matrix and the global one is rebuilt from it at
    // the end.
    MATH_tdst_Matrix* dst = throughHierarchy ? &h->st_LocalMatrix : object->pst_Matrices;
    MATH_tdst_Matrix* ref = OBJ_GetExtraMatrix(target);
    bool boneInTarget = bone && h && h->pst_Father == target && ref;
    bool plainRebased = !bone && ref && TargetTrackRebases(target);
    // An action fading out moves a plain target through its player's own
    // reference, so that the action starting beside it (which re-bases the
    // object's) does not move it.
    MATH_tdst_Matrix* plainRef = EVE_gb_FadingOut && EVE_gpst_CurrentRefMatrix ? EVE_gpst_CurrentRefMatrix : ref;

    MATH_tdst_Vector pos;
    if (EVE_InterpolateKeyPosition(track, event, next, t, &pos))
    {
        // The position is taken through the inverse of the reference before it becomes local to
        // the target. With a reference that only translates by (10, 0, 0), a key at (12, 0, 0)
        // becomes (2, 0, 0).
        if (boneInTarget)
        {
            MATH_tdst_Matrix inv;
            MATH_tdst_Vector local;
            MATH_InvertMatrix(&inv, ref);
            MATH_TransformPoint(&local, &inv, &pos);
            pos = local;
        }
        else if (!bone)
        {
            if (EVE_gpst_RootPosition) *EVE_gpst_RootPosition = pos;
            // Here the key is relative to the reference, so it goes the other way: with that same
            // reference, (2, 0, 0) lands at (12, 0, 0).
            if (plainRebased)
            {
                MATH_tdst_Vector world;
                MATH_TransformPoint(&world, plainRef, &pos);
                pos = world;
            }
        }
        dst->T = pos;
        dst->lType |= MATH_Cul_TypeTranslation;
        // A hold key also places the zone set where the collision will look
        // for the object (through the father's matrix for an attached bone).
        COL_tdst_ObjectCollision* col = object->pst_Extended ? object->pst_Extended->pst_Collision : nullptr;
        if ((event->uw_Flags & EVE_C_EventFlag_Hold) && (object->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDM) && col &&
            col->pst_ZoneSet && col->pst_ZoneSet->pst_Matrix)
        {
            MATH_tdst_Vector at = pos;
            if (throughHierarchy) MATH_TransformPoint(&at, h->pst_Father->pst_Matrices, &pos);
            col->pst_ZoneSet->pst_Matrix->T = at;
            col->pst_ZoneSet->pst_Matrix->lType |= MATH_Cul_TypeTranslation;
        }
    }
    MATH_tdst_Quaternion q;
    if (EVE_InterpolateKeyRotation(track, event, next, t, &q))
    {
        if (!bone && EVE_gpst_RootRotation) *EVE_gpst_RootRotation = q;
        MATH_tdst_Matrix r;
        MATH_SetIdentityMatrix(&r);
        MATH_QuaternionToMatrix(&r, &q);
        if (boneInTarget)
        {
            MATH_tdst_Matrix inv, m;
            MATH_InvertMatrix(&inv, ref);
            MATH_MulMatrixMatrix(&m, &r, &inv);
            r = m;
        }
        else if (plainRebased)
        {
            MATH_tdst_Matrix m;
            MATH_MulMatrixMatrix(&m, &r, plainRef);
            r = m;
        }
        // Only the three axes are copied, so the translation written above survives.
        dst->I = r.I, dst->J = r.J, dst->K = r.K;
        dst->lType |= MATH_Cul_TypeRotation;
    }
    if (throughHierarchy) OBJ_ComputeGlobalMatrix(object);
    // Runs last, because solving needs the bone already in its keyed place. Keys that do not move
    // the bone leave the chain alone.
    if (bone && (key.uw_Flags & EVE_C_KeyFlag_Bone) && (key.uw_Flags & EVE_C_KeyFlag_TranslationMask)) SolveChain(object);
}

// Moves every track to the same moment t. The caller has already turned the label into a time, so
// tracks without that label follow as well.
void EVE_GotoLabelAllTracks(EVE_tdst_TrackList* list, uint16_t label, float t)
{
    (void)label;
    if (!list || !list->pst_Data || !list->pst_Params) return;
    for (uint32_t i = 0; i < list->pst_Data->uw_NumTracks; i++)
    {
        // Goes in as the time from the start of the track and is then used as the time inside the
        // event found.
        float left = t;
        int32_t e = EVE_LocateTime(&list->pst_Data->pst_AllTracks[i], &left);
        // A track with no event at that time keeps its position.
        if (e < 0) continue;
        EVE_tdst_TrackParams* p = &list->pst_Params[i];
        p->uw_CurrentEvent = uint16_t(e);
        p->f_Time = left;
        // Counts as a fresh entry, so run-once and re-base events act again.
        p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Entered);
    }
}

// ------------------------------------------------------------ the loop

int EVE_PlayTrack(EVE_tdst_Track* track, EVE_tdst_TrackParams* p, bool report, float* leftover)
{
    // Spends the signed frame step event by event until none is left or the track stops. Returns 1
    // only when a reported cycle ends, with the unused time in leftover; the track is then parked
    // at the end of its last event.
    const uint32_t n = track->uw_NumEvents;
    if (!n || !track->pst_AllEvents) return 0;
    const float frame = TIM_gf_FrameTime;
    float dt = frame;
    const bool loop = (track->uw_Flags & EVE_C_TrackFlag_Loop) != 0;
    if (p->uw_CurrentEvent >= n) p->uw_CurrentEvent = uint16_t(n - 1);
    // A cycle reported earlier left the track parked here. The next forward step starts it again
    // from the first event.
    if (report && dt > 0.0f && p->uw_CurrentEvent == n - 1 && loop &&
        p->f_Time == Length(EVE_GetEvent(track, p, n - 1)))
    {
        p->uw_CurrentEvent = 0;
        p->f_Time = 0.0f;
        p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Entered);
    }
    // A cycle is reported only for the owner's own track, when the owner is animated and the last
    // event is a key. Other looping tracks wrap around within the same call.
    auto cycleReport = [&](const EVE_tdst_Event* last) {
        return report && EVE_gpst_Target == EVE_gpst_Owner && EVE_gpst_Owner &&
               (EVE_gpst_Owner->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && Type(last) == EVE_C_EventType_Key;
    };
    // Jumps that consume no time in a row; more than the event count means a go-to cycle.
    uint32_t idleJumps = 0;
    for (;;)
    {
        EVE_tdst_Event* ev = EVE_GetEvent(track, p, p->uw_CurrentEvent);
        EVE_gpst_CurrentEvent = ev;
        float len = Length(ev);
        EVE_gf_ConsumedBefore = frame - dt;
        float newTime = p->f_Time + dt;
        // The step goes past the event. At 0.4 s in an event of 0.5 s, a step of 0.25 s uses 0.1
        // and leaves 0.15 for what follows. Landing exactly on the end stays in this event.
        if (newTime > len)
        {
            EVE_gf_EventConsumed = len - p->f_Time;
            dt -= EVE_gf_EventConsumed;
            p->f_Time = len;
        }
        else if (newTime < 0.0f)
        {
            EVE_gf_EventConsumed = -p->f_Time;
            dt += p->f_Time;
            p->f_Time = 0.0f;
            // Drops a rounding remainder that would otherwise carry the track into the preceding
            // event.
            if (std::fabs(dt) < 1e-6f) dt = 0.0f;
        }
        else
        {
            EVE_gf_EventConsumed = dt;
            p->f_Time = newTime;
            dt = 0.0f;
        }
        if (EVE_gf_EventConsumed != 0.0f) idleJumps = 0;

        bool entered = (p->uw_Flags & EVE_C_ParamFlag_Entered) != 0;
        // Done before the handler runs, so the key is already read against the new reference. Only
        // a fresh entry re-bases, and never on a backward step.
        if ((ev->uw_Flags & EVE_C_EventFlag_Rebase) && !entered && frame >= 0.0f && EVE_gpst_CurrentData &&
            !(EVE_gpst_CurrentData->uw_Flags & EVE_C_ListFlag_KeepReference) && EVE_gb_Rebase)
            Rebase(EVE_gpst_Target);

        // Skipping the handler does not skip the event: its time has been used and the track moves
        // on as usual.
        if (!((ev->uw_Flags & EVE_C_EventFlag_RunOnce) && entered) && !Hidden(track->uw_Gizmo))
        {
            switch (Type(ev))
            {
            case EVE_C_EventType_AICode:
                // This leaves the switch only, so time still runs through the event while its code
                // is not run.
                if (Rewinding()) break;
                if (ev->uw_Flags & EVE_C_EventFlag_WaitFalse)
                    ERR_ReportFatal(0, __FILE__, __LINE__, "!(pst_Current->uw_Flags & 0x0008)",
                                    "EVE_C_EventFlag_WaitFalse no longer supported", nullptr, 1);
                if (ev->uw_Flags & EVE_C_EventFlag_WaitTrue)
                    ERR_ReportFatal(0, __FILE__, __LINE__, "!(pst_Current->uw_Flags & 0x0010)",
                                    "EVE_C_EventFlag_WaitTrue no longer supported", nullptr, 1);
                EVE_RunAIEvent(ev);
                break;
            case EVE_C_EventType_Key:
                // Keys the step merely passes through would be overwritten at once, so only the
                // one it ends in is applied. The last event is applied regardless, since the track
                // may stop there.
                if (dt == 0.0f || p->uw_CurrentEvent == n - 1) EVE_PlayKeyEvent(ev);
                break;
            case EVE_C_EventType_Snapshot:
                EVE_RestoreTrackSnapshot(EVE_gpst_Owner, ev);
                break;
            case EVE_C_EventType_GotoLabel:
            {
                int32_t at = EVE_FindLabel(track, ev->uw_Flags & EVE_C_EventFlag_LabelMask, nullptr);
                // The rest of the step continues at the label. With 3 events, 4 jumps in a row
                // without time passing are allowed; beyond that, or with an unknown label, the
                // go-to is passed like any plain event.
                if (at >= 0 && ++idleJumps <= n + 1)
                {
                    p->uw_Flags |= EVE_C_ParamFlag_Entered;
                    p->uw_CurrentEvent = uint16_t(at);
                    p->f_Time = 0.0f;
                    p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Entered);
                    continue;
                }
                break;
            }
            case EVE_C_EventType_GotoLabelAll:
            {
                float before = 0.0f;
                if (EVE_FindLabel(track, ev->uw_Flags & EVE_C_EventFlag_LabelMask, &before) >= 0)
                {
                    EVE_GotoLabelAllTracks(EVE_gpst_CurrentList, ev->uw_Flags & EVE_C_EventFlag_LabelMask, before);
                    EVE_gb_Restart = true;
                    // The remaining step is dropped and leftover is not written, because
                    // EVE_PlayTrackList plays the whole list again from its new positions.
                    return 0;
                }
                break;
            }
            case EVE_C_EventType_Record:
                EVE_PlayRecordEvent(ev);
                break;
            default:
                break;
            }
        }
        p->uw_Flags |= EVE_C_ParamFlag_Entered;
        // When rewinding stops inside a run-once event, its mark is cleared so that it can run
        // again once time goes forward.
        if (Rewinding() && (ev->uw_Flags & EVE_C_EventFlag_RunOnce) && std::fabs(dt) < 1e-6f)
            p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Entered);
        // A zero step still applies the current event once, but never moves to another.
        if (dt == 0.0f || frame == 0.0f) break;

        if (dt < 0.0f)
        {
            if (p->uw_CurrentEvent != 0)
            {
                p->uw_CurrentEvent--;
                // Going backwards enters the previous event at its end.
                p->f_Time = Length(EVE_GetEvent(track, p, p->uw_CurrentEvent));
                p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Entered);
                continue;
            }
            if (!loop) break;
            p->uw_CurrentEvent = uint16_t(n - 1);
            EVE_tdst_Event* last = EVE_GetEvent(track, p, n - 1);
            p->f_Time = Length(last);
            p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Entered);
            if (cycleReport(last))
            {
                // The time handed back is negative here.
                if (leftover) *leftover = dt;
                return 1;
            }
            if (++idleJumps > n + 1) break;
            continue;
        }
        if (p->uw_CurrentEvent == n - 1)
        {
            if (track->uw_Flags & EVE_C_TrackFlag_HoldAtEnd)
            {
                p->f_Time = len;
                // EVE_PlayTrackList skips a track that is not running, so it stays at its end
                // until something sets the flag again.
                p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Running);
                break;
            }
            if (!loop) break;
            p->uw_CurrentEvent = 0;
            p->f_Time = 0.0f;
            p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Entered);
            if (cycleReport(ev))
            {
                // Undoes the wrap, so the track rests on its final key while the caller decides
                // what to do with the leftover time.
                p->uw_CurrentEvent = uint16_t(n - 1);
                p->f_Time = len;
                if (leftover) *leftover = dt;
                return 1;
            }
            // A cycle of zero length never uses the step up.
            if (++idleJumps > n + 1) break;
            continue;
        }
        p->uw_CurrentEvent++;
        p->f_Time = 0.0f;
        p->uw_Flags &= uint16_t(~EVE_C_ParamFlag_Entered);
    }
    if (leftover) *leftover = dt;
    return 0;
}

// Plays each running track of the list for one frame. Returns true when track 0 reports the end of
// its cycle; the other tracks' reports are ignored.
bool EVE_PlayTrackList(EVE_tdst_TrackList* list, float* leftover)
{
    if (!list || !list->pst_Data || !list->pst_Params) return false;
    Context saved = Context::Save();
    EVE_gpst_CurrentList = list;
    EVE_gpst_CurrentData = list->pst_Data;
    OBJ_tdst_GameObject* owner = EVE_gpst_Owner;
    float factor = 1.0f;
    if (owner && owner->pst_Extended) factor = owner->pst_Extended->f_TimeFactor;
    // All tracks run at the owner's own speed, even those that drive another object.
    TIM_gf_FrameTime = saved.step * factor;
    MATH_tdst_Matrix* ownerRef = EVE_gpst_CurrentRefMatrix;
    bool ended = false;
    uint32_t restarts = 0;
    EVE_tdst_TrackListData* data = list->pst_Data;
    for (uint32_t i = 0; i < data->uw_NumTracks; i++)
    {
        EVE_tdst_Track* track = &data->pst_AllTracks[i];
        EVE_tdst_TrackParams* p = &list->pst_Params[i];
        OBJ_tdst_GameObject* target = track->pst_GameObject ? static_cast<OBJ_tdst_GameObject*>(track->pst_GameObject) : owner;
        // Outside the world pass, a track from the third on that starts with a key is skipped when
        // its target is not linked or is hidden this frame. Its time stands still meanwhile.
        if (!EVE_gb_WorldPass && i >= 2 && track->uw_NumEvents && Type(&track->pst_AllEvents[0]) == EVE_C_EventType_Key &&
            target && !(OBJ_b_IsLinked(target) && !OBJ_b_IsHiddenThisFrame(target)))
        {
            if ((target->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && target->pst_Base && target->pst_Base->p_VisualOrAnim)
                static_cast<ANI_tdst_Anim*>(target->pst_Base->p_VisualOrAnim)->uc_Flags &= uint8_t(~0x01u);
            continue;
        }
        if (!(p->uw_Flags & EVE_C_ParamFlag_Running) || (p->uw_Flags & EVE_C_ParamFlag_Paused)) continue;
        EVE_gpst_CurrentTrack = track;
        EVE_gpst_CurrentParam = p;
        EVE_gpst_Target = target;
        // A track naming its own object uses that object's reference; the others share the one the
        // caller set, which need not be the owner's own.
        EVE_gpst_CurrentRefMatrix = track->pst_GameObject ? OBJ_GetExtraMatrix(target) : ownerRef;
        EVE_gb_Restart = false;
        float left = 0.0f;
        if (EVE_PlayTrack(track, p, true, &left) && i == 0)
        {
            ended = true;
            // Converted back to unscaled time: with a factor of 2, 0.02 s left on the track is
            // 0.01 s for the caller. A factor of 0 reports nothing left.
            if (leftover) *leftover = factor != 0.0f ? left / factor : 0.0f;
        }
        if (EVE_gb_WorldPass && target)
        {
            if (target->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix)
            {
                // Lowered around the call, so tracks played from it follow the ordinary rules and
                // do not enter this branch again.
                EVE_gb_WorldPass = false;
                ANI_ApplyActionPlayersNow(target, 3);
                EVE_gb_WorldPass = true;
            }
            if ((target->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && target->pst_Base && target->pst_Base->pst_Dynamics)
                target->pst_Base->pst_Dynamics->ul_Flags |= 0x800000u;
        }
        // A go-to in every track plays the list again from track 0; a list
        // whose go-tos keep sending it back is stopped after one round per track.
        if (EVE_gb_Restart)
        {
            EVE_gb_Restart = false;
            // The loop's increment wraps the index to 0. A list of 4 tracks may restart 4 times;
            // after that, it simply goes on with the next track.
            if (++restarts <= data->uw_NumTracks) i = uint32_t(-1);
        }
    }
    saved.Restore();
    return ended;
}

// Plays a single track outside any list, by a step the caller gives and without the owner's time
// factor. Cycle ends are not reported, so a looping track wraps silently.
void EVE_PlayRecordedTrack(OBJ_tdst_GameObject* owner, EVE_tdst_TrackListData* data, EVE_tdst_TrackParams* params,
                           EVE_tdst_Track* track, float step)
{
    Context saved = Context::Save();
    bool wasPlayback = EVE_gb_RecorderPlayback;
    EVE_gb_RecorderPlayback = true;
    EVE_gpst_Owner = owner;
    EVE_gpst_CurrentData = data;
    // With no list, a go-to in all tracks has no other tracks to move.
    EVE_gpst_CurrentList = nullptr;
    EVE_gpst_CurrentTrack = track;
    EVE_gpst_CurrentParam = params;
    EVE_gpst_Target = track->pst_GameObject ? static_cast<OBJ_tdst_GameObject*>(track->pst_GameObject) : owner;
    EVE_gpst_CurrentRefMatrix = EVE_gpst_Target ? OBJ_GetExtraMatrix(EVE_gpst_Target) : nullptr;
    TIM_gf_FrameTime = step;
    EVE_PlayTrack(track, params, false, nullptr);
    EVE_gb_RecorderPlayback = wasPlayback;
    saved.Restore();
}

void EVE_PlayObjectTracks(OBJ_tdst_GameObject* o)
{
    if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_Live) || (o->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled)) return;
    if (!o->pst_Extended || !o->pst_Extended->pst_Events) return;
    EVE_tdst_ObjectTracks* tracks = o->pst_Extended->pst_Events;
    EVE_tdst_TrackList* list = tracks->pst_List;
    if (!list || !list->pst_Data) return;
    if (!list->pst_Params)
    {
        // A list queued by the object reader: its holder's reference and params.
        list->pst_Data->l_NbRefs++;
        EVE_ResolveTrackList(list->pst_Data);
        EVE_InitTrackParams(list, list->pst_Data);
        EVE_ResetAllTracks(list);
    }
    // Checked after the setup above, so a list held back by its display marker is still prepared.
    if ((tracks->uw_ExtraFlags & 0x0004) && !tracks->uc_DisplayMarker) return;
    OBJ_tdst_GameObject* savedOwner = EVE_gpst_Owner;
    MATH_tdst_Matrix* savedRef = EVE_gpst_CurrentRefMatrix;
    EVE_gpst_Owner = o;
    // Tracks that name no object are played against the owner's reference, so it must be in place
    // before the list starts.
    EVE_gpst_CurrentRefMatrix = OBJ_GetExtraMatrix(o);
    EVE_PlayTrackList(list, nullptr);
    EVE_gpst_Owner = savedOwner;
    EVE_gpst_CurrentRefMatrix = savedRef;
}

void EVE_PlayWorldTracks(WOR_tdst_World* world)
{
    if (!world) return;
    // Saved rather than simply cleared afterwards, so a nested call leaves an outer world pass in
    // force.
    bool was = EVE_gb_WorldPass;
    EVE_gb_WorldPass = true;
    WOR_ForEachObject(&world->st_EngineTables.st_Events,
                      [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { EVE_PlayObjectTracks(o); });
    EVE_gb_WorldPass = was;
}

void EVE_World_RunTracks(WOR_tdst_World* world)
{
    EVE_PlayWorldTracks(world);
}
