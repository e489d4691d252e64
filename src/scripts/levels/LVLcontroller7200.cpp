// Level_Controller_7200: gated by bit 18 of the Actor_Manager's flag word.
// While the gate is closed, its request 352 with sub-id 7203 opens it (bit
// 18 set, bit 25 cleared) unless completion 3 was already handled, and is
// then handled as completion 3 in the same pass. It moves the companion
// between three places and lets the hero's direction choose whether she
// fights. Lines of bank 720101.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersLate.h"
#include "scripts/levels/LVLcontrollersLateVars.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLsteps.h"

namespace
{
using lvl::LC7200Vars;
using lvl::kit::Bit;
using lvl::kit::Set;
namespace st = lvl::steps;

// The row is looked up by name on the first call and the reference is kept for later calls, so the
// string must be a name that FindController knows.
const lvl::ControllerDesc& Row7200()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_7200");
    return row;
}

// Byte positions of the flag words inside the controller's variables. Bit and Set address a word
// by these, so they follow the layout of LC7200Vars.
constexpr uint32_t kCompleted = offsetof(LC7200Vars, ul_Completed), kStates = offsetof(LC7200Vars, ul_States),
                   kStarted = offsetof(LC7200Vars, ul_Started);
constexpr int32_t kBank = 720101, kGateBit = 18, kClearedBit = 25, kOpeningSubId = 7203;

// Spots are numbered from 1 while the array starts at 0, so Spot(v, 3) reads o_Spot[2] and k must
// be at least 1. A zero reference gives null.
OBJ_tdst_GameObject* Spot(const LC7200Vars& v, int32_t k)
{
    return lvl::kit::Obj(v.o_Spot[k - 1]);
}

/// The hero runs along +x.
bool HeroHeadsOn(OBJ_tdst_GameObject* self)
{
    // The comparison is strict: a result of exactly 0 does not count as heading on, so callers
    // then take their other branch.
    return st::HeroAlong(Row7200(), self, {1.0f, 0.0f, 0.0f}) > 0.0f;
}

/// Released, then to `o_Spot2` once completion 2 was handled, else to `o_Spot1`.
void ToSpot(OBJ_tdst_GameObject* self, const LC7200Vars& v)
{
    st::Release(Row7200(), self);
    st::WalkTo(Row7200(), self, Spot(v, Bit(self, kCompleted, 2) ? 2 : 1));
}

auto g_Keys7200 = enemy::Keys(enemy::KeyRef{'(', 0x080003b6u});

/// A closed gate opened by request 352 with sub-id 7203 while completion 3 is unhandled.
void OpenGate(OBJ_tdst_GameObject* self, int32_t request, int32_t subId)
{
    // Runs as the beforeRequest hook. Once completion 3 has been handled, a repeated 7203 request
    // no longer touches the gate.
    if (request != lvl::kRequestComplete || subId != kOpeningSubId || Bit(self, kCompleted, 3)) return;
    OBJ_tdst_GameObject* manager = g_Keys7200.Object(0);
    if (!manager) return;
    int32_t open = 0;
    Actor_Manager_fnb_GetFlag(manager, &open, kGateBit);
    // An already open gate is left alone, so bit 25 is cleared only on the change from closed to
    // open and not at every matching request.
    if (open) return;
    Actor_Manager_fnv_SetFlag(manager, kGateBit, 1);
    // Level_Controller_7300 reads the same word: finding bit 25 clear, its main function arms its
    // indexes 0 and 5 again and sets the bit back.
    Actor_Manager_fnv_SetFlag(manager, kClearedBit, 0);
}

const lvl::ControllerBodies kBodies7200 = []
{
    lvl::ControllerBodies b{&Level_Controller_7200_fnv_Activate, &Level_Controller_7200_fnv_Complete};
    b.beforeRequest = &OpenGate;
    return b;
}();
}  // namespace

// Without the companion no index has an effect, not even index 1, which only records a state bit.
void Level_Controller_7200_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC7200Vars* v = lvl::kit::VarsOf<LC7200Vars>(controller);
    if (!v || !st::Her(Row7200(), controller)) return;
    // Relies on the started bit of this index still being clear during its first activation, so
    // the bit may only be set after this function has run.
    const bool first = on && !lvl::TestIndex(controller, Row7200().started, index);
    switch (index)
    {
    case 0:
        if (first) lvl::PlayLine(controller, lvl::CompanionOf(Row7200(), controller), kBank, 0, 0.1f);
        return;
    case 1:
        if (on && Bit(controller, kCompleted, 0) && !Bit(controller, kStates, 0)) Set(controller, kStates, 0);
        return;
    case 2:
        // Acts when the index is switched off, and does so each time: the hero's direction at that
        // moment decides whether she goes ahead to spot 2 or follows him.
        if (on) return;
        st::Release(Row7200(), controller);
        if (HeroHeadsOn(controller))
            st::WalkTo(Row7200(), controller, Spot(*v, 2));
        else
            st::FollowHero(Row7200(), controller);
        return;
    case 3:
        // Once index 0 has been started, this teleport no longer happens; otherwise it happens at
        // the first activation only.
        if (!first || Bit(controller, kStarted, 0)) return;
        st::Release(Row7200(), controller);
        st::TeleportTo(Row7200(), controller, Spot(*v, 3));
        st::Combat(Row7200(), controller, true);
        return;
    case 4:
        // Also decided when the index is switched off. Heading along +x lets her fight where she
        // is; otherwise combat is turned off before she follows the hero.
        if (on) return;
        st::Release(Row7200(), controller);
        if (HeroHeadsOn(controller))
        {
            st::Combat(Row7200(), controller, true);
            return;
        }
        st::Combat(Row7200(), controller, false);
        st::FollowHero(Row7200(), controller);
        return;
    default:
        return;
    }
}

void Level_Controller_7200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC7200Vars* v = lvl::kit::VarsOf<LC7200Vars>(controller);
    if (!v || !st::Her(Row7200(), controller)) return;
    switch (index)
    {
    // Neither case tests its own completed bit, so each handling sends her to a spot again; ToSpot
    // picks which one from completion 2.
    case 0:
    case 3:
        ToSpot(controller, *v);
        return;
    case 1:
        // Completion 1 moves her only after completion 3 has been handled; before that it does
        // nothing.
        if (Bit(controller, kCompleted, 3)) ToSpot(controller, *v);
        return;
    case 2:
        if (Bit(controller, kCompleted, 2)) return;
        lvl::PlayLine(controller, lvl::CompanionOf(Row7200(), controller), kBank, 2, 1.5f);
        st::Release(Row7200(), controller);
        // Spot 2 is named directly because the test above has just found completion 2's bit clear,
        // and with a clear bit ToSpot would choose spot 1.
        st::WalkTo(Row7200(), controller, Spot(*v, 2));
        return;
    default:
        return;
    }
}

LVL_CONTROLLER_STATE(7200, Save, Row7200(), kBodies7200)

void Level_Controller_7200_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row7200(), controller);
}

LVL_CONTROLLER_TRACK(7200, Main, RunMain, Row7200(), kBodies7200)
LVL_CONTROLLER_TRACK(7200, Init, RunInit, Row7200(), kBodies7200)
LVL_CONTROLLER_TRACK(7200, Exit, RunExit, Row7200(), kBodies7200)
LVL_CONTROLLER_TRACK(7200, Save, SaveState, Row7200(), kBodies7200)

const lvl::ControllerBodies& lvl::Bodies7200()
{
    return kBodies7200;
}
