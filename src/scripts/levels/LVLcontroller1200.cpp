// Level_Controller_1200: two timed lines. Task 0 (index 0) waits for the
// hero to be free to speak while index 0 is on; task 1 (index 1) ends 8.5 s
// after its start with a camera line when the hero is in sub-state 1700 and
// a second one once per game (game flag 7). Completion 0 plays a camera
// line once per game (game flag 6) unless completion 1 came first;
// completion 1 writes universe word 140. The init writes word 232.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersLate.h"
#include "scripts/levels/LVLcontrollersLateVars.h"
#include "scripts/levels/LVLprotocol.h"

namespace
{
using lvl::LC1200Vars;
using lvl::kit::Bit;
using lvl::kit::Set;

const lvl::ControllerDesc& Row1200()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_1200");
    return row;
}

constexpr uint32_t kCompleted = offsetof(LC1200Vars, ul_Completed), kActive = offsetof(LC1200Vars, ul_Active),
                   kTasks = offsetof(LC1200Vars, ul_Tasks);
constexpr int32_t kBankHint = 120101, kBankTask1 = 120102, kFlagHint = 6, kFlagTask1 = 7;
constexpr uint32_t kHeroSubStateWord = 1204, kWord140 = 140;
constexpr int32_t kSubStateOfLine = 1700;

auto g_Keys1200 = enemy::Keys(enemy::KeyRef{'(', 0xcc000431u});

bool HeroFree(OBJ_tdst_GameObject* self)
{
    return lvl::kit::HeroAvailable(lvl::HeroOf(Row1200(), self));
}

void Update1200(OBJ_tdst_GameObject* self)
{
    LC1200Vars* v = lvl::kit::VarsOf<LC1200Vars>(self);
    if (!v) return;
    if (Bit(self, kTasks, 0) && Bit(self, kActive, 0) && HeroFree(self))
    {
        lvl::PlayLine(self, lvl::HeroOf(Row1200(), self), kBankHint, 0, 1.0f);
        Set(self, kTasks, 0, false);
    }
    if (Bit(self, kTasks, 1) && lvl::kit::Elapsed(v->f_TimeMark, 8.5f))
    {
        if (enemy::WordOf(g_Keys1200.Object(0), kHeroSubStateWord) == kSubStateOfLine)
            lvl::PlayLine(self, lvl::kit::Camera(), kBankTask1, 0, 0.1f);
        if (!lvl::kit::GameFlag(kFlagTask1) && HeroFree(self))
        {
            lvl::PlayLine(self, lvl::kit::Camera(), kBankTask1, 1, 5.0f);
            lvl::kit::SetGameFlag(kFlagTask1);
        }
        Set(self, kTasks, 1, false);
    }
}

const lvl::ControllerBodies kBodies1200{&Level_Controller_1200_fnv_Activate, &Level_Controller_1200_fnv_Complete,
                                        &Update1200};
}  // namespace

void Level_Controller_1200_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC1200Vars* v = lvl::kit::VarsOf<LC1200Vars>(controller);
    if (!v || !on || index < 0 || index > 1 || lvl::TestIndex(controller, Row1200().started, index)) return;
    Set(controller, kTasks, uint32_t(index));
    if (index == 1) v->f_TimeMark = lvl::kit::Now();
}

void Level_Controller_1200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    if (index == 1)
    {
        lvl::kit::SetUniverseWord(kWord140, 1);
        return;
    }
    if (index != 0 || Bit(controller, kCompleted, 1) || lvl::kit::GameFlag(kFlagHint)) return;
    lvl::PlayLine(controller, lvl::kit::Camera(), kBankHint, 1, 0.6f);
    lvl::kit::SetGameFlag(kFlagHint);
}

LVL_CONTROLLER_STATE(1200, Save, Row1200(), kBodies1200)

void Level_Controller_1200_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row1200(), controller);
}

LVL_CONTROLLER_TRACKS(1200, Row1200(), kBodies1200)
LVL_CONTROLLER_TRACK(1200, Save, SaveState, Row1200(), kBodies1200)

const lvl::ControllerBodies& lvl::Bodies1200()
{
    return kBodies1200;
}
