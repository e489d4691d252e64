// Level_Controller_2600: one 32-bit boolean per index instead of flag bits,
// no record (the save broadcast is dropped). It walks the companion between
// places, sends her to the object of IO key 2601 once completion 0 was
// handled (retrying the lookup at each activation of index 2 until the
// object exists), and runs the escort of completion 1: her walk to
// `o_Spot4` 3 s in (done once per instance), back to `o_Spot2` at 15 s.
// Lines of bank 260101.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersLate.h"
#include "scripts/levels/LVLcontrollersLateVars.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLsteps.h"

namespace
{
using lvl::LC2600Vars;
namespace st = lvl::steps;

const lvl::ControllerDesc& Row2600()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_2600");
    return row;
}

constexpr int32_t kBank = 260101, kIndexes = 6;

void HerLine(OBJ_tdst_GameObject* self, int32_t line, float delay)
{
    lvl::PlayLine(self, lvl::CompanionOf(Row2600(), self), kBank, line, delay);
}

void HisLine(OBJ_tdst_GameObject* self, int32_t line, float delay)
{
    lvl::PlayLine(self, lvl::HeroOf(Row2600(), self), kBank, line, delay);
}

void ReleaseWalk(OBJ_tdst_GameObject* self, uint32_t place)
{
    st::Release(Row2600(), self);
    st::WalkTo(Row2600(), self, lvl::kit::Obj(place));
}

/// Index 2: her interaction with the object of IO key 2601, once.
void Interact(OBJ_tdst_GameObject* self, LC2600Vars& v)
{
    if (!v.ab_Completed[0] || v.b_Interacting) return;
    OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(lvl::kIoKey2601);
    if (!object) return;
    OBJ_tdst_GameObject* her = st::Her(Row2600(), self);
    if (!her) return;
    st::InteractWith(Row2600(), self, object);
    HerLine(self, 2, 0.1f);
    v.b_Interacting = 1;
}

void First(OBJ_tdst_GameObject* self, LC2600Vars& v, int32_t index)
{
    switch (index)
    {
    case 0:
        ReleaseWalk(self, v.o_Spot[1]);
        st::Combat(Row2600(), self, false);
        HisLine(self, 0, 0.1f);
        return;
    case 1:
        HerLine(self, 1, 0.1f);
        return;
    case 4:
        ReleaseWalk(self, v.o_Spot[0]);
        return;
    case 5:
        st::Combat(Row2600(), self, true);
        return;
    default:
        return;
    }
}

void Update2600(OBJ_tdst_GameObject* self)
{
    LC2600Vars* v = lvl::kit::VarsOf<LC2600Vars>(self);
    if (!v || !v->b_EscortRunning) return;
    if (lvl::kit::Elapsed(v->f_TimeMark, 3.0f) && !v->b_EscortStep)
    {
        ReleaseWalk(self, v->o_Spot[3]);
        v->b_EscortStep = 1;
    }
    if (lvl::kit::Elapsed(v->f_TimeMark, 15.0f))
    {
        ReleaseWalk(self, v->o_Spot[1]);
        v->b_EscortRunning = 0;
    }
}

const lvl::ControllerBodies kBodies2600{&Level_Controller_2600_fnv_Activate, &Level_Controller_2600_fnv_Complete,
                                        &Update2600};
}  // namespace

void Level_Controller_2600_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC2600Vars* v = lvl::kit::VarsOf<LC2600Vars>(controller);
    if (!v || index < 0 || index >= kIndexes) return;
    const bool first = !v->ab_Started[index];
    if (first) v->af_FirstRequest[index] = lvl::kit::Now();
    if (!on) return;
    if (first) First(controller, *v, index);
    if (index == 2) Interact(controller, *v);
}

void Level_Controller_2600_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC2600Vars* v = lvl::kit::VarsOf<LC2600Vars>(controller);
    if (!v || index != 1) return;
    ReleaseWalk(controller, v->o_Spot[2]);
    v->f_TimeMark = lvl::kit::Now();
    HerLine(controller, 3, 3.0f);
    HisLine(controller, 4, 0.1f);
    HerLine(controller, 5, 0.1f);
    HisLine(controller, 6, 5.0f);
    HerLine(controller, 7, 0.1f);
    v->b_EscortRunning = 1;
}

void Level_Controller_2600_fnb_IsStarted(OBJ_tdst_GameObject* controller, int32_t* out, int32_t index)
{
    *out = lvl::TestIndex(controller, Row2600().started, index) ? 1 : 0;
}

LVL_CONTROLLER_TRACKS(2600, Row2600(), kBodies2600)

const lvl::ControllerBodies& lvl::Bodies2600()
{
    return kBodies2600;
}
