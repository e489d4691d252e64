// Levers, push-pull objects and objects used in place: the use button picks
// the interactive object in front of the hero (the object manager's
// question), walks the hero to its place through an orient step, and hands
// it to the push-pull track or to the lever hold. The lever hold turns a
// rotating lever with the stick while input 5 is held; the lever turn runs
// until the lever reports its turn done.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "ai/AIstruct.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/enemies/birds/ObjectParam.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/encounters/objects/ObjectAliases.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
using V = MATH_tdst_Vector;
constexpr uint32_t kObjectManagerKey = 0xb60024a9u, kVcrManagerKey = 0x0a000411u, kCrankModelKey = 0xb6002471u;
constexpr uint32_t kUseSoundA = 0xf00701afu, kUseSoundB = 0xf00701b1u;
// One distance shared by the nearest-object search, the lever place tested for room, the turn step
// and the placing on the bar. The lever uses must agree, or the hero would be held at another spot
// than the one tested.
constexpr float kReach = 0.6f;
constexpr V kUp{0, 0, 1};

// Returns a + k * b, so k = -1 gives the difference a - b, as UseObject uses it to get the way
// from the hero to the object.
V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

V Neg(const V& a)
{
    return {-a.x, -a.y, -a.z};
}

OBJ_tdst_GameObject* ObjectManager()
{
    return ObjectOfKey(kObjectManagerKey);
}

/// The event function the push-pull object's type 1 registers on the hero.
AI_tdst_Function* GrabFunction()
{
    // Registering and unregistering both fetch the function here, so the release takes off the
    // same function that the start put on.
    return FunctionOfKey(kGrabObjectTrack);
}

/// No ray of the caster along -0.95 dir from either side of the place's
/// front, and no object in the sphere where the hero will stand.
bool Room(OBJ_tdst_GameObject* hero, const V& target, const V& dir)
{
    // The side offset is dir turned a quarter turn about the vertical and scaled to 0.4. With
    // target (0, 0, 0) and dir (1, 0, 0) the rays start at (0.64, 0.4, 0.5) and (0.64, -0.4, 0.5)
    // and run back to x = -0.31, past the place itself.
    const V side{-0.4f * dir.y, 0.4f * dir.x, 0}, b = Add(Add(target, dir, 0.64f), {0, 0, 0.5f});
    const V ray{-0.95f * dir.x, -0.95f * dir.y, -0.95f * dir.z};
    for (float s : {1.0f, -1.0f})
    {
        const V from = Add(b, side, s);
        if (AI_EvalFunc_COLRayCastEx_C(ObjectOfKey(kCasterKey), &from, &ray, -1, 0, 0, 1,
                                       AI_EvalFunc_COLGetFilterMask_C(hero), ObjectOfKey(kHeroObjectKey)))
            return false;
    }
    // The sphere of radius 0.4 is centred 0.7 above the place, so it covers heights 0.3 to 1.1 and
    // leaves out whatever lies at the level of the place, such as its floor.
    const V c = Add(Add(target, dir, 0.1f), {0, 0, 0.7f});
    // Storage for the array that the search fills, which must outlive the call. The objects found
    // are not read; a count of 0 is what means room.
    uint32_t words[3] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 3};
    return AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &c, 0.4f, -1, 0, 0, 2, 3) == 0;
}

/// Types 1, 9 and 14: the push-pull approach.
bool StartPushPullObject(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* object, int32_t type)
{
    if (type == 14)
    {
        // Not a type the push-pull works: nothing is held and no approach
        // starts.
        ERR_LogPrintf("Unknown Pushpull type.\n");
        return false;
    }
    // Kept because the state is overwritten below before the room is known, and a refusal has to
    // put both values back.
    const int32_t state = v.Get(mi_BhvState), sub = v.Get(mi_BhvSubState);
    v.Set(mi_BhvState, 25);
    if (type == 1)
    {
        v.Set(i_PushPullParam, IO_fni_GetEventLength(object));
        int32_t count = 0;
        Morcad_Combat_Manager_fni_GetDroneCount(object, &count);
        v.Set(i_PushPullCount, count);
        v.Set(mi_BhvSubState, 2501);
    }
    else
    {
        AI_tdst_Message m{};
        // The object stands as sender of its own message and the hero travels in the second object
        // field; the release message 103 is laid out the same way.
        m.ul_Sender = AI_ObjectToValue(object);
        m.ul_Object2 = AI_ObjectToValue(hero);
        m.l_Int1 = v.Get(mi_PadIndex);
        m.l_Id = 213;
        AI_EvalFunc_MSGSend_C(object, &m);
        v.Set(i_PushPullCount, IO_fni_GetParam(object));
        v.Set(mi_BhvSubState, 2502);
    }
    v.Set(v_PushPullStartPos, PosOf(hero));
    v.Set(f_MoveStopBlendLevel, 0.0f);
    v.Set(i_LeverDir, -1);
    v.Set(f_PushPullValue, 1.0f);
    if (type == 1) AI_EvalFunc_AIRegisterEvent_C(hero, hero, 2, GrabFunction());
    // These calls do not name the object. They come after StartPushPull has asked the same manager
    // for the nearest object, and that order should be kept.
    const V target = IO_Manager_fnv_GetTargetPos(ObjectManager()), dir = IO_Manager_fnv_GetTargetDir(ObjectManager());
    int32_t room = 0;
    Kaelor_fnb_HasPushPullRoom(hero, &room, target, dir);
    if (!room)
    {
        // No approach: the hero stays in the behaviour it was in.
        v.Set(mi_BhvState, state);
        v.Set(mi_BhvSubState, sub);
        return false;
    }
    // The orient step is set up in three calls: the number of transitions, the one transition with
    // its place, direction and follow-up track, then the start. The hero reaches the push track
    // through this step and not directly from here.
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &dir, &kUp, 0.25f, 277, 0,
                                             AI_ResolveKey('\'', kPushObjectTrack), -2);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 1, 1);
    return true;
}

/// Type 2: the rotating lever, held when there is room and it lets the
/// hero take it.
bool StartLever(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* lever)
{
    float distance = 1.0f;
    IO_RotatingLever_fnf_GetGrabDistance(lever, &distance);
    v.Set(f_LeverDistance, distance);
    const V dir = IO_Manager_fnv_GetTargetDir(ObjectManager());
    // The bar point lies f_LeverDistance along the lever's sight, and the hero stands 0.6 from it
    // along dir. For a lever at (0, 0, 0) with sight (1, 0, 0), distance 1.5 and dir (0, 1, 0),
    // the place is (1.5, 0.6), with the height then taken from the hero.
    V target = Add(Add(PosOf(lever), SightOf(lever), v.Get(f_LeverDistance)), dir, kReach);
    target.z = PosOf(hero).z;
    int32_t room = 0;
    // Here dir points from the bar to the hero, while the room test wants the way from the hero's
    // place to the object, hence the reversal.
    Kaelor_fnb_HasPushPullRoom(hero, &room, target, Neg(dir));
    // The room is tested first, so the lever is not grabbed when the hero cannot stand there. The
    // behaviour state is written after both succeed, so a refusal needs no restoring.
    if (!room || !IO_fnb_Grab(lever, hero)) return false;
    v.Set(mi_BhvState, 25);
    v.Set(mi_BhvSubState, 2503);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kLeverHoldTrack));
    return true;
}

/// Places the hero on the lever's bar and stops it.
void PlaceOnLever(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* lever)
{
    // Called on each pass of the hold and the turn that gets as far as moving the lever. Clearing
    // the speed keeps earlier motion from carrying the hero off the place just set.
    IO_RotatingLever_fnv_PlaceActor(lever, hero, v.Get(f_LeverDistance), kReach);
    const V none{0, 0, 0};
    AI_EvalFunc_DYNSetSpeed_C(hero, &none);
}

/// A kind-9 object goes back onto the plane through its initial position
/// whose normal is its sight, at its initial height.
void ProjectOnStartPlane(OBJ_tdst_GameObject* object)
{
    V start, normal;
    AI_EvalFunc_OBJGetInitPos_C(object, &start);
    AI_EvalFunc_OBJGetSight_C(object, &normal);
    const V at = PosOf(object);
    // Removes the drift along the sight and keeps the sideways shift. With start (0, 0, 1) and
    // sight (1, 0, 0), an object at (0.3, 2, 1.2) goes to (0, 2, 1), the height coming from the
    // start position.
    V p = AI_EvalFunc_MATHProjectPointOnPlane_C(&at, &start, &normal, &normal);
    p.z = start.z;
    AI_EvalFunc_OBJSetPos_C(object, &p);
}

// Turns in two stages: the lever is asked for the step it would make for this hero and direction,
// and a step other than zero is then applied. Just the sign of the argument counts, and zero goes
// the positive way.
void TurnLever(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* lever, float sign)
{
    float step = 0.0f, applied = 0.0f;
    IO_RotatingLever_fnf_GetTurnStep(lever, &step, hero, kReach, sign < 0.0f ? -1 : 1);
    if (step != 0.0f) IO_RotatingLever_fnf_Turn(lever, &applied, step, 1);
}
}  // namespace

void Kaelor_fnb_HasPushPullRoom(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector& target,
                                const MATH_tdst_Vector& dir)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_HasPushPullRoom");
    if (t) *out = Room(t.Obj(), target, dir) ? 1 : 0;
}

// Finds the nearest object within reach, stores it and its type, and hands it to the starter for
// that type. Types other than 1, 2, 9 and 14 start nothing. After a refusal the stored object is
// cleared, so a later release finds nothing held, while i_InteractType keeps the type last seen.
void Kaelor_fnb_StartPushPull(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_StartPushPull");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* object = IO_Manager_fno_GetNearestObject(ObjectManager(), t.Obj(), kReach);
    v.Set(gao_InteractObject, AI_ObjectToValue(object));
    if (!object) return;
    const int32_t type = IO_Manager_fni_GetObjectType(ObjectManager(), object);
    v.Set(i_InteractType, type);
    bool started = false;
    if (type == 1 || type == 9 || type == 14) started = StartPushPullObject(t.Obj(), v, object, type);
    else if (type == 2) started = StartLever(t.Obj(), v, object);
    if (!started) v.Set(gao_InteractObject, 0u);
    *out = started ? 1 : 0;
}

// One pass of the hold: wait out a secondary action, let go if the input is up, turn by the stick
// if the lever allows it, put the hero back on the bar, and pass to the turn track when the
// lever's word asks for it.
int Kaelor_Bhv_LeverHold()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    // While a secondary action is present the pass ends here, so neither the release of input 5
    // nor the stick is looked at until it is gone.
    if (AI_EvalFunc_ANIGetSecondaryAction_C(hero) != -1)
    {
        AI_EvalFunc_ACTSetAction_C(hero, 277);
        return AI_Cl_CompiledDone;
    }
    // The pass must end after letting go: the object field is cleared by then, and the code below
    // reads the lever from it.
    if (!Held(hero, v, 5))
    {
        Kaelor_fnv_LetGoInteractObject(hero);
        return AI_Cl_CompiledDone;
    }
    OBJ_tdst_GameObject* lever = v.Object(gao_InteractObject);
    const V sight = SightOf(hero);
    // Code 4 is the positive turn, 5 the negative one and 6 no turn. The code is what LeverTurn
    // later reads from i_LeverDir, and dir is the way the hero would push, its sight or the
    // reverse.
    int32_t code = 6, action = 277;
    float sign = 0.0f;
    V dir = sight;
    if (v.Get(i_StickDir) == 1) code = 4, action = 278, sign = 1.0f;
    else if (v.Get(i_StickDir) == 2) code = 5, action = 279, sign = -1.0f, dir = Neg(sight);
    int32_t canTurn = 0;
    if (code != 6) IO_RotatingLever_fnb_CanTurn(lever, &canTurn, dir);
    if (canTurn)
    {
        AI_EvalFunc_ACTSetAction_C(hero, action);
        TurnLever(hero, lever, sign);
    }
    else
    {
        // Reached with the stick at rest and also when the lever refuses the direction. Resetting
        // the code to 6 keeps a refused push from starting the turn track below.
        AI_EvalFunc_ACTSetAction_C(hero, 277);
        code = 6;
    }
    // Comes after the turn so that the hero follows the bar's new position in the same pass;
    // placed before it, the hero would lag one step behind.
    PlaceOnLever(hero, v, lever);
    if (code != 6 && WordOfObject(lever, 0x150) == 1)
    {
        v.Set(i_LeverDir, code);
        AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kLeverTurnTrack));
    }
    return AI_Cl_CompiledDone;
}

// Reads neither input 5 nor the stick: a turn once begun goes on in the stored direction until the
// lever reports a notch, and then the hold track takes over again. Code 5 turns the negative way,
// any other value the positive way.
int Kaelor_Bhv_LeverTurn()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    OBJ_tdst_GameObject* lever = v.Object(gao_InteractObject);
    TurnLever(hero, lever, v.Get(i_LeverDir) == 5 ? -1.0f : 1.0f);
    PlaceOnLever(hero, v, lever);
    int32_t atNotch = 0;
    IO_RotatingLever_fnb_AtNotch(lever, &atNotch);
    if (atNotch)
    {
        v.Set(i_LeverDir, -1);
        AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kLeverHoldTrack));
    }
    return AI_Cl_CompiledDone;
}

// Answers 1 unless the hero's action is 89, and 0 when there is no valid target.
void Kaelor_fnb_MayPressPlate(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_MayPressPlate");
    if (t) *out = t.V().Get(i_Action) != 89 ? 1 : 0;
}

// The way out of the lever hold. The grip is released through the stored object, so the field is
// cleared after that call. Unlike ReleaseInteractObject, it detaches nothing, sends no message and
// leaves the registered event alone.
void Kaelor_fnv_LetGoInteractObject(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_LetGoInteractObject");
    if (!t) return;
    IO_fnb_ReleaseGrip(t.V().Object(gao_InteractObject));
    t.V().Set(gao_InteractObject, 0u);
    Kaelor_fn_TransitionToMovement(t.Obj(), 0, -2, 0, 0);
}

// Works on the object still stored, so a caller has to run it before clearing gao_InteractObject.
// A sound of 0 plays nothing, yet i_InteractSound becomes -2 in that case too.
void Kaelor_fnv_PlayInteractSound(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_PlayInteractSound");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* held = v.Object(gao_InteractObject);
    if (v.Get(i_InteractType) != 1 || !held) return;
    if (const int32_t sound = IO_fni_GetSound(held)) AI_EvalFunc_SNDPlayTracked_C(t.Obj(), 2, sound);
    v.Set(i_InteractSound, -2);
}

void Kaelor_fnv_ReleaseInteractObject(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_ReleaseInteractObject");
    if (!t) return;
    Vars& v = t.V();
    v.Set(i_LeverDir, -1);
    if (OBJ_tdst_GameObject* held = v.Object(gao_InteractObject))
    {
        // Detached before anything else, so the release calls and the realignment below work on an
        // object no longer tied to its father.
        AI_EvalFunc_OBJDetachFromFather_C(held);
        if (AI_EvalFunc_AIHasModel_C(held, ModelOfKey(kCrankModelKey)))
        {
            // The drag ends: its loop stops before the drag-stop sound takes
            // the same handle word.
            Kaelor_fn_StopPushSound(t.Obj());
            Kaelor_fnv_PlayInteractSound(t.Obj());
            IO_fnv_Release(held);
        }
        else
        {
            AI_tdst_Message m{};
            m.ul_Sender = AI_ObjectToValue(held);
            m.ul_Object2 = AI_ObjectToValue(t.Obj());
            m.l_Id = 103;
            AI_EvalFunc_MSGSend_C(held, &m);
            // A type 9 object is realigned after message 103 has been sent, and before the field
            // that holds it is cleared.
            if (v.Get(i_InteractType) == 9) ProjectOnStartPlane(held);
        }
        v.Set(gao_InteractObject, 0u);
    }
    // A box let go mid-push stops its looping drag sound.
    Kaelor_fn_StopPushSound(t.Obj());
    // Runs whatever was held, even nothing, although StartPushPullObject registers the event for
    // type 1 alone. The return to movement below is just as unconditional.
    AI_EvalFunc_AIUnregisterEvent_C(t.Obj(), t.Obj(), 2, GrabFunction());
    Kaelor_fn_TransitionToMovement(t.Obj(), 0, -2, 0, 0);
}

// Takes a kind 2 object ahead, wakes it from state 0, and sends the hero through an orient step to
// a place 0.8 before it, where the use action follows. The object is searched from 0.3 below to
// 2.0 above the hero's position; another kind is dropped again and gives 0.
void Kaelor_fnb_UseObject(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_UseObject");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* hero = t.Obj();
    const V at = PosOf(hero);
    OBJ_tdst_GameObject* object = IO_Manager_fno_FindBestObject(ObjectManager(), 38, 12, at, SightOf(hero), 2.0f, 0.0f,
                                                                at.z - 0.3f, at.z + 2.0f);
    v.Set(gao_InteractObject, AI_ObjectToValue(object));
    if (!object) return;
    // Rounded to the nearest whole number, since a plain cast would turn a kind of 1.9999 into 1
    // and reject the object.
    v.Set(i_LifeSourceKind, int32_t(std::lround(IO_fnf_GetKind(object))));
    if (v.Get(i_LifeSourceKind) != 2)
    {
        v.Set(gao_InteractObject, 0u);
        return;
    }
    if (IO_fni_GetState(object) == 0) IO_fnv_SetState(object, 1);
    V dir = Add(PosOf(object), at, -1.0f);
    dir.z = 0.0f;
    const float n = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // The length is tested because a hero exactly above or below the object would give a division
    // by zero. For a hero at (0, 0, 0) and an object at (0.9, 1.2, 0.5), n is 1.5, dir is (0.6,
    // 0.8, 0) and the target below is (0.42, 0.56, 0.5), at the object's height.
    if (n > 0.0f) dir = {dir.x / n, dir.y / n, 0.0f};
    const V target = Add(PosOf(object), dir, -0.8f);
    // Level 7 picks a variant in three places that must stay in step: the action, the sound event
    // and the flag in the camera message.
    const bool seventh = v.Get(i_UseLevel) == 7;
    const int32_t action = seventh ? 383 : 382;
    const int32_t music = AI_EvalFunc_SNDGetState_C();
    // Sound states 3 to 5 are left running; the event is raised just outside that range.
    if (music < 3 || music > 5) AI_EvalFunc_SNDSetStateEvent_C(6, int32_t(seventh ? kUseSoundA : kUseSoundB));
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &dir, &kUp, 0.2f, action, 0,
                                             AI_ResolveKey('\'', kBhvGroundMovementKey), -2);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 0, 0);
    v.Set(i_MoveAction, 0);
    v.Set(i_PrevMoveAction, -2);
    v.Set(v_OrientStartSight, dir);
    v.Set(f_MoveStopBlendLevel, 0.0f);
    v.Set(mi_BhvState, 3);
    v.Set(mi_BhvSubState, 1031);
    VCR_Manager_fnv_RaiseAvailableTime(ObjectOfKey(kVcrManagerKey), 4.0f);
    // The camera gets the same direction and target as the orient step, so this must follow their
    // final computation.
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(hero);
    m.af_Vector1[0] = dir.x, m.af_Vector1[1] = dir.y, m.af_Vector1[2] = dir.z;
    m.af_Vector2[0] = target.x, m.af_Vector2[1] = target.y, m.af_Vector2[2] = target.z;
    m.l_Int1 = 217;
    m.l_Int2 = seventh ? 1 : 0;
    m.l_Id = 2;
    AI_EvalFunc_MSGSend_C(ObjectOfKey(kCameraKey), &m);
    *out = 1;
}

void Kaelor_fnb_IsKind1ObjectAhead(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsKind1ObjectAhead");
    if (!t) return;
    // In the alternative form the answer is 1 without a search, whatever stands ahead.
    if (t.V().Get(b_AltForm)) return void(*out = 1);
    const V at = PosOf(t.Obj());
    OBJ_tdst_GameObject* object = IO_Manager_fno_FindBestObject(ObjectManager(), 38, 12, at, SightOf(t.Obj()), 3.0f,
                                                                0.0f, at.z - 0.5f, at.z + 2.0f);
    *out = object && IO_fnf_GetKind(object) == 1.0f ? 1 : 0;
}

// A dir of 5 stands for any direction: with the stick at 2 it gives 1, with the stick at 0 it
// gives 0. A dir of 0 matches a stick at rest, but with the controls off the answer is 0 even
// then. This 5 is unrelated to the lever code 5.
void Kaelor_fnb_IsStickDir(OBJ_tdst_GameObject* obj, int32_t* out, int32_t dir)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsStickDir");
    if (!t || !t.V().Get(b_ControlsEnabled)) return;
    const int32_t stick = t.V().Get(i_StickDir);
    *out = dir == stick || (dir == 5 && stick != 0) ? 1 : 0;
}
