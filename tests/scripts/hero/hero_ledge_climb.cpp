// The ledge climb check as the ground movement runs it: the hero, looking
// along -y, stands against a wall whose near face lies at y = -0.6 and whose
// top edge (a line event facing the hero) lies at the given height, and
// pushes the stick fully toward it; each frame's collisions give the wall's
// report to the next.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace ledgeclimbtest
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
constexpr uint32_t kLedgeClimbGround = 0xbb000013u, kClimb = 0x0a0001fau;
using herotest::kFrame;

struct Wall
{
    float height;
    uint32_t flags = 0x1;
    float thickness = 2.0f;
    bool blockedBehind = false;  ///< a taller block 0.3 behind the wall
    bool climbsEnd = false;      ///< the climb actions play once (10 frames)
    /// Not 0: the climb actions carry the hero this far up and ahead, and the
    /// floor beyond the wall lies this deep (kNoFloor: none).
    float climbUp = 0.0f, climbAhead = 0.0f, farDepth = 0.0f;
    uint32_t materialFlags = 0;  ///< the wall's game material flags
};
constexpr float kNoFloor = 100.0f;

std::unique_ptr<HeroWorld> Facing(const Wall& wall)
{
    auto w = std::make_unique<HeroWorld>();
    w->model.freeRoot = true;
    for (uint32_t key : {kClimb, 0xbb000016u, 0xbb000028u, 0xbb000019u, 0xbb000014u, 0x057cc9bfu})
        w->model.functionKeys.push_back(key);
    for (uint16_t a : {48, 54, 69, 70}) w->model.actions.push_back({a});
    for (uint16_t a : {366, 367})
    {
        w->model.actions.push_back({a, 10, 0, 0, !wall.climbsEnd});
        w->model.actions.back().rootTravel = {0, -wall.climbAhead, wall.climbUp};
    }
    for (uint16_t a : {59, 372, 437, 197, 198}) w->model.actions.push_back({a});
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    const float y0 = -0.6f, y1 = y0 - wall.thickness;
    Box block{{0, 0, 0}, {-4, y1, 0, 4, y0, wall.height}};
    block.materialFlags = wall.materialFlags;
    block.lineEvents.push_back({1, wall.flags, {-4, y0, wall.height}, {4, y0, wall.height}, {0, 1, 0}});
    w->room = {{{0, 0, 0}, {-4, wall.farDepth != 0.0f ? y1 : -4.0f, -0.2f, 4, 4, 0}}, block};
    if (wall.farDepth != 0.0f && wall.farDepth != kNoFloor)
        w->room.push_back({{0, 0, -wall.farDepth}, {-4, -8, -0.2f, 4, y1, 0}});
    if (wall.blockedBehind) w->room.push_back({{0, 0, 0}, {-4, y1 - 0.6f, 0, 4, y1 - 0.3f, wall.height + 1}});
    // The interactive-object manager the edge step asks about an object's type.
    objectstest::AddManagers(*w);
    w->Load();
    w->Frame(kFrame);
    // Against the wall: the body sphere (radius 0.5) just meets its face.
    const MATH_tdst_Vector at{0, -0.11f, 0};
    AI_EvalFunc_OBJSetPos_C(w->hero, &at);
    return w;
}

/// Pushes the stick toward the wall for at most the frames; answers whether
/// the climb started.
bool Push(HeroWorld& w, int frames)
{
    w.pad.Stick(0, 1);
    for (int i = 0; i < frames && Slot2(w) != kClimb; ++i)
    {
        w.Frame(kFrame);
        w.Collide();
    }
    return Slot2(w) == kClimb;
}

TEST(HeroLedgeClimb, TheEdgesHeightChoosesTheClimb)
{
    const struct
    {
        float height;
        int32_t action;  ///< 0: no climb
    } cases[] = {{0.7f, 0}, {1.0f, 366}, {1.5f, 366}, {1.51f, 367}, {2.5f, 367}, {2.51f, 0}};
    for (const auto& c : cases)
    {
        auto w = Facing({c.height});
        ViewCamera camera;
        const bool climbed = Push(*w, 40);
        EXPECT_EQ(climbed, c.action != 0) << c.height;
        if (!climbed) continue;
        Vars v = w->Vars();
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), c.action) << c.height;
        EXPECT_EQ(v.Get(mi_BhvSubState), 1033) << c.height;
        EXPECT_EQ(v.Get(mf_ClimbStartTime), AI_EvalFunc_TIMEGet_C()) << c.height;
        const MATH_tdst_Vector move = v.Get(mv_MoveDir);
        EXPECT_EQ(move.x * move.x + move.y * move.y + move.z * move.z, 0.0f) << c.height;
    }
}

TEST(HeroLedgeClimb, AWallOfASlipperyMaterialIsNeverClimbed)
{
    const struct
    {
        uint32_t materialFlags;
        bool climbs;
    } cases[] = {{0, true}, {0x200, false}, {0x20, false}, {0x220, false}, {0x100, true}};
    for (const auto& c : cases)
    {
        Wall wall{1.2f};
        wall.materialFlags = c.materialFlags;
        auto w = Facing(wall);
        ViewCamera camera;
        EXPECT_EQ(Push(*w, 40), c.climbs) << std::hex << c.materialFlags;
    }
}

TEST(HeroLedgeClimb, AtTheClimbsEndTheHeroWalksOnByTheStick)
{
    auto w = Facing({1.2f, 0x1, 2.0f, false, true});
    ViewCamera camera;
    ASSERT_TRUE(Push(*w, 40));
    w->pad.Release();
    for (int i = 0; i < 5; ++i)
    {
        w->Animate();
        w->Frame(kFrame);
    }
    EXPECT_EQ(Slot2(*w), kClimb) << "the climb plays";
    for (int i = 0; i < 10 && Slot2(*w) == kClimb; ++i)
    {
        w->Animate();
        w->Frame(kFrame);
    }
    Vars v = w->Vars();
    EXPECT_EQ(Slot2(*w), kLedgeClimbGround);
    EXPECT_EQ(v.Get(mi_BhvState), 3);
    EXPECT_EQ(v.Get(mi_BhvSubState), 1031);
    EXPECT_EQ(v.Get(i_MoveAction), 0) << "the stick at rest: standing";
    EXPECT_EQ(v.Get(i_PrevMoveAction), -2);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), v.GetI(ai_MoveActions, v.Get(i_Posture), 0));
}

TEST(HeroLedgeClimb, AWallTopNeedsRoomBehindIt)
{
    const struct
    {
        bool blocked;
        bool climbs;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases)
    {
        auto w = Facing({1.2f, 0x40000, 0.2f, c.blocked});
        ViewCamera camera;
        EXPECT_EQ(Push(*w, 40), c.climbs) << c.blocked;
        EXPECT_EQ(w->Vars().Get(mb_ClimbOverWall), c.climbs ? 1 : 0) << c.blocked;
    }
}

TEST(HeroLedgeClimb, AnInteractiveObjectsEdgeWaitsForFourTenthsOfPushing)
{
    const struct
    {
        int32_t type;
        bool waits;
    } cases[] = {{0, false}, {2, true}};
    for (const auto& c : cases)
    {
        auto w = Facing({1.2f});
        ViewCamera camera;
        // The wall (room box 1, the edge's owner) registered under the type.
        if (c.type) IO_Manager_fnv_AddObject(w->Other(objectstest::kIoManagerKey), c.type, w->room.at(1).object);
        ASSERT_EQ(IO_Manager_fni_GetObjectType(w->Other(objectstest::kIoManagerKey), w->room.at(1).object), c.type);
        const float start = AI_EvalFunc_TIMEGet_C();
        ASSERT_TRUE(Push(*w, 90)) << c.type;
        const float pushed = AI_EvalFunc_TIMEGet_C() - start;
        EXPECT_EQ(pushed >= 0.4f, c.waits) << c.type << ": " << pushed;
        EXPECT_LT(pushed, 0.5f) << c.type;
    }
}

TEST(HeroLedgeClimb, AtTheClimbsEndTheEdgeDecidesBetweenWalkingOnFallingHangingAndTheEdgeWalk)
{
    // The climb carries the hero 1.2 m up onto the edge. Over a thin wall top
    // (flags 0x40000) the probe 1 m ahead looks 3.5 m down: ground found
    // within 1.5 m, or flat ground deeper, lets him fall; nothing within
    // 3.5 m hangs him on the far side (action 372, hang type 32). An edge of
    // flags 2 starts the edge walk along it; an ordinary one walks on.
    constexpr uint32_t kAir = 0xbb000016u, kOrient = 0xbb000014u, kHang = 0xbb000019u;
    const struct
    {
        const char* name;
        uint32_t flags;
        float thickness, farDepth;
        uint32_t track;
        int32_t action, state, subState;
    } cases[] = {
        {"a wall top, ground 1.4 m below the probe: fall", 0x40000, 0.2f, 0.2f, kAir, 59, 4, 1042},
        {"a wall top, flat ground 2.5 m below: fall", 0x40000, 0.2f, 1.3f, kAir, 59, 4, 1042},
        {"a wall top, nothing within 3.5 m: hang", 0x40000, 0.2f, kNoFloor, kHang, 372, 7, 1073},
        {"an edge of flags 2: the edge walk", 0x2, 2.0f, 0.0f, kOrient, 197, 8, 1081},
        {"an ordinary edge: walking on", 0x1, 2.0f, 0.0f, kLedgeClimbGround, -1, 3, 1031},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Wall wall{1.2f, c.flags, c.thickness};
        wall.climbsEnd = true;
        wall.climbUp = 1.2f;
        wall.climbAhead = 0.49f;
        wall.farDepth = c.farDepth;
        auto w = Facing(wall);
        ViewCamera camera;
        ASSERT_TRUE(Push(*w, 40));
        w->pad.Release();
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(b_DropCheckEdge), c.flags == 0x40000 ? 1 : 0);
        EXPECT_EQ(v.Get(b_DropToEdgeWalk), c.flags == 0x2 ? 1 : 0);
        int frames = 0;
        while (Slot2(*w) == kClimb && frames < 20)
        {
            w->Animate();
            w->Frame(kFrame);
            ++frames;
        }
        EXPECT_EQ(frames, 11) << "the climb's ten frames, then the one that finds it ended";
        EXPECT_NEAR(PosOf(w->hero).z, 1.2f, 1e-3f) << "on the edge";
        EXPECT_EQ(Slot2(*w), c.track);
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero),
                  c.action >= 0 ? c.action : v.GetI(ai_MoveActions, v.Get(i_Posture), 0));
        EXPECT_EQ(v.Get(i_State), c.state);
        EXPECT_EQ(v.Get(i_SubState), c.subState);
        EXPECT_EQ(v.Get(b_DropCheckEdge), 0) << "both flags spent";
        EXPECT_EQ(v.Get(b_DropToEdgeWalk), 0);
        if (c.action == 372)
        {
            EXPECT_EQ(v.Get(mi_HangType), 32);
        }
    }
}

}  // namespace ledgeclimbtest
