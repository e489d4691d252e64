// Level_Controller_0to9: the companion put at her spots and handed over to
// the object of IO key 0, her carried objects changed (entries 7, 2 and 9
// of her skeleton group hidden, entry 10 shown); two timed tasks narrate
// on the camera object and send her on. Its sub-ids are the indexes.
// `ul_Active` is kept in the record; the time mark is kept as the time
// left, as every controller keeps it, so that a reload in a new process
// resumes the task instead of firing it at once or never. Actions that
// need the companion do nothing without her.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "scripts/companion/CompanionAliases.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"

namespace
{
using lvl::LC0to9Vars;
using lvl::kit::Bit;
using lvl::kit::Set;

const lvl::ControllerDesc& Row0to9()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_0to9");
    return row;
}

constexpr uint32_t kCompleted = offsetof(LC0to9Vars, ul_Completed), kTasks = offsetof(LC0to9Vars, ul_Tasks);
constexpr int32_t kBankTask3 = 810101, kBankTask2 = 810102, kBankHero = 810201, kBankHer = 810202;
constexpr int32_t kIoKey0 = 0;

OBJ_tdst_GameObject* Spot(const LC0to9Vars& v, int32_t k)
{
    return lvl::kit::Obj(v.o_Spot[k - 1]);
}

void Line(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, float delay)
{
    lvl::PlayLine(self, speaker, bank, line, delay);
}

/// Her carried objects changed: entries 7, 2 and 9 hidden, entry 10 shown.
void ChangeGear(OBJ_tdst_GameObject* companion)
{
    Talwe_fnv_ShowBoneObjects(companion, 0);
    Talwe_fnv_ShowGroupObject10(companion, 1);
}

void Index1(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* companion)
{
    ChangeGear(companion);
    OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(kIoKey0);
    if (!object) return;
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_InteractWith(companion, object);
    OBJ_tdst_GameObject* hero = lvl::HeroOf(Row0to9(), self);
    Line(self, hero, kBankHero, 0, 0.1f);
    Line(self, hero, kBankHero, 1, 3.0f);
    Line(self, hero, kBankHero, 2, 1.0f);
}

void First(OBJ_tdst_GameObject* self, LC0to9Vars& v, int32_t index)
{
    if (index == 3)
    {
        Set(self, kTasks, 3);
        v.f_TimeMark = lvl::kit::Now();
        return;
    }
    if (index < 0 || index > 5) return;
    OBJ_tdst_GameObject* companion = lvl::kit::Her(Row0to9(), self);
    if (!companion) return;
    switch (index)
    {
    case 0:
        lvl::kit::Teleport(companion, Spot(v, 1));
        Talwe_fnv_SetCombatAllowed(companion, 0);
        return;
    case 1:
        Index1(self, companion);
        return;
    case 2:
        lvl::kit::Teleport(companion, Spot(v, 2));
        ChangeGear(companion);
        Set(self, kTasks, 2);
        v.f_TimeMark = lvl::kit::Now();
        return;
    case 4:
        lvl::kit::Teleport(companion, Spot(v, 1));
        return;
    default:
        Line(self, companion, kBankHer, 0, 0.1f);
        return;
    }
}

void Update0to9(OBJ_tdst_GameObject* self)
{
    LC0to9Vars* v = lvl::kit::VarsOf<LC0to9Vars>(self);
    if (!v) return;
    OBJ_tdst_GameObject* companion = lvl::CompanionOf(Row0to9(), self);
    if (Bit(self, kTasks, 2) && companion && lvl::kit::Elapsed(v->f_TimeMark, 3.5f))
    {
        if (!Bit(self, kCompleted, 0))
        {
            Line(self, lvl::kit::Camera(), kBankTask2, 0, 2.3f);
            lvl::kit::Walk(companion, Spot(*v, 3));
        }
        Set(self, kTasks, 2, false);
    }
    if (Bit(self, kTasks, 3) && lvl::kit::Elapsed(v->f_TimeMark, 5.5f))
    {
        Line(self, lvl::kit::Camera(), kBankTask3, 0, 0.1f);
        Set(self, kTasks, 3, false);
    }
}

const lvl::ControllerBodies kBodies0to9{&Level_Controller_0to9_fnv_Activate, &Level_Controller_0to9_fnv_Complete,
                                        &Update0to9, nullptr, nullptr};
}  // namespace

void Level_Controller_0to9_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC0to9Vars* v = lvl::kit::VarsOf<LC0to9Vars>(controller);
    if (!v || !on || lvl::TestIndex(controller, Row0to9().started, index)) return;
    First(controller, *v, index);
}

void Level_Controller_0to9_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC0to9Vars* v = lvl::kit::VarsOf<LC0to9Vars>(controller);
    if (!v || index != 1) return;
    if (OBJ_tdst_GameObject* companion = lvl::kit::Her(Row0to9(), controller))
        lvl::kit::Teleport(companion, Spot(*v, 1));
}

LVL_CONTROLLER_STATE(0to9, Save, Row0to9(), kBodies0to9)

void Level_Controller_0to9_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row0to9(), controller);
}

LVL_CONTROLLER_TRACKS(0to9, Row0to9(), kBodies0to9)

const lvl::ControllerBodies& lvl::Bodies0to9()
{
    return kBodies0to9;
}
