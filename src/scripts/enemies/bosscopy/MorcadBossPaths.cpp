// A copy's way to the hero when the straight way is blocked: the grid path
// search, its simplification (straight runs, then the farthest waypoint a
// free corridor reaches), the following of the waypoints and the
// navigation behaviour (code 14) that strings them together.

#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

#include <cmath>
#include <map>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFgrid.h"
#include "scripts/enemies/bosscopy/MorcadBossCommon.h"

using namespace enemy;
using namespace enemy::bosscopy;

namespace
{
using Vec = MATH_tdst_Vector;
// Both answers are negative so that they can't be taken for a waypoint count. PlanStep tells them
// apart: kNoWay ends the navigation, kNoPath makes it try again.
constexpr int32_t kNoPath = -100, kNoWay = -1, kWall = 32;
const char* const kPlan = "Morcad_Boss_fni_PlanPath";

bool InPath(int32_t i)
{
    return i >= 0 && i < kPathLength;
}

Vec Waypoint(const Vars& v, int32_t i)
{
    // An index outside the path gives the zero vector instead of a read past the array.
    return InPath(i) ? v.Get(av_Path, i) : Vec{0, 0, 0};
}

bool Near(const Vec& a, const Vec& b, float tolerance)
{
    // The tolerance holds for each axis separately, so it describes a box, not a sphere: points
    // 0.5 apart on all three axes are still near at 0.5.
    const auto close = [tolerance](float x, float y) { return x - y <= tolerance && y - x <= tolerance; };
    return close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z);
}

/// The cell under each copy as it was before the copy took its own mark off.
std::map<OBJ_tdst_GameObject*, std::pair<Vec, int32_t>> g_SavedCells;

/// The kept waypoints (their flags set) moved to the front in order; the
/// flags are cleared; answers their number.
int32_t Compact(Vars& v, int32_t n)
{
    // k never passes i, so a waypoint is written only to a place already read. With flags on 0, 2
    // and 5 of six waypoints, these move to 0, 1 and 2 and the answer is 3.
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        if (!v.Get(ai_PathKeep, i)) continue;
        v.Set(av_Path, k++, v.Get(av_Path, i));
    }
    // All flags are cleared, not just the first n, because the next pass sets only those it keeps
    // and counts on the rest being 0.
    for (int32_t i = 0; i < kPathLength; ++i) v.Set(ai_PathKeep, i, 0);
    return k;
}

/// Keeps the first waypoint of every run of segments of one direction.
int32_t KeepRunStarts(OBJ_tdst_GameObject* copy, Vars& v, int32_t n)
{
    int32_t previous = -1;
    // The last waypoint starts no segment and is dropped. The path is stored from the target's end
    // and walked from the highest index down, so this is the end nearest the copy. Segment codes
    // 1, 1, 0, 0 over five waypoints keep waypoints 0 and 2.
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        int32_t code = 0;
        Morcad_Boss_fni_GetSegmentDirection(copy, &code, i, i + 1);
        if (i == 0 || code != previous) v.Set(ai_PathKeep, i, 1);
        previous = code;
    }
    return Compact(v, n);
}

/// From waypoint 0, the farthest waypoint a free corridor reaches, again and again.
int32_t KeepVisible(OBJ_tdst_GameObject* copy, Vars& v, int32_t k, OBJ_tdst_GameObject* ignored)
{
    v.Set(ai_PathKeep, 0, 1);
    int32_t i = 0;
    // i grows on every pass, by a jump to the waypoint found or by one, so the loop ends. A jump
    // always flags the place it lands on, and that is how the last waypoint comes to be kept.
    while (i < k - 1)
    {
        int32_t far = -1;
        Morcad_Boss_fni_FindFarthestVisible(copy, &far, i, k, ignored);
        if (far > i)
        {
            v.Set(ai_PathKeep, far, 1);
            i = far;
        }
        else
            ++i;
    }
    return Compact(v, k);
}
}  // namespace

void Morcad_Boss_fni_GetSegmentDirection(OBJ_tdst_GameObject* copy, int32_t* out, int32_t a, int32_t b)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fni_GetSegmentDirection");
    if (!t) return;
    const Vec p = Waypoint(t.V(), a), q = Waypoint(t.V(), b);
    const float dx = p.x - q.x, dy = p.y - q.y;
    // Code 1 is a segment along y, 0 one along x, and 2 to 5 are the four diagonal quadrants. From
    // (0,0) to (1,1) gives 2 + 1 + 0 = 3. The slope within a quadrant plays no part, nor does the
    // sense of a straight segment.
    if (dx < 1e-4f && dx > -1e-4f)
        *out = 1;
    else if (dy < 1e-4f && dy > -1e-4f)
        *out = 0;
    else
        *out = 2 + (p.y < q.y ? 1 : 0) + (p.x >= q.x ? 2 : 0);
}

void Morcad_Boss_fni_FindFarthestVisible(OBJ_tdst_GameObject* copy, int32_t* out, int32_t from, int32_t count,
                                         OBJ_tdst_GameObject* ignored)
{
    *out = -1;
    Target t(copy, "Morcad_Boss_fni_FindFarthestVisible");
    if (!t || !InPath(from)) return;
    const Vec a = Waypoint(t.V(), from);
    // A binary search, which takes it that waypoints before a reachable one are reachable too.
    // From 0 with count 7 it tries 3 (free), 5 (blocked) and 4 (free), and answers 4 after three
    // corridor tests instead of six.
    int32_t lo = from + 1, hi = (count < kPathLength ? count : kPathLength) - 1;
    while (lo <= hi)
    {
        const int32_t m = (lo + hi) / 2;
        int32_t free = 0;
        Morcad_Boss_fnb_IsCorridorFree(copy, &free, a, Waypoint(t.V(), m), ignored);
        if (free)
        {
            *out = m;
            lo = m + 1;
        }
        else if (m == from + 1)
        {
            *out = m;
            // The direct neighbour is accepted even when its corridor is blocked, since it is the
            // path's own next step. This way KeepVisible gets an index beyond its start and can go
            // on.
            return;
        }
        else
            hi = m - 1;
    }
}

void Morcad_Boss_fni_SimplifyPath(OBJ_tdst_GameObject* copy, int32_t* out, int32_t count,
                                  OBJ_tdst_GameObject* ignored)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fni_SimplifyPath");
    if (!t) return;
    Vars& v = t.V();
    const int32_t n = count < kPathLength ? count : kPathLength;
    if (n <= 0) return;
    // Cutting the runs comes first because it needs no rays and leaves fewer waypoints for the
    // corridor tests. Below three waypoints there is none in between to skip, so the second pass
    // is left out.
    const int32_t k = KeepRunStarts(copy, v, n);
    *out = k >= 3 ? KeepVisible(copy, v, k, ignored) : k;
}

void Morcad_Boss_fnv_ClearPath(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_ClearPath");
    if (!t) return;
    for (int32_t i = 0; i < kPathLength; ++i) t.V().Set(av_Path, i, Vec{0, 0, 0});
}

// The own mark is 2 on the cell under the copy. Taking it off and putting
// it back through the clamping add would turn cells 0 and 1 into 2 and 3:
// the cell's value is saved instead and written back.
void Morcad_Boss_fnv_UnmarkOwnCell(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_UnmarkOwnCell");
    if (!t || AI_EvalFunc_GRIDGetAllGridsCount_C() <= 0) return;
    const Vec pos = t.V().Get(v_Pos);
    // The value must be read before the mark comes off. The position is kept with it so that
    // MarkOwnCell writes to the same cell even if the copy has moved. Call the two in pairs: a
    // second unmarking in between would save the value without the mark.
    g_SavedCells[copy] = {pos, AI_EvalFunc_GRIDGetCellValue_C(copy, &pos)};
    // As a byte, 254 is -2, the opposite of the 2 that MarkOwnCell adds.
    AI_EvalFunc_GRIDAddCellValue_C(copy, &pos, 254);
}

void Morcad_Boss_fnv_MarkOwnCell(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_MarkOwnCell");
    if (!t || AI_EvalFunc_GRIDGetAllGridsCount_C() <= 0) return;
    const auto saved = g_SavedCells.find(copy);
    // Without a saved value there is nothing to restore, so the mark is simply added.
    if (saved == g_SavedCells.end())
    {
        const Vec pos = t.V().Get(v_Pos);
        AI_EvalFunc_GRIDAddCellValue_C(copy, &pos, 2);
        return;
    }
    AI_EvalFunc_GRIDSetCellValue_C(copy, &saved->second.first, saved->second.second);
    // A saved value serves once; left in the map, it would later overwrite the cell with an old
    // state.
    g_SavedCells.erase(saved);
}

void Morcad_Boss_fni_PlanPath(OBJ_tdst_GameObject* copy, int32_t* out, const MATH_tdst_Vector& destination)
{
    *out = kNoPath;
    Target t(copy, kPlan);
    if (!t) return;
    Vars& v = t.V();
    v.Set(i_PathFlags, 0);
    const Vec pos = v.Get(v_Pos), target = v.Get(v_TargetPos);
    OBJ_tdst_GameObject* ignored = nullptr;
    // When the way leads to the target itself, its body must not block the corridor, so the rays
    // ignore it. For other destinations ignored stays null and any hit counts.
    if (Near(destination, target, 0.5f))
    {
        ignored = v.Object(o_Target);
        if (AI_EvalFunc_GRIDGetAllGridsCount_C() > 0 && AI_EvalFunc_GRIDGetCellValue_C(copy, &destination) == kWall)
            v.Set(i_PathFlags, v.Get(i_PathFlags) | 2);
    }
    int32_t free = 0;
    Morcad_Boss_fnb_IsCorridorFree(copy, &free, pos, destination, ignored);
    // A free corridor needs no grid: the destination becomes waypoint 0, and flag 1 sends
    // FollowStep to the final approach.
    if (free)
    {
        v.Set(av_Path, 0, destination);
        v.Set(i_PathFlags, v.Get(i_PathFlags) | 1);
        *out = 1;
        return;
    }
    if (AI_EvalFunc_GRIDGetAllGridsCount_C() <= 0)
    {
        // A world without a navigation grid has no way around the obstacle.
        Report(kPlan, "no navigation grid in the world", copy);
        return;
    }
    AI_EvalFunc_GRIDSetQueryParam0_C(0);
    AI_EvalFunc_GRIDSetQueryParam1_C(0);
    Morcad_Boss_fnv_ClearPath(copy);
    // The copy's own mark has to be off the grid during the search, since the search starts on
    // that very cell, and back on straight after it, whatever the result.
    Morcad_Boss_fnv_UnmarkOwnCell(copy);
    const int32_t found =
        AI_EvalFunc_GRID_ShortWay_C(copy, v.First(av_Path), &pos, &target, 0, 2, 30.0f, 50, kPathLength);
    Morcad_Boss_fnv_MarkOwnCell(copy);
    // A search result of 0 or 1 is translated into the two negative answers. Only from 2 waypoints
    // on is there a path to simplify, and that leaves at least one.
    if (found == 0)
        *out = kNoPath;
    else if (found == 1)
        *out = kNoWay;
    else if (found > 1)
        Morcad_Boss_fni_SimplifyPath(copy, out, found, ignored);
    else
    {
        Report(kPlan, "AI Error: GRID_ShortWay returned a NEGATIVE value!!!   WTF!");
        *out = found;
    }
}

void Morcad_Boss_fnv_StartPathFollow(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_StartPathFollow");
    if (!t) return;
    AI_EvalFunc_ACTSetAction_C(copy, 6);
    int32_t facing = 0;
    // Faces the waypoint at the stored index, so i_WaypointIndex must be set before this call.
    Morcad_Boss_fnb_FacePoint(copy, &facing, Waypoint(t.V(), t.V().Get(i_WaypointIndex)));
}

void Morcad_Boss_fnb_FollowWaypoint(OBJ_tdst_GameObject* copy, int32_t* out)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fnb_FollowWaypoint");
    if (!t) return;
    Vars& v = t.V();
    v.Set(i_PathFlags, 0);
    if (v.Get(b_PathActive) && AI_EvalFunc_AIOneFrameIn11_C(copy)) Morcad_Boss_fnv_CheckTargetLeftPath(copy);
    const int32_t index = v.Get(i_WaypointIndex);
    if (!InPath(index))
    {
        *out = 1;
        return;
    }
    const float d2 = FlatDistSq(v.Get(v_Pos), v.Get(av_Path, index));
    // A waypoint counts as passed when the distance to it grows, not when the copy comes within
    // some radius. Squared distances 4.0, 2.5 and 1.0 are stored in turn; a following 1.2 exceeds
    // 1.0 and moves on to the next waypoint.
    if (d2 <= v.Get(f_WaypointDistSq))
    {
        v.Set(f_WaypointDistSq, d2);
        return;
    }
    // Indices run down to 0, the target's end. Flag 4 makes FollowStep turn the copy to the new
    // waypoint before following goes on; passing waypoint 0 ends the path.
    if (index > 0)
    {
        v.Set(i_WaypointIndex, index - 1);
        v.Set(i_PathFlags, v.Get(i_PathFlags) | 4);
    }
    else
        *out = 1;
    // A huge value lets the first distance to the next waypoint pass as progress. With the old
    // small one, that waypoint would count as passed at once.
    v.Set(f_WaypointDistSq, 1.0e9f);
}

void Morcad_Boss_fnb_FinalApproach(OBJ_tdst_GameObject* copy, int32_t* out, float squaredDistance)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fnb_FinalApproach");
    if (!t) return;
    // The corridor test casts two rays, so it runs in one frame of 11 only.
    if (AI_EvalFunc_AIOneFrameIn11_C(copy)) Morcad_Boss_fnv_CheckWayBlocked(copy);
    const Vec target = t.V().Get(v_TargetPos);
    if (FlatDistSq(t.V().Get(v_Pos), target) < squaredDistance)
    {
        *out = 1;
        return;
    }
    // The copy moves by its action, so it is steered by facing the target again in every frame
    // until it is near enough.
    int32_t facing = 0;
    Morcad_Boss_fnb_FacePoint(copy, &facing, target);
}

void Morcad_Boss_fnv_CheckTargetLeftPath(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_CheckTargetLeftPath");
    // Waypoint 0 is where the path ends. A target more than 2 units from it (4.0 squared) makes
    // the path out of date, and the copy asks itself for a new one.
    if (t && FlatDistSq(t.V().Get(v_TargetPos), Waypoint(t.V(), 0)) > 4.0f)
        SendSelf(copy, self::kReplan, self::kSubFar);
}

void Morcad_Boss_fnv_CheckWayBlocked(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_CheckWayBlocked");
    if (!t) return;
    int32_t free = 0;
    // The target is passed as the ignored object; otherwise its own body at the end of the
    // corridor would count as blocking it.
    Morcad_Boss_fnb_IsCorridorFree(copy, &free, t.V().Get(v_Pos), t.V().Get(v_TargetPos), t.V().Object(o_Target));
    if (!free) SendSelf(copy, self::kReplan, self::kSubBlocked);
}

namespace
{
/// Step 3: a path to the navigation point, or the point moved 1.5 closer
/// to the target to try again next frame.
void PlanStep(OBJ_tdst_GameObject* copy, Vars& v)
{
    int32_t r = kNoPath;
    Morcad_Boss_fni_PlanPath(copy, &r, v.Get(v_NavDest));
    if (r == kNoWay)
    {
        v.Set(i_Step, 5);
        return;
    }
    if (r <= 0)
    {
        // No path (or a failed search): never a negative waypoint index.
        const Vec pos = v.Get(v_Pos), target = v.Get(v_TargetPos);
        const Vec d{target.x - pos.x, target.y - pos.y, target.z - pos.z};
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float k = l > 0.0f ? 1.5f / l : 0.0f;
        // The new point lies 1.5 short of the target on the copy's side: with the copy at 0 and
        // the target at x = 10, k is 0.15 and the point is x = 8.5. That is outside PlanPath's 0.5
        // tolerance, so the next try ignores no object. The step stays 3, which is what repeats
        // the planning.
        v.Set(v_NavDest, Vec{target.x - d.x * k, target.y - d.y * k, target.z - d.z * k});
        return;
    }
    // Following starts at the highest index: three waypoints are walked as 2, 1, 0. The index
    // comes before StartPathFollow, which reads it to face the first one.
    v.Set(i_WaypointIndex, r - 1);
    v.Set(b_PathActive, 1);
    Morcad_Boss_fnv_StartPathFollow(copy);
    v.Set(i_Step, 4);
}

/// Step 4: turn to the next waypoint, follow it, or close in on the target.
void FollowStep(OBJ_tdst_GameObject* copy, Vars& v)
{
    const int32_t flags = v.Get(i_PathFlags);
    int32_t result = 0;
    // Turning goes before everything else. In such a frame no distance is compared, and the flag
    // is cleared only once the waypoint is faced.
    if (flags & 4)
    {
        Morcad_Boss_fnb_FacePoint(copy, &result, Waypoint(v, v.Get(i_WaypointIndex)));
        if (result) v.Set(i_PathFlags, 0);
        return;
    }
    // Flag 2, set when the target's cell is a wall, is tested before flag 1, so waypoints are
    // followed even if the corridor was free. The final approach otherwise takes over at waypoint
    // 0 and ends within 4 units of the target (16 squared).
    if (flags & 2)
        Morcad_Boss_fnb_FollowWaypoint(copy, &result);
    else if (flags & 1 || (v.Get(b_PathActive) && v.Get(i_WaypointIndex) == 0))
        Morcad_Boss_fnb_FinalApproach(copy, &result, 16.0f);
    else
        Morcad_Boss_fnb_FollowWaypoint(copy, &result);
    if (!result) return;
    v.Set(b_PathActive, 0);
    v.Set(i_Step, 5);
}
}  // namespace

int Morcad_Boss_Trk_Navigate()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    // Each call runs one step, and a changed i_Step takes effect at the next call. Step 3 repeats
    // until there is a path or none is needed, step 4 until the way is done.
    switch (v.Get(i_Step))
    {
    case 1:
        Morcad_Boss_fnv_AllowDecision(self);
        v.Set(i_Status, 32);
        v.Set(i_Step, 2);
        break;
    case 2:
    {
        Vec nav{};
        Morcad_Boss_fnv_GetNavPoint(self, &nav);
        v.Set(v_NavDest, nav);
        v.Set(i_Step, 3);
        break;
    }
    case 3: PlanStep(self, v); break;
    case 4: FollowStep(self, v); break;
    case 5:
        Morcad_Boss_fnv_FaceTowards(self, self, v.Get(v_TargetPos), v.Get(v_Pos));
        v.Set(i_Step, 6);
        break;
    // Step 6 lands here and reports the end to the copy itself. The step is not changed, so the
    // message goes out again on each further call in this state.
    default: SendSelf(self, self::kDone, self::kSubDone); break;
    }
    return 1000;
}
