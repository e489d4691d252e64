// The soldier's ways: the node of the navigation network it stands on and
// the flags of the link it walks (bit 0x01: straight, without the grid),
// its start from a spawner, the path search on the navigation grids with
// the straight runs dropped, and the step along the path.
//
// av_Path holds 100 points, point 0 the destination and the highest used
// point the start; i_PathIndex is the point walked to, -1 for none, and no
// index outside 0 to 99 is used.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>

#include "ai/AIstruct.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr uint32_t kApproachTrackKey = 0x320007cfu;
constexpr int32_t kPathPoints = 100, kNoLinks = 0x800000, kStartHidden = 0x4000, kAppear = 0x8000;
constexpr int32_t kExtraDecisions = 0x800, kLinkStraight = 0x01, kLinkLoops = 0x04;
constexpr float kDirectMove = 2.0f, kWallFacing = 0.965926f;

/// The root of the node's first link set; null without one.
OBJ_tdst_GameObject* RootOf(OBJ_tdst_GameObject* node)
{
    WOR_tdst_Network* network = FirstLinkSet(node);
    return network ? AI_EvalFunc_NETGetRoot_C(network) : nullptr;
}

bool NoStand(int32_t cell)
{
    return (cell & cell::kNoStandPair) == cell::kNoStandPair;
}

bool ApproachRuns()
{
    AI_tdst_Function* approach = SoldierFunction(kApproachTrackKey);
    return approach && AI_EvalFunc_AITrackIs_C(2, approach);
}

/// Step 2 of the spawn start: each optional visual part hidden at even odds.
void HideExtraParts(OBJ_tdst_GameObject* self, const Vars& v)
{
    for (int32_t i = 0; i < 5; ++i)
    {
        const int32_t channel = v.Get(ai_ExtraVisualChannels, i);
        if (!channel || AI_EvalFunc_MATHRandInt_C(0, 2) != 1) continue;
        if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(self, channel))
            AI_EvalFunc_OBJSetInactive_C(bone, 1);
        else
            Report("VeshMan_fnv_StartFromSpawn", "AI Error: Extra Visual Channel was Not found in the Shape");
    }
}

/// Steps 3 to 6 of the spawn start: the spawn options.
void ApplySpawnOptions(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m, OBJ_tdst_GameObject* node)
{
    int32_t options = v.Get(i_CombatOptions2);
    const bool canTeleport = v.Get(b_CanTeleport) != 0;
    if ((options & kStartHidden) && !canTeleport) options &= ~kStartHidden;
    if (options & kStartHidden) AI_EvalFunc_OBJSetInactive_C(self, 1);
    if ((options & kAppear) && !canTeleport) options &= ~kAppear;
    v.Set(i_CombatOptions2, options);
    if (options & kAppear)
    {
        OBJ_tdst_GameObject* spawner = AI2C_RefToObject(m.ul_Sender);
        if (spawner && Spawner_fnb_IsAlerted(spawner)) v.Set(i_TeleportFxState, 3);
        VeshMan_fnv_SpawnAppear(self);
        const Vector at = PosOf(node);
        v.Set(v_Destination, {at.x, at.y, v.Get(v_Pos).z});
    }
    if (options & kExtraDecisions) v.Set(i_SpawnExtraFlags, v.Get(i_SpawnExtraFlags) | 0x400);
    if (options & int32_t(0xe0000000u))
        v.Set(f_OrderWeight, (options & 0x20000000 ? 2.0f : 0.0f) + (options & 0x40000000 ? 3.0f : 0.0f) +
                                 (options & int32_t(0x80000000u) ? 5.0f : 0.0f));
}

/// The index of the last kept point made the path's index (clamped to the
/// array; none below 0).
int32_t IndexFor(int32_t kept)
{
    return kept >= 1 ? std::min(kept - 1, kPathPoints - 1) : kept == 0 ? 0 : -1;
}
}  // namespace

void VeshMan_fnv_SetNetNode(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to)
{
    const char* const name = "VeshMan_fnv_SetNetNode";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    if (!to) Report(name, "AI Error: Cannout use an Empty Node");
    if (!to || (v.Get(i_CombatOptions2) & kNoLinks) || RefOf(from) == RefOf(to)) return;
    OBJ_tdst_GameObject* root = RootOf(to);
    if (!root) return;
    OBJ_tdst_GameObject *a = from, *b = to;
    if (!from)
    {
        a = to;
        NetRoot_fno_GetNextNode(root, &b, to);
        if (!b) Report(name, "AI Error: Bad Node. Need a Valid Net Node");
    }
    int32_t flags = 0;
    NetRoot_fni_GetLinkFlags(root, &flags, a, b);
    v.Set(f_NetLinkTime, Now());
    v.Set(i_NetLinkFlags, flags);
    v.Set(b_OnNetLink, flags & kLinkStraight);
    // The presentation waits are not built: the soldier walks on.
    if (!(flags & kLinkLoops) && (flags & 0x02))
        Report(name, "AI DEVELOPMENT ERROR: Presentation Wait - In Construction. Talk to an engeneer");
    else if (!(flags & kLinkLoops) && (flags & 0x10))
        Report(name, "AI DEVELOPMENT ERROR: Presentation Wait Fight - In Construction. Talk to an engeneer");
}

void VeshMan_fnv_StartFromSpawn(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message)
{
    Target t(soldier, "VeshMan_fnv_StartFromSpawn");
    if (!t || !message) return;
    Vars& v = t.V();
    const AI_tdst_Message m = *message;
    OBJ_tdst_GameObject* node = AI2C_RefToObject(m.ul_Object2);
    HideExtraParts(soldier, v);
    ApplySpawnOptions(soldier, v, m, node);
    VeshMan_fnv_SetNetNode(soldier, v.Object(o_NetNode), node);
    v.Set(o_NetNode, RefOf(node));
    v.Set(o_Spawner, m.ul_Sender);
    v.Set(i_RecallKey, m.l_Int2);
    if (FirstLinkSet(node) && m.f_Float1 == 1.0f)
    {
        OBJ_tdst_GameObject* next = nullptr;
        NetRoot_fno_GetNextNode(RootOf(node), &next, node);
        VeshMan_fnv_SetNetNode(soldier, node, next);
        v.Set(o_NetNode, RefOf(next));
    }
    AI_tdst_Message order{};
    VeshMan_fnv_MakeManagerOrder(soldier, &order, m.f_Float1 == 1.0f ? 3 : m.f_Float1 == 2.0f ? 2 : 1);
    Fight_Manager_fnv_TakeOrder(FightManager(), v.Object(o_Self), &order);
}

namespace
{
/// Steps 8 to 9 of the path search: the index of the point to walk to.
int32_t PathIndexOf(OBJ_tdst_GameObject* self, Vars& v, int32_t count, const Vector& s, const Vector& e)
{
    const char* const name = "VeshMan_fnv_ComputePath";
    if (count >= 2)
    {
        int32_t kept = 0;
        VeshMan_fni_SimplifyPath(self, &kept, count);
        if (IsZero(v.Get(av_Path, 0))) Report(name, "AI Error: Bad Path");
        return IndexFor(kept);
    }
    if (Distance(s, e) <= kDirectMove) return count == 1 ? 0 : -1;
    v.Set(av_Path, 0, e);
    if (ApproachRuns())
    {
        if (IsZero(e)) Report(name, "AI Error: Bad Path Destination. We Can be Out of Range of the search");
        VeshMan_fnv_RequestTeleport(self);
        if (CellValue(self, e) == cell::kWall) Report(name, "AI Error: No Path Available to destination");
    }
    return 0;
}
}  // namespace

void VeshMan_fnv_ComputePath(OBJ_tdst_GameObject* soldier, const Vector* destination)
{
    const char* const name = "VeshMan_fnv_ComputePath";
    Target t(soldier, name);
    if (!t || !destination) return;
    Vars& v = t.V();
    const Vector d = *destination, pos = v.Get(v_Pos);
    // A destination that is no number is no position: reported, nothing kept.
    if (IsZero(d) || !Finite(d)) Report(name, "Not a Valid Position to check");
    if (!Finite(d)) return;
    if (v.Get(b_OnNetLink))
    {
        if (IsZero(d)) Report(name, "AI Error: Bad Path Destination");
        v.Set(av_Path, 0, d);
        v.Set(i_PathIndex, 0);
        return;
    }
    // Off the grids (either end) there is no search: the grid steps are left out.
    Vector s = kZero, e = kZero;
    if (!OnGrid(soldier, d) || !OnGrid(soldier, pos) || !SnapToCell(soldier, pos, &s) || !SnapToCell(soldier, d, &e) ||
        AI2C_VectorsEqual(&s, &e))
        return;
    Fight_Manager_fnv_NotePathRequest(FightManager());
    AI_EvalFunc_GRIDSetQueryParam0_C(0);
    AI_EvalFunc_GRIDSetQueryParam1_C(0);
    VeshMan_fnv_RestoreGridCell(soldier);
    v.Set(av_Path, 0, kZero);
    int32_t count = AI_EvalFunc_GRID_ShortWay_C(soldier, v.First(av_Path), &pos, &d, 0, 1, 30.0f, 50, kPathPoints);
    if (IsZero(v.Get(av_Path, 0))) v.Set(av_Path, 0, e), count = 1;
    const int32_t index = PathIndexOf(soldier, v, std::clamp(count, 0, kPathPoints), s, e);
    v.Set(i_PathIndex, index);
    if (index != -1)
    {
        if (CellValue(soldier, v.Get(av_Path, 0)) == cell::kWall) Report(name, "AI Error: No Path Available to destination");
        v.Set(i_PathCell, CellValue(soldier, v.Get(av_Path, index)));
        VeshMan_fnv_FollowPath(soldier);
    }
    VeshMan_fnv_RemarkGridCell(soldier);
}

void VeshMan_fni_SimplifyPath(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t count)
{
    *out = count == 1 ? 0 : count;
    Target t(soldier, "VeshMan_fni_SimplifyPath");
    if (!t || count < 2) return;
    Vars& v = t.V();
    const int32_t last = std::min(count, kPathPoints) - 1;
    Vector d = Unit(Sub(v.Get(av_Path, 1), v.Get(av_Path, 0))), x = kZero;
    int32_t w = 1;
    for (int32_t i = 2; i <= last - 1; ++i)
    {
        const Vector d2 = Unit(Sub(v.Get(av_Path, i), v.Get(av_Path, i - 1))), x2 = Cross(d, d2);
        if (!(AI2C_VectorsEqual(&x2, &x) && !NoStand(CellValue(soldier, v.Get(av_Path, i)))))
            v.Set(av_Path, w++, v.Get(av_Path, i - 1));
        d = d2;
        x = x2;
    }
    v.Set(av_Path, w, v.Get(av_Path, last));
    *out = w;
}

namespace
{
/// The arrival tolerance: 0.5, 0.35 slow or near an obstacle, 1.5 facing a
/// wall touched this frame.
float Tolerance(OBJ_tdst_GameObject* self, const Vars& v, bool nearObstacle)
{
    float tolerance = AI_EvalFunc_DYNGetSpeedNorm_C(self) < 0.75f ? 0.35f : 0.5f;
    if (!nearObstacle) return tolerance;
    tolerance = 0.35f;
    const Vector wall = v.Get(v_WallNormal), sight = v.Get(v_Sight);
    if (v.Get(f_WallContactTime) == Now() && -Dot(wall, sight) > kWallFacing) tolerance = 1.5f;
    return tolerance;
}

/// Near an obstacle on the approach: a path back over cells not to stand
/// on asks for a teleport.
void CheckWayBack(OBJ_tdst_GameObject* self, const Vars& v, int32_t i)
{
    int32_t blocked = 0;
    VeshMan_fnb_IsUnavailable(self, &blocked);
    if (!ApproachRuns() || blocked) return;
    auto no = [&](int32_t k) { return k >= 0 && NoStand(CellValue(self, v.Get(av_Path, k))); };
    if ((no(i - 2) && no(i - 1)) || (no(i - 1) && no(i)))
    {
        Report("VeshMan_fnv_FollowPath", "AI DEBUG: Request a Teleport since we are going to our original spot, but cant");
        VeshMan_fnv_RequestTeleport(self);
    }
}
}  // namespace

void VeshMan_fnv_FollowPath(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_FollowPath");
    if (!t) return;
    Vars& v = t.V();
    // A negative index (or one past the array) walks no point.
    int32_t i = v.Get(i_PathIndex);
    if (i < 0 || i >= kPathPoints)
    {
        v.Set(i_PathIndex, -1);
        v.Set(b_FollowingPath, 0);
        return;
    }
    v.Set(b_FollowingPath, 1);
    int32_t nearObstacle = 0;
    VeshMan_fnb_IsNearObstacle(soldier, &nearObstacle);
    const float tolerance = Tolerance(soldier, v, nearObstacle != 0);
    VeshMan_fnv_RestoreGridCell(soldier);
    if (nearObstacle) CheckWayBack(soldier, v, i);
    const Vector point = v.Get(av_Path, i), pos = v.Get(v_Pos);
    if (Near({pos.x, pos.y, point.z}, point, tolerance))
    {
        v.Set(i_PathIndex, --i);
        if (i < 0) v.Set(b_FollowingPath, 0);
        if (i >= 0) v.Set(i_PathCell, CellValue(soldier, v.Get(av_Path, i)));
    }
    VeshMan_fnv_RemarkGridCell(soldier);
    if (i < 0) return;
    const Vector next = v.Get(av_Path, i);
    VeshMan_fnv_LookAtPosition(soldier, &next);
}
