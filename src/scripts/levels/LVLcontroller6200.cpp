// Level_Controller_6200: lines only. Requests 350 and 352 are read from
// value 3 of a message of any id; request 351 is never handled. The first
// activation of index 1 plays a camera line; completions 0 and 1 each play
// one line at their first handling in a record's life (`ul_Completed` is
// not kept, so after a reload they can play again).

#include <cstddef>

#include "ai/AIcompiled.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersLate.h"
#include "scripts/levels/LVLcontrollersLateVars.h"
#include "scripts/levels/LVLprotocol.h"

namespace
{
using lvl::LC6200Vars;
using lvl::kit::Bit;

const lvl::ControllerDesc& Row6200()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_6200");
    return row;
}

constexpr uint32_t kCompleted = offsetof(LC6200Vars, ul_Completed);

const lvl::ControllerBodies kBodies6200{&Level_Controller_6200_fnv_Activate, &Level_Controller_6200_fnv_Complete};
}  // namespace

void Level_Controller_6200_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    if (!on || index != 1 || lvl::TestIndex(controller, Row6200().started, index)) return;
    lvl::PlayLine(controller, lvl::kit::Camera(), 620201, 0, 3.0f);
}

void Level_Controller_6200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    if (index < 0 || index > 1 || Bit(controller, kCompleted, uint32_t(index))) return;
    if (index == 0)
        lvl::PlayLine(controller, lvl::HeroOf(Row6200(), controller), 620102, 0, 1.0f);
    else
        lvl::PlayLine(controller, lvl::kit::Camera(), 620101, 0, 0.0f);
}

LVL_CONTROLLER_STATE(6200, Save, Row6200(), kBodies6200)

void Level_Controller_6200_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row6200(), controller);
}

LVL_CONTROLLER_TRACK(6200, Main, RunMain, Row6200(), kBodies6200)

/// Its task word has no task attached: the update does nothing.
int Level_Controller_6200_Update()
{
    return AI_Cl_CompiledDone;
}

LVL_CONTROLLER_TRACK(6200, Init, RunInit, Row6200(), kBodies6200)
LVL_CONTROLLER_TRACK(6200, Exit, RunExit, Row6200(), kBodies6200)
LVL_CONTROLLER_TRACK(6200, Save, SaveState, Row6200(), kBodies6200)

const lvl::ControllerBodies& lvl::Bodies6200()
{
    return kBodies6200;
}
