// The small level controllers: 1500 (the companion back to the hero), 1300
// (one pending hero line), 4000 (hero lines by visit count) and 200 (one
// camera line per game).

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/flow/FLWaliases.h"

namespace
{
using lvl::ControllerBodies;
using lvl::ControllerDesc;

const ControllerDesc& Row1500()
{
    // The lookup by name runs on the first call only, and the reference it binds is handed out
    // from then on. The name has to be in the controller table, since the result is dereferenced
    // straight away.
    static const ControllerDesc& row = *lvl::FindController("Level_Controller_1500");
    return row;
}
const ControllerDesc& Row1300()
{
    static const ControllerDesc& row = *lvl::FindController("Level_Controller_1300");
    return row;
}
const ControllerDesc& Row4000()
{
    static const ControllerDesc& row = *lvl::FindController("Level_Controller_4000");
    return row;
}
const ControllerDesc& Row200()
{
    static const ControllerDesc& row = *lvl::FindController("Level_Controller_200");
    return row;
}

// The position of each key is the index SmallKey gives it, so a key added or moved here must be
// matched there; kSmallCamera, for instance, is 2 and picks the third key.
auto g_SmallKeys = enemy::Keys(enemy::KeyRef{'(', lvl::universe::kObjectKey}, enemy::KeyRef{'(', lvl::global::kObjectKey},
                               enemy::KeyRef{'(', lvl::kCameraObjectKey});
enum SmallKey : size_t
{
    kSmallGameState,
    kSmallGlobal,
    kSmallCamera,
};

constexpr int32_t kBank1300 = 130102, kBank4000 = 400101, kBank200 = 20101, kLine200 = 2, kGameFlag200 = 4;

// Polls for a moment to speak. Bit 0 of both the pending and the active word must be set; while
// the hero is not available the pending bit stays set, so the next update tries again. A missing
// hero is reported and also leaves the line pending.
void Update1300(OBJ_tdst_GameObject* self)
{
    if (!lvl::TestFlagBit(self, offsetof(lvl::LC1300Vars, ul_Pending), 0) ||
        !lvl::TestFlagBit(self, offsetof(lvl::LC1300Vars, ul_Active), 0))
        return;
    OBJ_tdst_GameObject* hero = lvl::HeroOf(Row1300(), self);
    if (!hero)
    {
        enemy::Report("Level_Controller_1300_Update", "no hero", self);
        return;
    }
    int32_t available = 0;
    Kaelor_fnb_IsAvailable(hero, &available);
    if (!available) return;
    lvl::PlayLine(self, hero, kBank1300, 0, 0.1f);
    // Cleared only once the line has been handed to PlayLine; clearing it earlier would lose the
    // line whenever one of the returns above is taken.
    lvl::SetFlagBit(self, offsetof(lvl::LC1300Vars, ul_Pending), 0, 0);
}

// Bodies go by position: activation first, completion second, update third; null marks a slot this
// controller does not fill.
const ControllerBodies kBodies1500{nullptr, &Level_Controller_1500_fnv_Complete, nullptr, nullptr, nullptr};
const ControllerBodies kBodies1300{&Level_Controller_1300_fnv_Activate, nullptr, &Update1300, nullptr, nullptr};
const ControllerBodies kBodies4000{&Level_Controller_4000_fnv_Activate, nullptr, nullptr, nullptr, nullptr};
const ControllerBodies kBodies200{nullptr, &Level_Controller_200_fnv_Complete, nullptr, nullptr, nullptr};
}  // namespace

// ---------------------------------------------------------------- 1500

void Level_Controller_1500_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    if (index != 0) return;
    OBJ_tdst_GameObject* companion = lvl::CompanionOf(Row1500(), controller);
    if (!companion)
    {
        enemy::Report("Level_Controller_1500_fnv_Complete", "no companion", controller);
        return;
    }
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_SetCombatAllowed(companion, 1);
    Talwe_fnv_GoToHero(companion);
}

LVL_CONTROLLER_STATE(1500, Save, Row1500(), kBodies1500)

void Level_Controller_1500_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row1500(), controller);
}

LVL_CONTROLLER_TRACK(1500, Main, RunMain, Row1500(), kBodies1500)
LVL_CONTROLLER_TRACK(1500, Init, RunInit, Row1500(), kBodies1500)
LVL_CONTROLLER_TRACK(1500, Exit, RunExit, Row1500(), kBodies1500)
LVL_CONTROLLER_TRACK(1500, Save, SaveState, Row1500(), kBodies1500)

// ---------------------------------------------------------------- 1300

void Level_Controller_1300_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    // Arms the line instead of playing it, since the hero may be busy at this moment; Update1300
    // does the speaking. A call with on equal to 0 leaves an armed line pending, and once started
    // bit 0 is set no activation arms it again.
    if (index == 0 && on && !lvl::TestIndex(controller, Row1300().started, 0))
        lvl::SetFlagBit(controller, offsetof(lvl::LC1300Vars, ul_Pending), 0, 1);
}

LVL_CONTROLLER_STATE(1300, Save, Row1300(), kBodies1300)

void Level_Controller_1300_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row1300(), controller);
}

LVL_CONTROLLER_TRACKS(1300, Row1300(), kBodies1300)

// ---------------------------------------------------------------- 4000

void Level_Controller_4000_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    // Once an index has its started bit set it does nothing more, which keeps a repeated
    // activation of index 0 from counting the same visit twice.
    if (!on || lvl::TestIndex(controller, Row4000().started, index)) return;
    OBJ_tdst_GameObject* state = g_SmallKeys.Object(kSmallGameState);
    OBJ_tdst_GameObject* hero = lvl::HeroOf(Row4000(), controller);
    int32_t counter = enemy::WordOf(state, lvl::universe::kVisitCounter);
    struct Line
    {
        int32_t line;
        float delay;
    };
    // Indexes 1 to 4 speak only on the visit at which the counter is 0.
    constexpr Line kFirstVisit[] = {{1, 0.1f}, {8, 0.1f}, {2, 0.1f}, {3, 1.0f}};
    if (index == 0)
    {
        counter = int32_t(uint32_t(counter) + 1u);
        enemy::SetWordOf(state, lvl::universe::kVisitCounter, counter);
        if (counter == 0) lvl::PlayLine(controller, hero, kBank4000, 0, 0.7f);
        if (counter == 1) lvl::PlayLine(controller, hero, kBank4000, 6, 3.0f);
    }
    else if (index >= 1 && index <= 4 && counter == 0)
        lvl::PlayLine(controller, hero, kBank4000, kFirstVisit[index - 1].line, kFirstVisit[index - 1].delay);
}

LVL_CONTROLLER_TRACK(4000, Main, RunMain, Row4000(), kBodies4000)
LVL_CONTROLLER_TRACK(4000, Init, RunInit, Row4000(), kBodies4000)
LVL_CONTROLLER_TRACK(4000, Exit, RunExit, Row4000(), kBodies4000)

// ---------------------------------------------------------------- 200

void Level_Controller_200_fnv_CameraLine(OBJ_tdst_GameObject* controller)
{
    OBJ_tdst_GameObject* global = g_SmallKeys.Object(kSmallGlobal);
    int32_t said = 0;
    Global_fnb_TestGameFlag(global, &said, kGameFlag200);
    if (said) return;
    lvl::PlayLine(controller, g_SmallKeys.Object(kSmallCamera), kBank200, kLine200, 1.5f);
    // Set after the line is handed over, so the next call finds it and returns early. The flag is
    // kept through the global object, not in this controller's own words.
    Global_fnv_SetGameFlag(global, kGameFlag200, 1);
}

void Level_Controller_200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    if (index == 0) Level_Controller_200_fnv_CameraLine(controller);
}

LVL_CONTROLLER_STATE(200, Save, Row200(), kBodies200)

void Level_Controller_200_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row200(), controller);
}

LVL_CONTROLLER_TRACK(200, Main, RunMain, Row200(), kBodies200)
LVL_CONTROLLER_TRACK(200, Init, RunInit, Row200(), kBodies200)
LVL_CONTROLLER_TRACK(200, Exit, RunExit, Row200(), kBodies200)
LVL_CONTROLLER_TRACK(200, Save, SaveState, Row200(), kBodies200)

namespace lvl
{
// Matches by address, not by contents, so the caller has to pass the very row that FindController
// returns; a copy of it would get null.
const ControllerBodies* SmallBodiesOf(const ControllerDesc& row)
{
    if (&row == &Row1500()) return &kBodies1500;
    if (&row == &Row1300()) return &kBodies1300;
    if (&row == &Row4000()) return &kBodies4000;
    if (&row == &Row200()) return &kBodies200;
    return nullptr;
}
}  // namespace lvl
