// The searches over the line events in front of the hero: the edge it can
// jump up to and hang from, the direction toward the nearest edge within a
// cone (which aims long jumps), the free space a hanging body needs, and the
// two jump-target searches that write mv_JumpTarget every frame they run.
//
// Every search fills line-event list 0 and reads edges of kind 1 only. Edges
// whose points are not finite or that have no length are skipped: they have
// no direction, no nearest point and no plane. Ties keep the first edge in
// list order (a later one must be strictly better).

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
// The helpers' own namespace keeps their short names apart from those of the
// folder's other files in a unity build.
namespace search
{
using V = MATH_tdst_Vector;

constexpr int32_t kHangFlags = 0x4ff40f, kTurnableFlags = 0x4c1400, kAnyFacingFlags = 0x81000;
constexpr int32_t kTallEdgeFlags = 0x10;
constexpr uint32_t kTargetMarkerKey = 0xbb0000ddu, kHangMarkerKey = 0xbb0000d9u, kLandingMarkerKey = 0xbb0000dau;
constexpr uint32_t kLowEdgeModels[] = {0x080015abu, 0x32002572u};
constexpr float kFacingLimit = 1.047198f;

V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Add(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Scale(const V& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const V& a) { return std::sqrt(Dot(a, a)); }
V Cross(const V& a, const V& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
bool IsNull(const V& a) { return a.x == 0 && a.y == 0 && a.z == 0; }

bool Finite(const V& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The angle between two vectors: 0 when their cosine is 1 or more, pi when
/// -1 or less; 0 for a null vector.
float AngleBetween(const V& a, const V& b)
{
    const float la = Length(a), lb = Length(b);
    if (!(la > 0.0f) || !(lb > 0.0f)) return 0.0f;
    const float c = Dot(a, b) / (la * lb);
    if (c >= 1.0f) return 0.0f;
    if (c <= -1.0f) return 3.14159265f;
    return std::acos(c);
}

/// The point moved along d onto the plane through o with normal n; the
/// point itself when d runs along the plane.
V ProjectAlong(const V& p, const V& o, const V& n, const V& d)
{
    const float g = Dot(n, d);
    if (g == 0.0f) return p;
    return Add(p, Scale(d, -Dot(Sub(p, o), n) / g));
}

/// An edge of list 0 fit for a search: kind 1, a bit of the flags, finite
/// ends of some length. Sets its world ends.
bool UsableEdge(int32_t i, int32_t flags, V* e0, V* e1)
{
    if (AI_EvalFunc_COLGetLineEventKind_C(0, i) != 1 || !(AI_EvalFunc_COLGetLineEventFlags_C(0, i) & flags))
        return false;
    *e0 = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0);
    *e1 = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
    return Finite(*e0) && Finite(*e1) && Length(Sub(*e1, *e0)) > 0.0f;
}

void PlaceMarker(uint32_t key, const V& at)
{
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(key)) AI_EvalFunc_OBJSetPos_C(marker, &at);
}

/// The point of e0..e1 nearest p, kept 0.5 from both ends (the middle of a
/// segment shorter than 1).
V NearestKeptFromEnds(const V& e0, const V& e1, const V& p)
{
    const V s = Sub(e1, e0);
    const float length = Length(s), along = Dot(Sub(p, e0), s) / length;
    const float t = length > 1.0f ? std::clamp(along, 0.5f, length - 0.5f) : 0.5f * length;
    return Add(e0, Scale(s, t / length));
}

int32_t HangTypeOf(int32_t flags)
{
    if (flags & 0x3c00c) return 2;
    if (flags & 0x400) return 4;
    if (flags & 0x80000) return 8;
    if (flags & 0x1000) return 16;
    return 1;
}

/// Low edges of the listed models are only hung from right at the hero.
bool SkippedLowEdge(OBJ_tdst_GameObject* owner, const V& c, const V& hero, float d)
{
    if (!owner || c.z > hero.z + 2.75f || (d >= -0.5f && d <= 0.7f)) return false;
    for (uint32_t key : kLowEdgeModels)
        if (AI_tdst_Model* model = ModelOfKey(key); model && AI_EvalFunc_AIHasModel_C(owner, model)) return true;
    return false;
}

struct HangCandidate
{
    V point, normal;
    float angle;
    int32_t type;
};

/// Entry i as a hang point for the hero at p with sight s; false when it
/// does not qualify. angle: the horizontal angle off the sight.
bool HangPointOf(int32_t i, const V& p, const V& s, const float limits[4], HangCandidate* out)
{
    V e0, e1;
    if (!UsableEdge(i, kHangFlags, &e0, &e1)) return false;
    const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(0, i);
    V n = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
    if ((flags & kTurnableFlags) && Dot(n, s) > 0.0f) n = Scale(n, -1.0f);
    if (!(flags & kAnyFacingFlags) && !(AngleBetween(s, Scale(n, -1.0f)) < kFacingLimit)) return false;
    const V p1 = ProjectAlong(p, e0, n, n);
    const V x = Cross(Sub(e1, e0), n);
    const V p2 = ProjectAlong(p1, e0, x, {0, 0, 1});
    const V c = NearestKeptFromEnds(e0, e1, p2);
    if (!Finite(c)) return false;
    if (c.z < p.z + limits[2] || c.z > p.z + limits[3]) return false;
    const V offset{c.x - p.x, c.y - p.y, 0};
    float d = Length(offset);
    if (Dot(offset, s) < 0.0f) d = -d;
    if (d < limits[0] || d > limits[1]) return false;
    if (SkippedLowEdge(AI_EvalFunc_COLGetLineEventObject_C(0, i), c, p, d)) return false;
    *out = {c, n, IsNull(offset) ? 1.0f : AngleBetween(s, offset), HangTypeOf(flags)};
    return true;
}

/// Radius and count limit of the body's room test.
constexpr float kBodyRadius = 0.48f;

bool SphereFree(OBJ_tdst_GameObject* hero, const V& c)
{
    uint32_t words[3] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 3};
    return AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &c, kBodyRadius, -1, 0, 0, 2, 3) == 0;
}

// ---------------------------------------------------------------- jump targets

struct JumpSearch
{
    OBJ_tdst_GameObject* hero;
    Vars& v;
    V pos, sight, side;
    float bestHang = 100.0f, bestLanding = 100.0f;
    V hangPoint{0, 0, -100000.0f};
};

bool HasRoom(OBJ_tdst_GameObject* hero, const V& at, const V& n)
{
    int32_t room = 0;
    Kaelor_fnb_HasRoomForBody(hero, &room, &at, &n, 1.5f);
    return room != 0;
}

/// Nothing 1.5 below the point 0.5 out from the edge and 0.5 up.
bool FreeBelow(OBJ_tdst_GameObject* hero, const V& x, const V& n)
{
    const V from = Add(Add(x, Scale(n, 0.5f)), {0, 0, 0.5f}), ray{0, 0, -1.5f};
    return AI_EvalFunc_COLRayCast_C(hero, &from, &ray, -1, 0, 0, 1) == nullptr;
}

/// One entry of list 0 for the search; near: the near search's rules.
void Consider(JumpSearch& s, int32_t i, bool near)
{
    V e0, e1;
    if (!UsableEdge(i, kHangFlags, &e0, &e1)) return;
    const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(0, i);
    V n = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
    bool hang = true;
    if (Dot(n, s.sight) > 0.0f)
    {
        hang = (flags & kTurnableFlags) != 0;
        if (hang) n = Scale(n, -1.0f);
    }
    const V x = AI_EvalFunc_MATHSegmentPlaneIntersection_C(&s.pos, &s.side, &e0, &e1);
    PlaceMarker(kTargetMarkerKey, x);
    if (IsNull(x)) return;
    const float d = std::hypot(x.x - s.pos.x, x.y - s.pos.y);
    // The full search takes nothing lower than 1 below the best hang point.
    if ((hang || !near) && x.z < s.hangPoint.z - 1.0f) return;
    if (hang)
    {
        if (!(d < s.bestHang)) return;
        if (!near && !(x.z - s.pos.z < 0.5f || (flags == 0x1000 && d > 0.5f && d < 5.0f))) return;
        if (!HasRoom(s.hero, x, n) || (near && !FreeBelow(s.hero, x, n))) return;
        s.bestHang = d, s.hangPoint = x;
        PlaceMarker(kHangMarkerKey, x);
        return;
    }
    if (!(d < s.bestLanding)) return;
    if (near ? !(x.z - s.pos.z < 0.5f && FreeBelow(s.hero, x, n)) : !(d > s.v.Get(mf_LongJumpMin))) return;
    s.bestLanding = d;
    PlaceMarker(kLandingMarkerKey, x);
}

/// The best hang point within the search length, else the full jump ahead.
V AimedTarget(const JumpSearch& s)
{
    if (s.bestHang < s.v.Get(mf_JumpSearchLength)) return s.hangPoint;
    return Add(s.pos, Scale(s.sight, s.v.Get(mf_LongJumpMax)));
}

int SearchJumpTarget(bool near)
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    JumpSearch s{hero, v, PosOf(hero), SightOf(hero), SideOf(hero)};
    v.Set(mv_JumpTarget, near ? kNoPoint : V{s.pos.x, s.pos.y, s.pos.z - 100.0f});
    const V centre{0, 0, 3.2f};
    AI_EvalFunc_COLFindLineEventsRect_C(hero, 0, &centre, v.Get(mf_JumpSearchLength), -6.4f);
    const int32_t count = AI_EvalFunc_COLGetLineEventCount_C(0);
    for (int32_t i = 0; i < count; ++i) Consider(s, i, near);
    if (!near) v.Set(mv_JumpTarget, AimedTarget(s));
    else if (count > 0 && s.bestLanding < 2.0f) v.Set(mv_JumpTarget, AimedTarget(s));
    PlaceMarker(kTargetMarkerKey, v.Get(mv_JumpTarget));
    return AI_Cl_CompiledDone;
}
}  // namespace search
}  // namespace

void Kaelor_fn_FindHangPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, float minDistance, float maxDistance,
                             float minHeight, float maxHeight)
{
    *out = kNoPoint;
    Target t(obj, "Kaelor_fn_FindHangPoint");
    if (!t) return;
    Vars& v = t.V();
    const MATH_tdst_Vector p = PosOf(obj), s = SightOf(obj);
    const MATH_tdst_Vector a{-0.3f, -maxDistance, minHeight}, b{0.3f, -minDistance, maxHeight};
    AI_EvalFunc_COLFindLineEventsBox_C(obj, 0, &a, &b);
    const float limits[4] = {minDistance, maxDistance, minHeight, maxHeight};
    MATH_tdst_Vector best = kNoPoint;
    float bestAngle = 6.28319f;
    const int32_t count = AI_EvalFunc_COLGetLineEventCount_C(0);
    for (int32_t i = 0; i < count; ++i)
    {
        search::HangCandidate c;
        if (!search::HangPointOf(i, p, s, limits, &c)) continue;
        search::PlaceMarker(search::kTargetMarkerKey, c.point);
        if (!(c.angle < bestAngle)) continue;
        best = c.point, bestAngle = c.angle;
        v.Set(mv_HangNormal, c.normal);
        v.Set(mi_HangType, c.type);
    }
    v.Set(mv_HangPoint, best);
    *out = best;
}

void Kaelor_fn_vScanForNearbyAutoOrientObject(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out,
                                              const MATH_tdst_Vector* direction, float halfWidth, float maxDistance,
                                              float maxAngle, int32_t mask)
{
    *out = {0, 0, 0};
    Target t(obj, "Kaelor_fn_vScanForNearbyAutoOrientObject");
    if (!t) return;
    const MATH_tdst_Vector p = PosOf(obj), a{-halfWidth, -maxDistance, -5.0f}, b{halfWidth, 0, 2.0f}, up{0, 0, 1};
    AI_EvalFunc_COLFindLineEventsBox_C(obj, 0, &a, &b);
    float bestAngle = 3.14159f;
    const int32_t count = AI_EvalFunc_COLGetLineEventCount_C(0);
    for (int32_t i = 0; i < count; ++i)
    {
        MATH_tdst_Vector e0, e1;
        if (!search::UsableEdge(i, mask, &e0, &e1)) continue;
        const MATH_tdst_Vector c = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, i, &p);
        search::PlaceMarker(search::kTargetMarkerKey, c);
        if (AI_EvalFunc_COLGetLineEventFlags_C(0, i) == search::kTallEdgeFlags)
        {
            AI_EvalFunc_COLOrientLineEvent_C(0, i, &up);
            if (AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1).z - c.z < 2.0f) continue;
        }
        const MATH_tdst_Vector to = search::Sub(c, p);
        if (!(search::Length(to) < maxDistance)) continue;
        const float g = search::AngleBetween(to, *direction);
        if (!(g < bestAngle && g < maxAngle)) continue;
        const MATH_tdst_Vector flat{to.x, to.y, 0};
        const float l = search::Length(flat);
        *out = l > 0.0f ? search::Scale(flat, 1.0f / l) : MATH_tdst_Vector{0, 0, 0};
        bestAngle = g;
    }
}

void Kaelor_fnb_HasRoomForBody(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* point,
                               const MATH_tdst_Vector* direction, float height)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_HasRoomForBody");
    if (!t) return;
    MATH_tdst_Vector c = search::Add(*point, search::Scale(*direction, 0.68f));
    c.z -= 0.28f;
    const float high = c.z, low = point->z - (height - search::kBodyRadius);
    if (!search::SphereFree(obj, c)) return;
    c.z = low;
    if (!search::SphereFree(obj, c)) return;
    c.z = low + 0.5f * std::fabs(high - low);
    *out = search::SphereFree(obj, c) ? 1 : 0;
}

int Kaelor_fn_SearchJumpTarget()
{
    return search::SearchJumpTarget(false);
}

int Kaelor_fn_SearchJumpTargetNear()
{
    return search::SearchJumpTarget(true);
}
