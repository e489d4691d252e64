// The hero's services that look at the world, in a kit-written room of box
// collision objects: the free direction, the ground material under a point
// and the head room above a position.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using Box = HeroWorld::RoomBox;
constexpr uint32_t kNoKey = 0xFFFFFFFFu;

/// A loaded, activated hero at the origin after its first frame, in the room.
std::unique_ptr<HeroWorld> InRoom(const std::vector<Box>& room)
{
    auto w = std::make_unique<HeroWorld>();
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->room = room;
    w->Load();
    w->Frame();
    return w;
}

/// A wall across the x axis at x, 4 m wide and 3 m high.
Box WallAt(float x)
{
    return {{x, 0, 0}, {-0.1f, -2, 0, 0.1f, 2, 3}};
}

bool Equal(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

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
        MATH_tdst_Vector dir{3, 0, 0}, out{9, 9, 9};
        Kaelor_fn_vFindFreeDirection(w->hero, &out, &pos, &dir, &up);
        EXPECT_TRUE(Equal(out, c.out)) << c.name << ": out " << out.x << "," << out.y << "," << out.z;
        EXPECT_TRUE(Equal(dir, c.dir)) << c.name << ": dir " << dir.x << "," << dir.y << "," << dir.z;
    }
}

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
        if (s.wait > 0) w->Frame(s.wait);
        Kaelor_fnv_ScanGroundMaterial(w->hero, &s.from, s.force);
        EXPECT_EQ(w->Vars().Get(i_GroundMaterial), s.material) << s.name;
    }
}

TEST(HeroRoom, SpaceIsFreeWithoutAnObjectAroundTheBodyOrACeilingOverTheHead)
{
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
        int32_t out = -1;
        Kaelor_fnb_IsSpaceFree(w->hero, &out, &pos);
        EXPECT_EQ(out, c.free) << c.name;
    }
}
}  // namespace
