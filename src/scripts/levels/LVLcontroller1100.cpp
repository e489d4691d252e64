// Level_Controller_1100: the companion guided between ten places while the
// hero advances, fighting forbidden for her at the first ones. Hero lines
// and narrated hints (played on the camera object); each hint is guarded by
// a game flag of the universe, so it is heard once per game whichever
// controller instance plays it. The universe's words 180 and 208 step
// through two hint lines, word 236 chooses between two hero lines.
// Actions that need the companion do nothing without her.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFsound.h"
#include "scripts/companion/CompanionAliases.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/levels/LevelVars.h"

namespace
{
using lvl::LC1100Vars;
using lvl::kit::Bit;
using lvl::kit::Set;

const lvl::ControllerDesc& Row1100()
{
    // The lookup runs once, on the first call, and the reference is kept. Its result is
    // dereferenced at once, so the name must be one that FindController knows.
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_1100");
    return row;
}

// Byte offsets of the flag words inside the record. Bit and Set take one of these with a bit
// number, so a bit index means nothing without its word.
constexpr uint32_t kCompleted = offsetof(LC1100Vars, ul_Completed), kActive = offsetof(LC1100Vars, ul_Active),
                   kTasks = offsetof(LC1100Vars, ul_Tasks), kStates = offsetof(LC1100Vars, ul_States),
                   kStarted = offsetof(LC1100Vars, ul_Started);
constexpr int32_t kBankHints = 110101, kBank0201 = 110201, kBank0202 = 110202, kBank0203 = 110203,
                  kBank0204 = 110204, kBank0205 = 110205, kBankChoice = 450101;
/// Game flags of the hints heard.
constexpr int32_t kFlagTask6 = 5, kFlagCompletion2 = 8, kFlagTask11 = 10, kFlagCompletion1 = 14;
// StepHints itself writes only 1 or 2 to the counter; the first activation of index 2 writes this
// value, which ends the hints for good.
constexpr int32_t kHintsOver = 3;

// Places count from 1 while the array counts from 0: k = 1 reads o_Place[0]. A k of 0 would read
// before the array.
OBJ_tdst_GameObject* Place(const LC1100Vars& v, int32_t k)
{
    return lvl::kit::Obj(v.o_Place[k - 1]);
}

OBJ_tdst_GameObject* Him(OBJ_tdst_GameObject* self)
{
    return lvl::HeroOf(Row1100(), self);
}

void Line(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, float delay)
{
    lvl::PlayLine(self, speaker, bank, line, delay);
}

/// A narrated hint once per game: played on the camera object under its flag.
void Hint(OBJ_tdst_GameObject* self, int32_t flag, int32_t bank, int32_t line, float delay)
{
    if (lvl::kit::GameFlag(flag)) return;
    Line(self, lvl::kit::Camera(), bank, line, delay);
    // The flag is set as soon as the line is requested, not when it has been heard, so the next
    // call already returns early.
    lvl::kit::SetGameFlag(flag);
}

void WalkGuarded(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* to)
{
    lvl::kit::Walk(companion, to);
    Talwe_fnv_SetCombatAllowed(companion, 0);
}

// Pass a mark only for tasks that measure time; tasks 6 and 7 pass null because they wait for the
// hero instead. Tasks 0 and 11 share f_TimeMark, so starting one restarts the clock of the other
// if it is still pending. Task 1 has f_TimeMark2 to itself.
void StartTask(OBJ_tdst_GameObject* self, uint32_t task, float* mark)
{
    Set(self, kTasks, task);
    if (mark) *mark = lvl::kit::Now();
}

/// The first actions that need the companion.
void FirstWithCompanion(OBJ_tdst_GameObject* self, LC1100Vars& v, int32_t index, OBJ_tdst_GameObject* companion)
{
    switch (index)
    {
    case 0:
        WalkGuarded(companion, Place(v, 1));
        StartTask(self, 0, &v.f_TimeMark);
        return;
    case 2:
        lvl::kit::Teleport(companion, Place(v, 4));
        Talwe_fnv_SetCombatAllowed(companion, 0);
        // Moves the counter to its end value, so a later completion of index 3 finds nothing to
        // play in StepHints.
        lvl::kit::SetUniverseWord(lvl::universe::kHintCounter, kHintsOver);
        return;
    case 3:
    case 4:
        lvl::kit::Walk(companion, Place(v, 6));
        if (AI_EvalFunc_SNDIsVoiceQueueEmpty_C()) Line(self, Him(self), kBank0201, index - 3, index == 3 ? 1.0f : 2.0f);
        return;
    case 6:
        lvl::kit::Teleport(companion, Place(v, 7));
        lvl::kit::Walk(companion, Place(v, 8));
        Line(self, Him(self), kBank0204, 1, 1.5f);
        StartTask(self, 6, nullptr);
        return;
    // First lets only indexes 8 and 9 reach this branch.
    default:
        lvl::kit::Teleport(companion, Place(v, 5));
        return;
    }
}

void First(OBJ_tdst_GameObject* self, LC1100Vars& v, int32_t index)
{
    switch (index)
    {
    case 7:
        StartTask(self, 7, nullptr);
        return;
    case 11:
        StartTask(self, 11, &v.f_TimeMark);
        return;
    case 12:
        if (lvl::kit::UniverseWord(lvl::universe::kVisitCounter) == 0) Line(self, Him(self), kBankChoice, 0, 0.1f);
        return;
    case 0:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
        // These indexes all act on the companion, so without her the whole action is skipped,
        // including its lines and tasks. Indexes 7, 11 and 12 above do not depend on her.
        if (OBJ_tdst_GameObject* companion = lvl::kit::Her(Row1100(), self))
            FirstWithCompanion(self, v, index, companion);
        return;
    default:
        return;
    }
}

void Again(OBJ_tdst_GameObject* self, const LC1100Vars& v, int32_t index)
{
    // A repeated activation of index 3 puts her straight at place 6 instead of walking her there,
    // but only until index 4 has started.
    if (index != 3 || Bit(self, kStarted, 4)) return;
    if (OBJ_tdst_GameObject* companion = lvl::kit::Her(Row1100(), self)) lvl::kit::Teleport(companion, Place(v, 6));
}

// Runs on first and repeated activations alike. Index 1 sends her back to place 1 until completion
// 0; index 5 puts her at place 7 until index 6 has started, since index 6 walks her on to place 8.
void Every(OBJ_tdst_GameObject* self, const LC1100Vars& v, int32_t index)
{
    if (index == 1 && !Bit(self, kCompleted, 0))
    {
        if (OBJ_tdst_GameObject* companion = lvl::kit::Her(Row1100(), self)) WalkGuarded(companion, Place(v, 1));
    }
    if (index == 5 && !Bit(self, kStarted, 6))
    {
        if (OBJ_tdst_GameObject* companion = lvl::kit::Her(Row1100(), self))
            lvl::kit::Teleport(companion, Place(v, 7));
    }
}

/// Request 352 index 3: the two hint lines stepped by word 180 (c) under
/// the selector word 208 (w).
void StepHints(OBJ_tdst_GameObject* self)
{
    const int32_t c = lvl::kit::UniverseWord(lvl::universe::kHintCounter);
    const int32_t w = lvl::kit::UniverseWord(lvl::universe::kHintSelect);
    if (c >= kHintsOver) return;
    int32_t line = -1;
    if (w == -1 && (c == 0 || c == 1)) line = 8 + c;
    if (w == 0 && c == 1) line = 9;
    if (line < 0) return;
    Line(self, Him(self), kBankHints, line, 0.1f);
    lvl::kit::SetUniverseWord(lvl::universe::kHintCounter, line - 7);
}

// ---------------------------------------------------------------- update

void Task0(OBJ_tdst_GameObject* self, const LC1100Vars& v, OBJ_tdst_GameObject* companion)
{
    // Completion 0 or the start of index 2 makes the move to place 2 obsolete, so the task is
    // dropped without it.
    if (Bit(self, kCompleted, 0) || Bit(self, kStarted, 2))
    {
        Set(self, kTasks, 0, false);
        return;
    }
    // When state 0 is set or index 1 has started, the task bit stays on and the task idles until
    // the check above drops it.
    if (!lvl::kit::Elapsed(v.f_TimeMark, 0.5f) || Bit(self, kStates, 0) || Bit(self, kStarted, 1)) return;
    WalkGuarded(companion, Place(v, 2));
    Set(self, kStates, 0);
    Set(self, kTasks, 0, false);
}

void Task1(OBJ_tdst_GameObject* self, const LC1100Vars& v, OBJ_tdst_GameObject* companion)
{
    // The walk comes 5 s after index 1 was switched off. If completion 0 arrives first, the task
    // ends at once without moving her.
    if (!Bit(self, kCompleted, 0))
    {
        if (!lvl::kit::Elapsed(v.f_TimeMark2, 5.0f)) return;
        lvl::kit::Walk(companion, Place(v, 2));
    }
    Set(self, kTasks, 1, false);
}

void Task11(OBJ_tdst_GameObject* self, const LC1100Vars& v, bool available)
{
    OBJ_tdst_GameObject* hero = Him(self);
    if (!lvl::kit::GameFlag(kFlagTask11) && available)
    {
        Hint(self, kFlagTask11, kBank0203, 0, 1.0f);
        return;
    }
    if (lvl::kit::Elapsed(v.f_TimeMark, 33.0f) && !Bit(self, kStates, 2) && lvl::kit::GameFlag(kFlagTask11))
    {
        if (!available) return;
        Line(self, hero, kBank0203, 1, 1.0f);
        Set(self, kStates, 2);
        return;
    }
    if (!lvl::kit::Elapsed(v.f_TimeMark, 41.0f)) return;
    if (available) Line(self, hero, kBank0203, 2, 1.0f);
    Set(self, kTasks, 11, false);
}

void Update1100(OBJ_tdst_GameObject* self)
{
    LC1100Vars* v = lvl::kit::VarsOf<LC1100Vars>(self);
    if (!v) return;
    OBJ_tdst_GameObject* companion = lvl::CompanionOf(Row1100(), self);
    // Without the companion, tasks 0 and 1 stay pending and are tried again on later updates.
    if (companion && Bit(self, kTasks, 0)) Task0(self, *v, companion);
    if (companion && Bit(self, kTasks, 1)) Task1(self, *v, companion);
    const bool available = lvl::kit::HeroAvailable(Him(self));
    if (Bit(self, kTasks, 6) && Bit(self, kActive, 6) && !lvl::kit::GameFlag(kFlagTask6) && available)
    {
        Hint(self, kFlagTask6, kBank0204, 0, 3.5f);
        Set(self, kTasks, 6, false);
    }
    // Needs the index to be still active as well as the task bit, so switching index 7 off
    // postpones the lines without cancelling them.
    if (Bit(self, kTasks, 7) && Bit(self, kActive, 7) && available)
    {
        Line(self, Him(self), kBank0205, 0, 10.0f);
        Line(self, Him(self), kBank0205, 1, 13.0f);
        Set(self, kTasks, 7, false);
    }
    if (Bit(self, kTasks, 11) && Bit(self, kActive, 11)) Task11(self, *v, available);
}

const lvl::ControllerBodies kBodies1100{&Level_Controller_1100_fnv_Activate, &Level_Controller_1100_fnv_Complete,
                                        &Update1100, nullptr, nullptr};
}  // namespace

void Level_Controller_1100_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC1100Vars* v = lvl::kit::VarsOf<LC1100Vars>(controller);
    if (!v) return;
    if (!on)
    {
        // Switching off matters for index 1 alone. Each further switch-off sets the mark again and
        // so restarts the 5 s wait of task 1.
        if (index == 1 && !Bit(controller, kCompleted, 0) && !Bit(controller, kStarted, 2))
            StartTask(controller, 1, &v->f_TimeMark2);
        return;
    }
    // The started bit must still be clear when the first activation gets here; if it were set
    // beforehand, First would never run.
    if (!lvl::TestIndex(controller, Row1100().started, index))
        First(controller, *v, index);
    else
        Again(controller, *v, index);
    Every(controller, *v, index);
}

void Level_Controller_1100_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC1100Vars* v = lvl::kit::VarsOf<LC1100Vars>(controller);
    if (!v) return;
    switch (index)
    {
    case 1:
        if (OBJ_tdst_GameObject* companion = lvl::kit::Her(Row1100(), controller))
        {
            Hint(controller, kFlagCompletion1, kBankHints, 14, 1.5f);
            // Once index 2 has started she belongs at place 4, so she is not pulled back to place
            // 3.
            if (!Bit(controller, kStarted, 2)) lvl::kit::Teleport(companion, Place(*v, 3));
        }
        return;
    case 2:
        Hint(controller, kFlagCompletion2, kBank0202, 0, 1.0f);
        return;
    case 3:
        StepHints(controller);
        return;
    case 4:
    {
        const int32_t choice = lvl::kit::UniverseWord(lvl::universe::kVisitCounter);
        if (choice == 0 || choice == 1) Line(controller, Him(controller), kBankChoice, 1 + choice, 0.1f);
        return;
    }
    default:
        return;
    }
}

LVL_CONTROLLER_STATE(1100, Save, Row1100(), kBodies1100)

void Level_Controller_1100_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row1100(), controller);
}

LVL_CONTROLLER_TRACK(1100, Main, RunMain, Row1100(), kBodies1100)
LVL_CONTROLLER_TRACK(1100, Update, RunUpdate, Row1100(), kBodies1100)

int Level_Controller_1100_Init()
{
    // The shared init runs before the companion is touched. If she is absent, only the hiding is
    // skipped and the track still reports that it is done.
    lvl::RunInit(Row1100(), kBodies1100, nullptr);
    // The objects on her skeleton entries 7, 2 and 9 are hidden in this stretch.
    if (OBJ_tdst_GameObject* companion = lvl::CompanionOf(Row1100(), AI_gpst_CurrentGameObject))
        Talwe_fnv_ShowBoneObjects(companion, 0);
    return AI_Cl_CompiledDone;
}

LVL_CONTROLLER_TRACK(1100, Exit, RunExit, Row1100(), kBodies1100)
LVL_CONTROLLER_TRACK(1100, Save, SaveState, Row1100(), kBodies1100)

const lvl::ControllerBodies& lvl::Bodies1100()
{
    return kBodies1100;
}
