// Level_Controller_6100: the companion's hand-over. Index 6 hands her over
// to the object of IO key 6105 and completion 5 ends it; a save in between
// keeps the return-pending bit, and the restore step after the reload
// teleports her to `o_Place8` and runs completion 5 itself. Hero, companion
// and camera speak from banks 610101 to 610202.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFsound.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"

namespace
{
using lvl::LC6100Vars;
using lvl::kit::Bit;
using lvl::kit::Set;

// Steers the companion through a section around one hand-over and plays the lines that go with it.
// Activate runs first-time actions, the repeatable walk of index 14 and the off actions; Complete
// reacts to 1, 2 and 5. Delayed steps are bits that Update6100 polls against three time marks.
// Started bit 6 blocks the off actions and the walk of index 14, so neither can pull her out of
// the hand-over. Completion 5 branches on whether index 7 has started, and Restore goes through
// the same function after a reload.
const lvl::ControllerDesc& Row6100()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_6100");
    return row;
}

// Byte offsets of the flag words, passed to Bit and Set together with a bit number. A bit number
// has a meaning only with its word: 5 is the closing remark in kRemarks but the end of the
// hand-over in kCompleted.
constexpr uint32_t kCompleted = offsetof(LC6100Vars, ul_Completed), kRemarks = offsetof(LC6100Vars, ul_Remarks),
                   kTasks = offsetof(LC6100Vars, ul_Tasks), kStates = offsetof(LC6100Vars, ul_States),
                   kStarted = offsetof(LC6100Vars, ul_Started);
/// Bits of `ul_States`.
constexpr uint32_t kReturnPending = 1, kLine3Played = 2, kLine4Played = 3;
constexpr int32_t kBank0101 = 610101, kBank0102 = 610102, kBank0103 = 610103, kBank0201 = 610201,
                  kBank0202 = 610202;

// Places count from 1 and the array from 0, so Place(v, 7) reads o_Place[6]. Passing 0 would read
// before the array.
OBJ_tdst_GameObject* Place(const LC6100Vars& v, int32_t k)
{
    return lvl::kit::Obj(v.o_Place[k - 1]);
}

OBJ_tdst_GameObject* Her(OBJ_tdst_GameObject* self)
{
    return lvl::kit::Her(Row6100(), self);
}

OBJ_tdst_GameObject* Him(OBJ_tdst_GameObject* self)
{
    return lvl::HeroOf(Row6100(), self);
}

void Line(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, float delay)
{
    lvl::PlayLine(self, speaker, bank, line, delay);
}

/// Line 3 of bank 610202 by her and line 4 by him, each at most once.
void Line3(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* companion, float delay)
{
    // Completion 5 and task 7 can both ask for this line. The bit is set only after a speaker was
    // found, so a call without her leaves the line for later.
    if (Bit(self, kStates, kLine3Played) || !companion) return;
    Line(self, companion, kBank0202, 3, delay);
    Set(self, kStates, kLine3Played);
}

void Line4(OBJ_tdst_GameObject* self)
{
    OBJ_tdst_GameObject* hero = Him(self);
    if (Bit(self, kStates, kLine4Played) || !hero) return;
    Line(self, hero, kBank0202, 4, 0.1f);
    Set(self, kStates, kLine4Played);
}

// The caller picks the mark. Tasks 7 and 8 use the same one, so starting either restarts the
// other's wait; task 10 has its own.
void StartTask(OBJ_tdst_GameObject* self, uint32_t task, float& mark)
{
    Set(self, kTasks, task);
    mark = lvl::kit::Now();
}

void Index2First(OBJ_tdst_GameObject* self, const LC6100Vars& v, OBJ_tdst_GameObject* companion)
{
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_SetCombatAllowed(companion, 1);
    Talwe_fnv_GoToObject(companion, Place(v, 7));
    // Index 13 has no action of its own. Its Started bit merely decides whether these two lines
    // are given.
    if (Bit(self, kStarted, 13))
    {
        Line(self, companion, kBank0102, 0, 3.0f);
        Line(self, Him(self), kBank0102, 1, 1.0f);
    }
    Talwe_fnv_GoToHero(companion);
}

void Index6First(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* companion)
{
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    // Comes before the lookup, so she stops fighting even if the object of key 6105 is absent.
    Talwe_fnv_SetCombatAllowed(companion, 0);
    OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(lvl::kIoKey6105);
    if (!object) return;
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_InteractWith(companion, object);
    if (Bit(self, kCompleted, 6)) Line(self, companion, kBank0202, 0, 6.0f);
}

void First(OBJ_tdst_GameObject* self, LC6100Vars& v, int32_t index)
{
    switch (index)
    {
    case 0:
        Line(self, lvl::CompanionOf(Row6100(), self), kBank0101, 1, 1.0f);
        return;
    case 1:
        Line(self, lvl::CompanionOf(Row6100(), self), kBank0101, 2, 5.0f);
        Line(self, Him(self), kBank0101, 3, 1.0f);
        return;
    case 3:
        if (OBJ_tdst_GameObject* companion = Her(self)) Talwe_fnv_SetCombatAllowed(companion, 1);
        Line(self, Him(self), kBank0103, 0, 1.0f);
        return;
    case 4:
        Line(self, Him(self), kBank0103, 1, 0.1f);
        return;
    case 5:
        Line(self, lvl::kit::Camera(), kBank0201, 0, 5.0f);
        return;
    case 7:
        // Called at once for index 7. Index 10 makes the same call one second later, from
        // Update6100.
        AI_EvalFunc_SNDSkipVoice_C();
        StartTask(self, 7, v.f_TimeMark);
        return;
    case 8:
        StartTask(self, 8, v.f_TimeMark);
        return;
    case 10:
        StartTask(self, 10, v.f_SkipMark);
        return;
    // These three need her and share the lookup below, while the cases above still run their other
    // steps without her.
    case 2:
    case 6:
    case 9:
        break;
    default:
        return;
    }
    OBJ_tdst_GameObject* companion = Her(self);
    if (!companion) return;
    if (index == 2)
        Index2First(self, v, companion);
    else if (index == 6)
        Index6First(self, companion);
    else
        Talwe_fnv_TeleportToObject(companion, Place(v, 9));
}

/// The off actions of indexes 2 and 11: she follows a hero moving along
/// the axis, else she walks to the place; allowed to fight either way.
void OffTowards(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* place, float x, float y)
{
    OBJ_tdst_GameObject* companion = Her(self);
    // The hero is looked up only if she exists, so the single null test below covers both.
    OBJ_tdst_GameObject* hero = companion ? lvl::kit::Him(Row6100(), self) : nullptr;
    if (!hero) return;
    const float d = lvl::kit::HeroSpeedAlong(hero, x, y, 0.0f);
    Talwe_fnv_ReleaseObjects(companion, nullptr);
    Talwe_fnv_SetCombatAllowed(companion, 1);
    // A hero standing still gives 0 and counts as not moving along the axis, so she walks to the
    // place.
    if (d > 0.0f)
        Talwe_fnv_GoToHero(companion);
    else
        Talwe_fnv_GoToObject(companion, place);
}

void Off(OBJ_tdst_GameObject* self, const LC6100Vars& v, int32_t index)
{
    // Once index 6 has started, the off actions must leave her alone: a release here would break
    // into the hand-over.
    if (Bit(self, kStarted, 6)) return;
    if (index == 2)
        OffTowards(self, Place(v, 7), 1.0f, 0.0f);
    else if (index == 11 && (Bit(self, kStarted, 2) || Bit(self, kCompleted, 1)))
        OffTowards(self, Place(v, 9), 0.0f, -1.0f);
    else if (index == 14)
    {
        if (OBJ_tdst_GameObject* companion = Her(self))
        {
            Talwe_fnv_ReleaseObjects(companion, nullptr);
            Talwe_fnv_GoToHero(companion);
        }
    }
}

void Every14(OBJ_tdst_GameObject* self, const LC6100Vars& v)
{
    // The on half of index 14: she walks to place 11 on each activation, and the off action makes
    // her follow the hero again. Both stop with the hand-over.
    if (Bit(self, kStarted, 6)) return;
    if (OBJ_tdst_GameObject* companion = Her(self)) lvl::kit::Walk(companion, Place(v, 11));
}

void Complete5(OBJ_tdst_GameObject* self, LC6100Vars& v)
{
    OBJ_tdst_GameObject* companion = Her(self);
    // With index 7 already started the closing lines come now. Otherwise she walks to place 6 and
    // a remark is due 6.5 seconds later.
    if (Bit(self, kStarted, 7))
    {
        if (companion) Talwe_fnv_GoToObject(companion, Place(v, 10));
        Line3(self, companion, 0.7f);
        // If index 12 has started, his line is held back here and comes from task 7 instead.
        if (!Bit(self, kStarted, 12)) Line4(self);
        return;
    }
    if (companion) lvl::kit::Walk(companion, Place(v, 6));
    Set(self, kRemarks, 5);
    v.f_RemarkMark = lvl::kit::Now();
}

// ---------------------------------------------------------------- update

void Task7(OBJ_tdst_GameObject* self, LC6100Vars& v)
{
    // While completion 5 is open the mark is moved to the present on each update, so the 2 seconds
    // below count from about that completion and not from index 7.
    if (!Bit(self, kCompleted, 5))
    {
        v.f_TimeMark = lvl::kit::Now();
        return;
    }
    if (!lvl::kit::Elapsed(v.f_TimeMark, 2.0f)) return;
    OBJ_tdst_GameObject* companion = Her(self);
    // Lines already given by Complete5 are skipped through their state bits. If index 7 started
    // after completion 5, both are given here.
    Line3(self, companion, 0.1f);
    Line4(self);
    if (companion) Talwe_fnv_GoToObject(companion, Place(v, 10));
    Set(self, kTasks, 7, false);
}

void Task8(OBJ_tdst_GameObject* self, const LC6100Vars& v)
{
    if (!lvl::kit::Elapsed(v.f_TimeMark, 7.0f)) return;
    OBJ_tdst_GameObject* companion = Her(self);
    // Her steps are skipped when she is absent, but the camera's line still plays and the task
    // still ends.
    if (companion) Talwe_fnv_ReleaseObjects(companion, nullptr);
    Line(self, lvl::kit::Camera(), kBank0101, 0, 2.0f);
    if (companion)
    {
        Talwe_fnv_TeleportToObject(companion, Place(v, 1));
        Talwe_fnv_GoToObject(companion, Place(v, 3));
    }
    Set(self, kTasks, 8, false);
}

void Remark(OBJ_tdst_GameObject* self, const LC6100Vars& v)
{
    // Index 7 brings its own closing lines, so once it has started this remark is no longer given,
    // even if its time is up.
    if (!lvl::kit::Elapsed(v.f_RemarkMark, 6.5f) || Bit(self, kStarted, 7)) return;
    Line(self, lvl::CompanionOf(Row6100(), self), kBank0202, 1, 0.1f);
    if (!Bit(self, kStarted, 12)) Line(self, Him(self), kBank0202, 2, 0.1f);
    Set(self, kRemarks, 5, false);
}

void Update6100(OBJ_tdst_GameObject* self)
{
    LC6100Vars* v = lvl::kit::VarsOf<LC6100Vars>(self);
    if (!v) return;
    // Each step handles a missing companion itself, so there is no common test for her before
    // them.
    if (Bit(self, kTasks, 7)) Task7(self, *v);
    if (Bit(self, kTasks, 8)) Task8(self, *v);
    if (Bit(self, kTasks, 10) && lvl::kit::Elapsed(v->f_SkipMark, 1.0f))
    {
        AI_EvalFunc_SNDSkipVoice_C();
        Set(self, kTasks, 10, false);
    }
    if (Bit(self, kRemarks, 5)) Remark(self, *v);
}

void BeforeSave6100(OBJ_tdst_GameObject* self)
{
    // The hand-over is open from index 6 until completion 5. The bit is rewritten each time, which
    // clears an old value once 5 has completed.
    Set(self, kStates, kReturnPending, Bit(self, kStarted, 6) && !Bit(self, kCompleted, 5));
}

const lvl::ControllerBodies kBodies6100{&Level_Controller_6100_fnv_Activate, &Level_Controller_6100_fnv_Complete,
                                        &Update6100, &Level_Controller_6100_fnv_Restore, &BeforeSave6100};
}  // namespace

void Level_Controller_6100_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC6100Vars* v = lvl::kit::VarsOf<LC6100Vars>(controller);
    if (!v) return;
    if (!on)
    {
        Off(controller, *v, index);
        return;
    }
    // First depends on the Started bit still being clear on a first activation, so that bit must
    // be set after this call.
    if (!lvl::TestIndex(controller, Row6100().started, index)) First(controller, *v, index);
    if (index == 14) Every14(controller, *v);
}

void Level_Controller_6100_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC6100Vars* v = lvl::kit::VarsOf<LC6100Vars>(controller);
    if (!v) return;
    if (index == 5)
    {
        Complete5(controller, *v);
        return;
    }
    // Other completions have no action here. Some still matter through their bit, such as
    // completion 6, which Index6First reads.
    if (index != 1 && index != 2) return;
    OBJ_tdst_GameObject* companion = Her(controller);
    if (index == 1)
    {
        if (companion) lvl::kit::Walk(companion, Place(*v, 7));
        Line(controller, companion, kBank0101, 4, 1.0f);
        // Completion 1 takes fighting away from her and completion 2 gives it back.
        if (companion) Talwe_fnv_SetCombatAllowed(companion, 0);
        return;
    }
    if (companion) Talwe_fnv_SetCombatAllowed(companion, 1);
    Line(controller, Him(controller), kBank0101, 5, 5.0f);
}

void Level_Controller_6100_fnv_Restore(OBJ_tdst_GameObject* controller)
{
    LC6100Vars* v = lvl::kit::VarsOf<LC6100Vars>(controller);
    if (!v || !Bit(controller, kStates, kReturnPending)) return;
    OBJ_tdst_GameObject* companion = Her(controller);
    // Leaves the pending bit set, so IsReturnPending keeps giving 1 and a later call can finish
    // the hand-over.
    if (!companion) return;
    lvl::kit::Teleport(companion, Place(*v, 8));
    // Gives the orders and lines of a normal completion 5 from place 8. The Completed bit follows
    // by hand, because Task7 waits for it and the next save step reads it.
    Complete5(controller, *v);
    Set(controller, kCompleted, 5);
    Set(controller, kStates, kReturnPending, false);
}

void Level_Controller_6100_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out)
{
    *out = Bit(controller, kStates, kReturnPending) ? 1 : 0;
}

LVL_CONTROLLER_STATE(6100, Save, Row6100(), kBodies6100)

void Level_Controller_6100_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row6100(), controller);
}

LVL_CONTROLLER_TRACKS(6100, Row6100(), kBodies6100)
LVL_CONTROLLER_TRACK(6100, Save, SaveState, Row6100(), kBodies6100)

const lvl::ControllerBodies& lvl::Bodies6100()
{
    return kBodies6100;
}
