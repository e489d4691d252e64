// The rail rider's model: set-up and registration, the per-frame ride along
// the movement of its own y axis, the curve window over the path's nodes
// (forward to the next segment, back to the previous one), the end notice.

#include "scripts/objects/RailRiderProcs.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/RailRiderVars.h"

using namespace objects::railrider;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_RailRider";
constexpr uint32_t kUpdateKey = 0x320028f1u, kIoManagerKey = 0xb60024a9u;
// The order matters: index 0 is fetched as the update function and index 1 as the registry object.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kUpdateKey}, enemy::KeyRef{'(', kIoManagerKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};
constexpr int32_t kRiderType = 14;
/// cos 30 degrees: the widest angle between the movement and the sight.
constexpr float kCone = 0.866025f;
/// The curve parameter a step back into the previous segment starts at.
constexpr float kBackIn = 0.989f;
constexpr mech::V kUp{0, 0, 1};

// Ties an object to this model's variables. The functions below test it as a bool before they
// touch V(), and leave without effect on the variables when the test fails.
struct Rider : objects::ObjectTarget<Vars>
{
    explicit Rider(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(0), g_Check, kModel, "not a rail rider")
    {
    }
};

OBJ_tdst_GameObject* Ref(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// Looks the handle up at each call instead of keeping the pointer; a zero handle means no network.
WOR_tdst_Network* Network(const Vars& v)
{
    const uint32_t h = v.Get(mk_Network);
    return h ? static_cast<WOR_tdst_Network*>(AI_Handle_Get(h, AI_tden_HandleKind::Network)) : nullptr;
}

/// The first link of the node (none for no node).
OBJ_tdst_GameObject* FirstLink(OBJ_tdst_GameObject* self, WOR_tdst_Network* net, OBJ_tdst_GameObject* node)
{
    // Passing null through lets calls be chained: the link of a missing link is simply null.
    return net && node ? AI_EvalFunc_NETChooseNextObject_C(self, net, node, 0, 0) : nullptr;
}

mech::V Scaled(const mech::V& a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}

float Dot(const mech::V& a, const mech::V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A zero vector comes back unchanged, which avoids a division by zero; callers that need a real
// direction test the length first.
mech::V Unit(const mech::V& a)
{
    const float l = mech::Length(a);
    return l > 0.0f ? Scaled(a, 1.0f / l) : a;
}

/// The window's nodes and the positions of those that are set.
void SetWindow(Vars& v, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, OBJ_tdst_GameObject* c)
{
    v.Set(mo_NodeA, enemy::RefOf(a));
    v.Set(mo_NodeB, enemy::RefOf(b));
    v.Set(mo_NodeC, enemy::RefOf(c));
    if (a) v.Set(mv_NodeAPos, enemy::PosOf(a));
    if (b) v.Set(mv_NodeBPos, enemy::PosOf(b));
    // Without a C the curve ends at B, so a path of two nodes can still be ridden. This must
    // follow the line that stores B's position. With C equal to B the point at t = 0.5 is already
    // three quarters of the way from A to B.
    v.Set(mv_NodeCPos, c ? enemy::PosOf(c) : v.Get(mv_NodeBPos));
}

// Only reports a key of -1. Restore and save both rest on this check and change no variable.
void OwnerKeyCheck(const Vars& v, OBJ_tdst_GameObject* rider, const char* text)
{
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, text, rider);
}
}  // namespace

void IO_RailRider_fnb_RestoreState(OBJ_tdst_GameObject* rider, int32_t* out)
{
    *out = 0;
    Rider r(rider);
    if (r) OwnerKeyCheck(r.V(), rider, "The owner key is not set for this object [IO_TrapezeTrigger]");
}

void IO_RailRider_fnv_SaveState(OBJ_tdst_GameObject* rider)
{
    Rider r(rider);
    if (r) OwnerKeyCheck(r.V(), rider, "The Direction & Current Stack Size is NOT Saved");
}

void IO_RailRider_fnv_FindBones(OBJ_tdst_GameObject* rider)
{
    Rider r(rider);
    if (!r) return;
    r.V().Set(mo_Bone1, enemy::RefOf(AI_EvalFunc_ANIGetBoneObject_C(rider, 1)));
    r.V().Set(mo_Bone2, enemy::RefOf(AI_EvalFunc_ANIGetBoneObject_C(rider, 2)));
}

void IO_RailRider_fnv_BezierPoint(OBJ_tdst_GameObject*, MATH_tdst_Vector* out, float t, const MATH_tdst_Vector& p0,
                                  const MATH_tdst_Vector& p1, const MATH_tdst_Vector& p2)
{
    // The second difference of the three points, weighted by t squared. For x values 0, 10, 10 it
    // is 0 - 20 + 10 = -10, so t = 0.5 gives 0 + 2 * 0.5 * 10 - 10 * 0.25 = 7.5.
    const mech::V bend{p0.x - 2.0f * p1.x + p2.x, p0.y - 2.0f * p1.y + p2.y, p0.z - 2.0f * p1.z + p2.z};
    *out = mech::Add(mech::Add(p0, mech::Sub(p1, p0), 2.0f * t), bend, t * t);
}

void IO_RailRider_fnv_NotifyLinks(OBJ_tdst_GameObject* rider)
{
    Rider r(rider);
    if (!r) return;
    const Vars& v = r.V();
    const uint32_t self = enemy::RefOf(rider);
    for (const auto slot : {mo_Notify1, mo_Notify2})
    {
        OBJ_tdst_GameObject* o = Ref(v.Get(slot));
        if (!o) continue;
        // Only kind 1 sends 104; any other value, 0 included, sends 110. Either way the message
        // goes to the object in the slot, and an empty slot does not keep the other from being
        // served.
        AI_tdst_Message m = v.Get(mi_NotifyKind) == 1 ? mech::Message(o, 104, 0, 0.0f, self)
                                                       : mech::Message(rider, 110, 0, 0.0f, self);
        AI_EvalFunc_MSGSend_C(o, &m);
    }
}

// Runs in a fixed order: a pending restart, the tests that refuse a step, the refill of a used-up
// window, the step itself, then the change of segment at either end. A change only marks the
// window; the next accepted step loads the new nodes.
void IO_RailRider_fnv_Ride(OBJ_tdst_GameObject* rider, int32_t* out, const MATH_tdst_Vector& movement)
{
    *out = 0;
    Rider r(rider);
    if (!r) return;
    Vars& v = r.V();
    WOR_tdst_Network* net = Network(v);
    // Comes before the movement tests, so even a step of no length puts the rider on the root.
    // Without a network the window stays empty, A equals B, and the first accepted step ends the
    // ride.
    if (v.Get(mb_Restart))
    {
        v.Set(mb_Restart, 0);
        OBJ_tdst_GameObject* a = net ? AI_EvalFunc_NETGetRoot_C(net) : nullptr;
        OBJ_tdst_GameObject* b = FirstLink(rider, net, a);
        SetWindow(v, a, b, FirstLink(rider, net, b));
        v.Set(mf_CurveT, 0.0f);
        if (a)
        {
            const mech::V at = enemy::PosOf(a);
            AI_EvalFunc_OBJSetPos_C(rider, &at);
            if (b)
            {
                const mech::V sight = Unit(mech::Sub(enemy::PosOf(b), at));
                AI_EvalFunc_OBJSetSightUp_C(rider, &sight, &kUp);
            }
        }
    }
    const float length = mech::Length(movement);
    if (length == 0.0f)
    {
        *out = 1;
        return;
    }
    // Leaves out at 0. An infinite or undefined length would otherwise spoil the curve parameter
    // and the position.
    if (v.Get(mb_Done) || !std::isfinite(length)) return;
    mech::V sight{0, 0, 0};
    AI_EvalFunc_OBJGetSight_C(rider, &sight);
    const float cosine = Dot(Scaled(movement, 1.0f / length), Unit(sight));
    // The absolute value accepts movement both along and against the sight: 20 degrees off gives
    // 0.94 and passes, 40 degrees gives 0.77 and is refused. Written as a negation so that an
    // undefined cosine is refused too.
    if (!(std::fabs(cosine) >= kCone)) return;
    // Equal A and B mark a used-up window, and C is where the next one starts. On a path N0 to N4
    // the first window is N0, N1, N2 and the next N2, N3, N4, so a segment spans two links. If the
    // path stopped at N3, the ride would end at N2.
    if (v.Get(mo_NodeA) == v.Get(mo_NodeB))
    {
        OBJ_tdst_GameObject* a = Ref(v.Get(mo_NodeC));
        OBJ_tdst_GameObject* b = FirstLink(rider, net, a);
        OBJ_tdst_GameObject* c = FirstLink(rider, net, b);
        if (!b || !c)
        {
            IO_RailRider_fnv_NotifyLinks(rider);
            // Refuses further steps until Reset clears it. Clearing slot 0 takes away the update
            // track that Init put there.
            v.Set(mb_Done, 1);
            AI_EvalFunc_AITrackClear_C(2);
            AI_EvalFunc_AITrackClear_C(0);
            return;
        }
        SetWindow(v, a, b, c);
    }
    // Moving against the sight advances along the path.
    const float sign = cosine < 0.0f ? 1.0f : -1.0f;
    // The straight distance from A to C, not the length of the curve. With a span of 10 a movement
    // of 0.5 adds 0.05 to the parameter, so on a bent curve the rider covers more ground than the
    // movement's length.
    const float span = mech::Length(mech::Sub(v.Get(mv_NodeCPos), v.Get(mv_NodeAPos)));
    // A segment of no length is crossed in one step.
    float t = v.Get(mf_CurveT) + sign * (span > 0.0f ? length / span : 1.0f);
    // What goes past the end is dropped, not carried into the next segment.
    if (t > 1.0f) t = 1.0f;
    v.Set(mf_CurveT, t);
    const mech::V from = enemy::PosOf(rider);
    mech::V to{};
    // The point stays on the curve: before its start the rider waits at A.
    IO_RailRider_fnv_BezierPoint(rider, &to, t < 0.0f ? 0.0f : t, v.Get(mv_NodeAPos), v.Get(mv_NodeBPos),
                                 v.Get(mv_NodeCPos));
    AI_EvalFunc_OBJSetPos_C(rider, &to);
    const mech::V moved = mech::Sub(to, from);
    // Without a displacement there is no direction to face, so the orientation stays, for example
    // while the rider waits at A.
    if (mech::Length(moved) > 0.0f)
    {
        // Keeps the sight pointing up the path both ways: riding back, the displacement points to
        // the start and the sign of -1 turns it round. The next step's cosine depends on this.
        const mech::V face = Scaled(Unit(moved), sign);
        AI_EvalFunc_OBJSetSightUp_C(rider, &face, &kUp);
    }
    if (t >= 1.0f)
    {
        // The finished segment is stored before A is overwritten, since riding back needs its
        // start. Setting A to B then marks the window as used up.
        v.Set(mo_PrevStart, v.Get(mo_NodeA));
        v.Set(mv_PrevStartPos, v.Get(mv_NodeAPos));
        v.Set(mo_PrevEnd, v.Get(mo_NodeC));
        v.Set(mv_PrevEndPos, v.Get(mv_NodeCPos));
        v.Set(mo_NodeA, v.Get(mo_NodeB));
        v.Set(mf_CurveT, 0.0f);
    }
    if (cosine > 0.0f && t < 0.0f)
    {
        if (OBJ_tdst_GameObject* start = Ref(v.Get(mo_PrevStart)))
        {
            const uint32_t ref = v.Get(mo_PrevStart);
            // Three equal nodes make the next step refill from this one: riding back from N2 to a
            // previous start N0 loads N0, N1, N2 again.
            v.Set(mo_NodeA, ref);
            v.Set(mo_NodeB, ref);
            v.Set(mo_NodeC, ref);
            v.Set(mv_NodeCPos, enemy::PosOf(start));
            // Nothing lies before the root, so no further previous segment is kept.
            if (net && start == AI_EvalFunc_NETGetRoot_C(net))
            {
                v.Set(mo_PrevStart, 0);
                v.Set(mo_PrevEnd, 0);
            }
            else
            {
                OBJ_tdst_GameObject* back = net ? AI_EvalFunc_NETGetPreviousObject_C(net, start) : nullptr;
                // Two nodes back, because a segment spans two links: before N2 comes the segment
                // that starts at N0.
                back = net && back ? AI_EvalFunc_NETGetPreviousObject_C(net, back) : nullptr;
                v.Set(mo_PrevEnd, ref);
                v.Set(mv_PrevEndPos, enemy::PosOf(start));
                v.Set(mo_PrevStart, enemy::RefOf(back));
                if (back) v.Set(mv_PrevStartPos, enemy::PosOf(back));
            }
            // Used from the next step on; in this one the rider was placed at A. With a span of 10
            // and a movement of 0.5 back, that step reaches 0.939.
            v.Set(mf_CurveT, kBackIn);
        }
        else
            v.Set(mf_CurveT, 0.0f);
    }
    *out = 1;
}

int IO_RailRider_Reset()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Rider r(self);
    if (!r) return AI_Cl_CompiledDone;
    r.V().Set(mb_Done, 0);
    // Only asks for the restart. Ride carries it out, and Update calls Ride only while mb_Moving
    // is set, so until then the rider stays where it is.
    r.V().Set(mb_Restart, 1);
    return AI_Cl_CompiledDone;
}

int IO_RailRider_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Rider r(self);
    if (!r) return AI_Cl_CompiledDone;
    Vars& v = r.V();
    int32_t done = 0;
    IO_RailRider_fnb_RestoreState(self, &done);
    v.Set(mb_Done, done);
    if (done) return AI_Cl_CompiledDone;
    mech::ToSlot(0, g_Keys.Function(0));
    // Only reported; the set-up goes on.
    if (!Network(v)) enemy::Report(kModel, "No path network is set", self);
    IO_RailRider_fnv_FindBones(self);
    if (OBJ_tdst_GameObject* io = g_Keys.Object(1)) IO_Manager_fnv_AddObject(io, kRiderType, self);
    return AI_Cl_CompiledDone;
}

int IO_RailRider_Update()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Rider r(self);
    if (!r) return AI_Cl_CompiledDone;
    if (r.V().Get(mb_Moving))
    {
        // One unit along the local y axis, scaled by the frame time: a frame of 0.04 seconds moves
        // 0.04 units. Turned into world space, it follows the orientation that Ride set in the
        // step before.
        const mech::V local = Scaled({0, 1, 0}, AI_EvalFunc_TIMEGetFrameTime_C());
        const mech::V movement = AI_EvalFunc_MATHLocalToWorldVector_C(self, &local);
        int32_t moved = 0;
        IO_RailRider_fnv_Ride(self, &moved, movement);
    }
    // Empties the queue each frame, taking the last message first. Messages with an id other than
    // 7 are dropped; of those with 7, a first value of 1 runs the save check and 5 only reports.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id != 7) continue;
        if (m.l_Int1 == 1) IO_RailRider_fnv_SaveState(self);
        else if (m.l_Int1 == 5) enemy::Report(kModel, "Asked to be removed now", self);
    }
    return AI_Cl_CompiledDone;
}

int IO_RailRider_Remainder()
{
    return AI_Cl_CompiledDone;
}
