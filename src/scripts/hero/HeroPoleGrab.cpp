// The pole grab: after the lockout a horizontal bar, else the nearest
// vertical line event (a pole, flags 0x20, or a rope, 0x40) is grabbed: the
// hero is attached to its object and an orient step carries it to the hold
// point, into the pole behaviour.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFrope.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFtime.h"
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
namespace polegrab
{
// Decides whether the hero can take hold of a pole or rope nearby and starts the move onto it. The
// check waits out the lockout, tries a horizontal bar and then the vertical line, which runs
// through ListByGround, FindPole, ChooseHold and Grab. These share one Pole: FindPole fills it,
// ChooseHold turns its height b into the hold's height, and Grab reads the result. The hero's
// state and held object change only in Grab, so a refused vertical grab leaves them as they were.
constexpr uint32_t kPoleTrack = 0xbb000024u, kPulseObject = 0x320031fau, kMarker = 0xbb0000ddu;
constexpr uint32_t kPole = 0x20u, kRope = 0x40u;
constexpr MATH_tdst_Vector kUp{0, 0, 1}, kReach{0, 0, 0.8f};

/// The vertical line as the grab sees it: its ends oriented upward, the
/// point nearest the hero, its length and the height of that point.
struct Pole
{
    // list is -1 when there is nothing to search. b is measured from bottom along the line; it
    // starts as the height of c and becomes the height of the hold in ChooseHold, while c stays
    // the nearest point.
    int32_t list, i;
    uint32_t flags;
    OBJ_tdst_GameObject* object;
    MATH_tdst_Vector bottom, top, c, up;
    float length, b;
};

MATH_tdst_Vector Flat(MATH_tdst_Vector d, const MATH_tdst_Vector& fallback)
{
    // Straight above or below the target no horizontal direction is left, so the fallback is
    // returned, as it was passed in.
    AI_EvalFunc_MATHNormalizeHorizontal_C(&d);
    return AI_EvalFunc_MATHIsNullVector_C(&d) ? fallback : d;
}

/// The list to search (-1 none): the hero's ground decides how far it looks.
int32_t ListByGround(OBJ_tdst_GameObject* hero, int32_t list)
{
    // The material bits found under the hero pick the radius. Bit 2 is tested before the exact
    // value 4, so m = 6 searches 1.2 and only m = 4 alone searches 3.0. With neither, the caller's
    // list is used unchanged.
    int32_t m = 0;
    if (AI_EvalFunc_COLReportFindByMaterial_C(hero, 0x80, 2) != -1 || AI_EvalFunc_COLReportFindByMaterial_C(hero, 0x40, 2) != -1)
        m = 2;
    else if (AI_EvalFunc_COLReportExists_C(hero, 0x2000)) m = AI_EvalFunc_COLGetReportMaterialFilter_C(hero, 0x2000);
    if (m & 2) return AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &kReach, 1.2f), 0;
    if (m == 4) return AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &kReach, 3.0f), 0;
    return list;
}

/// The nearest pole or rope not held already; false when none.
bool FindPole(OBJ_tdst_GameObject* hero, Vars& v, Pole& p)
{
    if (p.list < 0 || AI_EvalFunc_COLGetLineEventCount_C(p.list) == 0) return false;
    const MATH_tdst_Vector pos = PosOf(hero);
    p.i = AI_EvalFunc_COLFindNearestLineEvent_C(p.list, &pos, 1, int32_t(kPole | kRope));
    if (p.i < 0) return false;
    p.object = AI_EvalFunc_COLGetLineEventObject_C(p.list, p.i);
    // A line on the object already held is refused, or the hero would grab the same pole again.
    if (p.object == v.Object(mo_HeldObject)) return false;
    p.flags = uint32_t(AI_EvalFunc_COLGetLineEventFlags_C(p.list, p.i));
    // A rope is grabbed through its type-20 modifier's anchor object.
    if (p.flags == kRope)
    {
        OBJ_tdst_GameObject* anchor = AI_EvalFunc_ROPEGetAnchor_C(p.object);
        if (!AI_EvalFunc_MDFType20Test_C(p.object) || anchor == v.Object(mo_HeldObject)) return false;
        // From here on the anchor stands for the rope: Grab attaches the hero to it and stores it
        // as the held object, which is what the test above compares on a later grab.
        p.object = anchor;
    }
    // Must come before the ends are read: only an upward line has its bottom at end 0 and its top
    // at end 1.
    AI_EvalFunc_COLOrientLineEvent_C(p.list, p.i, &kUp);
    p.bottom = AI_EvalFunc_COLGetLineEventEnd_C(p.list, p.i, 0);
    p.top = AI_EvalFunc_COLGetLineEventEnd_C(p.list, p.i, 1);
    p.c = AI_EvalFunc_COLGetLineEventClosestPoint_C(p.list, p.i, &pos);
    const MATH_tdst_Vector span{p.top.x - p.bottom.x, p.top.y - p.bottom.y, p.top.z - p.bottom.z};
    p.up = AI_EvalFunc_MATHNormalizeVector_C(&span);
    p.length = std::sqrt(MATH_f_DotProduct(&span, &span));
    const MATH_tdst_Vector above{p.c.x - p.bottom.x, p.c.y - p.bottom.y, p.c.z - p.bottom.z};
    p.b = std::sqrt(MATH_f_DotProduct(&above, &above));
    // Written as soon as a line is found, so it changes even when ChooseHold then refuses the
    // grab.
    v.Set(mf_BarLength, p.length);
    return true;
}

/// The height of the hold, the grab action and the step's time; false when
/// the hero on the ground does not face the pole within 45 degrees.
bool ChooseHold(OBJ_tdst_GameObject* hero, Vars& v, Pole& p, const MATH_tdst_Vector& k, int32_t* action, float* time)
{
    // Within 2.0 of the top with no line continuing there. For a length of 6, b = 4.5 counts and b
    // = 3.9 does not.
    const bool atTop = p.length - 2.0f < p.b && AI_EvalFunc_COLFindNextLineEvent_C(p.list, p.i, 1, 0x70, 1) == -1;
    const bool atBottom = p.b <= 0.5f && AI_EvalFunc_COLFindNextLineEvent_C(p.list, p.i, 1, 0x70, 0) == -1;
    if (v.Get(mi_BhvState) != 4)
    {
        // Both directions have unit length, so their dot product is the cosine of the angle
        // between them, and 0.707107 is that of 45 degrees. Outside state 4 only.
        const MATH_tdst_Vector sight = SightOf(hero);
        if (MATH_f_DotProduct(&sight, &k) < 0.707107f) return false;
        *action = p.flags == kRope ? 251 : 226;
        // For a length of 6, a pole reached at 1.2 is held at 1.7 and one reached at 4.5 is held
        // at 5.5. A rope away from its top keeps the height of the nearest point.
        if (atTop) p.b = p.length - 0.5f;
        else if (p.flags != kRope) p.b += 0.5f;
        *time = AI_EvalFunc_ACTGetActionItemDuration_C(hero, *action, 0);
        return true;
    }
    *time = 0.1f;
    // The bottom is tested first because a short line can be at both ends: with a length of 1.5
    // and b = 0.3 the hold is 0, where the top case would give -0.5.
    if (atBottom) p.b = 0.0f;
    else if (atTop) p.b = p.length - 2.0f, *time = 0.2f;
    *action = p.flags == kPole ? 248 : 263;
    fnv_AddTimedPulse(ObjectOfKey(kPulseObject), 1, 0.1f, 140.0f, 140.0f);
    return true;
}

void Grab(OBJ_tdst_GameObject* hero, Vars& v, const Pole& p, MATH_tdst_Vector s, int32_t action, float time)
{
    v.Set(mo_HeldObject, AI_ObjectToValue(p.object));
    v.Set(mo_Rope, 0u);
    v.Set(mi_BhvState, 9);
    v.Set(mi_BhvSubState, p.flags == kPole ? 1091 : 1092);
    AI_EvalFunc_OBJAttachToFather_C(hero, p.object);
    // On a rope the hero keeps the way it faces; on a pole GrabDir points at the pole.
    if (p.flags == kRope) s = SightOf(hero);
    v.Set(mv_GrabDir, Flat(s, SightOf(hero)));
    // The point on the line's axis at the chosen height, measured up from the bottom end.
    MATH_tdst_Vector g{p.bottom.x + p.up.x * p.b, p.bottom.y + p.up.y * p.b, p.bottom.z + p.up.z * p.b};
    const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(hero);
    v.Set(mv_GrabSpeed, speed);
    v.Set(mb_GrabFast, 0);
    v.Set(mi_BarSwingPhase, 0);
    if (p.flags == kPole)
    {
        Kaelor_SetupZde(hero, 3);
        Kaelor_fn_SetCameraFocusPoint(hero, &p.c);
        // A pole has thickness, so the hold is moved back from the axis by its size plus 0.5: a
        // size of 0.2 puts the hero 0.7 away. A rope is held on the axis.
        const float away = AI_EvalFunc_COLGetLineEventSize_C(p.list, p.i) + 0.5f;
        g = {g.x - s.x * away, g.y - s.y * away, g.z - s.z * away};
        AI_EvalFunc_COLChangeFilterMask_C(hero, 6, 0x280);
    }
    else
    {
        // Only horizontal speed counts: (0.8, 0.8) gives about 1.13 and sets the flag, whereas a
        // straight fall does not. Poles keep the 0 written above.
        v.Set(mb_GrabFast, std::hypot(speed.x, speed.y) > 1.0f ? 1 : 0);
        AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 19);
    }
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 0x200);
    SND_SetObjectSoundParam(hero, AI_EvalFunc_COLGetLineEventValue_C(p.list, p.i));
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(kMarker)) AI_EvalFunc_OBJSetPos_C(marker, &g);
    Kaelor_fnv_StopSecondaryAction222(hero);
    Kaelor_fn_PreparePoleGrab(hero, int32_t(p.flags));
    Kaelor_fn_SnapSword(hero, 0, 3);
    Kaelor_fn_PlayPartAnimation(hero, 2, 0, 2.0f);
    Kaelor_fn_PlayPartPose(hero, 0, 0.5f);
    hero::OrientOntoHold(hero, g, v.Get(mv_GrabDir), kUp, time, action, kPoleTrack);
}
}  // namespace polegrab
}  // namespace

void hero::OrientOntoHold(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& at, const MATH_tdst_Vector& dir,
                          const MATH_tdst_Vector& up, float time, int32_t action, uint32_t trackKey)
{
    // The order matters: the number of steps is set to one, step 0 is described, and only then is
    // the behaviour started.
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &at, &dir, &up, time, action, 0, AI_ResolveKey('\'', trackKey),
                                             -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 1, 1);
    Kaelor_fnv_SetFootIK(hero, 0, 10.0, 0);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
}

// out becomes 1 only after Grab has run; every earlier return leaves it 0.
void Kaelor_fn_GrabVerticalBar(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_GrabVerticalBar");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    polegrab::Pole p{};
    p.list = polegrab::ListByGround(hero, list);
    if (!polegrab::FindPole(hero, v, p)) return;
    const MATH_tdst_Vector pos = PosOf(hero), sight = SightOf(hero);
    // Toward the pole: the grab's sight and the facing the ground grab needs.
    const MATH_tdst_Vector k = polegrab::Flat({p.c.x - pos.x, p.c.y - pos.y, 0}, sight);
    int32_t action = 0;
    float time = 0.0f;
    if (!polegrab::ChooseHold(hero, v, p, k, &action, &time)) return;
    polegrab::Grab(hero, v, p, k, action, time);
    *out = 1;
}

void Kaelor_fn_CheckPoleGrab(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_CheckPoleGrab");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    // No grab of either kind is tried until 0.4 has passed since mf_LockTime.
    if (!AI_EvalFunc_TIMEElapsed_C(t.V().Get(mf_LockTime), 0.4f)) return;
    // -2 asks for a search made here into list 0; other values name a list the caller has filled,
    // or none.
    if (list == -2)
    {
        AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &polegrab::kReach, 2.0f);
        list = 0;
    }
    // The horizontal bar goes first and a success ends the check. The vertical grab may search
    // list 0 again with its own radius.
    Kaelor_fn_GrabHorizontalBar(hero, out, list);
    if (*out) return;
    Kaelor_fn_GrabVerticalBar(hero, out, list);
}

namespace hero
{
bool PoleGrabbed(OBJ_tdst_GameObject* hero, int32_t list)
{
    int32_t grabbed = 0;
    Kaelor_fn_CheckPoleGrab(hero, &grabbed, list);
    return grabbed != 0;
}
}  // namespace hero
