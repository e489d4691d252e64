// The villain's initialisation (his hero, second speaker, main track,
// effect objects and the hidden ending object), his ending phase and his
// deactivation.

#include "scripts/enemies/villain/MorcadProcs.h"

#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/villain/MorcadCommon.h"

using namespace enemy;
using namespace enemy::villain;

namespace
{
// The ending track clears this slot when it has finished, so the value must stay the slot in which
// that track runs.
constexpr int32_t kEndingSlot = 2;
constexpr uint32_t kSpeakerKey = 0x64001cd3u, kEndingObjectKey = 0x66015891u, kMainTrackKey = 0x6c000104u;

/// The effect objects by content key, in variable order.
constexpr uint32_t kFxKeys[16] = {0x2e005831u, 0x87004e39u, 0x8700510du, 0x87005115u, 0x87004e61u, 0x87005119u,
                                  0x87004e64u, 0x87004e67u, 0x87004e1du, 0x87004e36u, 0x87004e13u, 0x87004e69u,
                                  0x87007e1cu, 0x87004e52u, 0x87004e43u, 0x87007e1eu};
// Paired with kFxKeys by index, so both rows must be changed together: entry 12, key 0x87007e1c,
// ends up in o_FxObject13.
constexpr Var<VarType::Obj> kFxVars[16] = {o_FxObject1,  o_FxObject2,  o_FxObject3,  o_FxObject4,
                                           o_FxObject5,  o_FxObject6,  o_FxObject7,  o_FxObject8,
                                           o_FxObject9,  o_FxObject10, o_FxObject11, o_FxObject12,
                                           o_FxObject13, o_FxObject14, o_FxObject15, o_FxObject16};

// The order must match KeyIndex below, because entries are fetched by position. The tag character
// tells objects '(' from functions '\''.
auto g_Keys = Keys(KeyRef{'(', kSpeakerKey}, KeyRef{'(', kEndingObjectKey}, KeyRef{'\'', kMainTrackKey});
enum KeyIndex : size_t
{
    kSpeaker,
    kEndingObject,
    kMainTrack,
};

OBJ_tdst_GameObject* FxObject(size_t i)
{
    // Built on the first call and kept for later ones. The index has to stay below 16, the number
    // of entries listed.
    static auto s_Fx = Keys(KeyRef{'(', kFxKeys[0]}, KeyRef{'(', kFxKeys[1]}, KeyRef{'(', kFxKeys[2]},
                            KeyRef{'(', kFxKeys[3]}, KeyRef{'(', kFxKeys[4]}, KeyRef{'(', kFxKeys[5]},
                            KeyRef{'(', kFxKeys[6]}, KeyRef{'(', kFxKeys[7]}, KeyRef{'(', kFxKeys[8]},
                            KeyRef{'(', kFxKeys[9]}, KeyRef{'(', kFxKeys[10]}, KeyRef{'(', kFxKeys[11]},
                            KeyRef{'(', kFxKeys[12]}, KeyRef{'(', kFxKeys[13]}, KeyRef{'(', kFxKeys[14]},
                            KeyRef{'(', kFxKeys[15]});
    return s_Fx.Object(i);
}

// A missing object yields the zero vector, so callers need no check of their own.
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p{};
    if (o) AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}
}  // namespace

void fnf_GetDistance3D(OBJ_tdst_GameObject*, float* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    // Straight-line distance: (3, 4, 0) and the origin give the root of 9 + 16 + 0, which is 5.
    // None of the three pointers is checked for null.
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    *out = std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Morcad_fnv_SetupEffects(OBJ_tdst_GameObject* villain)
{
    Target t(villain, "Morcad_fnv_SetupEffects");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* head = AI_EvalFunc_ANIGetBoneObject_C(villain, 3);
    OBJ_tdst_GameObject* boneB = AI_EvalFunc_ANIGetBoneObject_C(villain, 40);
    // Mind the crossed order: bone 40 is kept as B and bone 50 as A.
    OBJ_tdst_GameObject* boneA = AI_EvalFunc_ANIGetBoneObject_C(villain, 50);
    v.Set(o_HeadBone, RefOf(head));
    v.Set(o_BoneB, RefOf(boneB));
    v.Set(o_BoneA, RefOf(boneA));
    if (head) AI_EvalFunc_MDFDisable_C(head, 23, -1, 1);
    for (size_t i = 0; i < 16; ++i) v.Set(kFxVars[i], RefOf(FxObject(i)));
    // The objects are read back from the variables, so this must come after the loop that fills
    // them. A missing one is skipped.
    for (Var<VarType::Obj> fx : {o_FxObject13, o_FxObject16})
        if (OBJ_tdst_GameObject* o = v.Object(fx)) AI_EvalFunc_SFXParticleSetFlags_C(o, 0x40000, 0);
    const MATH_tdst_Vector b = PositionOf(boneB), a = PositionOf(boneA);
    v.Set(v_BoneBPos, b);
    v.Set(v_BoneAPos, a);
    float span = 0.0f;
    // Measured from the two positions just taken, hence a snapshot of the pose at set-up. With one
    // bone missing its position is the zero vector, and the span is then the other bone's distance
    // from the origin.
    fnf_GetDistance3D(villain, &span, &a, &b);
    v.Set(f_BoneSpan, span);
}

int Morcad_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    v.Set(o_Hero, RefOf(AI_EvalFunc_AIGetMainActor_C(0)));
    v.Set(o_Speaker, RefOf(g_Keys.Object(kSpeaker)));
    // A missing main track is reported, but the rest of the set-up still runs.
    if (AI_tdst_Function* main = g_Keys.Function(kMainTrack))
        AI_EvalFunc_AITrackChange_C(0, main);
    else
        ReportMissing("Morcad_Init", kMainTrackKey);
    Morcad_fnv_SetupEffects(self);
    OBJ_tdst_GameObject* ending = g_Keys.Object(kEndingObject);
    v.Set(o_EndingObject, RefOf(ending));
    // The reference is stored before this test, so the variable is written, even if empty, when
    // the object does not exist.
    if (!ending) return 1000;
    AI_EvalFunc_OBJSetInactive_C(ending, 1);
    AI_EvalFunc_COLChangeActiveCobs_C(ending, 0, 0xff);
    return 1000;
}

// A small state machine on i_Step that performs at most one step per run: step 0 waits for the
// defeat, step 1 for the action's state bit, and the next run closes the phase. The message
// therefore goes out at the earliest one run after the action was set.
int Morcad_Trk_Ending()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    // Only a report: the steps below run whatever the phase is.
    if (v.Get(i_Phase) != 7) Report("Morcad_Trk_Ending", "runs outside the ending phase", self);
    switch (v.Get(i_Step))
    {
    case 0:
        if (!v.Get(b_Defeated)) return 1000;
        AI_EvalFunc_SNDPlayVoice_C(self, kVoiceBank, 31, 2, 0.5f);
        AI_EvalFunc_ACTSetAction_C(self, 45);
        v.Set(i_Step, 1);
        return 1000;
    case 1:
        if (!AI_EvalFunc_ACTGetStateBit_C(self)) return 1000;
        // The receiver is optional. The step advances without one too, so the ending cannot hang
        // on it.
        if (OBJ_tdst_GameObject* receiver = v.Object(o_EndReceiver)) AI_EvalFunc_MSGSendId_C(receiver, 110, 0);
        v.Set(i_Step, 2);
        return 1000;
    // Reached with step 2, or with any value other than 0 and 1. The track removes itself, then
    // leaves phase 8 and step 0 behind for whatever reads them next.
    default:
        AI_EvalFunc_AITrackClear_C(kEndingSlot);
        v.Set(i_Phase, 8);
        v.Set(i_Step, 0);
        return 1000;
    }
}

int Morcad_Deactivate()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    AI_EvalFunc_MSGEnable_C(self);
    // Going through SetActive rather than hiding the object directly keeps the staff, the prop,
    // the actor manager and the fighter count in step with him.
    Morcad_fnv_SetActive(self, 0);
    v.Set(b_Vulnerable, 0);
    return 1000;
}
