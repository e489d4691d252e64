// The slice death (behaviours 74 and 76): the soldier is cut in two. Step 1
// makes the cut-off half (a duplicate of o_SliceTemplate, its bone 3 the cut
// carrying a desintegration modifier) and the beam; step 2 hides each half's
// shape parts and plays both actions by the blow's direction; step 3 waits
// for the desintegration or the action's end; step 4 is the death.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManTracks.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjvisual.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsound.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
/// Direction 5: the blow runs nearly along the soldier's sight.
constexpr float kAlongSight = 0.866025f;

/// The blow's direction: 3 after a strike or knock, else by the attacker's side.
int32_t SliceDirection(const Vars& v)
{
    const int32_t previous = v.Get(i_PrevBehavior) & 0xffff;
    if (previous == 25 || previous == 76 || previous == 120 || previous == 121 || previous == 122) return 3;
    const MATH_tdst_Vector s = v.Get(v_Sight), d = v.Get(v_DirToAttacker);
    const float c = s.x * d.x + s.y * d.y + s.z * d.z;
    return std::fabs(c) > kAlongSight ? 5 : c < 0.0f ? 1 : 2;
}

/// The cut-off half: copied from the template at the soldier, inactive in
/// the default world, marked with custom bit 2.
OBJ_tdst_GameObject* MakePartner(OBJ_tdst_GameObject* self, Vars& v)
{
    if (v.Object(o_SlicePartner)) Report("VeshMan_Trk_Slice", "AI Error: a slice partner exists already");
    OBJ_tdst_GameObject* model = AI2C_RefToObject(v.Get(o_SliceTemplate));
    const MATH_tdst_Vector at = v.Get(v_Pos);
    OBJ_tdst_GameObject* partner = model ? AI_EvalFunc_OBJDuplicate_C(model, &at, v.Object(o_Self)) : nullptr;
    v.Set(o_SlicePartner, AI_ObjectToValue(partner));
    if (!partner)
    {
        Report("VeshMan_Trk_Slice", "AI Error: no slice partner", self);
        return nullptr;
    }
    AI_EvalFunc_OBJCopyMatrix_C(partner, self);
    AI_EvalFunc_COLSetZonesOffset_C(partner, &at);
    AI_EvalFunc_OBJSetInactive_C(partner, 1);
    AI_EvalFunc_OBJResetWorld_C(partner);
    AI_EvalFunc_OBJSetCustomBits_C(partner, 2, 0);
    return partner;
}

/// Step 1 after the partner: the cut's desintegration, the beam, the
/// modifiers and materials, the bookkeeping, and the partner's pose.
void PrepareCut(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* partner)
{
    OBJ_tdst_GameObject* cut = AI_EvalFunc_ANIGetBoneObject_C(partner, 3);
    OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
    v.Set(o_SliceCut, AI_ObjectToValue(cut));
    VeshMan_fnv_StartDesintegrationEffect(self, cut);
    VeshMan_fnv_PlaceSliceBeam(self, v.Get(i_HurtDirection));
    float remaining = 0.0f;
    VeshMan_fnf_GetTimePulseRemaining(self, &remaining);
    AI_EvalFunc_MDF28SetParam_C(cut, 0, 11, 0.0f);
    AI_EvalFunc_MDF28SetParam_C(cut, 0, 3, remaining);
    AI_EvalFunc_MDF28SetParam_C(cut, 0, 2, 0.0f);
    AI_EvalFunc_MDF28SetInt_C(cut, 0, 0, 0);
    AI_EvalFunc_MDF28Request_C(cut, 0, 1);
    AI_EvalFunc_OBJCopyDisplayState_C(cut, head);
    AI_EvalFunc_MDFDisable_C(cut, 23, -1, 1);
    AI_EvalFunc_MDFDisable_C(head, 23, -1, 1);
    AI_EvalFunc_EVEPlayerRemoveTrack_C(self);
    if (!Fight_Manager_fnb_IsFightSuspended(FightManager())) OfferRewind("VeshMan_Trk_Slice", 2.0f);
    AI_EvalFunc_SNDPlay_C(self, 2, int32_t(0xf0030108u));
    AI_EvalFunc_MDFDisable_C(self, 24, -1, 1);
    AI_EvalFunc_MATShareFrom_C(cut, head);
    AI_EvalFunc_MATMakeUnique_C(cut);
    VeshMan_fnv_SetBoneShapes(self, partner, cut);
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    if (spawner && Spawner_fni_GetRemainingCount(spawner) == 1)
    {
        if (OBJ_tdst_GameObject* camera = CameraObject())
            Camera_fnv_ForceShot(camera);
        else
            ReportMissing("VeshMan_Trk_Slice", kCameraKey);
    }
    AI_EvalFunc_ACTSetAction_C(partner, 0);
    AI_EvalFunc_ANISetFrame_C(partner, 0, AI_EvalFunc_ANIGetFrame_C(self, 0), 3);
    AI_EvalFunc_OBJSetTimeFactor_C(partner, v.Get(f_TimeFactor));
}

void Step1(OBJ_tdst_GameObject* self, Vars& v)
{
    v.Set(i_BehaviorClass, 64);
    Fight_Manager_fnv_CountKill(FightManager());
    v.Set(i_HurtDirection, SliceDirection(v));
    if (OBJ_tdst_GameObject* partner = MakePartner(self, v)) PrepareCut(self, v, partner);
    v.Set(i_SliceStep, 2);
}

/// One half's layer 0 of two sub-materials switched off.
void LayersOff(OBJ_tdst_GameObject* object, int32_t a, int32_t b)
{
    AI_EvalFunc_MATSubLayerEnable_C(object, 0, a, 0, 0);
    AI_EvalFunc_MATSubLayerEnable_C(object, 0, b, 0, 0);
}

/// The desintegration of one half set going from its own position.
void StartHalf(OBJ_tdst_GameObject* object, int32_t mode)
{
    const MATH_tdst_Vector at = PosOf(object), x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    AI_EvalFunc_MDF28SetMatrix_C(object, 0, 0, &at, &x, &y, &z);
    AI_EvalFunc_MDF28SetInt_C(object, 0, 0, mode);
    AI_EvalFunc_MDF28SetFlag_C(object, 0, 2, 1);
    AI_EvalFunc_MDF28Request_C(object, 0, 0);
}

void Step2(OBJ_tdst_GameObject* self, Vars& v)
{
    OBJ_tdst_GameObject* partner = v.Object(o_SlicePartner);
    OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
    OBJ_tdst_GameObject* cut = v.Object(o_SliceCut);
    const int32_t direction = v.Get(i_HurtDirection);
    int32_t mine = -1, theirs = -1, headMode = 0, cutMode = 0;
    if (direction == 1 || direction == 2)
    {
        VeshMan_fnv_HideShapePart(self, 1, self);
        VeshMan_fnv_HideShapePart(self, 0, partner);
        LayersOff(head, 11, 12);
        LayersOff(cut, 9, 10);
        mine = 75, theirs = 2, headMode = 2, cutMode = 1;
    }
    else if (direction == 3 || direction == 5)
    {
        VeshMan_fnv_HideShapePart(self, 3, self);
        VeshMan_fnv_HideShapePart(self, 2, partner);
        LayersOff(head, 11, 9);
        LayersOff(cut, 12, 10);
        mine = direction == 3 ? 76 : 74, theirs = direction == 3 ? 3 : 1, headMode = 4, cutMode = 3;
    }
    else
        Report("VeshMan_Trk_Slice", "AI Error: invalid slice direction");
    VeshMan_fnv_RequestAction(self, mine);
    if (partner) AI_EvalFunc_ACTSetAction_C(partner, theirs);
    v.Set(f_DeathTime, Now());
    if (v.Get(b_HasDesintegration))
    {
        StartHalf(head, headMode);
        StartHalf(cut, cutMode);
    }
    if (partner) AI_EvalFunc_OBJSetInactive_C(partner, 0);
    v.Set(i_SliceStep, 3);
}

/// Step 3; true when step 4 follows.
bool Step3(OBJ_tdst_GameObject* self, Vars& v)
{
    const float h = AI_EvalFunc_MDF28GetParam_C(v.Object(o_HeadBone), 0, 12);
    if (v.Get(b_HasDesintegration) && h >= 0.75f)
    {
        VeshMan_fnv_PushShortPulse(self);
        v.Set(b_HasDesintegration, 0);
    }
    if (h == 1.0f)
    {
        AI_EvalFunc_COLChangeFilterMask_C(self, 32, 0);
        return true;
    }
    return Ended(self);
}
}  // namespace

int VeshMan_Trk_Slice()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    int32_t step = v.Get(i_SliceStep);
    if (step == 0) v.Set(i_SliceStep, step = 1);
    switch (step)
    {
    case 1: Step1(self, v); break;
    case 2: Step2(self, v); break;
    case 3:
        if (Step3(self, v)) v.Set(i_SliceStep, 4);
        break;
    default: VeshMan_fnv_StartDeath(self, 0); break;
    }
    return AI_Cl_CompiledDone;
}
