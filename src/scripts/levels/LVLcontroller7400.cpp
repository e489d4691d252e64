// Level_Controller_7400: the companion follows the hero or walks to
// `o_Place1`; task 2 reminds the hero at most twice, 30 s apart, in all
// (the count is kept in the record as a plain float); indexes 3 and 4 let
// her comment on the hero's action at every activation. Lines of bank 740101.

#include <cstddef>
#include <initializer_list>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFaction.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"

namespace
{
using lvl::LC7400Vars;
using lvl::kit::Bit;
using lvl::kit::Set;

// Found by name at the first call and reused afterwards, so the string must match the controller's
// row.
const lvl::ControllerDesc& Row7400()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_7400");
    return row;
}

// Byte positions inside LC7400Vars, passed to Bit and Set as the word to use.
constexpr uint32_t kTasks = offsetof(LC7400Vars, ul_Tasks), kStates = offsetof(LC7400Vars, ul_States);
constexpr int32_t kBank = 740101;
// A float because it is compared directly with f_ReminderCount, which grows in steps of 1.0.
constexpr float kMaxReminders = 2.0f;

void Line(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* speaker, int32_t line, float delay)
{
    lvl::PlayLine(self, speaker, kBank, line, delay);
}

// Reports a missing companion, so callers only need to test for null.
OBJ_tdst_GameObject* Her(OBJ_tdst_GameObject* self)
{
    return lvl::kit::Her(Row7400(), self);
}

/// Her comment when the hero's current action is one of the list.
void Comment(OBJ_tdst_GameObject* self, std::initializer_list<int32_t> actions)
{
    OBJ_tdst_GameObject* hero = lvl::kit::Him(Row7400(), self);
    if (!hero) return;
    // The action is read once and the search stops at the first match, so one call plays at most
    // one line. During action 162 index 4 gets a comment, but index 3, whose list holds only 59,
    // does not.
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    for (int32_t a : actions)
        if (a == action)
        {
            Line(self, lvl::CompanionOf(Row7400(), self), 4, 0.5f);
            return;
        }
}

// She is released before getting the new order, in the same sequence as lvl::kit::Walk. The
// companion must not be null; callers test for that.
void FollowHero(OBJ_tdst_GameObject* companion)
{
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_GoToHero(companion);
}

void First(OBJ_tdst_GameObject* self, LC7400Vars& v, int32_t index)
{
    switch (index)
    {
    case 0:
        if (OBJ_tdst_GameObject* companion = Her(self)) FollowHero(companion);
        return;
    case 1:
        if (OBJ_tdst_GameObject* companion = Her(self)) FollowHero(companion);
        // Outside the companion test, so the hero's line is requested even when she is absent.
        Line(self, lvl::HeroOf(Row7400(), self), 1, 0.1f);
        return;
    case 2:
    {
        OBJ_tdst_GameObject* companion = Her(self);
        // Only the walk depends on her being there. The line request, the task bit and the time
        // mark follow in either case, so the reminders are armed regardless.
        if (companion) lvl::kit::Walk(companion, lvl::kit::Obj(v.o_Place1));
        Line(self, companion, 2, 3.0f);
        Set(self, kTasks, 2);
        v.f_TimeMark = lvl::kit::Now();
        return;
    }
    case 5:
        // Stops the reminders but keeps the count, so a later start of task 2 does not grant two
        // new ones.
        Set(self, kTasks, 2, false);
        return;
    default:
        return;
    }
}

void Update7400(OBJ_tdst_GameObject* self)
{
    LC7400Vars* v = lvl::kit::VarsOf<LC7400Vars>(self);
    if (!v || !Bit(self, kTasks, 2)) return;
    // With a mark of 100 the reminders come at about 130 and 160. The count is then 2, and 2 < 2
    // fails, so nothing more plays even though the task bit may stay set.
    if (lvl::kit::Elapsed(v->f_TimeMark, 30.0f) && v->f_ReminderCount < kMaxReminders)
    {
        v->f_ReminderCount += 1.0f;
        Line(self, lvl::CompanionOf(Row7400(), self), 3, 0.1f);
        // Restarting the mark gives the next reminder its full 30 seconds; with the old mark it
        // would be due at the very next update.
        v->f_TimeMark = lvl::kit::Now();
    }
    // Tested after the reminder, so one that falls due in this same pass is still played before
    // the task ends.
    if (Bit(self, kStates, 1)) Set(self, kTasks, 2, false);
}

const lvl::ControllerBodies kBodies7400{&Level_Controller_7400_fnv_Activate, &Level_Controller_7400_fnv_Complete,
                                        &Update7400, nullptr, nullptr};
}  // namespace

void Level_Controller_7400_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC7400Vars* v = lvl::kit::VarsOf<LC7400Vars>(controller);
    if (!v || !on) return;
    // First has no case for indexes 3 and 4, so their whole effect is the comment below, which
    // does not depend on the started bit.
    if (!lvl::TestIndex(controller, Row7400().started, index)) First(controller, *v, index);
    if (index == 3) Comment(controller, {59});
    if (index == 4) Comment(controller, {59, 162, 159});
}

void Level_Controller_7400_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    // There is no test of the completed word, so the line is requested each time completion 0 is
    // handled.
    if (index == 0) Line(controller, lvl::CompanionOf(Row7400(), controller), 0, 0.1f);
}

LVL_CONTROLLER_STATE(7400, Save, Row7400(), kBodies7400)

void Level_Controller_7400_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row7400(), controller);
}

LVL_CONTROLLER_TRACKS(7400, Row7400(), kBodies7400)
LVL_CONTROLLER_TRACK(7400, Save, SaveState, Row7400(), kBodies7400)

const lvl::ControllerBodies& lvl::Bodies7400()
{
    return kBodies7400;
}
