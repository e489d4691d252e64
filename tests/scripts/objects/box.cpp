// Movable boxes on the encounter kit world with the interactive-object
// registry and the engine's collision responses: registration, push steps,
// the holder's leash, drops of plain and physics boxes, the grab lengths,
// the dynamics' rest test, the face contacts, tipping over an edge, falling
// and landing, the grid marks and the dust.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFdynrotation.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/ParticleWriter.h"
#include "contentkit/TrapWriter.h"
#include "scripts/encounters/objects/BoxProcs.h"
#include "scripts/encounters/objects/BoxVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/FlowParticles.h"
#include "sdk/ARRays/ARRtable.h"
#include "engine/WORld/WORworld.h"

namespace box_test
{
using namespace objects::box;
using encountertest::EncounterWorld;
using encountertest::V;

/// The kit world with the registry, boxes standing on the floor by a body
/// zone and the engine's collision responses, as in play.
void AsInPlay(EncounterWorld& w)
{
    w.objectManagers = true;
    w.e.otherBodies = true;
    w.e.world.collisionResponses = true;
}

constexpr uint32_t kHandler = 0xb600246au, kPushed = 0xb600246cu, kFall = 0xb600246bu, kDelayedDrop = 0x7b029981u;

struct BoxWorld
{
    /// A box of the content at (2, 0, 0); with a holder, a kit actor beside it.
    explicit BoxWorld(contentkit::EnemyModel content = contentkit::BoxModel(), bool holder = false)
    {
        // The box stands on the floor by a body zone.
        AsInPlay(w);
        index = w.AddBox(content, {2, 0, 0});
        if (holder) actor = w.e.AddActor({2, 1, 0});
        w.Load();
        box = w.e.others.at(index);
        w.Frame();
    }
    Vars B() const { return Vars(AI_InstanceOfObject(box)); }
    uint32_t Slot(int slot) const { return EncounterWorld::SlotKey(box, slot); }
    OBJ_tdst_GameObject* Holder() const { return w.e.actors.at(actor); }
    void Send(int32_t id)
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        AI_EvalFunc_MSGSend_C(box, &m);
    }
    EncounterWorld w;
    size_t index = 0, actor = 0;
    OBJ_tdst_GameObject* box = nullptr;
};

TEST(Box, ALoadedBoxIsRegisteredAtRestWithItsHandler)
{
    BoxWorld b;
    EXPECT_EQ(IO_Manager_fni_GetObjectType(b.w.io, b.box), 1);
    EXPECT_EQ(b.Slot(0), kHandler);
    EXPECT_EQ(b.Slot(2), 0u);
    EXPECT_EQ(b.B().Get(mi_BoxState), 0);
    const V start = b.B().Get(mv_StartPos);
    EXPECT_EQ(start.x, 2.0f);
    EXPECT_EQ(IO_Box_fnv_IsFree(b.box), 1);
    EXPECT_EQ(AI_EvalFunc_DYNIsAtRest_C(b.box), 1);
}

TEST(Box, APushStepMovesThePushedWayByPointThreeThenPausesTwoSecondsAndRests)
{
    BoxWorld b;
    IO_Box_fnv_Push(b.box, {3, 0, 0});
    EXPECT_EQ(b.Slot(2), kPushed);
    const float start = AI_EvalFunc_TIMEGet_C();
    float reached = -1.0f, rested = -1.0f;
    for (int i = 0; i < 240 && rested < 0.0f; ++i)
    {
        b.w.Frame();
        const V at = enemy::PosOf(b.box);
        EXPECT_NEAR(at.y, 0.0f, 1e-5f);
        EXPECT_LE(at.x, 2.3f + 1e-4f) << "never beyond the step";
        if (reached < 0.0f && std::fabs(at.x - 2.3f) < 1e-4f) reached = AI_EvalFunc_TIMEGet_C() - start;
        if (b.Slot(2) == 0u) rested = AI_EvalFunc_TIMEGet_C() - start;
    }
    // 0.3 at 2 a second, then the 2 s pause.
    EXPECT_NEAR(reached, 0.15f, 0.02f);
    EXPECT_NEAR(rested, 2.15f, 0.04f);
    EXPECT_EQ(b.B().Get(mb_Pushing), 0);
    EXPECT_EQ(b.B().Get(mi_BoxState), 0);
}

TEST(Box, APushWithoutAFiniteDirectionIsRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const V& d : {V{nan, 0, 0}, V{inf, 0, 0}, V{0, 0, 0}})
    {
        BoxWorld b;
        IO_Box_fnv_Push(b.box, d);
        b.w.Frame();
        EXPECT_EQ(b.Slot(2), 0u) << d.x;
        EXPECT_EQ(b.B().Get(mb_Pushing), 0) << d.x;
        const V at = enemy::PosOf(b.box);
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << d.x;
    }
}

TEST(Box, AHeldBoxDraggedBeyondItsLeashIsLetGoOnceWithOne202)
{
    contentkit::EnemyModel m = contentkit::BoxModel();
    m.Set(mb_LeashOn, 1);
    m.Set(mf_LeashLength, 1.0f);
    m.Set(mi_NoticeKey, 77);
    BoxWorld b(m, true);
    b.w.Listen(b.Holder());
    float length = 0.0f;
    IO_Box_fnv_Grab(b.box, &length);
    EXPECT_EQ(b.Slot(2), kPushed);
    EncounterWorld::Hang(b.box, b.Holder());
    EncounterWorld::Take(b.Holder());
    int lets = 0, notices = 0;
    for (int i = 0; i < 60; ++i)
    {
        // The holder walks away along +y, 0.05 a frame, dragging the box.
        V at = enemy::PosOf(b.Holder());
        at.y += 0.05f;
        AI_EvalFunc_OBJSetPos_C(b.Holder(), &at);
        b.w.Frame();
        for (const AI_tdst_Message& msg : EncounterWorld::Take(b.Holder()))
        {
            if (msg.l_Id == 2 && msg.l_Int1 == 202)
            {
                ++lets;
                EXPECT_EQ(msg.ul_Object2, enemy::RefOf(b.box));
                const V at = enemy::PosOf(b.box);
                EXPECT_GE(at.y, 1.0f) << "let go at the leash, not before";
            }
            if (msg.l_Id == 2 && msg.l_Int1 == 352 && msg.l_Int2 == 77) ++notices;
        }
    }
    EXPECT_EQ(lets, 1);
    EXPECT_EQ(notices, 1) << "the notice goes with it";
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(b.box), nullptr);
    EXPECT_EQ(b.Slot(2), 0u);
}

TEST(Box, ADropMovesOnlyAPhysicsBoxOutOfRest)
{
    struct Case
    {
        const char* name;
        bool physics;
        float delay;
        int32_t state;
        uint32_t track;
        int32_t free;
    };
    const Case cases[] = {
        {"plain box: ignored", false, 0.0f, 0, 0u, 1},
        {"physics box: falls at once", true, 0.0f, 2, kFall, 0},
        {"physics box with a delay: waits", true, 5.0f, 2, kDelayedDrop, 0},
    };
    for (const Case& c : cases)
    {
        contentkit::EnemyModel m = contentkit::BoxModel(c.physics);
        m.Set(mf_DropDelay, c.delay);
        BoxWorld b(m);
        b.Send(106);
        b.w.Frame();
        EXPECT_EQ(b.B().Get(mi_BoxState), c.state) << c.name;
        EXPECT_EQ(b.Slot(2), c.track) << c.name;
        EXPECT_EQ(IO_Box_fnv_IsFree(b.box), c.free) << c.name;
    }
}

TEST(Box, TheOtherGrabLength)
{
    const struct
    {
        float given, other;
    } cases[] = {{2.0f, 1.0f}, {1.0f, 2.0f}, {1.5f, 2.0f}, {2.0001f, 2.0f}};
    BoxWorld b;
    for (const auto& c : cases)
    {
        float out = -1.0f;
        IO_Box_fnv_OtherLength(b.box, &out, c.given);
        EXPECT_EQ(out, c.other) << c.given;
    }
}

TEST(Box, AMessageOf111TakesTheBoxOutOfPlayForGood)
{
    BoxWorld b(contentkit::BoxModel(true));
    b.Send(111);
    b.w.Frame();
    EXPECT_EQ(b.Slot(0), 0u);
    EXPECT_EQ(IO_Manager_fni_GetObjectType(b.w.io, b.box), 0);
    b.Send(106);
    b.w.Frame();
    EXPECT_EQ(b.B().Get(mi_BoxState), 0) << "no more messages: the drop does not reach it";
    EXPECT_EQ(b.Slot(2), 0u);
}
}  // namespace box_test

namespace box_test
{
constexpr uint32_t kTip = 0x7b01b361u, kDustKey = 0x870053f4u;
constexpr int32_t kEmissionOff = 0x40000;

/// Boxes on the kit floor (top at z 0, x up to 5) with a lower floor 2 m
/// down beyond its east edge, walls as given, a grid over the floor when
/// asked, the dust emitter; each box's index in e.others.
struct Yard
{
    explicit Yard(std::vector<std::pair<contentkit::EnemyModel, V>> boxes,
                  std::vector<herotest::HeroWorld::RoomBox> walls = {}, bool grid = false)
    {
        AsInPlay(w);
        w.e.world.room.push_back({{8, 0, -2}, {-3, -5, -0.2f, 3, 5, 0}});
        for (const auto& wall : walls) w.e.world.room.push_back(wall);
        if (grid) w.e.Grid({"........", "........", "........", "........"}, 0, -2);
        herotest::HeroWorld::Marker dust{kDustKey};
        dust.particles = contentkit::ParticleGenerator{};
        dust.particles->flags |= kEmissionOff;  // not emitting until a box moves
        w.e.world.markers.push_back(dust);
        for (const auto& [content, at] : boxes) index.push_back(w.AddBox(content, at));
        w.Load();
        w.Frame();
    }
    OBJ_tdst_GameObject* Box(size_t i = 0) const { return w.e.others.at(index.at(i)); }
    Vars B(size_t i = 0) const { return Vars(AI_InstanceOfObject(Box(i))); }
    OBJ_tdst_GameObject* Dust() const { return w.e.world.markers.at(0).object; }
    bool DustOn() const { return !(AI_EvalFunc_SFXParticleGetFlags_C(Dust()) & kEmissionOff); }
    int32_t CanMove(V d, size_t i = 0) const
    {
        int32_t out = -1;
        IO_Box_fnv_CanMove(Box(i), &out, d);
        return out;
    }
    /// A push step of the box along d, run until it ends (at most 4 s).
    void PushStep(V d, size_t i = 0)
    {
        IO_Box_fnv_Push(Box(i), d);
        for (int f = 0; f < 240 && EncounterWorld::SlotKey(Box(i), 2) == kPushed; ++f) w.Frame();
    }
    EncounterWorld w;
    std::vector<size_t> index;
};

TEST(Box, AContactOnAFaceRefusesPushesTowardItAndMovingAwayLeavesOnlyTheLeadingFace)
{
    // A wall 0.6 m east of the box (its west side at 2.5): one push step
    // east brings the box against it.
    Yard y({{contentkit::BoxModel(), V{2, 0, 0}}}, {{{2.6f, 0, 0}, {-0.1f, -2, 0, 0.1f, 2, 2}}});
    const struct
    {
        V d;
        int32_t free;
    } before[] = {{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, -1, 0}, 1}, {{0, 0, 1}, 1}},
      against[] = {{{1, 0, 0}, 0}, {{0.8f, 0.6f, 0}, 0}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, -1, 0}, 1}, {{0, 0, 1}, 1}};
    for (const auto& c : before) EXPECT_EQ(y.CanMove(c.d), c.free) << "at rest, " << c.d.x << "," << c.d.y << "," << c.d.z;
    y.PushStep({1, 0, 0});
    ASSERT_GT(enemy::PosOf(y.Box()).x, 2.2f);
    for (const auto& c : against)
        EXPECT_EQ(y.CanMove(c.d), c.free) << "against the wall, " << c.d.x << "," << c.d.y << "," << c.d.z;
    EXPECT_EQ(y.B().Get(mao_FaceContact, kSide), enemy::RefOf(y.w.e.world.room.at(2).object)) << "the wall on the +x face";
    // Pushed away west (0.6 m, clear of the wall): the face that leads is
    // the other one; the wall's contact goes.
    y.PushStep({-1, 0, 0});
    y.PushStep({-1, 0, 0});
    for (int32_t f = 0; f < kFaces; ++f) EXPECT_EQ(y.B().Get(mao_FaceContact, f), 0u) << f;
    EXPECT_EQ(y.CanMove({1, 0, 0}), 1);
}

/// Whether the states run 0, 1 (tipped), then only 1 and 2 (a box that
/// catches an edge as it falls tips off it again), ending with 2 and, when
/// it rests, 0.
bool TippedAndFell(const std::vector<int32_t>& states, bool rests)
{
    const std::vector<int32_t> head{0, 1}, tail = rests ? std::vector<int32_t>{2, 0} : std::vector<int32_t>{2};
    if (states.size() < head.size() + tail.size()) return false;
    if (!std::equal(head.begin(), head.end(), states.begin())) return false;
    if (!std::equal(tail.rbegin(), tail.rend(), states.rbegin())) return false;
    return std::all_of(states.begin() + 2, states.end() - std::ptrdiff_t(tail.size()),
                       [](int32_t s) { return s == 1 || s == 2; });
}

TEST(Box, PushedOverTheEdgeOnlyAPhysicsBoxWhoseCentreLeavesTheFloorTipsFallsLandsAndRests)
{
    // The floor ends at x 5; the box is 1 wide. Two push steps (0.6 m) take
    // it from its start: from 4.7 its centre ends 0.3 beyond the edge, from
    // 4.3 0.1 short of it with 0.4 of the box beyond.
    const struct
    {
        const char* name;
        bool physics;
        float start;
        bool tips;
    } cases[] = {
        {"physics box, centre beyond the edge", true, 4.7f, true},
        {"physics box, centre over the floor", true, 4.3f, false},
        {"plain box, centre beyond the edge", false, 4.7f, false},
    };
    for (const auto& c : cases)
    {
        contentkit::EnemyModel m = contentkit::BoxModel(c.physics);
        m.Set(mi_NoticeKey, 31);
        Yard y({{m, V{c.start, 0, 0}}});
        y.w.Listen(y.w.Hero());
        EncounterWorld::Take(y.w.Hero());
        std::vector<int32_t> states{0};
        int notices = 0, busyFrames = 0;
        IO_Box_fnv_Push(y.Box(), {1, 0, 0});
        for (int f = 0; f < 300; ++f)
        {
            // A second step while the first one waits.
            if (f == 20) IO_Box_fnv_Push(y.Box(), {1, 0, 0});
            y.w.Frame();
            const int32_t st = y.B().Get(mi_BoxState);
            if (st != states.back()) states.push_back(st);
            if (IO_Box_fnv_IsFree(y.Box()) == 0) ++busyFrames;
            for (const AI_tdst_Message& msg : EncounterWorld::Take(y.w.Hero()))
                if (msg.l_Id == 2 && msg.l_Int1 == 352 && msg.l_Int2 == 31) ++notices;
        }
        const V at = enemy::PosOf(y.Box());
        if (c.tips)
        {
            EXPECT_TRUE(TippedAndFell(states, true)) << c.name << ": " << ::testing::PrintToString(states);
            EXPECT_NEAR(at.z, -2.0f, 1e-3f) << c.name << ": on the lower floor";
            EXPECT_GT(at.x, 5.0f) << c.name;
            EXPECT_GT(busyFrames, 0) << c.name << ": not free while it tips and falls";
            EXPECT_EQ(notices, 1) << c.name << ": the notice as it tips";
        }
        else
        {
            EXPECT_EQ(states, (std::vector<int32_t>{0})) << c.name;
            EXPECT_EQ(busyFrames, 0) << c.name;
            EXPECT_EQ(notices, 0) << c.name;
        }
        if (c.physics && !c.tips)
        {
            EXPECT_NEAR(at.x, c.start + 0.6f, 1e-3f) << c.name << ": both steps made";
            EXPECT_NEAR(at.z, 0.0f, 1e-3f) << c.name << ": still on the floor";
        }
        EXPECT_EQ(y.w.SlotKey(y.Box(), 2), 0u) << c.name;
        EXPECT_EQ(IO_Box_fnv_IsFree(y.Box()), 1) << c.name;
    }
}

TEST(Box, TheGridUnderTheBoxMovesWithItAndALostCellIsStampedAgain)
{
    contentkit::EnemyModel m = contentkit::BoxModel();
    m.Set(mb_MarksGrid, 1);
    m.Set(mi_GridValue, 5);
    m.Set(mi_FootprintMode, 3);  // a 1.5 m square
    Yard y({{m, V{2.5f, 0.5f, 0}}}, {}, true);
    auto cell = [&](float x, float yy) {
        const V p{x, yy, 0};
        return AI_EvalFunc_GRIDGetCellValue_C(y.Box(), &p);
    };
    // The square 1.75..3.25 by -0.25..1.25 covers cells 1 to 3 by -1 to 1.
    for (float x : {1.5f, 2.5f, 3.5f})
        for (float yy : {-0.5f, 0.5f, 1.5f}) EXPECT_EQ(cell(x, yy), 5) << x << "," << yy;
    EXPECT_EQ(cell(0.5f, 0.5f), 8) << "the hero's cell holds the fight manager's mark only";
    EXPECT_EQ(cell(4.5f, 0.5f), 0);
    // A cell under it that lost the value gets it back within eleven frames.
    const V lost{2.5f, 0.5f, 0};
    AI_EvalFunc_GRIDSetCellValue_C(y.Box(), &lost, 0);
    for (int f = 0; f < 11; ++f) y.w.Frame();
    EXPECT_EQ(cell(2.5f, 0.5f), 5) << "stamped again";
    // Four push steps east (1.2 m): the square moves from cells 1..3 to 2..4.
    for (int i = 0; i < 4; ++i) y.PushStep({1, 0, 0});
    y.w.Frame();
    EXPECT_NEAR(enemy::PosOf(y.Box()).x, 3.7f, 1e-3f);
    EXPECT_EQ(cell(1.5f, 0.5f), 0) << "left behind";
    EXPECT_EQ(cell(2.5f, 0.5f), 5);
    EXPECT_EQ(cell(3.5f, 0.5f), 5);
    EXPECT_EQ(cell(4.5f, 0.5f), 5) << "reached";
    EXPECT_EQ(cell(4.5f, 1.5f), 5) << "reached";
    EXPECT_EQ(cell(4.5f, -0.5f), 5) << "reached";
}

TEST(Box, DustFollowsTheTrailingEdgeOfAMovingBoxAndStopsWhenItStands)
{
    // The hero stands at the origin; the box 2 m east of him. Along the way
    // to him the extent along is the other grab length (2, the grabbed one
    // being 0); across it the other length is the width (0.4 x 2 = 0.8).
    const struct
    {
        const char* name;
        V d;
        float behind, width;
    } cases[] = {{"away from the hero", {1, 0, 0}, 1.0f, 0.0f}, {"across his way", {0, 1, 0}, 0.0f, 0.8f}};
    for (const auto& c : cases)
    {
        Yard y({{contentkit::BoxModel(), V{2, 0, 0}}});
        EXPECT_FALSE(y.DustOn()) << c.name;
        IO_Box_fnv_Push(y.Box(), c.d);
        y.w.Frame();
        y.w.Frame();
        ASSERT_TRUE(y.DustOn()) << c.name;
        const V box = enemy::PosOf(y.Box()), dust = enemy::PosOf(y.Dust());
        EXPECT_NEAR(dust.x, box.x - c.d.x * c.behind, 1e-4f) << c.name;
        EXPECT_NEAR(dust.y, box.y - c.d.y * c.behind, 1e-4f) << c.name;
        EXPECT_NEAR(dust.z, box.z + 0.1f, 1e-4f) << c.name;
        EXPECT_NEAR(AI_EvalFunc_SFXParticleGetParam_C(y.Dust(), 1), c.width, 1e-5f) << c.name;
        EXPECT_NEAR(AI_EvalFunc_SFXParticleGetParam_C(y.Dust(), 2), 0.1f, 1e-6f) << c.name;
        // The step ends (0.3 m), the box waits: no more dust.
        for (int f = 0; f < 20; ++f) y.w.Frame();
        EXPECT_FALSE(y.DustOn()) << c.name;
    }
}
}  // namespace box_test

namespace box_test
{
/// Two push steps east 20 frames apart from a box 0.3 m from the floor's
/// edge (the second waiting on the edge), then frames up to the count: the
/// box's states in the order they came.
std::vector<int32_t> PushedOffTheEdge(EncounterWorld& w, OBJ_tdst_GameObject* box, int frames)
{
    IO_Box_fnv_Push(box, {1, 0, 0});
    std::vector<int32_t> states{0};
    for (int f = 0; f < frames; ++f)
    {
        if (f == 20) IO_Box_fnv_Push(box, {1, 0, 0});
        w.Frame();
        const int32_t st = Vars(AI_InstanceOfObject(box)).Get(mi_BoxState);
        if (st != states.back()) states.push_back(st);
    }
    return states;
}

TEST(Box, AFallingBoxKeepsFallingOnAnActorAndLandsOnAnythingElse)
{
    // A kit figure 1.8 m tall on a floor 4 m down under the edge: an actor
    // (custom bit 2) or another object. The box goes over the edge onto it.
    for (const uint8_t custom : {uint8_t(2), uint8_t(1)})
    {
        EncounterWorld w;
        AsInPlay(w);
        w.e.world.room.push_back({{8, 0, -4}, {-3, -5, -0.2f, 3, 5, 0}});
        const size_t figure = w.e.AddActor({5.9f, 0, -4}, custom);
        const size_t i = w.AddBox(contentkit::BoxModel(true), {4.7f, 0, 0});
        w.Load();
        OBJ_tdst_GameObject* box = w.e.others.at(i);
        ASSERT_NE(w.e.actors.at(figure), nullptr);
        w.Frame();
        const std::vector<int32_t> states = PushedOffTheEdge(w, box, 300);
        const bool actor = custom == 2;
        EXPECT_NEAR(enemy::PosOf(box).z, -2.2f, 1e-3f) << int(custom) << ": on the figure's head";
        if (actor)
        {
            EXPECT_TRUE(TippedAndFell(states, false)) << "it never lands on an actor: " << ::testing::PrintToString(states);
            EXPECT_EQ(EncounterWorld::SlotKey(box, 2), kTip) << "still falling";
            EXPECT_EQ(IO_Box_fnv_IsFree(box), 0);
        }
        else
        {
            EXPECT_TRUE(TippedAndFell(states, true)) << "landed and at rest: " << ::testing::PrintToString(states);
            EXPECT_EQ(EncounterWorld::SlotKey(box, 2), 0u);
            EXPECT_EQ(IO_Box_fnv_IsFree(box), 1);
        }
    }
}
}  // namespace box_test

namespace box_test
{
TEST(Box, ASmallObjectPinchedByAPushedBoxIsCrushedOnceAFrameAndLeavesTheFaces)
{
    // A kit figure (its zone 2 a sphere of 0.5) whose box begins 0.1 m east
    // of the box's east face: a push step east meets it. Its collision
    // material with bit 512 makes it a thing the box pinches; without the
    // bit it is an obstacle like a wall.
    for (const uint32_t material : {512u, 0u})
    {
        EncounterWorld w;
        AsInPlay(w);
        w.e.actorMaterialFlags = material;
        const size_t figure = w.e.AddActor({2.9f, 0, 0});
        w.e.actorMaterialFlags = 0;
        const size_t i = w.AddBox(contentkit::BoxModel(), {2, 0, 0});
        w.Load();
        OBJ_tdst_GameObject* box = w.e.others.at(i);
        OBJ_tdst_GameObject* small = w.e.actors.at(figure);
        w.Frame();
        EncounterWorld::Take(small);
        IO_Box_fnv_Push(box, {1, 0, 0});
        std::vector<int> perFrame;
        bool inFaces = false;
        for (int f = 0; f < 150; ++f)
        {
            w.Frame();
            int hurts = 0;
            for (const AI_tdst_Message& m : EncounterWorld::Take(small))
                if (m.l_Id == enemy::msg::kHurt)
                {
                    ++hurts;
                    EXPECT_EQ(m.l_Int1, 4 | 1 << 4) << "a melee hit's class";
                    EXPECT_EQ(AI2C_RefToObject(m.ul_Sender), box);
                }
            perFrame.push_back(hurts);
            for (int32_t s = 0; s < kFaces; ++s)
                if (Vars(AI_InstanceOfObject(box)).Get(mao_FaceContact, s) == enemy::RefOf(small)) inFaces = true;
        }
        // The frames of contact run from the push's meeting to the end of
        // its pause (2 s pressed against the figure), one message each.
        const std::string trace = [&] {
            std::string t;
            for (int n : perFrame) t += char('0' + std::min(n, 9));
            return t;
        }();
        const size_t first = trace.find_first_not_of('0'), last = trace.find_last_not_of('0');
        if (material)
        {
            ASSERT_NE(first, std::string::npos) << "crushed";
            EXPECT_EQ(trace.substr(first, last - first + 1), std::string(last - first + 1, '1')) << trace;
            EXPECT_GT(last - first, size_t(100)) << "through the pause: " << trace;
            EXPECT_FALSE(inFaces) << "a crushed object leaves the face slots";
        }
        else
        {
            EXPECT_EQ(first, std::string::npos) << trace;
            EXPECT_TRUE(inFaces) << "an obstacle stays on the face that meets it";
        }
    }
}
}  // namespace box_test

namespace box_test
{
/// The objects of the current world that run the object's AI model, the
/// object itself left out (its copies).
std::vector<OBJ_tdst_GameObject*> CopiesOf(OBJ_tdst_GameObject* original)
{
    std::vector<OBJ_tdst_GameObject*> out;
    const AI_tdst_Instance* own = AI_InstanceOfObject(original);
    const ARR_tdst_PtrValueTable& all = WOR_gpst_CurrentWorld->st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = all.p_Base; own && e && e < all.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        const AI_tdst_Instance* i = AI_InstanceOfObject(o);
        if (o != original && i && i->pst_Model == own->pst_Model) out.push_back(o);
    }
    return out;
}

float FloatAt(OBJ_tdst_GameObject* o, uint32_t offset)
{
    float f = 0.0f;
    std::memcpy(&f, AI_InstanceOfObject(o)->puc_Variables + offset, 4);
    return f;
}

TEST(Box, APhysicsBoxLandingInWaterMakesOneSplashAndOnGroundFourDustBursts)
{
    constexpr uint32_t kSplashTemplate = 0x33000d47u;
    for (const bool water : {true, false})
    {
        // The yard's lower floor (its top at z -2) is water or plain ground;
        // the landing splash's template stands far off, its five vectors at
        // byte 56 (1, 2, 3), (4, 5, 6), ...
        EncounterWorld w;
        AsInPlay(w);
        herotest::HeroWorld::RoomBox lower{{8, 0, -2}, {-3, -5, -0.2f, 3, 5, 0}};
        if (water) lower.materialFlags = 0x10;
        w.e.world.room.push_back(lower);
        herotest::HeroWorld::WordObject splash{kSplashTemplate, 0x3d6b0243u, {}};
        splash.position = {40, 40, 0};
        splash.words[56] = 5;
        for (uint32_t k = 0; k < 15; ++k)
        {
            const float f = float(k + 1);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            splash.words[60 + 4 * k] = bits;
        }
        const size_t splashAt = w.e.world.wordObjects.size();
        w.e.world.wordObjects.push_back(splash);
        const size_t i = w.AddBox(contentkit::BoxModel(true), {4.7f, 0, 0});
        w.Load();
        OBJ_tdst_GameObject* box = w.e.others.at(i);
        OBJ_tdst_GameObject* templ = w.e.world.wordObjects.at(splashAt).object;
        ASSERT_NE(templ, nullptr);
        w.Frame();
        flowtest::ClearParticles();
        const std::vector<int32_t> states = PushedOffTheEdge(w, box, 300);
        ASSERT_TRUE(TippedAndFell(states, true)) << water << ": tipped, fell, landed: " << ::testing::PrintToString(states);
        const V at = enemy::PosOf(box);
        const std::vector<OBJ_tdst_GameObject*> copies = CopiesOf(templ);
        std::vector<const flowtest::Call*> bursts;
        for (const flowtest::Call& c : flowtest::ParticleCalls())
            if (c.name == "Global_fn_GenerateFootStepParticles") bursts.push_back(&c);
        if (water)
        {
            ASSERT_EQ(copies.size(), 1u) << "one splash";
            const V s = enemy::PosOf(copies[0]);
            EXPECT_NEAR(s.z, -2.0f + 0.25f, 1e-3f) << "a quarter above the water";
            EXPECT_NEAR(s.x, at.x, 0.05f);
            EXPECT_NEAR(s.y, at.y, 0.05f);
            for (uint32_t k = 0; k < 15; ++k)
            {
                EXPECT_FLOAT_EQ(FloatAt(copies[0], 60 + 4 * k), 2.0f * float(k + 1)) << "the copy's vectors doubled, " << k;
                EXPECT_FLOAT_EQ(FloatAt(templ, 60 + 4 * k), float(k + 1)) << "the template's as they were, " << k;
            }
            EXPECT_TRUE(bursts.empty());
        }
        else
        {
            EXPECT_TRUE(copies.empty());
            ASSERT_EQ(bursts.size(), 4u);
            for (const flowtest::Call* c : bursts)
            {
                EXPECT_EQ(c->args[1], 0.0) << "particle type";
                EXPECT_EQ(c->args[2], 1.0) << "value";
                EXPECT_LE(std::fabs(c->args[3] - at.x), 1.2 + 0.05);
                EXPECT_LE(std::fabs(c->args[4] - at.y), 1.2 + 0.05);
                EXPECT_NEAR(c->args[5], -2.0, 1e-3) << "on the ground";
                EXPECT_EQ(c->args[8], -1.0) << "downward";
            }
        }
    }
}
}  // namespace box_test

namespace box_test
{
TEST(Box, ABoxFallingOntoASoldierPushesHimAsideAndLandsOnTheFloorBelow)
{
    // The box goes over the floor's east edge onto a soldier standing on a
    // floor 4 m down (his head 1.8 m up, a little north of where it falls).
    EncounterWorld w;
    AsInPlay(w);
    w.e.world.room.push_back({{8, 0, -4}, {-3, -5, -0.2f, 3, 5, 0}});
    const size_t s = w.e.AddSoldier(contentkit::SoldierModel(), {5.9f, 0.2f, -4});
    const size_t i = w.AddBox(contentkit::BoxModel(true), {4.7f, 0, 0});
    w.Load();
    OBJ_tdst_GameObject* box = w.e.others.at(i);
    OBJ_tdst_GameObject* soldier = w.e.Soldier(s);
    w.Frame();
    const V start = enemy::PosOf(soldier);
    const std::vector<int32_t> states = PushedOffTheEdge(w, box, 400);
    EXPECT_TRUE(TippedAndFell(states, true)) << "it falls until it lands and rests: " << ::testing::PrintToString(states);
    const V b = enemy::PosOf(box), p = enemy::PosOf(soldier);
    EXPECT_NEAR(b.z, -4.0f, 1e-3f) << "on the floor below, not on his head";
    EXPECT_EQ(EncounterWorld::SlotKey(box, 2), 0u);
    // He went aside, away from the box: along the flat line from the box to
    // where he stood.
    const V moved{p.x - start.x, p.y - start.y, 0}, away{start.x - b.x, start.y - b.y, 0};
    EXPECT_GT(std::hypot(moved.x, moved.y), 1.0f);
    EXPECT_GT((moved.x * away.x + moved.y * away.y) / (std::hypot(moved.x, moved.y) * std::hypot(away.x, away.y)), 0.9f);
}
}  // namespace box_test
