// Room visibility, bone distance levels and the side activator (see
// LVLrooms.h). A room's Enter runs before its Update in every frame; the
// votes the current room casts in its Enter reach the other rooms' Update of
// the same frame when those run later, the next frame's otherwise.

#include "scripts/levels/LVLrooms.h"

#include <algorithm>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "ai/functions/AIFzones.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/EnemyCommon.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{
using lvl::BoneDistanceLODVars;
using lvl::RoomVisibilityVars;
using lvl::SideActivatorVars;
using V = MATH_tdst_Vector;

// Drives three kinds of level object. For rooms, Enter records the current room in a word of the
// global object and casts votes into other rooms' variables; Update then runs Vote, turns the
// total into a view mark on the room's group and clears the count. The bone function picks a
// detail level from the camera distance and sets it on the object's bones. The side activator
// waits briefly, sets its group's first state and hands over to Watch, which switches the group as
// the hero leaves a gate.
constexpr uint32_t kInactive = 0x00200000u, kRoomExtraFlag = 0x800u;
/// Bone numbers are bytes; 255 names no bone.
constexpr int32_t kMaxBoneNumbers = 255;
constexpr float kSideStartWait = 0.1f;
/// The side activator's cursor mark: its start wait is over.
AI_tdst_Node* const kSideWaited = reinterpret_cast<AI_tdst_Node*>(uintptr_t(1));

// Indexes into g_Keys, so the order here must match the order of the keys given there.
enum Ref : size_t
{
    kGlobal,
    kEnter,
    kVote,
    kWatch,
};
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', enemy::kGlobalKey}, enemy::KeyRef{'\'', lvl::kRoomEnterKey},
                          enemy::KeyRef{'\'', lvl::kRoomVoteKey}, enemy::KeyRef{'\'', lvl::kSideWatchKey});

// Enter and Update pass objects that may be null and test only the pointer that comes back, so a
// caller must not use the result unchecked.
template <typename T>
T* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<T>(object);
}

// A reference of 0 means nothing is set and gives nullptr without a lookup.
OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

OBJ_tdst_GameObject* Camera()
{
    return AI_EvalFunc_VIEWGetCamera_C(0);
}

/// The entries of a list before its first null, at most its slots.
template <size_t N>
int32_t Length(const uint32_t (&list)[N])
{
    // A gap ends the list: {a, 0, b} counts as 1 and b is ignored. A full list has no null and
    // counts as N.
    return int32_t(std::find(list, list + N, 0u) - list);
}

// Kept as a reference in a global word, not as a pointer, and resolved anew on each call; a word
// of 0 means there is no current room.
OBJ_tdst_GameObject* CurrentRoom()
{
    return Named(uint32_t(enemy::WordOf(g_Keys.Object(kGlobal), lvl::kCurrentRoomWord)));
}

void SetCurrentRoom(OBJ_tdst_GameObject* room)
{
    enemy::SetWordOf(g_Keys.Object(kGlobal), lvl::kCurrentRoomWord, int32_t(room ? enemy::RefOf(room) : 0u));
}

/// The room's volume holds its visitor or the camera of view 0.
bool StandsIn(OBJ_tdst_GameObject* room, const RoomVisibilityVars& v)
{
    // A missing visitor or camera just drops out of the test, and with both missing nobody stands
    // in the room.
    OBJ_tdst_GameObject* visitor = Named(v.o_Visitor);
    OBJ_tdst_GameObject* camera = Camera();
    return (visitor && AI_EvalFunc_COLBVIntersect_C(room, visitor)) ||
           (camera && AI_EvalFunc_COLBVIntersect_C(room, camera));
}

/// The portal is one of the room's own or extra portals.
bool Lists(const RoomVisibilityVars& room, uint32_t portal)
{
    // The lists hold unsigned references while the search takes signed ones. Both sides are
    // converted the same way, so equal references still compare equal.
    const auto* own = reinterpret_cast<const int32_t*>(room.o_Portal);
    const auto* extra = reinterpret_cast<const int32_t*>(room.o_ExtraPortal);
    return AI_EvalFunc_MATHFindInArray_C(own, Length(room.o_Portal), int32_t(portal)) >= 0 ||
           AI_EvalFunc_MATHFindInArray_C(extra, Length(room.o_ExtraPortal), int32_t(portal)) >= 0;
}

/// The room's portals vote it hidden when it has some and none of them is
/// active, in view and a portal of the current room.
bool PortalsHide(const RoomVisibilityVars& v, const RoomVisibilityVars& current)
{
    const int32_t n = Length(v.o_Portal);
    for (int32_t k = 0; k < n; ++k)
    {
        OBJ_tdst_GameObject* portal = Named(v.o_Portal[k]);
        // One portal that passes all three tests is enough to keep the room from being voted
        // hidden. The portal is looked up by its reference in the current room's lists, so both
        // rooms must name the same object.
        if (!(uint32_t(AI_EvalFunc_OBJGetControlFlags_C(portal)) & kInactive) &&
            !AI_EvalFunc_VIEWIsObjectOutside_C(portal, 0) && Lists(current, v.o_Portal[k]))
            return false;
    }
    // A room without portals gets no vote from this test, so it is not hidden merely for lacking
    // them.
    return n > 0;
}

/// The current room's portals, then its extra portals, each once (at most
/// 20), as a null-ended array of object values.
struct PortalArray
{
    // One slot more than the portal limit, all zero at first, so the entry after the last portal
    // is the closing null even when the array is full.
    uint32_t values[lvl::kRoomPortals + 1] = {};
    int32_t count = 0;

    explicit PortalArray(const RoomVisibilityVars& current)
    {
        Add(current.o_Portal);
        Add(current.o_ExtraPortal);
    }
    template <size_t N>
    void Add(const uint32_t (&list)[N])
    {
        for (int32_t k = 0; k < Length(list) && count < lvl::kRoomPortals; ++k)
        {
            const uint32_t value = AI_ObjectToValue(Named(list[k]));
            // Skips empty values and portals already taken: own portals {A, B} and extra portals
            // {B, C} become A, B, C and the closing null.
            if (value && std::find(values, values + count, value) == values + count) values[count++] = value;
        }
    }
    // The result points into this object, so the PortalArray must outlive its use. The length
    // includes the closing null.
    AI_tdst_ObjectArray Array() { return {reinterpret_cast<uint8_t*>(values), uint32_t(count + 1)}; }
};

float DistanceTo(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    const V pa = enemy::PosOf(a), pb = enemy::PosOf(b);
    const V d{pa.x - pb.x, pa.y - pb.y, pa.z - pb.z};
    return MATH_f_NormVector(&d);
}

/// The function becomes the running slot's track at once; its status.
int ChangeNow(Ref function, const char* model)
{
    // A missing function is reported and the call ends as done, without a track change. The caller
    // must return the status it gets here.
    AI_tdst_Function* f = g_Keys.Function(function);
    if (!f)
    {
        enemy::ReportMissing(model, g_Keys.Key(function));
        return AI_Cl_CompiledDone;
    }
    return AI_EvalFunc_AITrackCurChangeNow_C(f);
}

/// The start wait of the running slot: true once it is over; the first call
/// starts it (the caller returns AI_Cl_Yield).
bool StartWaitOver()
{
    // The running slot's node cursor serves as the memory between calls: the first call stamps it
    // with kSideWaited and starts the wait, and a later call finds the stamp and reports it over.
    // Without a cursor there is nowhere to remember this, so the wait counts as over at once.
    AI_tdst_Node** cursor = AI_gppst_CurrentNode;
    if (!cursor || *cursor == kSideWaited) return true;
    *cursor = kSideWaited;
    AI_EvalFunc_TIMEWait_C(kSideStartWait);
    return false;
}
}  // namespace

// ================================================================ rooms

int Room_Visibility_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    RoomVisibilityVars* v = VarsOf<RoomVisibilityVars>(self);
    if (!v) return AI_Cl_CompiledDone;
    // A room without a group is not registered and keeps its i_ListSlot as it was; Update makes no
    // view marks for it.
    if (OBJ_tdst_GameObject* group = Named(v->o_Group))
    {
        AI_EvalFunc_OBJGroupSkipZones_C(group);
        // The slot returned here is what Update later uses to mark the group for this room.
        v->i_ListSlot = AI_EvalFunc_OBJZoneRegister_C(self, 1);
    }
    AI_EvalFunc_OBJSetExtraFlags_C(self, int32_t(kRoomExtraFlag), 0);
    return ChangeNow(kEnter, "Room_Visibility");
}

int Room_Visibility_Enter()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const RoomVisibilityVars* v = VarsOf<RoomVisibilityVars>(self);
    if (!v) return AI_Cl_CompiledDone;
    if (!StandsIn(self, *v))
    {
        // Only the room that is still recorded clears the word. Otherwise a room that was left
        // would wipe out the one that has taken over in the meantime.
        if (CurrentRoom() == self) SetCurrentRoom(nullptr);
        return AI_Cl_CompiledDone;
    }
    // When volumes overlap and several rooms are occupied, the one whose Enter runs last in the
    // frame stays recorded.
    SetCurrentRoom(self);
    // Votes are counted, not set as a flag, so several sources can add to the same room; one is
    // enough to hide it.
    for (int32_t k = 0; k < Length(v->o_HideRoom); ++k)
        if (RoomVisibilityVars* other = VarsOf<RoomVisibilityVars>(Named(v->o_HideRoom[k]))) ++other->i_HideVotes;
    // Overrules any number of hide votes when the other room's Update next applies them.
    for (int32_t k = 0; k < Length(v->o_ShowRoom); ++k)
        if (RoomVisibilityVars* other = VarsOf<RoomVisibilityVars>(Named(v->o_ShowRoom[k]))) other->b_ForceVisible = 1;
    return AI_Cl_CompiledDone;
}

// Adds up to two votes of the room against itself, one for distance and one for portals, on top of
// those cast by other rooms.
int Room_Visibility_Vote()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    RoomVisibilityVars* v = VarsOf<RoomVisibilityVars>(self);
    if (!v) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* camera = Camera();
    // A maximum distance of 0 means no limit, and a distance equal to the limit does not hide.
    if (v->f_MaxDistance != 0.0f && camera && DistanceTo(camera, self) > v->f_MaxDistance) ++v->i_HideVotes;
    OBJ_tdst_GameObject* current = CurrentRoom();
    // The portal test needs another room as the viewpoint: it is skipped for the current room
    // itself and when there is none.
    const RoomVisibilityVars* cv = current && current != self ? VarsOf<RoomVisibilityVars>(current) : nullptr;
    if (cv && PortalsHide(*v, *cv)) ++v->i_HideVotes;
    return AI_Cl_CompiledDone;
}

int Room_Visibility_Update()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!VarsOf<RoomVisibilityVars>(self)) return AI_Cl_CompiledDone;
    if (AI_tdst_Function* vote = g_Keys.Function(kVote))
    {
        // Any status but done is handed straight up before a mark is made or a vote cleared, so
        // the votes gathered so far are kept for the next run.
        const int32_t r = AI_EvalFunc_AIExecute_C(vote);
        if (r != AI_Cl_CompiledDone) return r;
    }
    else enemy::ReportMissing("Room_Visibility", lvl::kRoomVoteKey);
    // The vote may have run other code: the buffer is read again.
    RoomVisibilityVars* v = VarsOf<RoomVisibilityVars>(self);
    if (!v) return AI_Cl_CompiledDone;
    const bool standsIn = StandsIn(self, *v);
    // An occupied room stays visible whatever the votes say. This has to come after Vote, which
    // may just have added some.
    if (standsIn) v->i_HideVotes = 0;
    if (v->b_ForceVisible) v->i_HideVotes = 0;
    // The request lasts for one Update; the current room's Enter renews it while that room is
    // occupied.
    v->b_ForceVisible = 0;
    OBJ_tdst_GameObject* group = Named(v->o_Group);
    if (group) AI_EvalFunc_OBJSetViewMark_C(group, v->i_ListSlot, v->i_HideVotes > 0 ? 1 : 0);
    OBJ_tdst_GameObject* current = CurrentRoom();
    const RoomVisibilityVars* cv = VarsOf<RoomVisibilityVars>(current);
    // The finer portal marking is for a room that passed the vote, is not occupied and has a
    // current room to be seen from. It marks through that current room's portals, not through its
    // own.
    if (group && v->i_HideVotes == 0 && !standsIn && cv && v->b_PortalCull)
    {
        PortalArray portals(*cv);
        const AI_tdst_ObjectArray array = portals.Array();
        if (portals.count > 0) AI_EvalFunc_OBJGroupViewMark_C(group, &array, 0, v->i_ListSlot);
    }
    // Each Update starts counting afresh; without this, old votes would keep a room hidden after
    // their cause had gone.
    v->i_HideVotes = 0;
    return AI_Cl_CompiledDone;
}

// Counterpart of the zone registration that Init makes for a room with a group.
int Room_Visibility_Exit()
{
    AI_EvalFunc_OBJZoneUnregister_C(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

// ================================================================ bones

int Bone_DistanceLOD_Update()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const BoneDistanceLODVars* v = VarsOf<BoneDistanceLODVars>(self);
    OBJ_tdst_GameObject* camera = Camera();
    if (!v || !camera) return AI_Cl_CompiledDone;
    const float d = DistanceTo(camera, self);
    int32_t level = 0;
    // Counts the distances already reached, up to the first 0: with 10, 20, 0 a camera at 15 gives
    // level 1, and one at exactly 20 gives level 2.
    for (int32_t k = 0; k < lvl::kLodLevels && v->af_LodDistance[k] != 0.0f; ++k) level += v->af_LodDistance[k] <= d;
    int32_t bones = v->i_BoneCount;
    // With the cap, the loop below covers bone numbers 0 to 254 and stays clear of 255.
    if (bones > kMaxBoneNumbers)
    {
        enemy::Report("Bone_DistanceLOD", "i_BoneCount above the 255 bone numbers; the rest are left", self);
        bones = kMaxBoneNumbers;
    }
    // Modes begin at -1: a camera nearer than every listed distance sets -1, one distance reached
    // sets 0, two set 1.
    for (int32_t n = 0; n < bones; ++n) AI_EvalFunc_ANISetBoneMode_C(self, n, level - 1);
    return AI_Cl_CompiledDone;
}

// ================================================================ side activator

int Group_SideActivator_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const SideActivatorVars* v = VarsOf<SideActivatorVars>(self);
    if (!v) return AI_Cl_CompiledDone;
    // Until the wait is over nothing is changed, and the yield lets this function be entered
    // again; the variables are read anew on each entry.
    if (!StartWaitOver()) return AI_Cl_Yield;
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    bool active = v->b_StartActive != 0;
    // A hero touching a zone overrules b_StartActive. The activating zone is asked first, so it
    // wins when the hero touches both.
    if (hero && AI_EvalFunc_COLObjectsCollide_C(hero, Named(v->o_ActivateZone))) active = true;
    else if (hero && AI_EvalFunc_COLObjectsCollide_C(hero, Named(v->o_DeactivateZone))) active = false;
    AI_EvalFunc_OBJGroupSetInactive_C(self, active ? 0 : 1);
    AI_EvalFunc_OBJSetExtraFlags_C(self, int32_t(kRoomExtraFlag), 0);
    // Hands the slot to Watch, which makes the later changes to the group.
    return ChangeNow(kWatch, "Group_SideActivator");
}

int Group_SideActivator_Watch()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    SideActivatorVars* v = VarsOf<SideActivatorVars>(self);
    if (!v) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    int32_t gates = v->i_GateCount;
    if (gates > lvl::kSideGates)
    {
        enemy::Report("Group_SideActivator", "i_GateCount above the 20 gates of o_Gate; the first 20 are watched",
                      self);
        gates = lvl::kSideGates;
    }
    for (int32_t k = 0; k < gates; ++k)
    {
        OBJ_tdst_GameObject* gate = Named(v->o_Gate[k]);
        // While the hero is inside a gate the run only remembers which one and stops; the group is
        // left alone until the hero has come out. If gates overlap, the first in the list is the
        // one remembered.
        if (!gate || !hero || !AI_EvalFunc_COLBVIntersect_C(gate, hero)) continue;
        v->o_LastGate = v->o_Gate[k];
        v->b_InGate = 1;
        return AI_Cl_CompiledDone;
    }
    // Past this point the hero was in a gate on an earlier run and is in none now. Clearing the
    // mark next makes the decision happen once for each crossing.
    if (!v->b_InGate) return AI_Cl_CompiledDone;
    v->b_InGate = 0;
    OBJ_tdst_GameObject* gate = Named(v->o_LastGate);
    const V g = enemy::PosOf(gate), h = enemy::PosOf(hero);
    const V out{h.x - g.x, h.y - g.y, h.z - g.z};
    const V dir = AI_EvalFunc_MATHNormalizeVector_C(&out);
    const V sight = enemy::SightOf(gate);
    // The sign tells on which side of the gate the hero came out: with the gate at the origin
    // looking along +y, leaving at (0, 2, 0) gives 1 and activates the group, leaving at (0, -2,
    // 0) gives -1 and deactivates it. Exactly 0 counts as the active side.
    AI_EvalFunc_OBJGroupSetInactive_C(self, MATH_f_DotProduct(&sight, &dir) < 0.0f ? 1 : 0);
    return AI_Cl_CompiledDone;
}
