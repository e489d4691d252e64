// The hero's services that look at the world, in a kit-written room of box
// collision objects: the free direction, the ground material under a point,
// the head room above a position, splashes in shallow water and objects
// pushed aside, the last two on the reports of the world's collision pass.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/TrapWriter.h"
#include "scripts/encounters/objects/BoxVars.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;

/// A loaded, activated hero at the origin after its first frame, in the room.
std::unique_ptr<HeroWorld> InRoom(const std::vector<Box>& room, const std::vector<uint32_t>& markers = {})
{
    auto w = std::make_unique<HeroWorld>();
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    // The world takes its own copy of the room, so a test finds the loaded objects through
    // w->room, not through the boxes it passed in. The room, the markers and the initial words are
    // all in place before Load.
    w->room = room;
    // The order is kept: the test that passes two keys reads the first one's object as markers[0]
    // and the second's as markers[1].
    for (uint32_t key : markers) w->markers.push_back({key});
    w->Load();
    w->Frame();
    return w;
}

/// A wall across the x axis at x, 4 m wide and 3 m high.
Box WallAt(float x)
{
    // The bounds are relative to the position, so the near face lies 0.1 m before x: WallAt(1)
    // starts at 0.9 and WallAt(1.5) at 1.4.
    return {{x, 0, 0}, {-0.1f, -2, 0, 0.1f, 2, 3}};
}

// Compares each component with a tolerance of 1e-5. A NaN component makes the vectors unequal,
// because every comparison with NaN is false.
bool Equal(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// The caller's direction is both input and output. It goes in 3 m long and comes back 1.2 m long,
// reversed if the way ahead is blocked. The separate result is the free unit direction, or null if
// both ways are blocked, and in that case the caller's vector still ends reversed. Walls whose
// near face is at 0.9 m count; one at 1.4 m, past the 1.2 m, does not.
TEST(HeroRoom, TheFreeDirectionTurnsBackFromAWallAndLeavesTheCallersVectorAtItsLength)
{
    const struct
    {
        const char* name;
        std::vector<Box> walls;
        MATH_tdst_Vector out, dir;
    } cases[] = {
        {"open", {}, {1, 0, 0}, {1.2f, 0, 0}},
        {"wall ahead", {WallAt(1)}, {-1, 0, 0}, {-1.2f, 0, 0}},
        {"wall behind", {WallAt(-1)}, {1, 0, 0}, {1.2f, 0, 0}},
        {"walls both ways", {WallAt(1), WallAt(-1)}, {0, 0, 0}, {-1.2f, 0, 0}},
        {"wall beyond the probes", {WallAt(1.5f)}, {1, 0, 0}, {1.2f, 0, 0}},
    };
    for (const auto& c : cases)
    {
        auto w = InRoom(c.walls);
        const MATH_tdst_Vector pos{0, 0, 0}, up{0, 0, 1};
        // The result starts at 9,9,9, which no case expects, so a call that leaves it unwritten
        // fails even where null is the right answer.
        MATH_tdst_Vector dir{3, 0, 0}, out{9, 9, 9};
        Kaelor_fn_vFindFreeDirection(w->hero, &out, &pos, &dir, &up);
        EXPECT_TRUE(Equal(out, c.out)) << c.name << ": out " << out.x << "," << out.y << "," << out.z;
        EXPECT_TRUE(Equal(dir, c.dir)) << c.name << ": dir " << dir.x << "," << dir.y << "," << dir.z;
    }
}

// The steps share one world and depend on their order, since each unforced scan is judged by the
// time since the last scan that ran. The forced miss writes -1. 2.9 s later an unforced call over
// the floor is still refused and -1 stays; another 0.2 s makes 3.1 s and the scan finds 7. A
// refused call therefore does not restart the wait.
TEST(HeroRoom, TheGroundScanTakesTheMaterialTypeUnderThePointEveryThreeSeconds)
{
    Box floor{{0, 0, 0}, {-3, -3, -0.5f, 3, 3, 0}};
    floor.materialType = 7;
    auto w = InRoom({floor});
    const MATH_tdst_Vector above{0, 0, 0.5f}, offFloor{5, 0, 0.5f}, high{0, 0, 1.5f};
    const struct
    {
        const char* name;
        MATH_tdst_Vector from;
        int32_t force;
        float wait;
        int32_t material;
    } steps[] = {
        {"forced over the floor", above, 1, 0, 7},
        {"forced off the floor", offFloor, 1, 0, -1},
        {"unforced within 3 s", above, 0, 2.9f, -1},
        {"unforced after 3 s", above, 0, 0.2f, 7},
        {"forced, the floor out of the ray's reach", high, 1, 0, -1},
    };
    for (const auto& s : steps)
    {
        // A step without a wait runs no frame, so its scan happens at the same game time as the
        // step before; only the force flag lets it through.
        if (s.wait > 0) w->Frame(s.wait);
        Kaelor_fnv_ScanGroundMaterial(w->hero, &s.from, s.force);
        EXPECT_EQ(w->Vars().Get(i_GroundMaterial), s.material) << s.name;
    }
}

TEST(HeroRoom, SpaceIsFreeWithoutAnObjectAroundTheBodyOrACeilingOverTheHead)
{
    // The floor's top is at z 0, level with the tested position, and must not itself count as an
    // object in the way.
    const Box floor{{0, 0, 0}, {-3, -3, -0.5f, 3, 3, 0}};
    const struct
    {
        const char* name;
        std::vector<Box> room;
        int32_t free;
    } cases[] = {
        {"floor only", {floor}, 1},
        {"ceiling at 1.5 m", {floor, {{0, 0, 1.5f}, {-2, -2, 0, 2, 2, 0.2f}}}, 0},
        {"ceiling at 2 m", {floor, {{0, 0, 2.0f}, {-2, -2, 0, 2, 2, 0.2f}}}, 1},
        {"a crate at the hip", {floor, {{0.5f, 0, 0}, {-0.2f, -0.2f, 0, 0.2f, 0.2f, 0.8f}}}, 0},
    };
    for (const auto& c : cases)
    {
        auto w = InRoom(c.room);
        const MATH_tdst_Vector pos{0, 0, 0};
        // Neither answer is -1, so a call that writes nothing fails in every case.
        int32_t out = -1;
        Kaelor_fnb_IsSpaceFree(w->hero, &out, &pos);
        EXPECT_EQ(out, c.free) << c.name;
    }
}

MATH_tdst_Vector RoomPosOf(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

// The limit of 0.5 belongs to the standing splash: 0.5 still shows it, 0.6 shows the running one.
// Material 1 at 0.6 is the counter-check, with neither splash and no layer changed.
TEST(HeroRoom, ShallowWaterShowsTheStandingSplashUpToHalfAMetreASecond)
{
    constexpr uint32_t kRunning = 0x2e005b8bu, kStanding = 0x2e005b8du;
    const struct
    {
        uint32_t material;
        float speed;
        bool running, standing;
    } cases[] = {{53, 0.5f, false, true}, {53, 0.6f, true, false}, {53, 0.2f, false, true}, {1, 0.6f, false, false}};
    for (const auto& c : cases)
    {
        // The body sphere sinks 5 cm into the floor: a floor report.
        Box floor{{0, 0, 0}, {-3, -3, -0.5f, 3, 3, 0.05f}};
        // The splash goes by the material id, whereas the ground scan test sets the material type;
        // the two are separate fields of the box.
        floor.materialId = c.material;
        auto w = InRoom({floor}, {kRunning, kStanding});
        // Moving, the hero meets the floor; the frame after sees the speed the
        // case names.
        const MATH_tdst_Vector moving{0, 0.3f, 0}, speed{0, c.speed, 0};
        AI_EvalFunc_DYNSetSpeed_C(w->hero, &moving);
        w->Collide();
        AI_EvalFunc_DYNSetSpeed_C(w->hero, &speed);
        // Every body layer level at 5 (as a glow leaves them).
        for (uint32_t k = 0; k < af_LayerLevel.count; ++k) w->Vars().Set(af_LayerLevel[k], 5.0f);
        w->Frame();
        // A shown splash is recognised by its marker having moved to 0.4 m above the hero, an
        // unshown one by its marker still being at the origin. The hero's position is read after
        // the frame.
        const MATH_tdst_Vector at = RoomPosOf(w->hero), splash{at.x, at.y, at.z + 0.4f}, origin{0, 0, 0};
        EXPECT_TRUE(Equal(RoomPosOf(w->markers[0].object), c.running ? splash : origin))
            << "running splash, material " << c.material << " at " << c.speed;
        EXPECT_TRUE(Equal(RoomPosOf(w->markers[1].object), c.standing ? splash : origin))
            << "standing splash, material " << c.material << " at " << c.speed;
        // On material 53 the frame takes one off each layer level, 5 to 4, except layers 1 and 5,
        // which keep their 5. This holds for both splashes.
        for (uint32_t k = 0; k < af_LayerLevel.count; ++k)
            EXPECT_EQ(w->Vars().Get(af_LayerLevel[k]), c.material == 53 && k != 1 && k != 5 ? 4.0f : 5.0f)
                << "layer " << k << ", material " << c.material;
    }
}

/// A movable box (the kit's content) of 0.4 m at the position.
Box Crate(MATH_tdst_Vector at)
{
    Box crate{at, {-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f}, 1, 0, 0, contentkit::kBoxModelKey};
    const contentkit::EnemyModel model = contentkit::BoxModel();
    // The variables and function keys come from the same box model, so the crate has the push
    // variables that the push test reads back through objects::box::Vars.
    crate.vars = contentkit::EnemyVariables(model);
    crate.functionKeys = model.functionKeys;
    return crate;
}

// A single crate is left alone 1 s after take-off but pushed after 2.5 s, or at 1 s if the keep
// flag is set. Two crates touched together are pushed even at 1 s.
TEST(HeroRoom, ObjectsTouchedRightAfterTakeOffArePushedOnlyTwoAtATime)
{
    const Box right = Crate({0.6f, 0, 0.5f}), left = Crate({-0.6f, 0, 0.5f});
    const struct
    {
        const char* name;
        std::vector<Box> crates;
        float airTime;
        uint32_t keepInteract;
        bool pushed;
    } cases[] = {
        {"one, 1 s after take-off", {right}, 1, 0, false},
        {"one, 2.5 s after take-off", {right}, 2.5f, 0, true},
        {"one, kept on landing", {right}, 1, 1, true},
        {"two, 1 s after take-off", {right, left}, 1, 0, true},
    };
    for (const auto& c : cases)
    {
        auto w = InRoom(c.crates);
        // Taking off is later work: the take-off time is written as the jump would.
        w->Vars().Set(f_AirStartTime, AI_EvalFunc_TIMEGet_C() - c.airTime);
        w->Vars().Set(b_KeepInteractOnLand, c.keepInteract);
        const MATH_tdst_Vector falling{0, 0, -1};
        AI_EvalFunc_DYNSetSpeed_C(w->hero, &falling);
        // The collision pass has to come before the push call, which works on the reports it
        // leaves.
        w->Collide();
        int32_t out = -1;
        Kaelor_fnb_PushAwayObjects(w->hero, &out, 0);
        EXPECT_EQ(out, c.pushed ? 1 : 0) << c.name;
        // Positions are taken between the call and the frame, because the crates make their push
        // step during the frame.
        std::vector<float> before;
        for (const Box& crate : w->room) before.push_back(RoomPosOf(crate.object).x);
        w->Frame();
        for (size_t i = 0; i < w->room.size(); ++i)
        {
            OBJ_tdst_GameObject* crate = w->room[i].object;
            ASSERT_NE(crate, nullptr) << c.name;
            const objects::box::Vars b(AI_InstanceOfObject(crate));
            // The hero stands at x 0, so the sign of a crate's x is the direction away from him:
            // the crate at 0.6 must go to +x, the one at -0.6 to -x.
            const float away = before[i] > 0 ? 1.0f : -1.0f;
            EXPECT_EQ(b.Get(objects::box::mb_Pushing), c.pushed ? 1 : 0) << c.name << " " << i;
            if (!c.pushed) continue;
            const MATH_tdst_Vector dir = b.Get(objects::box::mv_PushDir);
            EXPECT_TRUE(Equal(dir, {away, 0, 0})) << c.name << " " << i << ": pushed straight away from him";
            // The push moves a crate at 2 m/s, so one frame shifts it by 2 * kFrame along its
            // direction.
            EXPECT_NEAR(RoomPosOf(crate).x - before[i], away * 2.0f * herotest::kFrame, 1e-4f)
                << c.name << " " << i << ": a frame of its push step";
        }
    }
}

// Each frame moves the carrier's last position into the previous vector and stores the new one.
// After the first frame the pair is 2 and null; with the carrier moved to x 3 it is 3 and 2.
// Design flag 1 makes a carrier, and 16 on top of it makes it refuse, which leaves both vectors
// null as for a plain object.
TEST(HeroRoom, TheFatherVectorsFollowACarrierWhileItCarries)
{
    const struct
    {
        const char* name;
        uint16_t design;
        bool carried;
    } cases[] = {{"carrier", 1, true}, {"plain object", 0, false}, {"carrier that refuses", 1 | 16, false}};
    for (const auto& c : cases)
    {
        // The platform reaches under the hero, whose ground movement would
        // otherwise start a fall and leave the father.
        Box platform{{2, 0, 0}, {-2.5f, -1, -0.2f, 1, 1, 0}};
        platform.designFlags = c.design;
        auto w = InRoom({platform});
        OBJ_tdst_GameObject* carrier = w->room[0].object;
        Kaelor_fnv_AttachToCarrier(w->hero, carrier);
        w->Frame();
        const MATH_tdst_Vector zero{0, 0, 0}, first{2, 0, 0}, second{3, 0, 0};
        EXPECT_TRUE(Equal(w->Vars().Get(v_FatherPos), c.carried ? first : zero)) << c.name;
        EXPECT_TRUE(Equal(w->Vars().Get(v_FatherPosPrev), zero)) << c.name;
        AI_EvalFunc_OBJSetPos_C(carrier, &second);
        w->Frame();
        EXPECT_TRUE(Equal(w->Vars().Get(v_FatherPos), c.carried ? second : zero)) << c.name;
        EXPECT_TRUE(Equal(w->Vars().Get(v_FatherPosPrev), c.carried ? first : zero)) << c.name;
        // The cases that were never carried have no carrying to end, so they stop here.
        if (!c.carried) continue;
        // A father that stops carrying leaves both vectors null.
        AI_EvalFunc_OBJSetDesignFlags_C(carrier, 0, 1);
        // One frame must clear both vectors at once; an ordinary shift would have left the
        // previous one at x 3.
        w->Frame();
        EXPECT_TRUE(Equal(w->Vars().Get(v_FatherPos), zero)) << c.name;
        EXPECT_TRUE(Equal(w->Vars().Get(v_FatherPosPrev), zero)) << c.name;
    }
}

TEST(HeroRoom, TheSetupCentresTheBodyZoneHalfAMetreUp)
{
    auto w = InRoom({WallAt(5)});
    // Zone 0 is the body zone. It is read after the first frame, so the check covers loading and
    // that frame together.
    const MATH_tdst_Vector c = AI_EvalFunc_COLGetZoneCenter_C(w->hero, 0);
    EXPECT_TRUE(Equal(c, {0, 0, 0.5f})) << c.x << "," << c.y << "," << c.z;
}
}  // namespace
