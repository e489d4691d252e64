// Level_Controller_3100: the companion walked between places by timed
// tasks. Index 0 sends her off and task 0 moves her twice (7 s and 10 s
// later); index 1 starts the 30 s task 1, whose end starts task 2's two
// dialogue steps (5 s and 20 s); task 3 plays the prompt dialogue once when
// started before indexes 2 and 3. Every action and task needs the companion:
// without her the actions do nothing and the tasks wait for her.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"

namespace
{
using lvl::LC3100Vars;
using lvl::kit::Bit;
using lvl::kit::Set;

// The lookup runs once, on the first call, and its result is dereferenced at once, so the
// controller table must hold a row under exactly this name.
const lvl::ControllerDesc& Row3100()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_3100");
    return row;
}

// Byte offsets of the flag words inside the variables; `Bit` and `Set` take one of these plus a
// bit number.
constexpr uint32_t kTasks = offsetof(LC3100Vars, ul_Tasks), kStates = offsetof(LC3100Vars, ul_States),
                   kStarted = offsetof(LC3100Vars, ul_Started);
constexpr int32_t kBank = 310101, kBankDone = 310201, kMessageOn = 110;

// Places are numbered from 1 here: `Place(v, 4)` reads `o_Place[3]`, and k = 0 would read before
// the array.
OBJ_tdst_GameObject* Place(const LC3100Vars& v, int32_t k)
{
    return lvl::kit::Obj(v.o_Place[k - 1]);
}

void Line(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* speaker, int32_t line, float delay)
{
    lvl::PlayLine(self, speaker, kBank, line, delay);
}

OBJ_tdst_GameObject* Him(OBJ_tdst_GameObject* self)
{
    return lvl::HeroOf(Row3100(), self);
}

void SendOn(OBJ_tdst_GameObject* self, uint32_t receiverRef)
{
    OBJ_tdst_GameObject* receiver = lvl::kit::Obj(receiverRef);
    if (!receiver) return;
    // The message starts zeroed, so the fields not set below go out as 0.
    AI_tdst_Message m{};
    m.ul_Sender = m.ul_Object2 = AI_ObjectToValue(self);
    m.l_Id = kMessageOn;
    AI_EvalFunc_MSGSend_C(receiver, &m);
}

// State 6 records that task 2 was started. Both callers test it first, so whichever of index 2 and
// the end of task 1 comes first starts the task, and the other leaves its time mark alone.
void StartTask2(OBJ_tdst_GameObject* self, LC3100Vars& v)
{
    Set(self, kTasks, 2);
    Set(self, kStates, 6);
    v.f_TaskMark2 = lvl::kit::Now();
}

void First0(OBJ_tdst_GameObject* self, LC3100Vars& v, OBJ_tdst_GameObject* companion)
{
    lvl::kit::Teleport(companion, Place(v, 4));
    Talwe_fnv_GoToObject(companion, Place(v, 1));
    Talwe_fnv_SetCombatAllowed(companion, 0);
    SendOn(self, v.o_Receiver);
    // Task 0 counts its 7 s and 10 s from this mark.
    v.f_TaskMark0 = lvl::kit::Now();
    Set(self, kTasks, 0);
    Set(self, kTasks, 3, false);
    Line(self, companion, 0, 2.0f);
    Line(self, companion, 2, 2.5f);
    Line(self, Him(self), 3, 1.0f);
}

void First(OBJ_tdst_GameObject* self, LC3100Vars& v, int32_t index)
{
    switch (index)
    {
    case 0:
    case 1:
    {
        OBJ_tdst_GameObject* companion = lvl::kit::Her(Row3100(), self);
        // Leaving here also skips the time marks and task bits, so without her no task is started.
        if (!companion) return;
        if (index == 0)
        {
            First0(self, v, companion);
            return;
        }
        v.f_TaskMark1 = lvl::kit::Now();
        Set(self, kTasks, 1);
        Set(self, kTasks, 3);
        Line(self, companion, 4, 3.0f);
        Line(self, Him(self), 5, 1.0f);
        return;
    }
    case 2:
        // With task 2 already started, task 1 is left as it is.
        if (Bit(self, kStates, 6)) return;
        StartTask2(self, v);
        Set(self, kTasks, 1, false);
        return;
    case 3:
    {
        const bool prompt = !Bit(self, kStates, 5) && !Bit(self, kStarted, 2);
        if (prompt) v.b_Prompt = 1;
        // Writes the bit either way: a false `prompt` also stops a task 3 that index 1 had
        // started.
        Set(self, kTasks, 3, prompt);
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------- update

void Task0(OBJ_tdst_GameObject* self, const LC3100Vars& v, OBJ_tdst_GameObject* companion)
{
    // The update repeats this test, so state 0 keeps the step to one run. State 1 does the same
    // for the next step. If the first update with her comes 12 s after the mark, both steps run in
    // that one call.
    if (lvl::kit::Elapsed(v.f_TaskMark0, 7.0f) && !Bit(self, kStates, 0))
    {
        lvl::kit::Walk(companion, Place(v, 4));
        Talwe_fnv_SetCombatAllowed(companion, 0);
        Set(self, kStates, 0);
    }
    if (lvl::kit::Elapsed(v.f_TaskMark0, 10.0f) && !Bit(self, kStates, 1))
    {
        lvl::kit::Teleport(companion, Place(v, 3));
        Talwe_fnv_GoToObject(companion, Place(v, 2));
        Set(self, kStates, 1);
        Set(self, kTasks, 0, false);
    }
}

void Task1(OBJ_tdst_GameObject* self, LC3100Vars& v, OBJ_tdst_GameObject* companion)
{
    if (!lvl::kit::Elapsed(v.f_TaskMark1, 30.0f)) return;
    Line(self, companion, 10, 0.1f);
    Line(self, Him(self), 11, 1.0f);
    // Clearing the task's own bit is what keeps the lines above from being queued again at the
    // next update.
    Set(self, kTasks, 1, false);
    if (!Bit(self, kStates, 6)) StartTask2(self, v);
}

void Task2(OBJ_tdst_GameObject* self, const LC3100Vars& v, OBJ_tdst_GameObject* companion)
{
    // This step needs state 3 as a guard because the task goes on until 20 s. The last step needs
    // none, since it clears the task bit itself.
    if (lvl::kit::Elapsed(v.f_TaskMark2, 5.0f) && !Bit(self, kStates, 3))
    {
        Line(self, companion, 12, 2.0f);
        Line(self, Him(self), 13, 0.1f);
        Line(self, companion, 14, 0.1f);
        Set(self, kStates, 3);
    }
    if (!lvl::kit::Elapsed(v.f_TaskMark2, 20.0f)) return;
    lvl::kit::Walk(companion, Place(v, 3));
    Line(self, Him(self), 15, 5.0f);
    Line(self, Him(self), 16, 3.0f);
    Set(self, kTasks, 2, false);
}

void Task3(OBJ_tdst_GameObject* self, const LC3100Vars& v, OBJ_tdst_GameObject* companion)
{
    // While `b_Prompt` is 0 the task bit stays set and the test is repeated at each update.
    if (Bit(self, kStates, 5) || !v.b_Prompt) return;
    if (!Bit(self, kStarted, 2) && !Bit(self, kStarted, 3))
    {
        Line(self, companion, 6, 0.1f);
        Line(self, Him(self), 8, 0.1f);
        Line(self, companion, 9, 0.1f);
        Set(self, kStates, 5);
    }
    // Reached whether or not the dialogue was played, so a started index 2 or 3 ends the task
    // silently.
    Set(self, kTasks, 3, false);
}

void Update3100(OBJ_tdst_GameObject* self)
{
    LC3100Vars* v = lvl::kit::VarsOf<LC3100Vars>(self);
    if (!v) return;
    // Every task needs her; without her they wait.
    OBJ_tdst_GameObject* companion = lvl::CompanionOf(Row3100(), self);
    // The time marks are not moved while she is missing, so steps that fell due in the meantime
    // run at the first update that finds her.
    if (!companion) return;
    if (Bit(self, kTasks, 0)) Task0(self, *v, companion);
    if (Bit(self, kTasks, 1)) Task1(self, *v, companion);
    // Tested after task 1, so a task 2 started there is already looked at in this pass, with its 5
    // s still to run.
    if (Bit(self, kTasks, 2)) Task2(self, *v, companion);
    if (Bit(self, kTasks, 3)) Task3(self, *v, companion);
}

// The two null entries are the restore and before-save procedures, which this controller does
// without.
const lvl::ControllerBodies kBodies3100{&Level_Controller_3100_fnv_Activate, &Level_Controller_3100_fnv_Complete,
                                        &Update3100, nullptr, nullptr};
}  // namespace

void Level_Controller_3100_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC3100Vars* v = lvl::kit::VarsOf<LC3100Vars>(controller);
    // Only a switch-on of an index whose started bit is still clear goes further. The bit is
    // tested here but not set, so it has to be set after this call, or the first actions would be
    // skipped.
    if (!v || !on || lvl::TestIndex(controller, Row3100().started, index)) return;
    First(controller, *v, index);
}

void Level_Controller_3100_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    if (index == 0) lvl::PlayLine(controller, Him(controller), kBankDone, 0, 1.0f);
}

LVL_CONTROLLER_STATE(3100, Save, Row3100(), kBodies3100)

void Level_Controller_3100_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row3100(), controller);
}

LVL_CONTROLLER_TRACKS(3100, Row3100(), kBodies3100)
LVL_CONTROLLER_TRACK(3100, Save, SaveState, Row3100(), kBodies3100)

const lvl::ControllerBodies& lvl::Bodies3100()
{
    return kBodies3100;
}
