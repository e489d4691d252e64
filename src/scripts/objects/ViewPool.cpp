// The view pool's model: the group count at initialisation, its start and
// end messages, and the view update (pooled objects out of view switched
// off and freed, spots come into view filled).

#include "scripts/objects/ViewPoolProcs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/ViewPoolVars.h"

using namespace objects::viewpool;
namespace mech = encounters::mechanisms;

namespace
{
// Shares a few pooled objects among many spots, so that the spots near and in front of the camera
// are the ones filled. Initialisation counts what the content has set and marks everything free; a
// start message or the run-from-start flag then puts the update in slot 4. Each update first
// releases objects that are out of view and then serves empty spots in view, so an object freed in
// a frame can be used again in the same one. Two tables record the pairing from both sides, object
// to spot and spot to object, and have to be changed together.
constexpr const char* kModel = "IO_ViewPool";
constexpr uint32_t kMessageTrackKey = 0x70000151u, kInitKey = 0x70000152u, kUpdateKey = 0x70000153u,
                   kCameraKey = 0xcc000403u;
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kInitKey},
                          enemy::KeyRef{'\'', kUpdateKey}, enemy::KeyRef{'(', kCameraKey});
// Positions in g_Keys, so the two lists must keep the same order.
enum : size_t
{
    kMessageTrack,
    kInit,
    kUpdate,
    kCamera
};
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};
constexpr int32_t kUpdateSlot = 4;
// A cosine of 0.7 is about 45.6 degrees to either side of the camera's sight.
constexpr float kViewRange = 100.0f, kViewCosine = 0.7f;

using V = MATH_tdst_Vector;

struct Pool : objects::ObjectTarget<Vars>
{
    explicit Pool(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(kMessageTrack), g_Check, kModel, "not a view pool")
    {
    }
};

OBJ_tdst_GameObject* Pooled(const Vars& v, int32_t j, int32_t i)
{
    const uint32_t ref = v.Get(mao_Pooled, j, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

OBJ_tdst_GameObject* Spot(const Vars& v, int32_t c, int32_t i)
{
    const uint32_t ref = v.Get(mao_Spot, c, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// The counts as the arrays can hold them (a saved block may say anything).
int32_t Groups(const Vars& v)
{
    return std::clamp(v.Get(mi_GroupCount), 0, kGroups);
}
int32_t PooledCount(const Vars& v, int32_t i)
{
    return std::clamp(v.Get(mi_PooledCount, i), 0, kPooled);
}
int32_t SpotCount(const Vars& v, int32_t i)
{
    return std::clamp(v.Get(mi_SpotCount, i), 0, kSpots);
}
// Checked before a stored spot number is used as an index, since it may be -1 or out of range.
bool IsSpot(int32_t c)
{
    return c >= 0 && c < kSpots;
}

// Left squared to spare the root, so whatever it is compared with must be squared as well.
float DistanceSq(const V& a, const V& b)
{
    const V d = mech::Sub(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

/// Within 100 of the camera, and at a cosine above 0.7 to its sight in the
/// horizontal plane.
bool InView(OBJ_tdst_GameObject* camera, const V& point)
{
    const V at = enemy::PosOf(camera), sight = enemy::SightOf(camera);
    if (DistanceSq(point, at) >= kViewRange * kViewRange) return false;
    const float dx = point.x - at.x, dy = point.y - at.y;
    // Height counts for the range above but not for the angle. A point 50 ahead and 40 aside has a
    // cosine of 50 / 64 = 0.78 and is in view; 50 ahead and 60 aside gives 0.64 and is not. With
    // the point straight above or below the camera, or a vertical sight, the product is 0: the
    // test below then answers false and avoids the division.
    const float lengths = std::sqrt((dx * dx + dy * dy) * (sight.x * sight.x + sight.y * sight.y));
    return lengths > 0.0f && (dx * sight.x + dy * sight.y) / lengths > kViewCosine;
}

/// The pooled object takes the spot's place, zone offset and sight.
void MoveOnto(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* spot)
{
    const V at = enemy::PosOf(spot), sight = enemy::SightOf(spot);
    AI_EvalFunc_OBJSetPos_C(o, &at);
    AI_EvalFunc_COLSetZonesOffset_C(o, &at);
    AI_EvalFunc_OBJSetSight_C(o, &sight);
}

void Start(Vars& v)
{
    // The end message empties the slot but leaves this flag set, so a start that comes after it
    // does nothing.
    if (v.Get(mb_Running)) return;
    v.Set(mb_Running, 1);
    mech::ToSlot(kUpdateSlot, g_Keys.Function(kUpdate));
}

/// Pooled objects whose spot has left the view are switched off and freed.
void Leave(Vars& v, OBJ_tdst_GameObject* camera)
{
    for (int32_t i = 0; i < Groups(v); ++i)
        for (int32_t j = 0; j < PooledCount(v, i); ++j)
        {
            const int32_t c = v.Get(mai_SpotOfPooled, j, i);
            if (c < 0) continue;
            OBJ_tdst_GameObject* o = Pooled(v, j, i);
            // The test is made at the object's present position, not at its spot, so one that has
            // wandered off stays on while it can be seen itself. An entry whose object no longer
            // exists falls through and is freed too.
            if (o && InView(camera, enemy::PosOf(o))) continue;
            if (o)
            {
                AI_EvalFunc_OBJSetAIDisabled_C(o, 1);
                AI_EvalFunc_OBJSetInactive_C(o, 1);
            }
            // Both sides of the pairing are released; a spot still marked as taken would be passed
            // over by the update.
            if (IsSpot(c)) v.Set(mai_PooledOnSpot, c, i, -1);
            v.Set(mai_SpotOfPooled, j, i, -1);
        }
}

/// The spot c of group i is in view and free: a free pooled object goes
/// there, else the farthest when it is farther from the camera than the spot.
void Fill(Vars& v, OBJ_tdst_GameObject* camera, int32_t i, int32_t c, OBJ_tdst_GameObject* spot)
{
    const int32_t n = PooledCount(v, i);
    for (int32_t j = 0; j < n; ++j)
    {
        if (v.Get(mai_SpotOfPooled, j, i) >= 0) continue;
        OBJ_tdst_GameObject* o = Pooled(v, j, i);
        if (!o) continue;
        // Moved while still switched off, so that it does not appear at its old place first.
        MoveOnto(o, spot);
        AI_EvalFunc_OBJSetAIDisabled_C(o, 0);
        AI_EvalFunc_OBJSetInactive_C(o, 0);
        v.Set(mai_SpotOfPooled, j, i, c);
        v.Set(mai_PooledOnSpot, c, i, j);
        return;
    }
    const V eye = enemy::PosOf(camera);
    int32_t h = -1;
    for (int32_t k = 0; k < n; ++k)
    {
        OBJ_tdst_GameObject* o = Pooled(v, k, i);
        // A missing object gets -1, below any real squared distance, and is also barred from being
        // chosen.
        v.Set(maf_DistanceSq, k, o ? DistanceSq(enemy::PosOf(o), eye) : -1.0f);
        if (o && (h < 0 || v.Get(maf_DistanceSq, k) > v.Get(maf_DistanceSq, h))) h = k;
    }
    // An object is taken from its spot only if that brings it closer to the camera. With the
    // farthest at 90 (8100), a spot at 60 (3600) gets it, while one at 95 (9025) stays empty. The
    // check of h comes first because -1 must not be used as an index.
    if (h < 0 || v.Get(maf_DistanceSq, h) <= DistanceSq(enemy::PosOf(spot), eye)) return;
    MoveOnto(Pooled(v, h, i), spot);
    // The object is already switched on, so only the pairing changes. Its former spot has to be
    // released, or two spots would claim the same object.
    const int32_t old = v.Get(mai_SpotOfPooled, h, i);
    if (IsSpot(old)) v.Set(mai_PooledOnSpot, old, i, -1);
    v.Set(mai_SpotOfPooled, h, i, c);
    v.Set(mai_PooledOnSpot, c, i, h);
}
}  // namespace

int IO_ViewPool_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Pool p(self);
    if (!p) return AI_Cl_CompiledDone;
    Vars& v = p.V();
    AI_EvalFunc_EVEPlayerEndTrack_C(self);
    // Counting ends at the first group without a pooled object 0: with groups 0, 1 and 3 filled
    // the count is 2, and group 3 is not served.
    int32_t groups = 0;
    while (groups < kGroups && Pooled(v, 0, groups)) ++groups;
    v.Set(mi_GroupCount, groups);
    for (int32_t i = 0; i < groups; ++i)
    {
        // The same rule holds within a group: objects and spots must be set without gaps, as the
        // first empty entry ends each count. Every entry counted starts out free.
        int32_t j = 0;
        for (; j < kPooled && Pooled(v, j, i); ++j) v.Set(mai_SpotOfPooled, j, i, -1);
        v.Set(mi_PooledCount, i, j);
        int32_t c = 0;
        for (; c < kSpots && Spot(v, c, i); ++c) v.Set(mai_PooledOnSpot, c, i, -1);
        v.Set(mi_SpotCount, i, c);
    }
    if (v.Get(mb_RunFromStart)) Start(v);
    AI_EvalFunc_MSGEnable_C(self);
    return AI_Cl_CompiledDone;
}

int IO_ViewPool_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Pool p(self);
    if (!p) return AI_Cl_CompiledDone;
    Vars& v = p.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate))
            Start(v);
        else if (m.l_Id == 111 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kDeactivate))
            AI_EvalFunc_AITrackClear_C(kUpdateSlot);
    }
    return AI_Cl_CompiledDone;
}

int IO_ViewPool_Update()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Pool p(self);
    if (!p) return AI_Cl_CompiledDone;
    Vars& v = p.V();
    OBJ_tdst_GameObject* camera = g_Keys.Object(kCamera);
    if (!camera)
    {
        enemy::ReportMissing(kModel, kCameraKey);
        return AI_Cl_CompiledDone;
    }
    // Has to run before the spots are served: objects released here are the free ones that Fill
    // looks for first.
    Leave(v, camera);
    for (int32_t i = 0; i < Groups(v); ++i)
        for (int32_t c = 0; c < SpotCount(v, i); ++c)
        {
            if (v.Get(mai_PooledOnSpot, c, i) != -1) continue;
            OBJ_tdst_GameObject* spot = Spot(v, c, i);
            if (spot && InView(camera, enemy::PosOf(spot))) Fill(v, camera, i, c, spot);
        }
    return AI_Cl_CompiledDone;
}
