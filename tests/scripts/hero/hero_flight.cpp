// Free flight entered through the debug reset (game-state test keys on,
// input 10), its speeds and its exit; the teleport; the game-state flag
// bits.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using FlightWords = std::map<uint32_t, uint32_t>;
using herotest::kNoKey;
constexpr uint32_t kFlightGameStateKey = 0xcc00008eu, kGameStateModelKey = 0x3d00b005u;
constexpr uint32_t kFlightCameraKey = 0xcc000403u, kCameraModelKey = 0x3d00b006u;
constexpr uint32_t kFlightKey = 0xbb000021u, kMovementKey = 0xbb000013u;
// Byte offsets into the game state object's variables. The first is set to 1 before loading so the
// test keys are on; the second is read back by GameStateFlags.
constexpr uint32_t kTestKeysOffset = 216, kFlagsOffset = 0xb8;

// Builds and loads a hero world and runs one frame, so a press made by a test comes in a later
// frame than the load. The caller's words are keyed by variable offset.
std::unique_ptr<HeroWorld> Hero(FlightWords words = {})
{
    contentkit::HeroModel model;
    model.functionKeys.push_back(kFlightKey);
    model.freeRoot = true;  // the game places the hero, not the actions' root keys
    auto w = std::make_unique<HeroWorld>(model);
    w->wordObjects.push_back({kFlightGameStateKey, kGameStateModelKey, {{kTestKeysOffset, 1}}});
    w->wordObjects.push_back({kFlightCameraKey, kCameraModelKey, {}});
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->model.initWords[b_ControlsEnabled.offset] = 1;
    // Written after the three defaults above, so a caller's word for the same offset replaces the
    // default.
    for (const auto& [offset, word] : words) w->model.initWords[offset] = word;
    w->Load();
    w->Frame();
    return w;
}

/// Input 10 pressed for a frame with the test keys on: the hero flies.
void EnterFlight(HeroWorld& w)
{
    // The button is left held. A test that wants another press must release it and run a frame
    // first.
    w.pad.Button(10, true);
    w.Frame();
}

// Answers -1 when the game state has no instance, so a missing object can't pass for a word with
// no flags set.
int32_t GameStateFlags(HeroWorld& w)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(w.Other(kFlightGameStateKey));
    return instance ? AI_Word(instance->puc_Variables + kFlagsOffset) : -1;
}
}  // namespace

TEST(HeroFlight, ThePressThatStartsTheFlightDoesNotEndItAndTheNextPressLands)
{
    auto w = Hero();
    EnterFlight(*w);
    ASSERT_EQ(herotest::Slot2(*w), kFlightKey);
    w->Frame();  // still held: no new press
    EXPECT_EQ(herotest::Slot2(*w), kFlightKey);
    EXPECT_EQ(w->Vars().Get(b_FlightStartFrame), 0) << "the first flight pass skipped the exit test";
    // The release needs a frame of its own, or the next press would look like the same one still
    // held.
    w->pad.Button(10, false);
    w->Frame();
    EXPECT_EQ(herotest::Slot2(*w), kFlightKey);

    OBJ_tdst_GameObject* camera = w->Other(kFlightCameraKey);
    // Messages are enabled just before the landing press, and the single one expected below is
    // that landing's.
    AI_EvalFunc_MSGEnable_C(camera);
    w->pad.Button(10, true);
    w->Frame();
    EXPECT_EQ(herotest::Slot2(*w), kMovementKey);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 1);
    EXPECT_EQ(w->Vars().Get(i_State), 3);
    EXPECT_EQ(w->Vars().Get(i_SubState), 1031);
    EXPECT_EQ(w->Vars().Get(i_MoveAction), 0);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(camera), 1);
    const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(camera, 0);
    EXPECT_EQ(m->l_Id, 114);
    EXPECT_EQ(m->l_Int1, 1);
    EXPECT_EQ(AI_ValueToObject(m->ul_Sender), camera);
    EXPECT_EQ(AI_ValueToObject(m->ul_Object2), w->hero);
}

TEST(HeroFlight, TheSecondStickClimbsAndInputs5And7SpeedItUp)
{
    // The two inputs multiply: 3 with input 5, 10 with input 7, and 3 x 10 = 30 with both.
    const struct
    {
        bool fast, faster;
        float scale;
    } cases[] = {{false, false, 1}, {true, false, 3}, {false, true, 10}, {true, true, 30}};
    for (const auto& c : cases)
    {
        // Each case gets a new world, so no speed or held button carries over from the one before.
        auto w = Hero();
        EnterFlight(*w);
        w->pad.Button(10, false);
        w->pad.Stick1(0, 1);
        w->pad.Button(5, c.fast);
        w->pad.Button(7, c.faster);
        w->Frame();
        ASSERT_EQ(herotest::Slot2(*w), kFlightKey);
        const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(w->hero);
        EXPECT_EQ(speed.x, 0.0f);
        // Only the size is compared, not the sign. At scale 1 the stick's 32767 / 32768 gives
        // about 4.99985, some 1.5e-4 short of 5 and inside the 5e-4 tolerance, which grows with
        // the scale.
        EXPECT_EQ(speed.y, 0.0f);
        // A full stick reads 32767 / 32768.
        EXPECT_NEAR(std::fabs(speed.z), 5.0f * c.scale, 5e-4f * c.scale) << "fast " << c.fast << " faster " << c.faster;
        // A second stick within the rest zone leaves him still.
        w->pad.Stick1(0, 0.2f);
        // Inputs 5 and 7 keep their state here, so in the last case even the 30 times scale must
        // leave exactly zero.
        w->Frame();
        EXPECT_EQ(AI_EvalFunc_DYNGetSpeed_C(w->hero).z, 0.0f);
    }
}

TEST(HeroFlight, ATeleportWithoutAPositionOnlyTurnsTheHeroAndRestartsTheMovement)
{
    auto w = Hero();
    EnterFlight(*w);
    ASSERT_EQ(herotest::Slot2(*w), kFlightKey);
    MATH_tdst_Vector before;
    AI_EvalFunc_OBJGetPos_C(w->hero, &before);
    // A zero vector stands for "not given". The sight is flattened before it is normalised: (3, 4,
    // 2) loses its z, has length 5 and becomes (0.6, 0.8, 0).
    const MATH_tdst_Vector none{0, 0, 0}, sight{3, 4, 2};
    Kaelor_fnv_TeleportTo(w->hero, &none, &sight);
    MATH_tdst_Vector at, facing;
    AI_EvalFunc_OBJGetPos_C(w->hero, &at);
    AI_EvalFunc_OBJGetSight_C(w->hero, &facing);
    EXPECT_EQ(at.x, before.x);
    EXPECT_EQ(at.y, before.y);
    EXPECT_EQ(at.z, before.z);
    EXPECT_NEAR(facing.x, 0.6f, 1e-5f);
    EXPECT_NEAR(facing.y, 0.8f, 1e-5f);
    EXPECT_NEAR(facing.z, 0.0f, 1e-5f);
    EXPECT_NEAR(w->Vars().Get(v_WantedSight).y, 0.8f, 1e-5f);
    EXPECT_EQ(herotest::Slot2(*w), kMovementKey) << "back on the ground movement";

    // No frame runs between the teleport and the reads, so the position can be compared exactly.
    const MATH_tdst_Vector there{2, -1, 3};
    Kaelor_fnv_TeleportTo(w->hero, &there, &none);
    AI_EvalFunc_OBJGetPos_C(w->hero, &at);
    EXPECT_EQ(at.x, 2.0f);
    EXPECT_EQ(at.y, -1.0f);
    EXPECT_EQ(at.z, 3.0f);
    AI_EvalFunc_OBJGetSight_C(w->hero, &facing);
    EXPECT_NEAR(facing.y, 0.8f, 1e-5f) << "a null sight keeps the facing";
}

TEST(HeroFlight, FlagBitsGoIntoTheGameStateWordForTypes0To2Only)
{
    auto w = Hero();
    const int32_t start = GameStateFlags(*w);
    ASSERT_EQ(start, 0);
    // The steps share one world and add up, so their order matters. Types 3 and -1 change nothing;
    // type 1 sets 2, type 0 adds 1 to make 3, type 2 adds 4 to make 7. Repeating type 1 leaves 7,
    // which shows that a bit is set and not toggled.
    const struct
    {
        int32_t type, flags;
    } steps[] = {{3, 0}, {-1, 0}, {1, 2}, {0, 3}, {2, 7}, {1, 7}};
    for (const auto& s : steps)
    {
        Kaelor_fnv_SetObjectFlagBit(w->hero, s.type);
        EXPECT_EQ(GameStateFlags(*w), s.flags) << "type " << s.type;
    }
}
