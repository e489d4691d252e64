// Movable boxes on the encounter kit world with the interactive-object
// registry: registration, push steps, the holder's leash, drops of plain and
// physics boxes, the grab lengths, and the dynamics' rest test.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/AIstack.h"
#include "ai/functions/AIFdynrotation.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/TrapWriter.h"
#include "scripts/encounters/objects/BoxProcs.h"
#include "scripts/encounters/objects/BoxVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/EncounterWorld.h"

namespace box_test
{
using namespace objects::box;
using encountertest::EncounterWorld;
using encountertest::V;

constexpr uint32_t kHandler = 0xb600246au, kPushed = 0xb600246cu, kFall = 0xb600246bu, kDelayedDrop = 0x7b029981u;

struct BoxWorld
{
    /// A box of the content at (2, 0, 0); with a holder, a kit actor beside it.
    explicit BoxWorld(contentkit::EnemyModel content = contentkit::BoxModel(), bool holder = false)
    {
        w.objectManagers = true;
        // The box stands on the floor by a body zone.
        w.e.otherBodies = true;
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
