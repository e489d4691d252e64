// Level_Controller_3500: the companion escort. The companion walks, is
// teleported and hands herself over to the objects of IO keys 3501 to 3503;
// hero and companion talk from banks 350100 to 350106; the hero's ambient
// remarks run between completion 6 and activation 11. Actions that need the
// companion do nothing without her; the flag bits are set all the same.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"
#include "scripts/objects/IOManagerProcs.h"

namespace
{
using lvl::LC3500Vars;

// Returns the table's own row, not a copy; `BodiesOf` relies on that when it compares addresses.
const lvl::ControllerDesc& Row3500()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_3500");
    return row;
}

// The order matters: `Object(0)` is the IO manager used by `ByIoKey`, `Object(1)` the camera
// object that speaks the lines of index 0.
auto g_Keys3500 = enemy::Keys(enemy::KeyRef{'(', objects::kIoManagerKey}, enemy::KeyRef{'(', lvl::kCameraObjectKey});

// Byte offsets of the flag words inside the variables, passed to `Bit` and `Set` as `word`.
constexpr uint32_t kCompleted = offsetof(LC3500Vars, ul_Completed), kActive = offsetof(LC3500Vars, ul_Active),
                   kBehaviours = offsetof(LC3500Vars, ul_Behaviours), kTasks = offsetof(LC3500Vars, ul_Tasks),
                   kStates = offsetof(LC3500Vars, ul_States), kStarted = offsetof(LC3500Vars, ul_Started);
constexpr int32_t kMessageOn = 110;

LC3500Vars* Vars3500(OBJ_tdst_GameObject* self)
{
    return AI_VariablesAs<LC3500Vars>(self);
}

bool Bit(OBJ_tdst_GameObject* self, uint32_t word, uint32_t n)
{
    return lvl::TestFlagBit(self, word, n) != 0;
}

void Set(OBJ_tdst_GameObject* self, uint32_t word, uint32_t n, bool on = true)
{
    lvl::SetFlagBit(self, word, n, on ? 1 : 0);
}

/// The companion for an action that needs her; null (reported) without her.
OBJ_tdst_GameObject* Companion3500(OBJ_tdst_GameObject* self)
{
    OBJ_tdst_GameObject* companion = lvl::CompanionOf(Row3500(), self);
    if (!companion) enemy::Report("Level_Controller_3500", "no companion: her action is skipped", self);
    return companion;
}

OBJ_tdst_GameObject* Hero3500(OBJ_tdst_GameObject* self)
{
    return lvl::HeroOf(Row3500(), self);
}

// Spots are numbered from 1: `Spot(v, 3)` reads `o_Spot[2]`, so k must be at least 1.
OBJ_tdst_GameObject* Spot(const LC3500Vars& v, int32_t k)
{
    return AI2C_RefToObject(v.o_Spot[k - 1]);
}

// Null when the manager is missing or the key leads to no object. Callers test for it, and several
// simply try again at a later call.
OBJ_tdst_GameObject* ByIoKey(int32_t key)
{
    OBJ_tdst_GameObject* manager = g_Keys3500.Object(0);
    return manager ? AI2C_RefToObject(enemy::RefOf(IO_Manager_fno_GetObjectByKey(manager, key))) : nullptr;
}

void SendOn(OBJ_tdst_GameObject* self, uint32_t receiverRef)
{
    OBJ_tdst_GameObject* receiver = receiverRef ? AI2C_RefToObject(receiverRef) : nullptr;
    if (!receiver) return;
    AI_tdst_Message m{};
    m.ul_Sender = m.ul_Object2 = AI_ObjectToValue(self);
    m.l_Id = kMessageOn;
    AI_EvalFunc_MSGSend_C(receiver, &m);
}

// Releases her objects before the move, as `Walk` does; callers of either need not release first.
void Teleport(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* to)
{
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_TeleportToObject(companion, to);
}

void Walk(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* to)
{
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_GoToObject(companion, to);
}

void Line(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, float delay)
{
    lvl::PlayLine(self, speaker, bank, line, delay);
}

void First3(OBJ_tdst_GameObject* self, const LC3500Vars& v, OBJ_tdst_GameObject* companion)
{
    const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    Line(self, Hero3500(self), 350103, r >= 0.5f ? 1 : 0, 0.5f);
    Line(self, companion, 350103, 2, 1.0f);
    Teleport(companion, Spot(v, 3));
    Talwe_fnv_SetCombatAllowed(companion, 0);
}

// The repeat of index 3, which does something only after completion 4. It sets state 1, so it runs
// once, and starts task 3, which allows her combat again 7 s later.
void Again3(OBJ_tdst_GameObject* self, LC3500Vars& v, OBJ_tdst_GameObject* companion)
{
    if (Bit(self, kStates, 1) || !Bit(self, kCompleted, 4)) return;
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_SetCombatAllowed(companion, 0);
    Talwe_fnv_GoToObject(companion, Spot(v, 3));
    Set(self, kStates, 1);
    Line(self, Hero3500(self), 350103, 3, 2.5f);
    Set(self, kTasks, 3);
    // `f_TimeMark` is shared by task 3, task 4 and the remarks; writing it restarts the wait of
    // each one that is running.
    v.f_TimeMark = AI_EvalFunc_TIMEGet_C();
}

// Runs at each switch-on of index 5 but acts only after the dialogue of task 7 has set state 3. It
// sets completion 1, which stops later calls at the first test.
void Every5(OBJ_tdst_GameObject* self)
{
    if (!Bit(self, kStates, 3) || Bit(self, kCompleted, 1)) return;
    OBJ_tdst_GameObject* place = ByIoKey(lvl::kIoKey3502);
    if (!place) return;
    // Without her only the teleport is skipped; the bits below are set all the same.
    if (OBJ_tdst_GameObject* companion = Companion3500(self)) Teleport(companion, place);
    Set(self, kCompleted, 1);
    Set(self, kStates, 3);
    Set(self, kStates, 4);
    // Ends task 7, so its later step of sending her to the object of key 3501 no longer happens.
    Set(self, kTasks, 7, false);
}

void Off6(OBJ_tdst_GameObject* self, const LC3500Vars& v)
{
    // Once the dialogue of task 7 has begun, she is no longer redirected from here.
    if (Bit(self, kStates, 3)) return;
    OBJ_tdst_GameObject* companion = Companion3500(self);
    if (!companion) return;
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(Hero3500(self));
    // True only for a negative y speed: -2 gives 2 > 0 and sends her to spot 4, while 0 (standing
    // still) or 3 sends her to the hero.
    if (-speed.y > 0.0f)
        Talwe_fnv_GoToObject(companion, Spot(v, 4));
    else
        Talwe_fnv_GoToHero(companion);
}

/// The first actions that need the companion.
void FirstWithCompanion(OBJ_tdst_GameObject* self, LC3500Vars& v, int32_t index, OBJ_tdst_GameObject* companion)
{
    OBJ_tdst_GameObject* hero = Hero3500(self);
    switch (index)
    {
    case 1:
        Walk(companion, Spot(v, 2));
        Line(self, hero, 350102, 1, 1.0f);
        Line(self, companion, 350102, 2, 2.0f);
        Line(self, companion, 350102, 3, 1.0f);
        Line(self, hero, 350102, 4, 1.0f);
        break;
    case 3:
        First3(self, v, companion);
        break;
    case 4:
        Teleport(companion, Spot(v, 3));
        Talwe_fnv_SetCombatAllowed(companion, 0);
        Line(self, hero, 350104, 0, 4.0f);
        Line(self, hero, 350104, 2, 2.0f);
        Set(self, kTasks, 4);
        // Task 4 counts its 10 s from here.
        v.f_TimeMark = AI_EvalFunc_TIMEGet_C();
        break;
    case 6:
    {
        int32_t life = 0;
        Talwe_fni_GetLife(companion, &life);
        // `life` starts at 0, so the talk is also skipped if the call leaves it unwritten. She
        // goes to the hero in either case.
        if (life > 1)
        {
            Line(self, companion, 350105, 0, 0.1f);
            Line(self, hero, 350105, 1, 0.1f);
            Line(self, companion, 350105, 2, 0.1f);
        }
        Talwe_fnv_ReleaseObjects(companion, nullptr);
        Talwe_fnv_GoToHero(companion);
        break;
    }
    case 8:
        Teleport(companion, Spot(v, 1));
        Talwe_fnv_SetCombatAllowed(companion, 0);
        break;
    case 11:
        // Stops the remarks before the test below, so they end even when the dialogue is skipped.
        // Without her this line is not reached, but `Remarks` also tests started bit 11 before it
        // speaks.
        Set(self, kBehaviours, 6, false);
        if (Bit(self, kStarted, 3)) break;
        Line(self, hero, 350106, 0, 0.1f);
        Line(self, companion, 350106, 1, 2.0f);
        Line(self, companion, 350106, 2, 0.1f);
        Line(self, hero, 350106, 3, 0.4f);
        break;
    case 12:
        // The receiver is told only when the object exists and she has been sent to it.
        if (OBJ_tdst_GameObject* target = ByIoKey(lvl::kIoKey3503))
        {
            Talwe_fnv_ReleaseObjects(companion, nullptr);
            Talwe_fnv_InteractWith(companion, target);
            SendOn(self, v.o_Receiver1);
        }
        break;
    default:
        break;
    }
}

// First actions, split by need: indexes 0, 7, 9 and 10 work without the companion, the others
// listed go through `FirstWithCompanion`. Index 5 has nothing here because `Activate` handles it
// at every switch-on.
void First(OBJ_tdst_GameObject* self, LC3500Vars& v, int32_t index)
{
    switch (index)
    {
    case 0:
    {
        OBJ_tdst_GameObject* camera = g_Keys3500.Object(1);
        Line(self, camera, 350101, 0, 0.1f);
        Line(self, camera, 350101, 1, 0.1f);
        return;
    }
    case 7:
        Set(self, kTasks, 7);
        return;
    case 9:
    case 10:
        Line(self, Hero3500(self), 350100, index - 9, 0.6f);
        return;
    case 1:
    case 3:
    case 4:
    case 6:
    case 8:
    case 11:
    case 12:
        if (OBJ_tdst_GameObject* companion = Companion3500(self)) FirstWithCompanion(self, v, index, companion);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- update

bool Elapsed(float since, float seconds)
{
    return AI_EvalFunc_TIMEElapsed_C(since, seconds) != 0;
}

void Task3(OBJ_tdst_GameObject* self, const LC3500Vars& v)
{
    if (!Bit(self, kTasks, 3)) return;
    OBJ_tdst_GameObject* companion = Companion3500(self);
    // Without her the task stays set, so combat is allowed again at the first update that finds
    // her after the 7 s.
    if (!companion || !Elapsed(v.f_TimeMark, 7.0f)) return;
    Talwe_fnv_SetCombatAllowed(companion, 1);
    Set(self, kTasks, 3, false);
}

// Renews her walk to spot 4 at every update until 10 s have passed, then allows combat. Unlike
// task 3 it also ends without her.
void Task4(OBJ_tdst_GameObject* self, const LC3500Vars& v)
{
    if (!Bit(self, kTasks, 4)) return;
    OBJ_tdst_GameObject* companion = Companion3500(self);
    if (companion) Talwe_fnv_GoToObject(companion, Spot(v, 4));
    if (!Elapsed(v.f_TimeMark, 10.0f)) return;
    if (companion) Talwe_fnv_SetCombatAllowed(companion, 1);
    Set(self, kTasks, 4, false);
}

// Works in two stages held apart by state 3. The first waits for activation 7 and completions 0
// and 7, then plays the dialogue. The second, 16 s later, sends her to the object of key 3501 and
// ends the task.
void Task7(OBJ_tdst_GameObject* self, LC3500Vars& v)
{
    if (!Bit(self, kTasks, 7)) return;
    // Looked up directly rather than through `Companion3500`, so a missing companion is not
    // reported at each update.
    OBJ_tdst_GameObject* companion = lvl::CompanionOf(Row3500(), self);
    if (Bit(self, kActive, 7) && Bit(self, kCompleted, 0) && Bit(self, kCompleted, 7) && !Bit(self, kStates, 3))
    {
        OBJ_tdst_GameObject* hero = Hero3500(self);
        if (companion) Walk(companion, Spot(v, 5));
        Line(self, hero, 350105, 3, 2.0f);
        Line(self, companion, 350105, 6, 0.5f);
        Line(self, hero, 350105, 4, 0.5f);
        Line(self, companion, 350105, 7, 0.5f);
        Line(self, hero, 350105, 5, 0.5f);
        Line(self, companion, 350105, 8, 0.5f);
        v.f_DialogueTime = AI_EvalFunc_TIMEGet_C();
        Set(self, kStates, 3);
    }
    if (!Bit(self, kStates, 3) || !Elapsed(v.f_DialogueTime, 16.0f)) return;
    OBJ_tdst_GameObject* target = ByIoKey(lvl::kIoKey3501);
    // The task bit is still set here, so the lookup is repeated at each update until the object
    // exists.
    if (!target) return;
    if (companion)
    {
        Talwe_fnv_ReleaseObjects(companion, nullptr);
        Talwe_fnv_InteractWith(companion, target);
    }
    Set(self, kStates, 4);
    Set(self, kTasks, 7, false);
}

int32_t RemarkLine(float x)
{
    constexpr int32_t kLines[] = {1, 6, 5, 7, 5, 7, 8, 7};
    for (int32_t k = 0; k < 8; ++k)
        if (x < float(k + 1)) return kLines[k];
    return 5;
}

void Remarks(OBJ_tdst_GameObject* self, LC3500Vars& v)
{
    if (!Bit(self, kBehaviours, 6)) return;
    // State 0 marks that the opening delay of 13 s was set; later delays are drawn from 5 to 15 s.
    if (!Bit(self, kStates, 0))
    {
        v.f_RemarkDelay = 13.0f;
        Set(self, kStates, 0);
    }
    if (!Elapsed(v.f_TimeMark, v.f_RemarkDelay)) return;
    // While index 2 is active or index 11 has started, nothing is said, but the mark and delay
    // below are still renewed. A silenced remark is therefore dropped, not made up for afterwards.
    if (!Bit(self, kActive, 2) && !Bit(self, kStarted, 11))
    {
        v.f_RemarkDraw = AI_EvalFunc_MATHRandFloat_C(0.0f, 9.0f);
        Line(self, Hero3500(self), 350102, RemarkLine(v.f_RemarkDraw), 0.1f);
    }
    v.f_TimeMark = AI_EvalFunc_TIMEGet_C();
    v.f_RemarkDelay = AI_EvalFunc_MATHRandFloat_C(5.0f, 15.0f);
}

void Update3500(OBJ_tdst_GameObject* self)
{
    LC3500Vars* v = Vars3500(self);
    if (!v) return;
    Task3(self, *v);
    Task4(self, *v);
    Task7(self, *v);
    // Runs last, so tasks 3 and 4 have read the shared `f_TimeMark` before a remark can renew it
    // in this pass.
    Remarks(self, *v);
}

// State 2 marks a return still owed: the dialogue has begun (state 3) but completion 1 is not
// there. It is rewritten in both directions, so an old mark is cleared once completion 1 is set.
// `Restore` acts on it.
void BeforeSave3500(OBJ_tdst_GameObject* self)
{
    Set(self, kStates, 2, Bit(self, kStates, 3) && !Bit(self, kCompleted, 1));
}

const lvl::ControllerBodies kBodies3500{&Level_Controller_3500_fnv_Activate, &Level_Controller_3500_fnv_Complete,
                                        &Update3500, &Level_Controller_3500_fnv_Restore, &BeforeSave3500};
}  // namespace

void Level_Controller_3500_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC3500Vars* v = Vars3500(controller);
    if (!v) return;
    if (!on)
    {
        // Index 6 is the only one with an action on switch-off, and it does not depend on the
        // started bit.
        if (index == 6) Off6(controller, *v);
        return;
    }
    // Tells a first activation from a repeat. The bit is only read here; were it set before this
    // call, every first action would be skipped.
    const bool started = lvl::TestIndex(controller, Row3500().started, index);
    if (!started)
        First(controller, *v, index);
    else if (index == 3)
    {
        if (OBJ_tdst_GameObject* companion = Companion3500(controller)) Again3(controller, *v, companion);
    }
    // Outside the first/repeat choice on purpose of the rule that index 5 acts at each switch-on
    // until completion 1 is set.
    if (index == 5) Every5(controller);
}

void Level_Controller_3500_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC3500Vars* v = Vars3500(controller);
    if (!v) return;
    // Handled before the companion lookup because the remarks need only the hero. The mark set
    // here starts their first delay.
    if (index == 6)
    {
        Set(controller, kBehaviours, 6);
        v->f_TimeMark = AI_EvalFunc_TIMEGet_C();
        return;
    }
    // Other indexes have no action, so they leave before the lookup and cause no report about a
    // missing companion. It also means that `default` below can only be index 4.
    if (index < 1 || index > 4) return;
    OBJ_tdst_GameObject* companion = Companion3500(controller);
    if (!companion) return;
    switch (index)
    {
    case 1:
        if (OBJ_tdst_GameObject* place = ByIoKey(lvl::kIoKey3502)) Walk(companion, place);
        break;
    case 2:
        // The talk and the message go out only while completion bit 2 is still clear, so this call
        // has to come before the bit is set.
        if (Bit(controller, kCompleted, 2)) break;
        Line(controller, companion, 350105, 9, 1.0f);
        Line(controller, Hero3500(controller), 350105, 11, 3.0f);
        SendOn(controller, v->o_Receiver2);
        break;
    case 3:
        Line(controller, companion, 350105, 12, 5.0f);
        break;
    default:
        Teleport(companion, Spot(*v, 4));
        break;
    }
}

// Carries out the return that `BeforeSave3500` marked: she is put at the object of key 3502. If
// she or the object is missing, state 2 stays set and a later call can still do it.
void Level_Controller_3500_fnv_Restore(OBJ_tdst_GameObject* controller)
{
    if (!Bit(controller, kStates, 2)) return;
    OBJ_tdst_GameObject* companion = Companion3500(controller);
    if (!companion) return;
    OBJ_tdst_GameObject* place = ByIoKey(lvl::kIoKey3502);
    if (!place) return;
    Teleport(companion, place);
    Set(controller, kStates, 3);
    // With completion 1 set, `Every5` does not teleport her again and the next save does not mark
    // a return.
    Set(controller, kCompleted, 1);
    Set(controller, kStates, 2, false);
}

// Reports the mark as last written by `BeforeSave3500` or cleared by `Restore`; it is not worked
// out anew from state 3 and completion 1.
void Level_Controller_3500_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out)
{
    *out = Bit(controller, kStates, 2) ? 1 : 0;
}

LVL_CONTROLLER_STATE(3500, Save, Row3500(), kBodies3500)

void Level_Controller_3500_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row3500(), controller);
}

LVL_CONTROLLER_TRACKS(3500, Row3500(), kBodies3500)
LVL_CONTROLLER_TRACK(3500, Save, SaveState, Row3500(), kBodies3500)

namespace lvl
{
const ControllerBodies* SmallBodiesOf(const ControllerDesc& row);
const ControllerBodies* Bodies2500();
const ControllerBodies* Bodies2400();
const ControllerBodies* Bodies2200();
const ControllerBodies* Bodies0to34();
const ControllerBodies* HintBodiesOf(const ControllerDesc& row);

// Finds the procedures for a table row by comparing addresses, so `row` must be the table's own
// entry; a copy would match none of the five named controllers. The group lookups follow in turn,
// each passing on with null, and the answer of the last one is returned as it is.
const ControllerBodies* BodiesOf(const ControllerDesc& row)
{
    if (&row == &Row3500()) return &kBodies3500;
    if (&row == FindController("Level_Controller_2500")) return Bodies2500();
    if (&row == FindController("Level_Controller_2400")) return Bodies2400();
    if (&row == FindController("Level_Controller_2200")) return Bodies2200();
    if (&row == FindController("Level_Controller_0to34")) return Bodies0to34();
    if (const ControllerBodies* bodies = CompanionBodiesOf(row)) return bodies;
    if (const ControllerBodies* hints = HintBodiesOf(row)) return hints;
    return SmallBodiesOf(row);
}
}  // namespace lvl
