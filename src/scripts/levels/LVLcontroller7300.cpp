// Level_Controller_7300: the companion joins the fight beside the hero.
// Indexes send her to her spots or to the hero and let her fight; index 0
// clears bit 18 of the Actor_Manager's flag word at every activation; the
// dialogue comes from banks 730101 to 730103. Whenever the main function
// finds bit 25 of the Actor_Manager's flag word clear (the word was reset)
// it sets it and arms the first actions of indexes 0 and 5 again. Actions
// that need the companion do nothing without her.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"

namespace
{
using lvl::LC7300Vars;
using lvl::kit::Bit;
using lvl::kit::Set;

// Looked up by name once and then kept as a reference; the functions below pass this row on to
// find the hero, the companion and the started word.
const lvl::ControllerDesc& Row7300()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_7300");
    return row;
}

auto g_Keys7300 = enemy::Keys(enemy::KeyRef{'(', 0x080003b6u});

// Byte positions of the flag words in LC7300Vars, used as the word argument of Bit and Set.
constexpr uint32_t kCompleted = offsetof(LC7300Vars, ul_Completed), kTasks = offsetof(LC7300Vars, ul_Tasks),
                   kStates = offsetof(LC7300Vars, ul_States), kStarted = offsetof(LC7300Vars, ul_Started);
constexpr int32_t kBank01 = 730101, kBank02 = 730102, kBank03 = 730103;
/// Bits of the Actor_Manager's flag word.
constexpr int32_t kActorBitCleared = 18, kActorBitArmed = 25;

// k counts from 1: Spot(v, 1) reads o_Spot[0]. An empty reference gives null.
OBJ_tdst_GameObject* Spot(const LC7300Vars& v, int32_t k)
{
    return lvl::kit::Obj(v.o_Spot[k - 1]);
}

// Goes straight to HeroOf, so unlike lvl::kit::Him it adds no report of its own when there is no
// hero.
OBJ_tdst_GameObject* Him(OBJ_tdst_GameObject* self)
{
    return lvl::HeroOf(Row7300(), self);
}

void Line(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, float delay)
{
    lvl::PlayLine(self, speaker, bank, line, delay);
}

// Walk first releases her and gives the new target; combat is allowed only after that.
void WalkToFight(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* to)
{
    lvl::kit::Walk(companion, to);
    Talwe_fnv_SetCombatAllowed(companion, 1);
}

// Expects a companion that is not null and an index from 0 to 5 whose started bit is clear;
// Activate checks all three before calling.
void First(OBJ_tdst_GameObject* self, LC7300Vars& v, int32_t index, OBJ_tdst_GameObject* companion)
{
    OBJ_tdst_GameObject* hero = Him(self);
    switch (index)
    {
    case 0:
        // If index 5 has already started she keeps the target it gave her. Order 0 then 5 sends
        // her to spot 3 and then to spot 1; order 5 then 0 leaves her with spot 1.
        if (!Bit(self, kStarted, 5)) WalkToFight(companion, Spot(v, 3));
        return;
    case 1:
        Talwe_fnv_SetCombatAllowed(companion, 1);
        Line(self, companion, kBank02, 2, 5.0f);
        Line(self, hero, kBank02, 3, 0.1f);
        return;
    case 2:
        Talwe_fnv_SetCombatAllowed(companion, 1);
        Line(self, hero, kBank03, 3, 0.1f);
        Line(self, companion, kBank03, 4, 0.5f);
        Line(self, hero, kBank03, 5, 0.5f);
        return;
    case 3:
        Talwe_fnv_ReleaseObjects(companion, nullptr);
        Talwe_fnv_GoToHero(companion);
        Line(self, companion, kBank02, 7, 5.5f);
        // Task 3 and the time mark belong together: Update7300 waits for the bit and measures its
        // 20 seconds from the mark.
        Set(self, kTasks, 3);
        v.f_TimeMark = lvl::kit::Now();
        return;
    case 4:
        Talwe_fnv_SetCombatAllowed(companion, 1);
        // The lines have a guard of their own, so if index 4 were ever armed again she would be
        // allowed to fight again without repeating them.
        if (Bit(self, kStates, 1)) return;
        Line(self, hero, kBank02, 5, 4.5f);
        Line(self, companion, kBank02, 4, 0.1f);
        Set(self, kStates, 1);
        return;
    case 5:
        lvl::kit::Walk(companion, Spot(v, 1));
        Talwe_fnv_SetEvasive(companion, 0);
        // RearmOnReset can make index 5 count as first again. The walk and the evasive setting are
        // then repeated, while state bit 0, which is not rearmed, keeps the two lines from playing
        // twice.
        if (Bit(self, kStates, 0)) return;
        Line(self, hero, kBank02, 1, 1.0f);
        Line(self, companion, kBank02, 0, 0.5f);
        Set(self, kStates, 0);
        return;
    default:
        return;
    }
}

/// A cleared bit 25 of the Actor_Manager's flag word (its word was reset)
/// arms the first actions of indexes 0 and 5 again.
void RearmOnReset(OBJ_tdst_GameObject* self)
{
    OBJ_tdst_GameObject* manager = g_Keys7300.Object(0);
    if (!manager) return;
    int32_t armed = 0;
    Actor_Manager_fnb_GetFlag(manager, &armed, kActorBitArmed);
    // The usual case: the bit stays set between resets, so the started bits are left alone.
    if (armed) return;
    Set(self, kStarted, 0, false);
    Set(self, kStarted, 5, false);
    // Setting the bit closes the cycle. If it stayed clear, every pass would clear the two started
    // bits and each activation of index 0 or 5 would count as a first one.
    Actor_Manager_fnv_SetFlag(manager, kActorBitArmed, 1);
}

void Update7300(OBJ_tdst_GameObject* self)
{
    LC7300Vars* v = lvl::kit::VarsOf<LC7300Vars>(self);
    if (!v || !Bit(self, kTasks, 3)) return;
    OBJ_tdst_GameObject* companion = lvl::CompanionOf(Row7300(), self);
    // Any failed condition leaves task 3 set and the check is made again at the next update. With
    // a mark of 100 the line becomes due at about 120, unless completion 2 has been handled by
    // then.
    if (!companion || !lvl::kit::Elapsed(v->f_TimeMark, 20.0f) || Bit(self, kCompleted, 2)) return;
    Line(self, companion, kBank02, 8, 0.1f);
    // Ends the task so that the line plays once for each time index 3 armed it.
    Set(self, kTasks, 3, false);
}

const lvl::ControllerBodies kBodies7300{&Level_Controller_7300_fnv_Activate, &Level_Controller_7300_fnv_Complete,
                                        &Update7300, nullptr, nullptr};
}  // namespace

// Switching an index off has no effect here. Index 0 works in two parts: the flag change at every
// activation, then its first action through First.
void Level_Controller_7300_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC7300Vars* v = lvl::kit::VarsOf<LC7300Vars>(controller);
    if (!v || !on) return;
    if (index == 0)
    {
        // Done before the started test and the companion lookup, so it also happens on repeated
        // activations and when she is absent. Level_Controller_7200 opens its gate only while this
        // bit is clear.
        if (OBJ_tdst_GameObject* manager = g_Keys7300.Object(0))
            Actor_Manager_fnv_SetFlag(manager, kActorBitCleared, 0);
    }
    // The range is tested before TestIndex, so the started word is never asked about an index
    // outside 0 to 5.
    if (index < 0 || index > 5 || lvl::TestIndex(controller, Row7300().started, index)) return;
    if (OBJ_tdst_GameObject* companion = lvl::kit::Her(Row7300(), controller)) First(controller, *v, index, companion);
}

void Level_Controller_7300_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC7300Vars* v = lvl::kit::VarsOf<LC7300Vars>(controller);
    // Indexes without a completion action leave before the companion lookup, so they cause no
    // report about a missing companion.
    if (!v || index < 1 || index == 4 || index > 5) return;
    OBJ_tdst_GameObject* companion = lvl::kit::Her(Row7300(), controller);
    if (!companion) return;
    // True while this completion has not been marked as handled. Only completions 3 and 5 use it;
    // 1 and 2 play their lines at every handling.
    const bool once = !Bit(controller, kCompleted, uint32_t(index));
    OBJ_tdst_GameObject* hero = Him(controller);
    switch (index)
    {
    case 1:
        Line(controller, companion, kBank01, 0, 0.1f);
        Line(controller, hero, kBank01, 1, 1.0f);
        Line(controller, companion, kBank01, 2, 0.1f);
        return;
    case 2:
        lvl::kit::Walk(companion, Spot(*v, 2));
        Line(controller, companion, kBank03, 2, 4.5f);
        return;
    case 3:
        if (once) Line(controller, companion, kBank02, 6, 0.1f);
        return;
    // Only index 5 arrives here, since the test at the top lets through 1, 2, 3 and 5. She may
    // fight at each handling, but the three lines play at the first one only.
    default:
        Talwe_fnv_SetCombatAllowed(companion, 1);
        if (!once) return;
        Line(controller, hero, kBank01, 3, 2.0f);
        Line(controller, companion, kBank01, 4, 1.0f);
        Line(controller, hero, kBank01, 5, 0.1f);
        return;
    }
}

LVL_CONTROLLER_STATE(7300, Save, Row7300(), kBodies7300)

void Level_Controller_7300_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row7300(), controller);
}

int Level_Controller_7300_Main()
{
    // Rearming comes before RunMain so that the cleared started bits already count for what
    // RunMain handles in the same pass.
    if (AI_gpst_CurrentGameObject) RearmOnReset(AI_gpst_CurrentGameObject);
    lvl::RunMain(Row7300(), kBodies7300, nullptr);
    return AI_Cl_CompiledDone;
}

LVL_CONTROLLER_TRACK(7300, Update, RunUpdate, Row7300(), kBodies7300)
LVL_CONTROLLER_TRACK(7300, Init, RunInit, Row7300(), kBodies7300)
LVL_CONTROLLER_TRACK(7300, Exit, RunExit, Row7300(), kBodies7300)
LVL_CONTROLLER_TRACK(7300, Save, SaveState, Row7300(), kBodies7300)

const lvl::ControllerBodies& lvl::Bodies7300()
{
    return kBodies7300;
}
