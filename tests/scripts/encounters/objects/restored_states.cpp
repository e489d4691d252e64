// Mechanisms restarted from a damaged factory record (a checkpoint restart
// of the object: the records go back to their stored copies, the object to
// its loaded state, then its start): whatever the record holds that is no
// state of the model, each starts idle at its loaded place.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "MechanismTest.h"
#include "ai/AIfactory.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/objects/PressurePlateVars.h"
#include "scripts/encounters/objects/PullHandleVars.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/encounters/objects/TrapezeTriggerVars.h"

namespace restored_states_test
{
using namespace mechanismtest;
namespace pl = encounters::plate;
namespace tz = encounters::trapeze;
namespace hd = encounters::handle;
namespace lev = encounters::lever;

// Puts four mechanism models through one cycle: load the object, check that it is idle, overwrite
// its factory record with values that are no state of the model, back the records up, reload, then
// check idleness and place again. A table row supplies the content, the model key, the damage and
// an idle predicate, so the loop itself knows nothing of any model. The owner key joins the two
// halves: the row writes it into the content, and the loop finds the record by it. The backup must
// come before the reload, because the restart works from the stored copies.
constexpr V kAt{1, 0, 2.5f};
constexpr int32_t kOwner = 0x0d00c0b1;
constexpr uint32_t kTrapezeMainKey = 0x3200256fu;

// Builds a new variable view from the object's current AI instance, so a predicate keeps no view
// across the reload.
template <typename Vars>
Vars Of(OBJ_tdst_GameObject* o)
{
    return Vars(AI_InstanceOfObject(o));
}

TEST(RestoredState, ARecordHoldingNoStateOfTheModelStartsItIdleWhereItWasLoaded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* model;
        std::function<contentkit::EnemyModel()> content;
        uint32_t modelKey;
        int32_t integer;
        bool withPosition;
        V position;
        // Runs once after the load and once after the reload. The first run is an assertion, so a
        // model that was not idle to begin with cannot pass as restored.
        std::function<bool(OBJ_tdst_GameObject*)> idle;
    } rows[] = {
        {"plate: only bits beyond its counters and flags",
         [] {
             // The damage for this row, 0xfffffc00, has bits 0 to 9 clear and the rest set; no
             // position is written.
             contentkit::EnemyModel m = contentkit::PressurePlateModel();
             m.Set(pl::mk_owner, kOwner);
             return m;
         },
         contentkit::kPressurePlateModelKey, int32_t(0xfffffc00u), false, {},
         [](OBJ_tdst_GameObject* o) {
             const auto v = Of<pl::Vars>(o);
             return v.Get(pl::mi_State) == pl::kIdle && v.Get(pl::mi_OnCount) == 0 && v.Get(pl::mb_Disabled) == 0 &&
                    v.Get(pl::mb_DeactRequest) == 0;
         }},
        {"trapeze: a done flag of 5, placed 3 m off",
         [] {
             // The stored place is x = 1 + 3 = 4, so a restart that believed the record would miss
             // the loaded x of 1.
             contentkit::EnemyModel m = contentkit::TrapezeTriggerModel();
             m.Set(tz::mk_owner, kOwner);
             return m;
         },
         contentkit::kTrapezeTriggerModelKey, 5, true, {kAt.x + 3, kAt.y, kAt.z},
         [](OBJ_tdst_GameObject* o) {
             const auto v = Of<tz::Vars>(o);
             return v.Get(tz::mi_State) == 0 && v.Get(tz::mb_Done) == 0 &&
                    EncounterWorld::SlotKey(o, 2) == kTrapezeMainKey;
         }},
        {"handle: state 13 with every flag",
         [] {
             contentkit::EnemyModel m = contentkit::PullHandleModel();
             m.Set(hd::mk_owner, kOwner);
             return m;
         },
         contentkit::kPullHandleModelKey, 0x1f00 | 13, true, {1, 2, 0.7f},
         [](OBJ_tdst_GameObject* o) {
             const auto v = Of<hd::Vars>(o);
             return v.Get(hd::mi_State) == hd::kIdle && v.Get(hd::mb_Triggered) == 0 && v.Get(hd::mo_Puller) == 0u;
         }},
        {"lever: grip, turn and unknown flags, an angle that is no number",
         [] {
             contentkit::EnemyModel m = contentkit::RotatingLeverModel();
             m.Set(lev::mk_owner, kOwner);
             return m;
         },
         contentkit::kRotatingLeverModelKey, int32_t(0xffffffc3u), true, {nan, 0.5f, 0},
         [](OBJ_tdst_GameObject* o) {
             const auto v = Of<lev::Vars>(o);
             // A NaN compares unequal to 0, so an angle taken from the damaged position would fail
             // here. The other flag bits are left out of the check.
             return (v.Get(lev::mi_Flags) & (lev::kGrabbed | lev::kTurning | lev::kLocked)) == 0 &&
                    v.Get(lev::mf_Angle) == 0.0f;
         }},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.model);
        EncounterWorld w;
        w.registry = true;
        w.initialPlacement = true;
        w.AddMechanism(r.content(), r.modelKey, kAt);
        w.Load();
        OBJ_tdst_GameObject* o = w.Mechanism(0);
        ASSERT_TRUE(r.idle(o)) << "idle when loaded";
        // The damaged record, kept by a backup as a checkpoint keeps it.
        AI_tdst_FactoryData* record = nullptr;
        AI_Factory_InitKey(uint32_t(kOwner), &record);
        ASSERT_NE(record, nullptr);
        AI_Factory_SetInteger(record, r.integer);
        // Without a position of its own, a row leaves that part of the record as it was.
        if (r.withPosition) AI_Factory_SetPosition(record, &r.position);
        AI_Factory_BackupAll();
        w.Reload(o);
        EXPECT_TRUE(r.idle(o));
        const V at = enemy::PosOf(o);
        // A NaN coordinate fails these checks too, since its difference is within no tolerance.
        EXPECT_NEAR(at.x, kAt.x, 1e-4f);
        EXPECT_NEAR(at.y, kAt.y, 1e-4f);
        EXPECT_NEAR(at.z, kAt.z, 1e-4f);
    }
}
}  // namespace restored_states_test
