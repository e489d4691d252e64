// The split copy: its set-up by its bird's message, the play of its action
// at the bird's pace under the content's time-factor steps, and its
// removal 15 s after the action. A content step count above the four steps
// of its arrays is reported and taken as four.

#include "scripts/enemies/birds/SplitCopyProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/birds/SplitCopyVars.h"
#include "scripts/enemies/birds/VeshBirdVars.h"
#include "scripts/enemies/soldier/VeshManVars.h"

using namespace enemy;
using namespace enemy::birds;
using namespace enemy::splitcopy;

namespace
{
// The first key belongs to the track in slot 0; the other two take turns in slot 2, playing first
// and removal once the action has ended.
constexpr uint32_t kMessagesKey = 0x3200180bu, kRemovalKey = 0x32001f83u, kPlayingKey = 0x32001812u;
// Values of l_Int1 in an event message: 554 carries the whole set-up, 551 only names the spawner
// in its second object.
constexpr int32_t kSetUp = 554, kSpawner = 551;

// Shared by Current() and SplitCopy_fnv_UpdateTimeFactor, so both accept the same objects.
LayoutCheck g_Check{"SplitCopy", kVarTable, kBufferSize};

/// The running copy's variables (its model is the content's: any model
/// with the layout).
Vars Current()
{
    // A block that does not fit gives empty Vars; each registered function that uses them tests
    // this and returns 1000 before touching a variable.
    if (!HoldsLayout(AI_gpst_CurrentGameObject, 0, g_Check)) return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

// Keeps the stored factor and the object's own factor equal. Later changes to the factor should go
// through here, because the ramp reads the stored value back as its starting point.
void SetFactor(OBJ_tdst_GameObject* self, Vars& v, float factor)
{
    v.Set(f_TimeFactor, factor);
    AI_EvalFunc_OBJSetTimeFactor_C(self, factor);
}

/// The sender's own time factor when it is a soldier or a bird.
bool SenderFactor(OBJ_tdst_GameObject* sender, float* factor)
{
    // Static, so that each check object is built once and keeps its state between calls.
    static LayoutCheck soldierCheck{"VeshMan", soldier::kVarTable, soldier::kBufferSize};
    static LayoutCheck birdCheck{"VeshBird", bird::kVarTable, bird::kBufferSize};
    // The comma expression stores the factor and then returns true.
    if (HoldsLayout(sender, kVeshManModelKey, soldierCheck))
        return *factor = soldier::Vars(AI_InstanceOfObject(sender)).Get(soldier::f_TimeFactor), true;
    if (HoldsLayout(sender, kVeshBirdModelKey, birdCheck))
        return *factor = bird::Vars(AI_InstanceOfObject(sender)).Get(bird::f_TimeFactor), true;
    // The output is left untouched here, so the caller's preset value remains in force.
    return false;
}

// Reads the set-up out of the message: the two floats are the set-up value and the time factor,
// and the first vector holds the action number, the start time and an extra value. It then matches
// the sender's pace, changes the action while keeping the frame, and starts the playing track.
void SetUp(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    v.Set(f_SetupValue, m.f_Float1);
    v.Set(f_TimeFactor, m.f_Float2);
    // A time of 0 counts as not given and is replaced by the current time.
    v.Set(f_SetupTime, m.af_Vector1[1] != 0.0f ? m.af_Vector1[1] : Now());
    if (m.af_Vector1[2] != 0.0f) v.Set(f_SetupExtra, m.af_Vector1[2]);
    // The negated comparison also catches a NaN. It only reports; the set-up goes on.
    if (!(v.Get(f_TimeFactor) > 0.0f)) Report("SplitCopy_Trk_Messages", "a set-up time factor not above 0", self);
    // The message's factor is the fallback; a soldier or bird as sender replaces it with its own
    // current one.
    float factor = v.Get(f_TimeFactor);
    if (!SenderFactor(AI2C_RefToObject(m.ul_Sender), &factor))
        Report("SplitCopy_Trk_Messages", "a set-up from neither a soldier nor a bird", self);
    SetFactor(self, v, factor);
    // The frame has to be read before the action changes, so that the new action can take over at
    // the same frame below.
    const float frame = std::round(AI_EvalFunc_ANIGetFrame_C(self, 0));
    v.Set(i_SplitFrame, int32_t(frame));
    const float x = m.af_Vector1[0];
    // Converting a float that is not finite or does not fit an int32_t is undefined in C++, so
    // such values select action 0. The limit 1e9 lies well inside the range, and 12.7 becomes
    // action 12.
    AI_EvalFunc_ACTSetAction_C(self, std::isfinite(x) && std::fabs(x) < 1e9f ? int32_t(x) : 0);
    AI_EvalFunc_ANISetFrame_C(self, 0, float(v.Get(i_SplitFrame)), 3);
    if (v.Get(b_HasDesintegration))
    {
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(self, 3);
        v.Set(o_EffectBone, AI_ObjectToValue(bone));
        if (bone)
        {
            AI_EvalFunc_MDF28Request_C(bone, 0, 0);
            AI_EvalFunc_MDF28SetParam_C(bone, 0, 0, 1.0f);
        }
    }
    PutInSlot2(kPlayingKey);
}

/// The content's step count, within the arrays.
int32_t Steps(OBJ_tdst_GameObject* self, Vars& v)
{
    // A negative count is taken as 0. A count of 6 is written back as 4, so the report is not
    // repeated on the next frame.
    const int32_t n = v.Get(i_TimePulseCount);
    if (n <= kMaxSteps) return std::max(n, 0);
    Report("SplitCopy_fnv_UpdateTimeFactor", "more time-factor steps than its four", self);
    v.Set(i_TimePulseCount, kMaxSteps);
    return kMaxSteps;
}
}  // namespace

int SplitCopy_Trk_Empty()
{
    return AI_EvalFunc_AITrackCurClear_C();
}

int SplitCopy_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    AI_EvalFunc_AISetOrder_C(self, 128);
    AI_EvalFunc_MSGEnable_C(self);
    // Sets only the object's factor; f_TimeFactor keeps its value until a set-up or a step writes
    // it.
    AI_EvalFunc_OBJSetTimeFactor_C(self, 1.0f);
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(self, 3);
    v.Set(o_EffectBone, AI_ObjectToValue(bone));
    if (bone)
        AI_EvalFunc_MATMakeUnique_C(bone);
    else
        Report("SplitCopy_Init", "no bone object 3", self);
    AI_EvalFunc_ACTSetAction_C(self, 0);
    if (AI_tdst_Function* messages = FunctionOfKey(kMessagesKey)) AI_EvalFunc_AITrackChange_C(0, messages);
    return 1000;
}

// Unlike SplitCopy_Init it goes straight into the playing track without waiting for a set-up
// message, and it leaves the bone, the material and the time factor as they are.
int SplitCopy_Restart()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!Current().Valid()) return 1000;
    if (AI_tdst_Function* messages = FunctionOfKey(kMessagesKey)) AI_EvalFunc_AITrackChange_C(0, messages);
    AI_EvalFunc_ACTSetAction_C(self, 0);
    PutInSlot2(kPlayingKey);
    return 1000;
}

int SplitCopy_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Copied by value, so the handler does not depend on the queue's storage. Messages of
        // other kinds are taken out as well and dropped, which lets the loop end.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id != msg::kEvent) continue;
        if (m.l_Int1 == kSpawner)
            v.Set(o_Spawner, m.ul_Object2);
        else if (m.l_Int1 == kSetUp)
            SetUp(self, v, m);
    }
    return 1000;
}

int SplitCopy_Trk_Playing()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    // Comes before the end test, so the factor is also brought up to date on the action's last
    // frame.
    SplitCopy_fnv_UpdateTimeFactor(self);
    if (!AI_EvalFunc_ACTGetStateBit_C(self)) return 1000;
    v.Set(f_ActionEndTime, Now());
    // A copy without the disintegration is set inactive at once; one with it stays active during
    // the wait for its removal.
    if (!v.Get(b_HasDesintegration)) AI_EvalFunc_OBJSetInactive_C(self, 1);
    PutInSlot2(kRemovalKey);
    return 1000;
}

int SplitCopy_Trk_Removal()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    AI_EvalFunc_MSGClearAll_C(self);
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_ActionEndTime), 15.0f)) return 1000;
    return AI_EvalFunc_OBJ_Destroy_C(self);
}

void SplitCopy_fnv_UpdateTimeFactor(OBJ_tdst_GameObject* copy)
{
    if (!HoldsLayout(copy, 0, g_Check))
    {
        Report("SplitCopy_fnv_UpdateTimeFactor", "not an object of its model");
        return;
    }
    Vars v(AI_InstanceOfObject(copy));
    int32_t n = Steps(copy, v);
    const float now = Now();
    // Works on the stack from its top, the highest index. Several steps may run out in one call,
    // each leaving its factor before the next is looked at.
    while (n > 0)
    {
        const int32_t top = n - 1;
        if (now - v.Get(f_StepStartTimes, top) < v.Get(f_StepDurations, top))
        {
            // Keeps moving the start of the step beneath to the present, so its duration begins to
            // count only when the top step is gone.
            if (top > 0) v.Set(f_StepStartTimes, top - 1, now);
            break;
        }
        n = top;
        v.Set(i_TimePulseCount, n);
        // After the decrement n is the index of the step just removed, so this reads that step's
        // factor.
        SetFactor(copy, v, v.Get(f_StepFactors, n));
    }
    if (n == 0) return;
    const float target = v.Get(f_StepFactors, n - 1), duration = v.Get(f_StepDurations, n - 1);
    if (v.Get(f_TimeFactor) == target) return;
    // A duration of 0 counts as complete, which avoids the division. The clamp below also covers a
    // start time that lies in the future.
    const float p = duration > 0.0f ? std::min((now - v.Get(f_StepStartTimes, n - 1)) / duration, 1.0f) : 1.0f;
    const float t = std::clamp(p, 0.0f, 1.0f);
    // Blends from the current factor, not from the one at the step's start, so the approach is
    // faster than linear. From 1.0 toward 0.2, a call at t = 0.5 gives 0.6 and the next at t = 0.6
    // gives 0.36, where a straight line would give 0.52.
    SetFactor(copy, v, (1.0f - t) * v.Get(f_TimeFactor) + t * target);
}
