// Short registered functions around the hero's events: the end of a
// scripted go-to, the held object let go, the timed life-maximum increase,
// and the trap contact that runs on a trap object and sends the hero to its
// death spot (event 241).

#include <algorithm>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWinterface.h"

using namespace hero;

namespace
{
constexpr uint32_t kEventInterfaceKey = 0x0e00027fu, kEventVcrKey = 0x0a000411u, kDeathWatchKey = 0x33001303u;
// Upper bound for mi_MaxLife in the life gain: a maximum of 240 grows to 250, not 255.
constexpr int32_t kMaxLifeCap = 250;

float Since(float t)
{
    return AI_EvalFunc_TIMEGet_C() - t;
}
}  // namespace

int Kaelor_Bhv_GotoArrived()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_GotoArrived");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    v.Set(mb_GotoMode, 0);
    v.Set(mb_Dead, 1);
    v.Set(mo_HeldObject, 0u);
    // Only bit 0x10 of the go-to flags clears the secondary action and snaps the sword; without it
    // both stay as they were on arrival.
    const int32_t flags = v.Get(mi_GotoFlags);
    if (flags & 0x10)
    {
        AI_EvalFunc_ANISetSecondaryAction_C(hero, 0);
        Kaelor_fn_SnapSword(hero, 0, 3);
    }
    v.Set(mi_PrevGait, 0);
    v.Set(mi_Gait, 0);
    AI_EvalFunc_ACTSetAction_C(hero, 1);
    // The speed is zeroed along with both gaits, so that no motion left from the go-to carries on
    // under the new action.
    const MATH_tdst_Vector still{0, 0, 0};
    AI_EvalFunc_DYNSetSpeed_C(hero, &still);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int Kaelor_Trk_ReleaseHeld()
{
    Target t(AI_gpst_CurrentGameObject, "Kaelor_Trk_ReleaseHeld");
    if (!t) return AI_Cl_CompiledDone;
    t.V().Set(mo_HeldObject, 0u);
    // -1 means that no effect is running. Writing it back after the call keeps a second release
    // from addressing the same effect again.
    if (const int32_t effect = t.V().Get(mi_SlowMotionEffect); effect != -1)
    {
        AI_EvalFunc_SFXSetInt_C(t.Obj(), effect, 26100, 2);
        t.V().Set(mi_SlowMotionEffect, -1);
    }
    return AI_Cl_CompiledDone;
}

// A three-step sequence held in mi_BhvSubState, 2401 to 2403, at most one step per call. A step
// whose wait isn't over breaks out unchanged and is tried again on the next call. The waits are 1,
// 2 and 1.5 seconds, so input returns after 4.5 seconds at the earliest.
int Kaelor_Bhv_LifeGain()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_LifeGain");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    const float since = Since(v.Get(mf_LifeGainTime));
    switch (v.Get(mi_BhvSubState))
    {
    case 2401:
        if (since < 1.0f) break;
        // Restarting the clock makes the next wait count from this step; since was read before the
        // switch and still holds the old span.
        v.Set(mf_LifeGainTime, AI_EvalFunc_TIMEGet_C());
        // Life is first filled to the old maximum; the next step raises the maximum and fills it
        // again.
        v.Set(mi_Life, v.Get(mi_MaxLife));
        GameInterfaceManager_fnv_Refresh(ObjectOfKey(kEventInterfaceKey), 1);
        GameInterfaceManager_fnv_ShowFor(ObjectOfKey(kEventInterfaceKey), 0.5f);
        v.Set(mi_BhvSubState, 2402);
        break;
    case 2402:
        if (since < 2.0f) break;
        // Adds 15 up to the cap: 100 becomes 115, and 250 stays 250.
        v.Set(mi_MaxLife, std::min(v.Get(mi_MaxLife) + 15, kMaxLifeCap));
        v.Set(mi_Life, v.Get(mi_MaxLife));
        v.Set(mf_LifeGainTime, AI_EvalFunc_TIMEGet_C());
        v.Set(mi_BhvSubState, 2403);
        break;
    case 2403:
        if (since < 1.5f) break;
        VCR_Manager_fnv_SetAvailableTime(ObjectOfKey(kEventVcrKey), 0.5f);
        // Input comes back only here, just before the hero returns to movement, which is why every
        // step must be reached.
        v.Set(mb_InputEnabled, 1);
        Kaelor_fn_TransitionToMovement(hero, 0, -2, 0, 0);
        break;
    default: break;
    }
    return AI_Cl_CompiledDone;
}

int Kaelor_fn_TrapContact()
{
    OBJ_tdst_GameObject* trap = AI_gpst_CurrentGameObject;
    OBJ_tdst_GameObject* hero = ObjectOfKey(kHeroObjectKey);
    // Without an overlap nothing is sent and the track stays as it is, so the test can be repeated
    // on a later call.
    if (!trap || !hero || !AI_EvalFunc_COLBVIntersect_C(trap, hero)) return AI_Cl_CompiledDone;
    const uint32_t ownerRef = uint32_t(WordOfObject(trap, 0));
    OBJ_tdst_GameObject* owner = AI_ValueToObject(ownerRef);
    // Zeroed first, so without an owner the message still goes out, with a zero second vector.
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(trap);
    m.ul_Object2 = owner ? AI_ObjectToValue(owner) : 0;
    m.l_Id = 2;
    // The event number, in the field that EffectEvent switches on; it has no case for 241 and
    // answers false.
    m.l_Int1 = 241;
    m.l_Int2 = 19;
    if (owner)
    {
        const MATH_tdst_Vector sight = SightOf(owner);
        m.af_Vector2[0] = sight.x, m.af_Vector2[1] = sight.y, m.af_Vector2[2] = sight.z;
    }
    AI_EvalFunc_MSGSend_C(hero, &m);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kDeathWatchKey));
    return AI_Cl_CompiledDone;
}
