// Recorded states of the time recorder: preallocation, recording, playback.

#include "anim/EVErecord.h"

#include <algorithm>
#include <cstring>

#include "ai/AIhandles.h"
#include "anim/ANIplayer.h"
#include "anim/EVEplay.h"
#include "anim/TIMErecorder.h"
#include "collision/COLstruct.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "modifier/MDFbridge.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFrope.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHquaternion.h"

// Keeps an object's past states in preallocated track events and writes them back when the track
// is played again. EVE_PreallocTrackEvent makes a ring of events with one fixed-size record slot
// each, and it must run first, because the recorders trust the size and kind it stores in each
// header. EVE_RecordState then copies live state into a slot, and EVE_PlayRecordEvent puts it back
// on EVE_gpst_Target, taking time and the following event from the current track and parameters.
// Some kinds blend towards the next record, others are written back as they stand. Blend weights
// are not applied here: EVE_gst_BlendRestore only points at them inside the records.
EVE_tdst_BlendRestore EVE_gst_BlendRestore = {};

namespace
{
constexpr uint16_t kSnapshot = EVE_C_EventType_Snapshot;
// Bounds the fixed array in Type31Record. Recording stops at ten instances and restoring clamps to
// ten, so an eleventh is never stored.
constexpr uint32_t kMaxType31Records = 10;

// In-memory layouts of the kinds beyond kind 1 (payload after the header).
struct AIStateRecord
{
    EVE_tdst_RecordHeader st_Header;
    uint32_t aul_Cursors[5];
    uint32_t aul_Functions[5];
    // A whole action record with its own header. It is filled only when EVE_RecordAIState is given
    // an action event and the object has anims, and it is read back through EVE_GetAIStateAction.
    EVE_tdst_ActionRecord st_Action;
    float f_ActionSeconds;
    uint32_t ul_VariableSize;  ///< the variables follow
};
// The variables start at s + 1, which is byte 72: 4 for the header, 20 cursors, 20 functions, 20
// action, 4 seconds, 4 size. A new field moves them and enlarges each slot.
static_assert(sizeof(AIStateRecord) == 72);

struct DynamicsRecord
{
    EVE_tdst_RecordHeader st_Header;
    MATH_tdst_Vector st_Momentum, st_Force;
    MATH_tdst_Vector st_Friction, st_Gravity;  ///< with the forces record
    MATH_tdst_Vector st_Spin;                  ///< with the rotation record
    float f_InvMass, f_SpeedLimit, f_VerticalSpeedLimit, f_ContactThreshold;
    uint32_t ul_Flags;
    uint16_t uw_ZoneActive, uw_ZoneFilter;
    uint8_t uc_CobsActive, uc_RotationFlags;
};
static_assert(sizeof(DynamicsRecord) == 92);

struct FatherRecord
{
    EVE_tdst_RecordHeader st_Header;
    uint32_t ul_Spare;
    // The father's raw address. The record does not own the object, so the value means something
    // only while that father exists. Its pointer size is also why slots need 8-byte alignment in
    // 64-bit builds.
    uintptr_t ul_Father;  ///< EVE_C_NoFather when detached
    MATH_tdst_Matrix st_Local;
};

// Nodes from index 20 on are neither recorded nor restored; both loops stop at this bound or at
// the rope's own node count.
constexpr uint32_t kRopeKinds = 20;
struct RopeRecord
{
    EVE_tdst_RecordHeader st_Header;
    uint32_t ul_Flags;
    float f_TurnSpeed, f_TurnFactor, f_TurnAngle, f_TurnAccel, f_TurnRamp;
    float f_Envelope, f_AccelerationTime;
    uint32_t aul_NodeKinds[kRopeKinds];
};
static_assert(sizeof(RopeRecord) == 116);

// Gives null when the object has no such modifier and also when the modifier has no data, so the
// rope kind tests one pointer and does nothing in either case.
MDF_tdst_Rope* RopeOf(OBJ_tdst_GameObject* o)
{
    MDF_tdst_Modifier* m = MDF_FindModifier(o, 20, true, 0);
    return m ? static_cast<MDF_tdst_Rope*>(m->p_Data) : nullptr;
}

struct VerticesRecord
{
    EVE_tdst_RecordHeader st_Header;
    uint32_t ul_Count;  ///< the vectors follow
};

struct BlendRecord
{
    EVE_tdst_RecordHeader st_Header;
    uint32_t ul_Zero;
    // Channel i is stored at index i - 1, and channel 0 is not recorded.
    float af_Weights[7];  ///< channels 1 to 7
};
static_assert(sizeof(BlendRecord) == 36);

struct SecondaryRecord
{
    EVE_tdst_RecordHeader st_Header;
    // -1 means that no secondary action was playing, which playback turns into a stop.
    int32_t l_Action;
};

struct Type31Record
{
    EVE_tdst_RecordHeader st_Header;
    uint32_t ul_Zero;
    uint32_t ul_Count;
    // Held inline at full length, so the slot has the same size whatever number of instances the
    // modifier has when the track is made.
    MDF_tdst_InstanceRecord ast_Records[kMaxType31Records];
};

struct SnapshotEntry
{
    float f_Time;
    uint16_t uw_CurrentEvent;
    uint16_t uw_Flags;
};
struct SnapshotRecord
{
    EVE_tdst_RecordHeader st_Header;
    uint32_t ul_Count;  ///< the entries follow
};

// Works because each record begins with its header, so both share one address. Nothing is checked
// here: the caller must have tested the kind first.
template <typename T>
T* As(EVE_tdst_RecordHeader* r)
{
    return reinterpret_cast<T*>(r);
}

// Rounds up to a multiple of 8: 92 becomes 96, and 96 stays 96.
uint32_t Align8(uint32_t n) { return (n + 7u) & ~7u; }

// The masked translation bits are used as a number of 12-byte vectors. With one vector and a
// quaternion the values take 12 + 16 = 28 bytes, so the size is 32; with an end value they are
// doubled to 56 and the size is 60. The 4-byte header is counted once.
uint32_t KeySize(uint16_t keyFlags)
{
    uint32_t value = 12u * (keyFlags & EVE_C_KeyFlag_TranslationMask);
    if (keyFlags & EVE_C_KeyFlag_Matrix) value += 68;
    if (keyFlags & EVE_C_KeyFlag_Quaternion) value += 16;
    if (keyFlags & EVE_C_KeyFlag_EndValue) value *= 2;
    return 4 + value;
}

// Both the identity flag and the extended block are needed before pst_AI is read, so an object
// whose AI flag is off counts as having no AI.
AI_tdst_Instance* Instance(OBJ_tdst_GameObject* o)
{
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) && o->pst_Extended ? o->pst_Extended->pst_AI : nullptr;
}

ANI_tdst_ActionPlayer* MainPlayer(OBJ_tdst_GameObject* o)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(o);
    return anim ? anim->apst_Players[0] : nullptr;
}

/// The event after e on the current track, or null at its end.
const EVE_tdst_Event* NextEvent(const EVE_tdst_Event* e)
{
    EVE_tdst_Track* track = EVE_gpst_CurrentTrack;
    EVE_tdst_TrackParams* p = EVE_gpst_CurrentParam;
    // The index is widened before the addition, so 65535 + 1 does not wrap to 0. With three events
    // and current event 2, 3 >= 3 gives null. The index comes from the parameters and not from e,
    // so e has to be the current event.
    if (!track || !p || uint32_t(p->uw_CurrentEvent) + 1 >= track->uw_NumEvents) return nullptr;
    const EVE_tdst_Event* next = EVE_GetEvent(track, p, p->uw_CurrentEvent + 1u);
    // A lookup that hands back e itself counts as no next event, so nothing blends a record with
    // itself as if it were its successor.
    return next && next != e ? next : nullptr;
}

/// Event time in seconds of recorded time, and the event's fraction done.
float EventSeconds() { return EVE_gpst_CurrentParam ? EVE_gpst_CurrentParam->f_Time / CTimeRecorder::TickScale : 0; }
// Gives 0 at the start and 1 at the end; an event half played gives 0.5. A zero duration returns 0
// before the division, which leaves the event's own record unblended, and the clamp keeps a time
// past the end from extrapolating.
float EventFraction(const EVE_tdst_Event* e)
{
    if (!EVE_gpst_CurrentParam || !e->uw_Duration) return 0.0f;
    return std::clamp(EVE_gpst_CurrentParam->f_Time / (float(e->uw_Duration) / EVE_Cf_UnitsPerSecond), 0.0f, 1.0f);
}
// Lets one-time states be written on entry and then left alone while time moves on inside the
// event. The small tolerance accepts a time that is not exactly zero, and playing without current
// parameters counts as a start.
bool AtEventStart() { return !EVE_gpst_CurrentParam || EVE_gpst_CurrentParam->f_Time <= 0.001f; }

void MarkEntered()
{
    if (EVE_gpst_CurrentParam) EVE_gpst_CurrentParam->uw_Flags |= EVE_C_ParamFlag_Entered;
}

void RecordAction(EVE_tdst_ActionRecord* r, OBJ_tdst_GameObject* o)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(o);
    // The defaults go in before the null test, so an object without anims leaves a record that
    // EVE_RestoreActionState ignores, and not what the ring slot held before.
    r->l_Action = r->l_Pending = r->l_Queued = -1;
    r->f_Frequency = -1.0f;
    if (!anim) return;
    // The cast through int16_t turns a stored 0xFFFF into -1, the value that restoring tests for.
    r->l_Action = int16_t(anim->uw_CurrentAction);
    r->l_Pending = int16_t(anim->uw_PendingAction);
    r->l_Queued = anim->uw_PendingFrame;
    if (anim->apst_Players[0]) r->f_Frequency = anim->apst_Players[0]->st_Player.f_Frequency;
}

COL_tdst_ObjectCollision* Collision(OBJ_tdst_GameObject* o)
{
    return o->pst_Extended ? o->pst_Extended->pst_Collision : nullptr;
}

// Without dynamics the record stays as it was, zone and collision masks included. Friction,
// gravity and spin are written only when their blocks exist; ul_Flags is saved with them and tells
// which of them applied.
void RecordDynamics(DynamicsRecord* r, OBJ_tdst_GameObject* o)
{
    const DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
    if (!d) return;
    r->st_Momentum = d->st_Momentum;
    r->st_Force = d->st_Force;
    if ((d->ul_Flags & DYN_C_HasForces) && d->pst_Forces)
    {
        r->st_Friction = MATH_tdst_Vector{d->pst_Forces->af_Friction[0], d->pst_Forces->af_Friction[1],
                                          d->pst_Forces->af_Friction[2]};
        r->st_Gravity = d->pst_Forces->st_Gravity;
    }
    if ((d->ul_Flags & DYN_C_Rotating) && d->pst_Rotation)
    {
        r->st_Spin = d->pst_Rotation->st_Spin;
        r->uc_RotationFlags = d->pst_Rotation->uc_Flags;
    }
    r->f_InvMass = d->f_InvMass;
    r->f_SpeedLimit = d->f_SpeedLimit;
    r->f_VerticalSpeedLimit = d->f_VerticalSpeedLimit;
    r->f_ContactThreshold = d->f_ContactThreshold;
    r->ul_Flags = d->ul_Flags;
    if (COL_tdst_ObjectCollision* c = Collision(o))
    {
        // The comma puts both assignments under the one condition, so neither mask is touched
        // without a zone set.
        if (c->pst_ZoneSet) r->uw_ZoneActive = c->pst_ZoneSet->uw_ActiveMask, r->uw_ZoneFilter = c->pst_ZoneSet->uw_FilterMask;
        if (c->pst_CollisionSet) r->uc_CobsActive = c->pst_CollisionSet->uc_ActiveMask;
    }
}

void RestoreDynamics(const DynamicsRecord* r, OBJ_tdst_GameObject* o)
{
    DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
    if (!d) return;
    d->st_Momentum = r->st_Momentum;
    d->st_Force = r->st_Force;
    d->f_InvMass = r->f_InvMass;
    d->f_SpeedLimit = r->f_SpeedLimit;
    d->f_VerticalSpeedLimit = r->f_VerticalSpeedLimit;
    d->f_ContactThreshold = r->f_ContactThreshold;
    // The flags are set before the forces and rotation parts, because the tests below read
    // d->ul_Flags and must see the recorded state. The call is skipped when nothing differs.
    if (r->ul_Flags != d->ul_Flags) DYN_SetFlags(d, r->ul_Flags, d->ul_Flags);
    if ((d->ul_Flags & DYN_C_HasForces) && d->pst_Forces)
    {
        d->pst_Forces->af_Friction[0] = r->st_Friction.x;
        d->pst_Forces->af_Friction[1] = r->st_Friction.y;
        d->pst_Forces->af_Friction[2] = r->st_Friction.z;
        d->pst_Forces->st_Gravity = r->st_Gravity;
    }
    if ((d->ul_Flags & DYN_C_Rotating) && d->pst_Rotation)
    {
        d->pst_Rotation->st_Spin = r->st_Spin;
        d->pst_Rotation->uc_Flags = r->uc_RotationFlags;
    }
    if (COL_tdst_ObjectCollision* c = Collision(o))
    {
        if (c->pst_ZoneSet) c->pst_ZoneSet->uw_ActiveMask = r->uw_ZoneActive, c->pst_ZoneSet->uw_FilterMask = r->uw_ZoneFilter;
        if (c->pst_CollisionSet) c->pst_CollisionSet->uc_ActiveMask = r->uc_CobsActive;
    }
}

// An object counts as attached only with both the identity flag and a hierarchy block. Otherwise
// EVE_C_NoFather is stored and st_Local is left alone, since restoring does not read it in that
// case.
void RecordFather(FatherRecord* r, OBJ_tdst_GameObject* o)
{
    const OBJ_tdst_Hierarchy* h = o->pst_Base ? o->pst_Base->pst_Hierarchy : nullptr;
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && h)
    {
        r->ul_Father = reinterpret_cast<uintptr_t>(h->pst_Father);
        r->st_Local = h->st_LocalMatrix;
    }
    else
        r->ul_Father = EVE_C_NoFather;
}

void RestoreFather(const FatherRecord* r, OBJ_tdst_GameObject* o)
{
    if (r->ul_Father == EVE_C_NoFather)
    {
        // Detaching only drops the identity flag; the father pointer and local matrix in the
        // hierarchy block are not cleared here.
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Hierarchy, o->ul_IdentityFlags);
        return;
    }
    // The flag is raised before pst_Hierarchy is read, so a block put in place by the change is
    // the one that receives the father and matrix. If there is still none, nothing more is
    // written.
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy, o->ul_IdentityFlags);
    if (OBJ_tdst_Hierarchy* h = o->pst_Base ? o->pst_Base->pst_Hierarchy : nullptr)
    {
        h->pst_Father = reinterpret_cast<OBJ_tdst_GameObject*>(r->ul_Father);
        h->st_LocalMatrix = r->st_Local;
    }
}

void RestoreType31(Type31Record* r, const Type31Record* next, float f, OBJ_tdst_GameObject* o)
{
    MDF_tdst_Modifier* m = MDF_FindType31(o);
    if (!m) return;
    const uint32_t n = std::min(r->ul_Count, kMaxType31Records);
    // The live count is brought to the recorded one first. The data is fetched after that, and the
    // loop also checks l_Count, so it never writes past what the modifier reports.
    MDF_Type31_SetRecordCount(m, int32_t(n));
    auto* d = static_cast<MDF_tdst_Instances*>(m->p_Data);
    if (!d || !d->pst_Records) return;
    for (uint32_t i = 0; i < n && int32_t(i) < d->l_Count; ++i)
    {
        const MDF_tdst_InstanceRecord& a = r->ast_Records[i];
        // When there is no next record, or it holds fewer instances, b is a itself and the
        // instance stays at its recorded pose for any fraction.
        const MDF_tdst_InstanceRecord& b = next && i < next->ul_Count ? next->ast_Records[i] : a;
        MDF_tdst_InstanceRecord& out = d->pst_Records[i];
        MATH_tdst_Quaternion qa, qb, q;
        MATH_MatrixToQuaternion(&qa, &a.st_Matrix);
        MATH_MatrixToQuaternion(&qb, &b.st_Matrix);
        // Rotation is interpolated as quaternions and translation separately as a vector, because
        // blending matrix elements directly would not keep the axes at unit length.
        MATH_SlerpQuaternion(&q, &qa, &qb, f, true);
        const MATH_tdst_Vector t = a.st_Matrix.T;
        MATH_QuaternionToMatrix(&out.st_Matrix, &q);
        // The translation goes in after the matrix conversion, so whatever that call leaves in T
        // is replaced.
        MATH_BlendVector(&out.st_Matrix.T, &t, &b.st_Matrix.T, f);
        // These two are not blended: they hold the earlier record's values until the next event
        // becomes current.
        out.ul_Object = a.ul_Object;
        out.ul_Enabled = a.ul_Enabled;
    }
}
}  // namespace

// Sizes one record from the type, then makes the whole ring at once so that recording needs no
// allocation. flagsOrKind holds key flags for key events and the record kind for record events.
// Vertices without a bridge, type 31 without its modifier and unhandled kinds return early and
// leave the track without events.
void EVE_PreallocTrackEvent(EVE_tdst_Track* track, EVE_tdst_TrackParams* params, uint16_t type, uint16_t flagsOrKind,
                            OBJ_tdst_GameObject* object)
{
    uint32_t size = 0;
    uint16_t eventFlags = type;
    switch (type)
    {
    case EVE_C_EventType_Key: size = KeySize(flagsOrKind); break;
    case kSnapshot:
    {
        EVE_tdst_TrackList* own = object ? EVE_GetObjectTrackList(object) : nullptr;
        const uint32_t n = own && own->pst_Data ? own->pst_Data->uw_NumTracks : 0;
        // The room is fixed by the object's track count at this moment: three tracks need 8 + 3 *
        // 8 = 32 bytes.
        size = uint32_t(sizeof(SnapshotRecord)) + n * uint32_t(sizeof(SnapshotEntry));
        eventFlags = kSnapshot | EVE_C_EventFlag_RunOnce;
        break;
    }
    case EVE_C_EventType_Record:
        switch (flagsOrKind)
        {
        case EVE_C_Record_Action: size = sizeof(EVE_tdst_ActionRecord); break;
        case EVE_C_Record_AIState:
        {
            AI_tdst_Instance* ai = object ? Instance(object) : nullptr;
            // The AI variables follow the fixed part, with the size they have now. If they grow
            // later, EVE_RecordAIState copies only what fits.
            size = uint32_t(sizeof(AIStateRecord)) + (ai ? ai->ul_VariableSize : 0);
            break;
        }
        case EVE_C_Record_Dynamics: size = sizeof(DynamicsRecord); break;
        case EVE_C_Record_Father:
        case EVE_C_Record_Hierarchy: size = sizeof(FatherRecord); break;
        case EVE_C_Record_Rope: size = sizeof(RopeRecord); break;
        case EVE_C_Record_Vertices:
        {
            const MDF_tdst_Bridge* bridge = object ? MDF_FindType29(object) : nullptr;
            if (!bridge) return;  // the polyline of the object's bridge
            size = uint32_t(sizeof(VerticesRecord)) + 12u * bridge->ul_PointCount;
            break;
        }
        case EVE_C_Record_Blend: size = sizeof(BlendRecord); break;
        case EVE_C_Record_Secondary: size = sizeof(SecondaryRecord); break;
        case EVE_C_Record_Type31:
            if (!object || !MDF_FindType31(object)) return;
            size = sizeof(Type31Record);
            break;
        default: return;  // kinds whose owners are not built here record nothing
        }
        // The four kinds left without the run-once flag depend on how far time has gone into the
        // event: action and secondary take it as their play time, vertices and type 31 as a blend
        // fraction.
        if (flagsOrKind != EVE_C_Record_Action && flagsOrKind != EVE_C_Record_Vertices &&
            flagsOrKind != EVE_C_Record_Secondary && flagsOrKind != EVE_C_Record_Type31)
            eventFlags |= EVE_C_EventFlag_RunOnce;
        break;
    case EVE_C_EventType_AICode:
    case EVE_C_EventType_GotoLabel:
    case EVE_C_EventType_GotoLabelAll:
        ERR_ReportFatal(0, "EVEinit", __LINE__, "", "Unsupported event type in EVE_PreallocTrackEvent", nullptr, 1);
    default:
        ERR_ReportFatal(0, "EVEinit", __LINE__, "", "Unknown Event type in EVE_PreallocTrackEvent", nullptr, 1);
    }
    const uint32_t capacity = params->uw_RingCapacity;
    // A track that already has events keeps its block, so a repeated call neither leaks it nor
    // wipes what was recorded. A capacity of zero allocates nothing.
    if (!capacity || track->pst_AllEvents) return;
    const uint32_t slot = Align8(size);
    const uint32_t eventsBytes = Align8(capacity * uint32_t(sizeof(EVE_tdst_Event)));
    // One block holds the event array and then the slots, each part rounded to 8 bytes. For
    // dynamics records of 92 bytes the slot is 96, so with capacity 4 the slots take 384 bytes and
    // slot 2 begins 192 bytes after the events.
    auto* block = static_cast<uint8_t*>(OBJ_p_Alloc(eventsBytes + capacity * slot));
    std::memset(block, 0, eventsBytes + capacity * slot);
    // p_DataBlock and pst_AllEvents are the same address, and the records lie in the same
    // allocation, so there is one block to free and not two or three.
    track->p_DataBlock = block;
    track->pst_AllEvents = reinterpret_cast<EVE_tdst_Event*>(block);
    // The ring is allocated but empty: uw_RingCapacity says how many events there is room for,
    // uw_NumEvents how many count as present.
    track->uw_NumEvents = 0;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        EVE_tdst_Event& e = track->pst_AllEvents[i];
        e.uw_Flags = eventFlags;
        auto* r = reinterpret_cast<EVE_tdst_RecordHeader*>(block + eventsBytes + i * slot);
        // This is the exact size and not the rounded slot, because the recorders work out their
        // room from it. A bridge of 10 points gives 128 bytes, and (128 - 8) / 12 is 10 again.
        r->uw_Size = uint16_t(size);
        // For key events the kind field carries the key flags, which EVE_RecordState tests to
        // choose what to write.
        r->uw_Kind = type == EVE_C_EventType_Record ? flagsOrKind : type == kSnapshot ? kSnapshot : flagsOrKind;
        e.ul_Data = reinterpret_cast<uintptr_t>(r);
        // Needed after the zero fill, because a zeroed action field would read as action 0 and not
        // as no action.
        EVE_ClearRecordEvent(&e);
    }
}

// Resets the kinds that have a "no action" value and leaves other payloads as they are. The type
// is tested first, since key events keep flags in uw_Kind and these could equal a record kind's
// number.
void EVE_ClearRecordEvent(EVE_tdst_Event* event)
{
    EVE_tdst_RecordHeader* r = EVE_GetRecord(event);
    if (!r || (event->uw_Flags & EVE_C_EventFlag_TypeMask) != EVE_C_EventType_Record) return;
    if (r->uw_Kind == EVE_C_Record_Action)
    {
        auto* a = As<EVE_tdst_ActionRecord>(r);
        a->l_Action = a->l_Pending = -1;
        a->l_Queued = 0xFFFF;
        a->f_Frequency = -1.0f;
    }
    else if (r->uw_Kind == EVE_C_Record_Secondary)
        As<SecondaryRecord>(r)->l_Action = -1;
}

// Chooses by event type first: keys take the object's matrix, snapshots its track states, and the
// remaining types go by record kind. The record's size and kind must come from
// EVE_PreallocTrackEvent; a kind without a case records nothing.
void EVE_RecordState(EVE_tdst_Event* event, OBJ_tdst_GameObject* o)
{
    EVE_tdst_RecordHeader* r = EVE_GetRecord(event);
    if (!r || !o) return;
    const uint16_t type = event->uw_Flags & EVE_C_EventFlag_TypeMask;
    if (type == EVE_C_EventType_Key)
    {
        uint8_t* payload = reinterpret_cast<uint8_t*>(r + 1);
        if (r->uw_Kind & EVE_C_KeyFlag_TranslationMask) std::memcpy(payload, &o->pst_Matrices->T, 12);
        if (r->uw_Kind & EVE_C_KeyFlag_Quaternion)
        {
            MATH_tdst_Quaternion q;
            MATH_MatrixToQuaternion(&q, o->pst_Matrices);
            EVE_SetKeyQuaternion(payload, &q);
        }
        return;
    }
    if (type == kSnapshot)
    {
        auto* s = As<SnapshotRecord>(r);
        EVE_tdst_TrackList* own = EVE_GetObjectTrackList(o);
        auto* entries = reinterpret_cast<SnapshotEntry*>(s + 1);
        // Turns the slot size back into a number of entries: 32 bytes give (32 - 8) / 8 = 3.
        // Tracks added since the slot was made are left out.
        const uint32_t room = (r->uw_Size - uint32_t(sizeof(SnapshotRecord))) / uint32_t(sizeof(SnapshotEntry));
        s->ul_Count = 0;
        for (uint32_t i = 0; own && own->pst_Params && own->pst_Data && i < own->pst_Data->uw_NumTracks && i < room; ++i)
        {
            const EVE_tdst_TrackParams& p = own->pst_Params[i];
            entries[s->ul_Count++] = SnapshotEntry{p.f_Time, p.uw_CurrentEvent, p.uw_Flags};
        }
        return;
    }
    switch (r->uw_Kind)
    {
    case EVE_C_Record_Action: RecordAction(As<EVE_tdst_ActionRecord>(r), o); break;
    // This path supplies no action, so only cursors, functions and variables are taken. A caller
    // that wants the action kept as well calls EVE_RecordAIState itself.
    case EVE_C_Record_AIState: EVE_RecordAIState(event, o, nullptr, 0.0f); break;
    case EVE_C_Record_Dynamics: RecordDynamics(As<DynamicsRecord>(r), o); break;
    case EVE_C_Record_Rope:
        if (const MDF_tdst_Rope* rope = RopeOf(o))
        {
            auto* k = As<RopeRecord>(r);
            k->ul_Flags = rope->ul_Flags;
            k->f_TurnSpeed = rope->f_TurnSpeed, k->f_TurnFactor = rope->f_TurnFactor, k->f_TurnAngle = rope->f_TurnAngle;
            k->f_TurnAccel = rope->f_TurnAccel, k->f_TurnRamp = rope->f_TurnRamp;
            k->f_Envelope = rope->st_Swing.m_fEnvelope, k->f_AccelerationTime = rope->st_Swing.m_fAccelarationTime;
            // Entries past the rope's last node are set to 0, so a reused slot keeps no kinds from
            // an earlier recording.
            for (uint32_t i = 0; i < kRopeKinds; ++i)
                k->aul_NodeKinds[i] = i < rope->ul_NodeCount && rope->pst_Nodes ? rope->pst_Nodes[i].ul_Kind : 0;
        }
        break;
    case EVE_C_Record_Vertices:
        if (const MDF_tdst_Bridge* bridge = MDF_FindType29(o))
        {
            auto* v = As<VerticesRecord>(r);
            const uint32_t room = (r->uw_Size - uint32_t(sizeof(VerticesRecord))) / 12u;
            // Clamped to the slot's room, and zero when the bridge has no positions, in which case
            // the copy is skipped.
            v->ul_Count = std::min(room, bridge->pst_Pos ? bridge->ul_PointCount : 0u);
            if (v->ul_Count) std::memcpy(v + 1, bridge->pst_Pos, 12u * v->ul_Count);
        }
        break;
    case EVE_C_Record_Father:
    case EVE_C_Record_Hierarchy: RecordFather(As<FatherRecord>(r), o); break;
    case EVE_C_Record_Blend:
    {
        auto* b = As<BlendRecord>(r);
        ANI_tdst_ActionPlayer* main = MainPlayer(o);
        const uint32_t n = main ? ANI_Player_ChannelCount(&main->st_Player) : 0;
        // Channels the player does not have are stored with weight 0. With three channels, indices
        // 0 and 1 get the weights of channels 1 and 2, and the other five are 0.
        for (uint32_t i = 1; i < 8; ++i) b->af_Weights[i - 1] = i < n ? main->st_Player.pst_Channels[i].f_Weight : 0.0f;
        break;
    }
    case EVE_C_Record_Secondary:
    {
        ANI_tdst_Anim* anim = ANI_GetAnim(o);
        // The player bit and the player pointer must both be present; a player that exists with
        // its bit off is recorded as -1.
        const bool plays = anim && (anim->uc_Players & 0x10) && anim->pst_SecondaryPlayer;
        As<SecondaryRecord>(r)->l_Action = plays ? anim->pst_SecondaryPlayer->w_Action : -1;
        break;
    }
    case EVE_C_Record_Type31:
    {
        auto* t = As<Type31Record>(r);
        MDF_tdst_Modifier* m = MDF_FindType31(o);
        const auto* d = m ? static_cast<const MDF_tdst_Instances*>(m->p_Data) : nullptr;
        t->ul_Count = 0;
        for (int32_t i = 0; d && d->pst_Records && i < d->l_Count && i < int32_t(kMaxType31Records); ++i)
            t->ast_Records[t->ul_Count++] = d->pst_Records[i];
        break;
    }
    default: break;
    }
}

// Fills an AI state record with the script position and a copy of the variables, and optionally
// with the action playing at that time and its seconds, so that both can be restored from one
// event. It does nothing for another kind of record or an object without AI.
void EVE_RecordAIState(EVE_tdst_Event* event, OBJ_tdst_GameObject* o, const EVE_tdst_Event* actionEvent, float seconds)
{
    EVE_tdst_RecordHeader* r = EVE_GetRecord(event);
    AI_tdst_Instance* ai = o ? Instance(o) : nullptr;
    if (!r || r->uw_Kind != EVE_C_Record_AIState || !ai) return;
    auto* s = As<AIStateRecord>(r);
    AI_GetCursorWords(ai, s->aul_Cursors);
    std::memcpy(s->aul_Functions, ai->aul_TrackFunctions, sizeof s->aul_Functions);
    const EVE_tdst_RecordHeader* action = EVE_GetRecord(actionEvent);
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && action && action->uw_Kind == EVE_C_Record_Action)
    {
        std::memcpy(&s->st_Action, action, sizeof s->st_Action);
        s->f_ActionSeconds = seconds;
    }
    // The room was sized when the track was made: copy what fits.
    const uint32_t room = r->uw_Size - uint32_t(sizeof(AIStateRecord));
    // A slot made for 64 bytes of variables has size 136 and so room for 64. If the instance now
    // has 80 bytes, the first 64 are copied and ul_VariableSize says 64.
    s->ul_VariableSize = std::min(room, ai->ul_VariableSize);
    if (ai->puc_Variables && s->ul_VariableSize) std::memcpy(s + 1, ai->puc_Variables, s->ul_VariableSize);
}

// Sets the recorded action from its beginning, restores its frequency, moves it to t and then puts
// back the pending action. A record with action -1, or an object without a main player, is left
// untouched. Without an action kit the object is only stepped by the frame time and the record is
// not used.
void EVE_RestoreActionState(OBJ_tdst_GameObject* o, const EVE_tdst_ActionRecord* r, float t)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(o);
    ANI_tdst_ActionPlayer* main = anim ? anim->apst_Players[0] : nullptr;
    if (r->l_Action == -1 || !main) return;
    if (!anim->pst_ActionKit)
    {
        ANI_StepObject(o, anim, TIM_gf_FrameTime, nullptr);
        return;
    }
    const bool transitions = ANI_gb_Transitions;
    // Switched off for the one call that sets the action and put back straight after, so other
    // animation code keeps the setting it had.
    ANI_gb_Transitions = false;
    ACT_Action_Set(o, int32_t(uint32_t(r->l_Action) | 0x80000000u), true, nullptr);
    ANI_gb_Transitions = transitions;
    ANI_Player_SetTime(&main->st_Player, 0.0f);
    // -1 means that no frequency was recorded, so the player keeps its own. The frequency is
    // settled before ACT_SetActionTime places the action at t.
    if (r->f_Frequency >= 0.0f && r->f_Frequency != main->st_Player.f_Frequency)
    {
        ANI_Player_SetFrequency(&main->st_Player, r->f_Frequency);
        ANI_Player_ComputeFrequencies(&main->st_Player);
    }
    ACT_SetActionTime(o, anim, t);
    anim->uc_Players |= 0x01;
    // An action that had run to its end must lose this flag, or the player would still count as
    // finished at the restored time.
    main->uw_Flags &= uint16_t(~ANI_C_PlayerFlag_Finished);
    // Written last, so the recorded pending values replace anything that setting the action left
    // there. The cast turns -1 back into 0xFFFF.
    anim->uw_PendingAction = uint16_t(r->l_Pending);
    anim->uw_PendingFrame = uint16_t(r->l_Queued);
}

// Writes one record back to EVE_gpst_Target. The context globals must be set by the caller, since
// the time, the fraction and the next event all come from the current track and parameters. Kinds
// without a case are ignored.
void EVE_PlayRecordEvent(EVE_tdst_Event* event)
{
    EVE_tdst_RecordHeader* r = EVE_GetRecord(event);
    OBJ_tdst_GameObject* o = EVE_gpst_Target;
    if (!r || !o) return;
    const EVE_tdst_Event* next = NextEvent(event);
    switch (r->uw_Kind)
    {
    case EVE_C_Record_Action:
        EVE_RestoreActionState(o, As<EVE_tdst_ActionRecord>(r), EventSeconds());
        break;
    case EVE_C_Record_AIState:
    {
        AI_tdst_Instance* ai = Instance(o);
        // Restored on entry only; doing it again later in the event would throw back whatever the
        // script has changed since.
        if (!AtEventStart() || !ai) break;
        auto* s = As<AIStateRecord>(r);
        std::memcpy(ai->aul_TrackFunctions, s->aul_Functions, sizeof s->aul_Functions);
        AI_SetCursorWords(ai, s->aul_Cursors);
        // The smaller of the two sizes bounds the copy, so neither the record nor the live
        // variables are overrun if the instance has changed size.
        if (ai->puc_Variables)
            std::memcpy(ai->puc_Variables, s + 1, std::min(s->ul_VariableSize, ai->ul_VariableSize));
        ai->ul_MessageWord &= ~0x4000u;
        break;
    }
    case EVE_C_Record_Dynamics:
        if (AtEventStart()) RestoreDynamics(As<DynamicsRecord>(r), o);
        break;
    case EVE_C_Record_Father:
        if (!AtEventStart()) break;
        RestoreFather(As<FatherRecord>(r), o);
        MarkEntered();
        break;
    // Uses the same record as the father kind but has no start test, so the link and local matrix
    // are written whenever the event is played, even partway through.
    case EVE_C_Record_Hierarchy:
        RestoreFather(As<FatherRecord>(r), o);
        MarkEntered();
        break;
    case EVE_C_Record_Rope:
        if (MDF_tdst_Rope* rope = RopeOf(o))
        {
            const auto* k = As<RopeRecord>(r);
            rope->ul_Flags = k->ul_Flags;
            rope->f_TurnSpeed = k->f_TurnSpeed, rope->f_TurnFactor = k->f_TurnFactor, rope->f_TurnAngle = k->f_TurnAngle;
            rope->f_TurnAccel = k->f_TurnAccel, rope->f_TurnRamp = k->f_TurnRamp;
            rope->st_Swing.m_fEnvelope = k->f_Envelope, rope->st_Swing.m_fAccelarationTime = k->f_AccelerationTime;
            for (uint32_t i = 0; i < kRopeKinds && i < rope->ul_NodeCount && rope->pst_Nodes; ++i)
                rope->pst_Nodes[i].ul_Kind = k->aul_NodeKinds[i];
            MarkEntered();
        }
        break;
    case EVE_C_Record_Vertices:
        if (MDF_tdst_Bridge* bridge = MDF_FindType29(o); bridge && bridge->pst_Pos)
        {
            const auto* v = As<VerticesRecord>(r);
            const EVE_tdst_RecordHeader* n = EVE_GetRecord(next);
            // Without a following vertices record the points blend with themselves and so keep
            // their recorded positions.
            const auto* w = n && n->uw_Kind == EVE_C_Record_Vertices ? reinterpret_cast<const VerticesRecord*>(n) : v;
            const auto* a = reinterpret_cast<const MATH_tdst_Vector*>(v + 1);
            const auto* b = reinterpret_cast<const MATH_tdst_Vector*>(w + 1);
            const float f = EventFraction(event);
            // Points that the next record lacks also stay put: with 10 points here and 8 in the
            // next, points 8 and 9 do not move.
            for (uint32_t i = 0; i < v->ul_Count && i < bridge->ul_PointCount; ++i)
                MATH_BlendVector(&bridge->pst_Pos[i], &a[i], i < w->ul_Count ? &b[i] : &a[i], f);
        }
        break;
    case EVE_C_Record_Blend:
    {
        if (!MainPlayer(o)) break;
        const EVE_tdst_RecordHeader* n = EVE_GetRecord(next);
        // These point into the ring's records and are not copies, so they hold only while the
        // track's block exists and the slot is not recorded over.
        EVE_gst_BlendRestore.pf_Weights = As<BlendRecord>(r)->af_Weights;
        EVE_gst_BlendRestore.pf_Next =
            n && n->uw_Kind == EVE_C_Record_Blend ? reinterpret_cast<const BlendRecord*>(n)->af_Weights : nullptr;
        const float length = float(event->uw_Duration) / EVE_Cf_UnitsPerSecond;
        // This is the part still to come, the reverse of EventFraction: 1 at the start, 0.75 after
        // a quarter, 0 at the end. A zero length gives 0 without dividing.
        EVE_gst_BlendRestore.f_Fraction =
            length > 0.0f && EVE_gpst_CurrentParam ? (length - EVE_gpst_CurrentParam->f_Time) / length : 0.0f;
        MarkEntered();
        break;
    }
    case EVE_C_Record_Secondary:
    {
        const int32_t action = As<SecondaryRecord>(r)->l_Action;
        if (action == -1)
        {
            ANI_StopSecondaryAction(o);
            break;
        }
        ANI_SetSecondaryAction(o, int32_t(uint32_t(action) | 0x80000000u), true);
        ANI_tdst_Anim* anim = ANI_GetAnim(o);
        if (anim && anim->pst_SecondaryPlayer)
        {
            const float saved = TIM_gf_FrameTime;
            const float step = EventSeconds();
            // The secondary action is brought to its place in one step as long as the time already
            // spent in the event. The global and the arguments carry the same step, and the real
            // frame time is put back afterwards so the rest of the frame is not affected.
            TIM_gf_FrameTime = step;
            ANI_SecondaryPlayer_ComputeWeight(anim->pst_SecondaryPlayer, step);
            ANI_SecondaryPlayer_Play(anim->pst_SecondaryPlayer, o, anim, step);
            TIM_gf_FrameTime = saved;
        }
        break;
    }
    case EVE_C_Record_Type31:
    {
        const EVE_tdst_RecordHeader* n = EVE_GetRecord(next);
        // The next record is used only if it is of the same kind; otherwise null makes
        // RestoreType31 hold the recorded poses.
        auto* nextRecord = n && n->uw_Kind == EVE_C_Record_Type31 ? reinterpret_cast<const Type31Record*>(n) : nullptr;
        RestoreType31(As<Type31Record>(r), nextRecord, EventFraction(event), o);
        break;
    }
    default: break;
    }
}

// EVE_C_NoFather has two meanings here: the object was detached, or the event has no father
// record. A caller that must tell them apart has to check the kind itself.
uintptr_t EVE_GetRecordedFather(const EVE_tdst_Event* event)
{
    EVE_tdst_RecordHeader* r = EVE_GetRecord(event);
    if (!r || (r->uw_Kind != EVE_C_Record_Father && r->uw_Kind != EVE_C_Record_Hierarchy)) return EVE_C_NoFather;
    return As<FatherRecord>(r)->ul_Father;
}

// Returns a pointer into the event's record and not a copy, so it changes when the slot is
// recorded again. On null, *seconds is left as it was; seconds itself may be null.
const EVE_tdst_ActionRecord* EVE_GetAIStateAction(const EVE_tdst_Event* event, float* seconds)
{
    EVE_tdst_RecordHeader* r = EVE_GetRecord(event);
    if (!r || r->uw_Kind != EVE_C_Record_AIState) return nullptr;
    auto* s = As<AIStateRecord>(r);
    if (seconds) *seconds = s->f_ActionSeconds;
    return &s->st_Action;
}

void EVE_RestoreTrackSnapshot(OBJ_tdst_GameObject* owner, EVE_tdst_Event* event)
{
    EVE_tdst_RecordHeader* r = EVE_GetRecord(event);
    EVE_tdst_TrackList* own = owner ? EVE_GetObjectTrackList(owner) : nullptr;
    if (!r || r->uw_Kind != kSnapshot || !own || !own->pst_Params || !own->pst_Data) return;
    const auto* s = As<SnapshotRecord>(r);
    const auto* entries = reinterpret_cast<const SnapshotEntry*>(s + 1);
    // Entries match tracks by index alone, so the order of the tracks must not have changed since
    // recording. With 3 entries and 5 tracks, tracks 3 and 4 keep their state. Only time, event
    // and flags are set; no event is played here.
    for (uint32_t i = 0; i < s->ul_Count && i < own->pst_Data->uw_NumTracks; ++i)
    {
        own->pst_Params[i].f_Time = entries[i].f_Time;
        own->pst_Params[i].uw_CurrentEvent = entries[i].uw_CurrentEvent;
        own->pst_Params[i].uw_Flags = entries[i].uw_Flags;
    }
}
