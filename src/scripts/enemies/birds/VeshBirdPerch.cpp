// The flying creature's set-up and registration, its perch tracks beside
// other birds, and its answers to the hero's special moves.

#include "scripts/enemies/birds/VeshBirdProcs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjvisual.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/birds/VeshBirdCommon.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::bird;

namespace
{
constexpr uint32_t kRepulseParticlesKey = 0x2e005831u;
const MATH_tdst_Vector kWeaponRest{0, -0.5f, 0};

/// True (after leaving) when an engaged bird must leave its perch.
bool LeaveWhenEngaged(OBJ_tdst_GameObject* self, const Vars& v)
{
    // All other steps of a perch track come after this test, because leaving may already have
    // installed another track. The result is true even if VeshBird_fnv_LeavePerch found no
    // network, so the caller ends its frame either way.
    if (!v.Get(b_Engaged)) return false;
    VeshBird_fnv_LeavePerch(self);
    return true;
}

/// The other of the two side poses 32 and 33.
int32_t OtherPose(int32_t pose)
{
    return pose == 32 ? 33 : 32;
}

// Passes the unrest on to the neighbour in o_PerchTrigger by writing into that bird's own
// variables. The caller must have checked that the trigger is set.
void Jostle(OBJ_tdst_GameObject* self, Vars& v)
{
    // Read before the Scope on the other bird opens, since the trigger belongs to the bird that
    // does the jostling.
    OBJ_tdst_GameObject* other = v.Object(o_PerchTrigger);
    Scope n = On(other, "VeshBird_Trk_PerchBeside");
    if (n)
    {
        const MATH_tdst_Vector a = SightOf(self), b = SightOf(other);
        const int32_t mine = v.Get(i_PerchActionC);
        // VeshBird_Trk_PerchJostled is the track that steps on from action 37, and it takes its
        // next action from the i_PerchActionC written below.
        SetAction(other, 37);
        n.V().Set(f_WaitStart, Now());
        n.V().Set(f_WaitTime, 2.0f);
        // The sign of the dot product tells whether the birds face the same way. Sights (0,1,0)
        // and (0,-1,0) give -1, so a pose of 32 here becomes 33 on the other bird, while parallel
        // or perpendicular sights keep 32.
        n.V().Set(i_PerchActionC, a.x * b.x + a.y * b.y + a.z * b.z < 0.0f ? OtherPose(mine) : mine);
    }
    // Cleared even when the Scope failed, so one sighting causes at most one attempt.
    v.Set(o_PerchTrigger, 0u);
}
}  // namespace

// ---------------------------------------------------------------- set-up and registration
int VeshBird_SpawnSetUp()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    AI_EvalFunc_COLSetZoneTag_C(self, 2, 2);
    AI_EvalFunc_OBJSetCustomBits_C(self, 2, 0);
    OBJ_tdst_GameObject* pelvis = AI_EvalFunc_ANIGetBoneObject_C(self, 3);
    // Stored before VeshBird_fnv_SetUpPelvisEffects runs, because that procedure finds the bone
    // through o_Pelvis. A missing bone is reported but does not stop the rest of the set-up.
    v.Set(o_Pelvis, AI_ObjectToValue(pelvis));
    if (pelvis)
        AI_EvalFunc_MATMakeUnique_C(pelvis);
    else
        Report("VeshBird_SpawnSetUp", "no pelvis bone", self);
    v.Set(o_RepulseParticles, AI_ObjectToValue(ObjectOfKey(kRepulseParticlesKey)));
    AI_EvalFunc_COLSetZoneCenter_C(self, 3, &kWeaponRest);
    VeshBird_fnv_SetUpPelvisEffects(self);
    VeshBird_fnv_FirstSetUp(self);
    return 1000;
}

// Gives the pelvis its starting material layers and modifier parameters. Without a pelvis only the
// wound mark entry is written.
void VeshBird_fnv_SetUpPelvisEffects(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_SetUpPelvisEffects");
    if (!t) return;
    t.V().Set(ai_WoundMark, 4, 1);
    OBJ_tdst_GameObject* p = t.V().Object(o_Pelvis);
    if (!p) return;
    AI_EvalFunc_MDFDisable_C(p, 23, -1, 1);
    AI_EvalFunc_MDFDisable_C(p, 23, 1, 0);
    AI_EvalFunc_MATLayerEnable_C(p, 6, 0, 1);
    AI_EvalFunc_MDF23SetParam_C(p, 2, 10, 1.0f);
    AI_EvalFunc_MDF28SetParam_C(p, 0, 7, 1.8f);
    AI_EvalFunc_MDF28SetParam_C(p, 0, 8, 2.7f);
    AI_EvalFunc_MDF28SetParam_C(p, 0, 9, AI_EvalFunc_MATHRandFloat_C(0.0f, 2.0f));
    AI_EvalFunc_MDF28SetParam_C(p, 0, 9, AI_EvalFunc_MATHRandFloat_C(0.0f, 2.0f));
    // Each parameter number occurs once, and 7, 8 and 9 are already set above, so no row
    // overwrites another value.
    static constexpr struct
    {
        int32_t n;
        float value;
    } kParams[] = {{0, 1.5f}, {1, 10.0f}, {6, 3.0f}, {5, 7.0f}, {10, 0.3f}, {11, 0.5f}, {3, 10.0f}, {4, 0.1f}, {2, 0.1f}};
    for (const auto& k : kParams) AI_EvalFunc_MDF28SetParam_C(p, 0, k.n, k.value);
    AI_EvalFunc_MATLayerEnable_C(p, 1, 0, 1);
    AI_EvalFunc_MDF28SetFlag_C(p, 0, 1, 1);
}

// Reactivates the bird on each call, but does the rest only while i_State is 0. It does not change
// i_State itself, so a second call in that state repeats everything and refills the life.
void VeshBird_fnv_FirstSetUp(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_FirstSetUp");
    if (!t) return;
    Vars& v = t.V();
    AI_EvalFunc_OBJSetInactive_C(bird, 0);
    // Zero is none of the named states, so a bird that is already perched, flying, hurt or removed
    // keeps its life and waits.
    if (v.Get(i_State) != 0) return;
    AI_EvalFunc_AISetOrder_C(bird, 127);
    AI_EvalFunc_MSGEnable_C(bird);
    AI_EvalFunc_DYNSetActiveFlag_C(bird);
    AI_EvalFunc_COLSetZoneTag_C(bird, 2, 1);
    AI_EvalFunc_OBJSetCustomBits_C(bird, 2, 0);
    SetAction(bird, 0);
    MATH_tdst_Vector from = PosOf(bird);
    // The ray starts 1 unit above the bird and runs 50 down, so it ends 49 below its position. The
    // raised start keeps ground level with the bird's origin within reach.
    from.z += 1.0f;
    const MATH_tdst_Vector ray{0, 0, -50.0f};
    if (OBJ_tdst_GameObject* below = AI_EvalFunc_COLRayCast_C(bird, &from, &ray, -1, 0, 0, 1))
        AI_EvalFunc_OBJSetTargetObject_C(bird, AI_EvalFunc_OBJGetTargetObject_C(below));
    else
        Report("VeshBird_fnv_FirstSetUp", "No Ambient Found", bird);
    // The top bit does not fit a signed literal, so the OR is done unsigned and converted back.
    // Other bits survive: 0x2 becomes 0x80000002.
    v.Set(i_Flags, int32_t(uint32_t(v.Get(i_Flags)) | 0x80000000u));
    v.Set(f_WaitMin, 1.0f);
    v.Set(f_WaitMax, 2.0f);
    v.Set(f_PathSpeedMax, 8.0f);
    v.Set(f_LifeMax, 70.0f);
    v.Set(f_Life, 70.0f);
}

// Offers the bird to the fight manager, but only when b_Managed is set. A missing manager leaves
// taken at 0 and so gives the same report as a refusal; nothing here tries again.
int VeshBird_Register()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !v.Get(b_Managed)) return 1000;
    OBJ_tdst_GameObject* fight = ObjectOfKey(kFightManagerKey);
    int32_t taken = 0;
    if (fight) Fight_Manager_fnb_AddActor(fight, &taken, 1, self);
    if (!taken) Report("VeshBird_Register", "the fight manager refused the bird", self);
    return 1000;
}

// Takes the bird out of both managers and its owner. Unlike registration it does not look at
// b_Managed, and a manager that does not exist is simply passed over.
int VeshBird_Unregister()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    if (OBJ_tdst_GameObject* fight = ObjectOfKey(kFightManagerKey)) Fight_Manager_fnv_RemoveActor(fight, 1, self);
    if (OBJ_tdst_GameObject* actors = ObjectOfKey(kActorManagerKey)) Actor_Manager_fnv_RemoveActor(actors, 1, self);
    v.Set(i_State, kHurt);
    VeshBird_fnv_LeaveOwner(self);
    return 1000;
}

// ---------------------------------------------------------------- perch tracks
int VeshBird_Trk_PerchLook()
{
    // Repeats a sideways look until something is beside the bird. Each finished action adds one to
    // i_PerchCount, which VeshBird_Trk_PerchCountDown later works off with the same number of
    // i_PerchActionA plays.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || LeaveWhenEngaged(self, v)) return 1000;
    MATH_tdst_Vector side{}, from = PosOf(self);
    AI_EvalFunc_OBJGetSide_C(self, &side);
    from.z += 1.0f;
    // A side value of 1 looks along the bird's side vector, and any other value looks the opposite
    // way, 1.5 units in both cases.
    const MATH_tdst_Vector ray = Scale(side, v.Get(i_PerchSide) == 1 ? 1.5f : -1.5f);
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(self, &from, &ray, -1, 0, 0, 1);
    if (hit && HasModel(hit, ModelOfKey(kVeshBirdModelKey)))
    {
        v.Set(o_PerchTrigger, AI_ObjectToValue(hit));
        // Renewed on each frame that sees a bird, so the half second in VeshBird_Trk_PerchBeside
        // counts from the last sighting.
        v.Set(f_WaitStart, Now());
    }
    if (!ActionEnded(self)) return 1000;
    v.Set(i_PerchCount, v.Get(i_PerchCount) + 1);
    // Any hit ends the search, not just another bird; only a bird fills o_PerchTrigger.
    if (hit)
    {
        SetAction(self, v.Get(i_PerchActionB));
        PutInSlot2(kPerchBesideKey);
    }
    else
        SetAction(self, v.Get(i_PerchActionC));
    return 1000;
}

// Keeps the bird busy beside its neighbour, with a random choice after each finished action, until
// the choice falls on the way back.
int VeshBird_Trk_PerchBeside()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || LeaveWhenEngaged(self, v)) return 1000;
    // Tested before the end of the action, so the jostle can come in mid-action. Jostle clears the
    // trigger, which keeps it from repeating every frame.
    if (v.Get(o_PerchTrigger) && Now() - v.Get(f_WaitStart) >= 0.5f) Jostle(self, v);
    if (!ActionEnded(self)) return 1000;
    switch (AI_EvalFunc_MATHRandInt_C(0, 3))
    {
    case 0: SetAction(self, 36); break;
    case 1: SetAction(self, 35); break;
    default:
        SetAction(self, v.Get(i_PerchActionA));
        PutInSlot2(kPerchCountDownKey);
    }
    return 1000;
}

// Plays i_PerchActionA until the count is used up, then settles the bird on its node. The count
// must be at least 1 on entry, because only the exact value 1 ends the loop.
int VeshBird_Trk_PerchCountDown()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || LeaveWhenEngaged(self, v) || !ActionEnded(self)) return 1000;
    const int32_t count = v.Get(i_PerchCount);
    v.Set(i_PerchCount, count - 1);
    // With a count of 2, the play started by VeshBird_Trk_PerchBeside ends and leaves 1, a second
    // play follows, and its end finds 1 and finishes: two plays for two looks.
    if (count != 1)
    {
        SetAction(self, v.Get(i_PerchActionA));
        return 1000;
    }
    // Puts the bird exactly on its node, so any drift from the sideways actions does not build up,
    // and then lowers it to the ground.
    if (OBJ_tdst_GameObject* node = v.Object(o_PathNode)) SetPos(self, PosOf(node));
    DropToGround(self, 5.0f);
    RestartIdleWait(self, v);
    PutInSlot2(kPerchedIdleKey);
    return 1000;
}

// Runs the jostled bird through 37, its pose, 35 and the opposite pose, one step per finished
// action. It does not test b_Engaged, so an engaged bird reacts only once the countdown track
// takes over.
int VeshBird_Trk_PerchJostled()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Current();
    if (!v.Valid() || !ActionEnded(self)) return 1000;
    const int32_t action = AI_EvalFunc_ACTGetAction_C(self), pose = v.Get(i_PerchActionC);
    if (action == 37)
        SetAction(self, pose);
    else if (action == pose)
        SetAction(self, 35);
    else if (action == 35)
    {
        SetAction(self, OtherPose(pose));
        // A count of 1 makes the countdown finish as soon as the opposite pose ends, without
        // playing i_PerchActionA.
        v.Set(i_PerchCount, 1);
        PutInSlot2(kPerchCountDownKey);
    }
    return 1000;
}

// Picks the next node, makes it the flight target and hands over to the patrol delay track.
// Without a network nothing changes and the bird stays perched.
void VeshBird_fnv_LeavePerch(OBJ_tdst_GameObject* bird)
{
    Scope t = On(bird, "VeshBird_fnv_LeavePerch");
    if (!t) return;
    Vars& v = t.V();
    WOR_tdst_Network* network = PathNetwork(v);
    if (!network) return;
    OBJ_tdst_GameObject* node = AI_EvalFunc_NETChooseNextObject_C(bird, network, v.Object(o_PathNode), 1, -1);
    v.Set(o_PathNode, AI_ObjectToValue(node));
    v.Set(v_Target, PosOf(node));
    AI_EvalFunc_COLChangeActiveZones_C(bird, 0x1, 0);
    v.Set(f_WaitStart, Now());
    // The random delay of up to half a second spreads out birds that are engaged at the same
    // moment.
    v.Set(f_WaitTime, AI_EvalFunc_MATHRandFloat_C(0.0f, 0.5f));
    AI_EvalFunc_COLChangeFilterMask_C(bird, 0, 32);
    ChangeTrack(kPatrolDelayKey);
}

// ---------------------------------------------------------------- interactions
namespace
{
// Common start of both retrieve moves, which differ only in the action and in the track that ends
// them. The bird leaves its owner here, before the action has finished.
void Retrieve(OBJ_tdst_GameObject* bird, Vars& v, int32_t action, uint32_t track)
{
    v.Set(i_SubState, kReacting);
    SetAction(bird, action);
    StartAbsorbing(v.Object(o_Pelvis));
    VeshBird_fnv_LeaveOwner(bird);
    PutInSlot2(track);
}

void WallingAttack(OBJ_tdst_GameObject* bird, const Vars& v)
{
    SetAction(bird, 19);
    MATH_tdst_Vector sight = Sub(HeroPos(), v.Get(v_Position));
    // A bird exactly at the hero's position has no direction to face, so it keeps its old sight.
    if (!IsZero(sight)) AI_EvalFunc_OBJSetSight_C(bird, &sight);
    DropToGround(bird, 50.0f, 1.0f);
    SetUp(bird, kUp);
    PutInSlot2(kInteractionEndKey);
}
}  // namespace

// Sets out to 1 for a handled request and to 0 for an unknown id or a bird whose Scope fails. The
// status query is the exception, as its out is the answer itself.
void VeshBird_fni_Action_ActionInterraction(OBJ_tdst_GameObject* bird, int32_t* out, int32_t id)
{
    *out = 0;
    Scope t = On(bird, "VeshBird_fni_Action_ActionInterraction");
    if (!t) return;
    Vars& v = t.V();
    const char* kCaller = "VeshBird_fni_Action_ActionInterraction";
    switch (id)
    {
    case interaction::kCounter:
        Report(kCaller, "C_ActorInteraction_Counter", bird);
        VeshBird_fnv_Repulse(bird);
        break;
    case interaction::kWallingAttack:
        Report(kCaller, "C_ActorInteraction_WallingAttack", bird);
        WallingAttack(bird, v);
        break;
    case interaction::kRetrieve:
        Report(kCaller, "C_ActorInteraction_Retrieve", bird);
        Retrieve(bird, v, 15, kRetrieveEndKey);
        break;
    case interaction::kRetrieveRequest:
        Report(kCaller, "C_ActorInteraction_Retrieve_Request", bird);
        v.Set(b_KeepGrounded, 1);
        break;
    case interaction::kRetrieveCancel:
        Report(kCaller, "C_ActorInteraction_Retrieve_Cancel", bird);
        v.Set(b_KeepGrounded, 0);
        break;
    case interaction::kFrozenStatus:
        Report(kCaller, "C_ActorInteraction_Frozen_Status", bird);
        *out = v.Get(i_SubState) == kUntouchable ? 1 : 0;
        // Returns here so that the closing assignment does not turn a 0 answer into 1.
        return;
    case interaction::kRetrieveStanding:
        Report(kCaller, "C_ActorInteraction_RetrieveStanding", bird);
        Retrieve(bird, v, 20, kRetrieveStandingEndKey);
        break;
    // Accepted without changing the bird.
    case interaction::kRetrieveStandingCancel:
        Report(kCaller, "C_ActorInteraction_RetrieveStanding_Cancel", bird);
        break;
    default: return;
    }
    *out = 1;
}
