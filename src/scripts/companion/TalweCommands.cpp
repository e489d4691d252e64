// The companion's commands from other models: where she goes, what she uses,
// teleports and placements, the release protocol of the order objects she
// holds, her switches, her state questions, whether the hero sees her, the
// call-out dialogue, and two geometry services.

#include <algorithm>
#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"

using namespace talwe;

namespace
{
/// A line of the call-out: she talks and says it, when the queue is empty.
void SheSays(OBJ_tdst_GameObject* c, const Vars& v, int32_t line, float delay)
{
    // With another voice still queued the line is dropped, not postponed, and she does not move
    // her mouth for it either.
    if (!AI_EvalFunc_SNDIsVoiceQueueEmpty_C()) return;
    Talwe_fnv_Talk(c, 1.0f);
    AI_EvalFunc_SNDPlayVoice_C(c, v.Get(i_VoiceBank), line, 0, delay);
}

// The bank is read from her variables, so both sides of the dialogue come from the same one.
void HeroSays(const Vars& v, int32_t line, float delay)
{
    OBJ_tdst_GameObject* hero = Hero();
    if (hero && AI_EvalFunc_SNDIsVoiceQueueEmpty_C())
        AI_EvalFunc_SNDPlayVoice_C(hero, v.Get(i_VoiceBank), line, 0, delay);
}

void EndCall()
{
    if (OBJ_tdst_GameObject* camera = CameraObject()) Camera_fnv_EndLook(camera);
}

/// The closing lines of the call-out by bank; state 3 in every case.
void CloseCall(OBJ_tdst_GameObject* c, Vars& v, float herDelay)
{
    // In banks 1 to 4 she speaks first, after the given delay, and in banks 5 and 6 the hero does,
    // with fixed delays. Banks 1 and 2 also end the camera look. Other banks say nothing but still
    // reach the closing state.
    const int32_t bank = v.Get(i_VoiceBank);
    if (bank == 1 || bank == 2 || bank == 3 || bank == 4)
    {
        SheSays(c, v, 3, herDelay);
        HeroSays(v, 2, 0.1f);
        if (bank <= 2) EndCall();
    }
    else if (bank == 5 || bank == 6)
    {
        Talwe_fnv_Talk(c, 1.0f);
        HeroSays(v, 2, 0.1f);
        SheSays(c, v, 3, 0.1f);
    }
    // CallStep has no case for state 3, so the call rests here until Talwe_fnv_UpdateCallOut sets
    // it back to 0.
    v.Set(i_CallState, 3);
}

// Moves the call on by one state at most. State 0 waits until the hero has been near for more than
// 5 seconds, state 1 until he leaves or has stayed for more than 8, and state 2 until he has come
// back for more than 1.5. The wait time restarts on entering states 1 and 2.
void CallStep(OBJ_tdst_GameObject* c, Vars& v, bool near)
{
    const int32_t bank = v.Get(i_VoiceBank);
    switch (v.Get(i_CallState))
    {
    case 0:
        if (v.Get(f_CallWaitTime) <= 5.0f) return;
        SheSays(c, v, 1, 0.1f);
        if (bank == 5 || bank == 6) HeroSays(v, 0, 1.0f);
        v.Set(f_CallWaitTime, 0.0f);
        v.Set(i_CallState, 1);
        return;
    case 1:
        // The caller updates b_HeroWasNear after this step, so it still holds the last frame's
        // value and the test catches the one frame in which he leaves.
        if (v.Get(b_HeroWasNear) && !near)
        {
            if (bank == 1 || bank == 2) HeroSays(v, 0, 1.0f);
            v.Set(f_CallWaitTime, 0.0f);
            v.Set(i_CallState, 2);
        }
        if (v.Get(f_CallWaitTime) > 8.0f) CloseCall(c, v, 0.1f);
        return;
    case 2:
        // The wait time is held at 0 while he is away, so this counts from his return and not from
        // his leaving.
        if (v.Get(f_CallWaitTime) > 1.5f) CloseCall(c, v, bank == 3 || bank == 4 ? 1.0f : 0.1f);
        return;
    default: return;
    }
}
}  // namespace

// Replaces whatever she was heading for, and also ends following the hero and a pending
// interaction. A null object leaves her without a target and starts no path.
void Talwe_fnv_GoToObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object)
{
    Target t(companion, "Talwe_fnv_GoToObject");
    if (!t) return;
    Vars& v = t.V();
    object = object ? AI2C_RefToObject(RefOf(object)) : nullptr;
    v.ClearBits(move::kFollowHero | move::kArrived);
    v.Set(f_ArrivalDistance, 0.5f);
    v.Set(o_MoveTarget, RefOf(object));
    v.Set(o_InteractObject, 0u);
    if (object) PathTo(t.Obj(), object);
}

// Differs from Talwe_fnv_GoToObject in the follow bit, which stays set, and in the wider arrival
// distance of 1.0. With no hero the follow bit is still set, but no path is started.
void Talwe_fnv_GoToHero(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_GoToHero");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* hero = Hero();
    v.ClearBits(move::kArrived);
    v.SetBits(move::kFollowHero);
    v.Set(f_ArrivalDistance, 1.0f);
    v.Set(o_MoveTarget, RefOf(hero));
    v.Set(o_InteractObject, 0u);
    if (hero)
        PathTo(t.Obj(), hero);
    else
        ReportMissing("Talwe_fnv_GoToHero", kHeroKey);
}

void Talwe_fnv_InteractWith(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object)
{
    Target t(companion, "Talwe_fnv_InteractWith");
    if (!t) return;
    Vars& v = t.V();
    object = object ? AI2C_RefToObject(RefOf(object)) : nullptr;
    v.ClearBits(move::kFollowHero | move::kArrived);
    v.Set(o_MoveTarget, RefOf(object));
    v.Set(f_ArrivalDistance, 0.5f);
    // Cleared before the test, so an object she cannot use does not leave the previous interaction
    // pending. The move target set above stays in that case.
    v.Set(o_InteractObject, 0u);
    if (!object || !CanInteract(object)) return;  // traced: unknown interaction type
    v.Set(o_InteractObject, RefOf(object));
    PathTo(t.Obj(), object);
}

void Talwe_fnv_TeleportToObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object)
{
    Target t(companion, "Talwe_fnv_TeleportToObject");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    object = object ? AI2C_RefToObject(RefOf(object)) : nullptr;
    v.ClearBits(move::kFollowHero | move::kArrived);
    v.Set(o_MoveTarget, RefOf(object));
    v.Set(o_InteractObject, 0u);
    // The old path index belongs to the place she is leaving.
    v.Set(i_PathIndex, -1);
    v.Set(f_IdleDelay, 0.0f);
    AI_EvalFunc_ACTSetActionEx_C(c, 1, 1, 80, 0);
    if (object) PutAt(c, PosOf(object));
    // Refreshed right after the move, because the stored position still holds the place she left
    // and is read by code that follows.
    v.Set(v_Pos, PosOf(c));
    if (object) Orient(c, SightOf(object));
    v.Set(b_SkipFrame, 1);
    if (object) PathTo(c, object);
}

// Marks the orders in her slots as released and leaves the emptying to
// Talwe_fnb_ClearReleasedOrders. Orders that were marked elsewhere go through the same code.
void Talwe_fnv_ReleaseObjects(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject*)
{
    Target t(companion, "Talwe_fnv_ReleaseObjects");
    if (!t) return;
    for (uint32_t k = 0; k < ao_Orders.count; ++k)
        if (OBJ_tdst_GameObject* order = t.V().Object(At(ao_Orders, k))) SetOrderInt(order, order::b_Released, 1);
    int32_t cleared = 0;
    Talwe_fnb_ClearReleasedOrders(t.Obj(), &cleared);
}

// A mark of 1 on an order asks her to let it go. She answers by setting the mark back to 0 and
// emptying the slot. The result is 1 when at least one slot was emptied.
void Talwe_fnb_ClearReleasedOrders(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_ClearReleasedOrders");
    if (!t) return;
    Vars& v = t.V();
    for (uint32_t k = 0; k < ao_Orders.count; ++k)
    {
        if (!v.Get(At(ao_Orders, k))) continue;
        OBJ_tdst_GameObject* order = v.Object(At(ao_Orders, k));
        if (OrderInt(order, order::b_Released) != 1) continue;
        SetOrderInt(order, order::b_Released, 0);
        v.Set(At(ao_Orders, k), 0u);
        // When the current order goes, the index must not stay on an empty slot. It becomes -1,
        // and b_OrderReleased records that it happened.
        if (int32_t(k) == v.Get(i_CurrentOrder))
        {
            v.Set(i_CurrentOrder, -1);
            v.Set(b_OrderReleased, 1);
        }
        *out = 1;
    }
}

void Talwe_fnv_SetCombatAllowed(OBJ_tdst_GameObject* companion, int32_t value)
{
    Target t(companion, "Talwe_fnv_SetCombatAllowed");
    if (t) t.V().Set(b_CombatAllowed, value);
}

void Talwe_fnv_SetEvasive(OBJ_tdst_GameObject* companion, int32_t value)
{
    Target t(companion, "Talwe_fnv_SetEvasive");
    if (t) t.V().Set(b_EvasiveAllowed, value);
}

void Talwe_fnv_ForgetEnemy(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* actor)
{
    Target t(companion, "Talwe_fnv_ForgetEnemy");
    if (!t || !actor) return;
    // Another enemy than the given actor is kept, so a late call about an old enemy does not break
    // off a new fight.
    if (t.V().Get(o_Enemy) && SameObject(t.V().Get(o_Enemy), RefOf(actor))) t.V().Set(o_Enemy, 0u);
}

// The enemy has a test of its own, so it takes both calls to drop the object everywhere these two
// look.
void Talwe_fnv_ForgetObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object)
{
    Talwe_fnv_ClearObjectRefs(companion, object);
    Talwe_fnv_ForgetEnemy(companion, object);
}

void Talwe_fni_GetLife(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fni_GetLife");
    if (t) *out = t.V().Get(i_Life);
}

void Talwe_fnb_IsHurtOrFighting(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_IsHurtOrFighting");
    // With i_Life at 5 the answer stays 0 even in combat. Otherwise a damage time other than -1,
    // or the combat track in slot 2, makes it 1.
    if (!t || t.V().Get(i_Life) == 5) return;
    *out = t.V().Get(f_DamageTime) != -1.0f || SlotKey(t.Obj(), 2) == track::kCombat;
}

void Talwe_fnb_IsHurtAction(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_IsHurtAction");
    if (!t) return;
    const int32_t a = AI_EvalFunc_ACTGetAction_C(t.Obj());
    *out = a == 71 || a == 72 || a == 73;
}

void Talwe_fnv_GetFacePos(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out)
{
    *out = {0, 0, 0};
    Target t(companion, "Talwe_fnv_GetFacePos");
    if (t) *out = PosOf(t.V().Object(o_Face));
}

void Talwe_fno_GetHead(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    Target t(companion, "Talwe_fno_GetHead");
    if (t) *out = t.V().Object(o_Head);
}

void Talwe_fnv_SetFace(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* face)
{
    Target t(companion, "Talwe_fnv_SetFace");
    if (t) t.V().Set(o_Face, RefOf(face));
}

// Position and direction can each be left out: a null pointer, a null vector or a value that is
// not finite skips that part. The exact world origin can therefore not be given as a position. The
// main track is resumed with action 1 in any case.
void Talwe_fnv_PlaceAt(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* position,
                       MATH_tdst_Vector* direction)
{
    Target t(companion, "Talwe_fnv_PlaceAt");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    if (position && !IsNull(*position) && IsFinite(*position))
    {
        // Detached before the move, so that the object she was attached to has no more hold on her
        // position.
        AI_EvalFunc_OBJDetachFromFather_C(c);
        PutAt(c, *position);
    }
    if (direction && !IsNull(*direction) && IsFinite(*direction))
    {
        // The caller's vector is changed as well: (3, 4, 9) comes back as (0.6, 0.8, 0).
        direction->z = 0.0f;
        *direction = Normalised(*direction);
        // Tested a second time because a straight vertical direction is null once it has been
        // flattened.
        if (!IsNull(*direction))
        {
            Orient(c, *direction);
            // Both stored directions follow, or code that turns her from the one toward the other
            // would swing her back to the old heading.
            t.V().Set(v_WantedDir, *direction);
            t.V().Set(v_Sight, *direction);
        }
    }
    SetZone0(c, true);
    Talwe_fnv_ResumeMainTrack(c, 1);
}

// The range is tested first, and with check at 0 it alone decides. Which way the hero faces plays
// no part in the answer.
void Talwe_fnb_HeroCanSeeMe(OBJ_tdst_GameObject* companion, int32_t* out, float range, int32_t check,
                            float eyeHeight)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_HeroCanSeeMe");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    OBJ_tdst_GameObject* hero = Hero();
    if (!hero) return;
    const MATH_tdst_Vector d = Sub(PosOf(hero), PosOf(c));
    if (Dot(d, d) > range * range) return;
    if (!check)
    {
        *out = 1;
        return;
    }
    const MATH_tdst_Vector eye = Add(PosOf(hero), {0, 0, eyeHeight});
    // The ray goes from the hero's eye height to a point 0.75 above her position. She counts as
    // seen when the object it returns is she herself, so something in between makes the answer 0.
    const MATH_tdst_Vector ray = Sub(Add(PosOf(c), {0, 0, 0.75f}), eye);
    OBJ_tdst_GameObject* camera = CameraObject();
    *out = AI_EvalFunc_COLRayCast_C(camera ? camera : hero, &eye, &ray, -1, 0, 0, 1) == c;
}

void Talwe_fnv_UpdateCallOut(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_UpdateCallOut");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    int32_t inView = 0;
    if (OBJ_tdst_GameObject* camera = CameraObject()) Camera_fnb_IsCompanionCentred(camera, &inView);
    OBJ_tdst_GameObject* hero = Hero();
    // Being near takes both the camera centred on her and the hero closer than 8; looking away
    // counts the same as walking off.
    const bool near = inView && hero && Length(Sub(PosOf(hero), PosOf(c))) < 8.0f;
    const float dt = FrameTime();
    // One timer runs while the other is held at 0, so each measures an unbroken stretch. A single
    // frame out of view restarts the wait.
    if (near)
    {
        v.Set(f_CallSeenTime, 0.0f);
        v.Set(f_CallWaitTime, v.Get(f_CallWaitTime) + dt);
    }
    else
    {
        v.Set(f_CallWaitTime, 0.0f);
        v.Set(f_CallSeenTime, v.Get(f_CallSeenTime) + dt);
    }
    CallStep(c, v, near);
    // After more than 30 seconds in a row without him near, the call goes back to its start and
    // can be played again.
    if (v.Get(f_CallSeenTime) > 30.0f) v.Set(i_CallState, 0);
    v.Set(b_HeroWasNear, near ? 1 : 0);
}

void Talwe_fnv_FitActionToTime(OBJ_tdst_GameObject* companion, float time)
{
    Target t(companion, "Talwe_fnv_FitActionToTime");
    // Written as a negated comparison so that a time that is not a number is turned away along
    // with zero and negative ones.
    if (!t || !(time > 0.0f)) return;
    OBJ_tdst_GameObject* c = t.Obj();
    const float item = AI_EvalFunc_ACTGetActionItemDuration_C(c, AI_EvalFunc_ACTGetAction_C(c),
                                                              AI_EvalFunc_ACTGetActionItem_C(c));
    // Playing twice as fast halves the duration: at frequency 30, an item of 2.0 seconds that must
    // fit into 1.0 needs 60. Above the cap of 255 the item takes longer than asked.
    const float f = AI_EvalFunc_ANIGetFrequency_C(c, 0) * item / time;
    if (std::isfinite(f)) AI_EvalFunc_ANISetFrequency_C(c, 0, std::min(f, 255.0f));
}

// Follows the line through p along v to the plane through q with normal n. The result starts out
// as p, which is also the answer when the line runs parallel to the plane.
void Talwe_fnv_IntersectLinePlane(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, const MATH_tdst_Vector* p,
                                  const MATH_tdst_Vector* q, const MATH_tdst_Vector* n, const MATH_tdst_Vector* v)
{
    *out = *p;
    Target t(companion, "Talwe_fnv_IntersectLinePlane");
    if (!t) return;
    // Equal vectors are taken to be of unit length, so their product is 1 and the result is the
    // plain projection onto the plane. A caller that passes the same vector twice must normalise
    // it first.
    const bool same = n->x == v->x && n->y == v->y && n->z == v->z;
    const float e = same ? 1.0f : Dot(*n, *v);
    if (e == 0.0f) return;  // parallel: p
    // Example: p (0, 0, 5), q (0, 0, 2), n (0, 0, 1) and v (1, 0, -1) give e = -1 and k = 3, so
    // the point is (3, 0, 2). A negative k is accepted, so the plane may also lie behind p.
    const float k = -Dot(Sub(*p, *q), *n) / e;
    if (k != 0.0f) *out = Add(*p, Scale(*v, k));
}
