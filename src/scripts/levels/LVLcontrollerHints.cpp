// The hint controllers 0to4 and 1400: narrated hints on the camera object,
// each at most once per game through a game flag, and hero remarks; 0to4
// also tells the tutorial display which way the hero walks.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFdynrecord.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLuniverseWords.h"

namespace
{
using lvl::ControllerBodies;
using lvl::ControllerDesc;

// Each row is looked up once and kept by reference. HintBodiesOf compares the addresses of these
// rows, so they must stay references and not become copies.
const ControllerDesc& Row0to4()
{
    static const ControllerDesc& row = *lvl::FindController("Level_Controller_0to4");
    return row;
}
const ControllerDesc& Row1400()
{
    static const ControllerDesc& row = *lvl::FindController("Level_Controller_1400");
    return row;
}

// The order of the keys must match the enum Key below, whose values are the positions passed to
// g_Keys.Object.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', lvl::universe::kObjectKey}, enemy::KeyRef{'(', lvl::global::kObjectKey},
                          enemy::KeyRef{'(', lvl::kCameraObjectKey}, enemy::KeyRef{'(', lvl::kTutorialDisplayKey});
enum Key : size_t
{
    kGameState,
    kGlobal,
    kCamera,
    kDisplay,
};

/// `ul_Tasks` of 0to4 (bit 3: the hint task of index 3).
constexpr uint32_t kTasksWord = 4;
/// The display object's word that receives the hero's direction.
constexpr uint32_t kDirectionWord = 496;
/// The game state's choice between remark lines.
constexpr uint32_t kRemarkChoice = 236;

/// Line L of bank B on the camera unless game flag f is set; then sets it.
void HintOnce(OBJ_tdst_GameObject* controller, int32_t flag, int32_t bank, int32_t line, float delay)
{
    // The flag lives in the game-wide Global object and not in the controller, so two hints that
    // share a number would silence each other. This file uses 0 to 3 and 9.
    OBJ_tdst_GameObject* global = g_Keys.Object(kGlobal);
    int32_t said = 0;
    Global_fnb_TestGameFlag(global, &said, flag);
    if (said) return;
    lvl::PlayLine(controller, g_Keys.Object(kCamera), bank, line, delay);
    // Set as soon as the line has been requested, without waiting for it to end, so a second call
    // right afterwards is already refused.
    Global_fnv_SetGameFlag(global, flag, 1);
}

void Update0to4(OBJ_tdst_GameObject* self)
{
    // Both are needed: the task bit set by the first activation of index 3, and index 3 being
    // active now. If the index goes inactive the hint waits, with its task bit kept.
    if (!lvl::TestFlagBit(self, kTasksWord, 3) || !lvl::TestIndex(self, Row0to4().active, 3)) return;
    int32_t said = 0;
    Global_fnb_TestGameFlag(g_Keys.Object(kGlobal), &said, 3);
    if (said) return;
    OBJ_tdst_GameObject* hero = lvl::HeroOf(Row0to4(), self);
    // Starts at 0 so that a missing hero counts as not available; the task then stays set and the
    // next update tries again.
    int32_t available = 0;
    if (hero) Kaelor_fnb_IsAvailable(hero, &available);
    if (!available) return;
    HintOnce(self, 3, 10301, 1, 2.0f);
    // The task ends once the hint has been requested, which spares later updates the flag and hero
    // checks.
    lvl::SetFlagBit(self, kTasksWord, 3, 0);
}

// 0to4 has no completion function, so that slot is null; its delayed hint runs through the update
// slot.
const ControllerBodies kBodies0to4{&Level_Controller_0to4_fnv_Activate, nullptr, &Update0to4, nullptr, nullptr};
const ControllerBodies kBodies1400{&Level_Controller_1400_fnv_Activate, &Level_Controller_1400_fnv_Complete, nullptr,
                                   nullptr, nullptr};
}  // namespace

// ---------------------------------------------------------------- 0to4

void Level_Controller_0to4_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    // Handled before the started test, so the direction is written each time index 4 is switched
    // off. Switching off any other index does nothing.
    if (!on)
    {
        if (index != 4) return;
        // Moving along +y or not at all: 1; along -y: 0.
        const MATH_tdst_Vector v = AI_EvalFunc_DYNGetSpeed_C(lvl::HeroOf(Row0to4(), controller));
        // For a y speed of 2 the test is -2 <= 0 and the word becomes 1; for -2 it is 2 <= 0 and
        // the word becomes 0.
        enemy::SetWordOf(g_Keys.Object(kDisplay), kDirectionWord, -v.y <= 0.0f ? 1 : 0);
        return;
    }
    if (lvl::TestIndex(controller, Row0to4().started, index)) return;
    switch (index)
    {
    case 0: HintOnce(controller, 0, 10202, 0, 8.0f); break;
    case 1: HintOnce(controller, 1, 10202, 1, 0.1f); break;
    case 2: HintOnce(controller, 2, 10301, 0, 0.1f); break;
    // Index 3 does not speak at once. It only arms the task, and Update0to4 plays the hint when
    // the hero is available.
    case 3: lvl::SetFlagBit(controller, kTasksWord, 3, 1); break;
    default: break;
    }
}

LVL_CONTROLLER_STATE(0to4, Save, Row0to4(), kBodies0to4)

void Level_Controller_0to4_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row0to4(), controller);
}

LVL_CONTROLLER_TRACKS(0to4, Row0to4(), kBodies0to4)
LVL_CONTROLLER_TRACK(0to4, Save, SaveState, Row0to4(), kBodies0to4)

// ---------------------------------------------------------------- 1400

void Level_Controller_1400_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    // Only first activations pass. Index 0 plays its two hero lines unconditionally, while index 1
    // also needs the game state's choice word to be 0.
    if (!on || lvl::TestIndex(controller, Row1400().started, index)) return;
    OBJ_tdst_GameObject* hero = lvl::HeroOf(Row1400(), controller);
    if (index == 0)
    {
        lvl::PlayLine(controller, hero, 140102, 0, 0.1f);
        lvl::PlayLine(controller, hero, 140102, 1, 2.0f);
    }
    else if (index == 1 && enemy::WordOf(g_Keys.Object(kGameState), kRemarkChoice) == 0)
        lvl::PlayLine(controller, hero, 450101, 0, 0.1f);
}

void Level_Controller_1400_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    if (index == 0)
    {
        // Game flag 9 makes this hint play once per game, however often completion 0 is handled.
        HintOnce(controller, 9, 140101, 0, 0.1f);
        return;
    }
    if (index != 1) return;
    const int32_t choice = enemy::WordOf(g_Keys.Object(kGameState), kRemarkChoice);
    if (choice == 0 || choice == 1) lvl::PlayLine(controller, lvl::HeroOf(Row1400(), controller), 450101, choice + 1, 0.1f);
}

LVL_CONTROLLER_STATE(1400, Save, Row1400(), kBodies1400)

void Level_Controller_1400_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row1400(), controller);
}

LVL_CONTROLLER_TRACK(1400, Main, RunMain, Row1400(), kBodies1400)
LVL_CONTROLLER_TRACK(1400, Init, RunInit, Row1400(), kBodies1400)
LVL_CONTROLLER_TRACK(1400, Exit, RunExit, Row1400(), kBodies1400)
LVL_CONTROLLER_TRACK(1400, Save, SaveState, Row1400(), kBodies1400)

namespace lvl
{
// Rows are matched by address, not by name, so the caller must pass the table's own row; a copy
// would give null, as does the row of any other controller.
const ControllerBodies* HintBodiesOf(const ControllerDesc& row)
{
    if (&row == &Row0to4()) return &kBodies0to4;
    if (&row == &Row1400()) return &kBodies1400;
    return nullptr;
}
}  // namespace lvl
