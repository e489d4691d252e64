// The bar grab: a line event of flag 0x10 (a column the hero grips with
// both arms) is taken from the ground, from the air or from a hang; the
// hero is attached to its object and an orient step carries it to the grip
// point, into the column behaviour.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroPole.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLpulse.h"

using namespace hero;

namespace
{
namespace bargrab
{
// A single Bar record passes through three stages: FindBar measures it, one of FromHang, FromAir
// and FromGround picks action, time, facing and final grip according to mi_BhvState, and Grab
// carries it out. The grip is kept as a distance s from the lower end a0 along the unit axis u, so
// the bar must be oriented before it is measured. The hero is not attached until Grab, though a
// refused try may already have stored the bar's length or fired the pulse.
constexpr uint32_t kColumnTrack = 0x057cc848u, kPulseObject = 0x320031fau, kMarker = 0xbb0000ddu;
constexpr uint32_t kBar = 0x10u;
constexpr MATH_tdst_Vector kZ{0, 0, 1}, kReach{0, 0, 0.8f};

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float k = 1.0f)
{
    return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k};
}

MATH_tdst_Vector Neg(const MATH_tdst_Vector& a)
{
    return {-a.x, -a.y, -a.z};
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return MATH_f_DotProduct(&a, &b);
}

/// A ray from the caster that leaves the hero out; the object hit or null.
OBJ_tdst_GameObject* Ray(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray,
                         int32_t type = 1)
{
    return AI_EvalFunc_COLRayCastEx_C(ObjectOfKey(kCasterKey), &from, &ray, -1, 0, 0, type,
                                      AI_EvalFunc_COLGetFilterMask_C(hero), ObjectOfKey(kHeroObjectKey));
}

void Mark(const MATH_tdst_Vector& at)
{
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(kMarker)) AI_EvalFunc_OBJSetPos_C(marker, &at);
}

void BarGrabPulse()
{
    fnv_AddTimedPulse(ObjectOfKey(kPulseObject), 1, 0.1f, 140.0f, 140.0f);
}

/// The bar as the grab sees it.
struct Bar
{
    int32_t list = -1, i = -1;
    OBJ_tdst_GameObject* object = nullptr;
    // g is the point of the bar nearest the hero and h the flat direction to it. n points from the
    // bar to the hero's side, and f is the facing to end in.
    MATH_tdst_Vector a0{}, a1{}, g{}, u{}, n{}, h{}, f{};
    float length = 0.0f, s = 0.0f;
    // farEnd means the grip lies within 2.0 of the upper end, where another set of actions
    // applies.
    bool front = true, farEnd = false;
    int32_t action = -1;
    float time = 0.1f;
};

/// Steps 2 to 4: the nearest bar, its ends upward, the grip along it and
/// the side the hero comes from; false when none may be taken.
bool FindBar(OBJ_tdst_GameObject* hero, Vars& v, Bar& b)
{
    if (b.list < 0 || AI_EvalFunc_COLGetLineEventCount_C(b.list) == 0) return false;
    const MATH_tdst_Vector pos = PosOf(hero);
    b.i = AI_EvalFunc_COLFindNearestLineEvent_C(b.list, &pos, 1, int32_t(kBar));
    if (b.i < 0) return false;
    b.object = AI_EvalFunc_COLGetLineEventObject_C(b.list, b.i);
    // In state 4 the object still held is refused, so the hero does not catch the same bar again.
    if (v.Get(mi_BhvState) == 4 && b.object == v.Object(mo_HeldObject)) return false;
    // Has to precede the reading of the ends, since a0 is used as the lower one from here on.
    AI_EvalFunc_COLOrientLineEvent_C(b.list, b.i, &kZ);
    b.a0 = AI_EvalFunc_COLGetLineEventEnd_C(b.list, b.i, 0);
    b.a1 = AI_EvalFunc_COLGetLineEventEnd_C(b.list, b.i, 1);
    b.g = AI_EvalFunc_COLGetLineEventClosestPoint_C(b.list, b.i, &pos);
    const MATH_tdst_Vector from = Add(pos, kZ), to = Add(b.g, kZ, 0.2f);
    const MATH_tdst_Vector ray{to.x - from.x, to.y - from.y, to.z - from.z};
    OBJ_tdst_GameObject* hit = Ray(hero, from, ray);
    // The line from 1.0 above the hero to just over the grip must be clear; hitting the bar itself
    // is fine.
    if (hit && hit != b.object) return false;
    const MATH_tdst_Vector span{b.a1.x - b.a0.x, b.a1.y - b.a0.y, b.a1.z - b.a0.z};
    b.length = std::sqrt(Dot(span, span));
    v.Set(mf_BarLength, b.length);
    b.u = AI_EvalFunc_MATHNormalizeVector_C(&span);
    const MATH_tdst_Vector up{b.g.x - b.a0.x, b.g.y - b.a0.y, b.g.z - b.a0.z};
    b.s = AI_EvalFunc_MATHRoundToStep_C(std::sqrt(Dot(up, up)), 0.5f);
    b.n = AI_EvalFunc_COLGetLineEventPoint_C(b.list, b.i);
    b.h = {b.g.x - pos.x, b.g.y - pos.y, 0};
    AI_EvalFunc_MATHNormalizeHorizontal_C(&b.h);
    b.front = Dot(b.h, SightOf(hero)) >= 0.0f;
    const MATH_tdst_Vector flatN{b.n.x, b.n.y, 0};
    // h runs toward the bar, so an n that agrees with it points away from the hero and is turned
    // round.
    if (Dot(flatN, b.h) > 0.0f) b.n = Neg(b.n);
    // On a bar of length 5, s 3.5 counts as the far end and 3.0 does not. A bar shorter than 2 is
    // all far end.
    b.farEnd = b.s > b.length - 2.0f;
    b.f = Neg(b.n);
    return true;
}

/// The facing whose side has room for the body (rays of 1.2 from 0.5 and
/// 1.5 above the grip, the bar itself not counted); the other side when
/// only that one has; null when neither.
MATH_tdst_Vector ChooseFacing(OBJ_tdst_GameObject* hero, const Bar& b, const MATH_tdst_Vector& n)
{
    const auto free = [&](const MATH_tdst_Vector& dir) {
        for (float above : {0.5f, 1.5f})
        {
            // The two heights are measured along the bar's axis, so on a leaning bar the probes
            // lean with it.
            OBJ_tdst_GameObject* hit = Ray(hero, Add(b.g, b.u, above), {dir.x * 1.2f, dir.y * 1.2f, dir.z * 1.2f});
            if (hit && hit != b.object) return false;
        }
        return true;
    };
    if (free(n)) return n;
    if (free(Neg(n))) return Neg(n);
    // The null vector travels on through f, and Kaelor_fn_GrabHorizontalBar refuses the grab on
    // it.
    return {0, 0, 0};
}

void FacingFromChoice(OBJ_tdst_GameObject* hero, Bar& b)
{
    b.n = ChooseFacing(hero, b, b.n);
    b.f = Neg(b.n);
}

/// State 7: from a hang, toward the stick.
bool FromHang(OBJ_tdst_GameObject* hero, Vars& v, Bar& b)
{
    if (v.Get(mf_StickMagnitudeRaw) <= 0.25f) return false;
    const MATH_tdst_Vector sight = SightOf(hero);
    const MATH_tdst_Vector stick = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &kZ, -v.Get(mf_StickRelAngle));
    // The stick, turned into a world direction, must not point away from the bar.
    if (Dot(stick, b.h) < 0.0f) return false;
    // The clamp keeps rounding from pushing the cosine outside the range of acos.
    const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(sight, b.f) / std::sqrt(Dot(b.f, b.f)))));
    // Between 45 and 135 degrees the hero stands side-on to the grip and is refused. Facing it or
    // facing the opposite way both pass.
    if (angle > 0.785398f && angle < 2.356194f) return false;
    const MATH_tdst_Vector pos = PosOf(hero);
    const MATH_tdst_Vector d{b.g.x - pos.x, b.g.y - pos.y, b.g.z - pos.z};
    if (!(std::sqrt(Dot(d, d)) < 1.0f)) return false;
    b.action = 306, b.time = 0.1f;
    // Keeps the facing on the side the hero already looks toward, so no half turn is needed; n is
    // then derived again to match.
    b.f = AI_EvalFunc_MATHProjectVector_C(&sight, &b.f);
    b.n = Neg(b.f);
    if (v.Get(mi_HangIdleAction) == 152) b.s += 0.5f;
    return true;
}

/// States 4 and 5: in the air.
bool FromAir(OBJ_tdst_GameObject* hero, Vars& v, Bar& b)
{
    if (b.s <= 0.5f)
    {
        const MATH_tdst_Vector from = Add(b.a0, kZ, 0.5f), down{0, 0, -1.5f};
        // The ray starts 0.5 above the lower end and is 1.5 long, so free means nothing lies
        // within 1.0 below that end.
        const bool free = !Ray(hero, from, down, 2);
        const int32_t state = v.Get(mi_BhvState);
        // An s of -1 puts the grip one unit below the lower end, for action 310. State 5 also
        // needs the grip to be almost at the end itself.
        if ((state == 5 && free && b.s <= 0.1f) || (state == 4 && free)) b.s = -1.0f, b.action = 310;
        else b.action = 306;
        b.time = 0.1f;
        FacingFromChoice(hero, b);
        return BarGrabPulse(), true;
    }
    if (!b.farEnd)
    {
        b.action = 306, b.time = 0.1f;
        FacingFromChoice(hero, b);
        return BarGrabPulse(), true;
    }
    const MATH_tdst_Vector back{-b.u.x * 2.0f, -b.u.y * 2.0f, -b.u.z * 2.0f};
    // Tests for room beside the top of the bar, from 0.5 out on the n side and 2.0 back down the
    // axis.
    const bool first = !Ray(hero, Add(b.a1, b.n, 0.5f), back);
    // With the bar behind, just the n side will do. With it in front, a free n side gives 306 at
    // length less 2.0, and otherwise the opposite side gives 295 at length less 0.5: 3.0 and 4.5
    // on a bar of 5. Whenever 295 is chosen, f ends up equal to n instead of opposite to it.
    if (!b.front)
    {
        if (!first) return false;
        b.s = b.length - 0.5f, b.f = Neg(b.f), b.action = 295;
    }
    else if (first)
        b.s = b.length - 2.0f, b.action = 306, b.time = 0.2f;
    else if (!Ray(hero, Add(b.a1, b.n, -0.5f), back))
        b.s = b.length - 0.5f, b.n = Neg(b.n), b.action = 295;
    else
        return false;
    // Action 295 takes its orient time from its own duration; the others use the fixed times set
    // with them.
    if (b.action == 295) b.time = AI_EvalFunc_ACTGetActionItemDuration_C(hero, 295, 0);
    return BarGrabPulse(), true;
}

/// Other states: from the ground, by the stick or a fresh jump press.
bool FromGround(OBJ_tdst_GameObject* hero, Vars& v, Bar& b)
{
    const float facing = Dot(SightOf(hero), b.h);
    // A fresh jump press accepts a bar up to about 80 degrees off the sight. Without one, the
    // stick must be pushed at least 0.25 and both the bar and the stick must lie within 45
    // degrees.
    if (!JustPressed(hero, v, 0))
    {
        if (v.Get(mf_StickMagnitude) < 0.25f || facing < 0.707107f || std::fabs(v.Get(mf_StickAngle)) > 0.785398f)
            return false;
    }
    else if (facing < 0.173648f)
        return false;
    if (!b.farEnd)
    {
        b.action = 305;
        Mark(b.g);
        FacingFromChoice(hero, b);
    }
    else
        b.s = b.length - 0.5f, b.action = 295, b.n = Neg(b.n);
    b.time = AI_EvalFunc_ACTGetActionItemDuration_C(hero, b.action, 0);
    return true;
}

void Grab(OBJ_tdst_GameObject* hero, Vars& v, const Bar& b)
{
    v.Set(mo_HeldObject, AI_ObjectToValue(b.object));
    const float size = AI_EvalFunc_COLGetLineEventSize_C(b.list, b.i);
    // Goes s up the axis from the lower end, then out along n by the bar's size plus 0.5. With s
    // 1.5 and size 0.2 the hero ends 1.5 up and 0.7 out.
    const MATH_tdst_Vector t = Add(Add(b.a0, b.u, b.s), b.n, size + 0.5f);
    Mark(t);
    v.Set(mo_Rope, 0u);
    v.Set(mi_BarSwingPhase, 0);
    v.Set(mi_BhvState, 9);
    v.Set(mi_BhvSubState, 1093);
    AI_EvalFunc_OBJAttachToFather_C(hero, b.object);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0xc, 0x200);
    SND_SetObjectSoundParam(hero, AI_EvalFunc_COLGetLineEventValue_C(b.list, b.i));
    Kaelor_fnv_StopSecondaryAction222(hero);
    Kaelor_fn_SetCameraFocusPoint(hero, &b.g);
    hero::OrientOntoHold(hero, t, b.f, kZ, b.time, b.action, kColumnTrack);
}
}  // namespace bargrab
}  // namespace

void Kaelor_fn_GrabHorizontalBar(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_GrabHorizontalBar");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    bargrab::Bar b;
    b.list = list;
    // When either material is found in the collision report, a fresh search around the hero fills
    // list 0 and replaces the list the caller passed.
    if (AI_EvalFunc_COLReportFindByMaterial_C(hero, 128, 8) != -1 || AI_EvalFunc_COLReportFindByMaterial_C(hero, 64, 8) != -1)
    {
        AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &bargrab::kReach, 1.2f);
        b.list = 0;
    }
    if (!bargrab::FindBar(hero, v, b)) return;
    const int32_t state = v.Get(mi_BhvState);
    const bool taken = state == 7 ? bargrab::FromHang(hero, v, b)
                       : state == 4 || state == 5 ? bargrab::FromAir(hero, v, b)
                                                  : bargrab::FromGround(hero, v, b);
    // The facing is tested here for all three ways, because FromAir and FromGround can succeed
    // with a null one.
    if (!taken || AI_EvalFunc_MATHIsNullVector_C(&b.f)) return;
    bargrab::Grab(hero, v, b);
    *out = 1;
}

void Kaelor_fn_CheckBarGrabFromHang(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_CheckBarGrabFromHang");
    if (!t) return;
    const MATH_tdst_Vector a{-0.6f, -0.7f, 0}, b{0.6f, 0, 2};
    // The box must be searched before the grab, which reads its result from list 1. It spans 0.6
    // to each side, 0.7 along negative y and 2 in height.
    AI_EvalFunc_COLFindLineEventsBox_C(t.Obj(), 1, &a, &b);
    Kaelor_fn_GrabHorizontalBar(t.Obj(), out, 1);
}
