// The small placed-object models in a kit room: the screen flash's fade and
// end, the back-and-forth mover's turn, the bone attachment without a bone,
// the actor registration, the frame counters and the soldier watch.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/SmallEffectsWriter.h"
#include "render/PCPostFXMgr.h"
#include "scripts/encounters/managers/SmallEffectsVars.h"
#include "scripts/enemies/actors/ActorManagerVars.h"
#include "scripts/support/EncounterWorld.h"

namespace small_effects_test
{
using encountertest::EncounterWorld;
using V = MATH_tdst_Vector;

struct Room
{
    Room(const contentkit::EnemyModel& m, uint32_t modelKey)
    {
        index = w.e.AddOther(m, modelKey, {2, 0, 0});
        w.Load();
        object = w.e.others.at(index);
    }
    EncounterWorld w;
    size_t index = 0;
    OBJ_tdst_GameObject* object = nullptr;
};

TEST(ScreenFlash, TheFlashIsOnForThreeTwentiethsOfASecondAndTheObjectGoesTheFrameAfterHalfASecond)
{
    Room r(contentkit::ScreenFlashModel(), contentkit::kScreenFlashModelKey);
    namespace fl = encounters::flash;
    // Each frame the fade reads t, then adds the frame's time. The kit world
    // draws nothing, so the effect's parameters are not kept: its switch is.
    int handedOver = -1, frame = 0;
    for (; frame < 60 && !AI_EvalFunc_OBJIsDestroyed_C(r.object); ++frame)
    {
        const float t = fl::Vars(AI_InstanceOfObject(r.object)).Get(fl::f_FlashTime);
        r.w.Frame();
        if (AI_EvalFunc_OBJIsDestroyed_C(r.object)) break;
        EXPECT_EQ(PCPostFXMgr_IsEffectEnabled(17), t < 0.15f) << "t = " << t;
        if (handedOver < 0 && t + 1.0f / 60.0f > 0.5f) handedOver = frame;
    }
    ASSERT_GE(handedOver, 0);
    EXPECT_EQ(frame, handedOver + 1) << "destroyed in the frame after t passed 0.5";
    EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyed_C(r.object));
}

TEST(PingPongMover, ItTurnsOnTheFirstFramePastTheLegsLengthFromItsStart)
{
    Room r(contentkit::PingPongMoverModel(1.0f, 3.0f), contentkit::kPingPongMoverModelKey);
    namespace pp = encounters::pingpong;
    const pp::Vars v(AI_InstanceOfObject(r.object));
    const V a = v.Get(pp::v_PointA), b = v.Get(pp::v_PointB), sight{b.x - a.x, b.y - a.y, b.z - a.z};
    ASSERT_NEAR(std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z), 1.0f, 1e-5f);
    int turns = 0;
    for (int frame = 0; frame < 120 && turns < 2; ++frame)
    {
        const V before = v.Get(pp::v_PointA);
        r.w.Frame();
        // The engine's frame ends with event 2 to every live object, after
        // the collisions; the kit world's frame stops at the collisions.
        AI_TriggerEvent(r.object, 2);
        V at{};
        AI_EvalFunc_OBJGetPos_C(r.object, &at);
        const float fromLegStart =
            std::sqrt((at.x - before.x) * (at.x - before.x) + (at.y - before.y) * (at.y - before.y));
        const V now = v.Get(pp::v_PointA);
        const bool turned = now.x != before.x || now.y != before.y;
        EXPECT_EQ(turned, fromLegStart > 1.0f) << "frame " << frame << " at " << fromLegStart << " from the leg's start";
        if (turned)
        {
            ++turns;
            const V speed = AI_EvalFunc_DYNGetSpeed_C(r.object);
            const V back{before.x - now.x, before.y - now.y, 0.0f};
            EXPECT_GT(speed.x * back.x + speed.y * back.y, 0.0f) << "the speed points along the new leg";
            EXPECT_NEAR(std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z), 3.0f, 1e-4f);
        }
    }
    EXPECT_EQ(turns, 2) << "there and back";
}

TEST(SmallModels, RegistrationCountersAndAnAttachmentWithoutItsBone)
{
    enemytest::LogCapture log;
    EncounterWorld w;
    const size_t reg = w.e.AddOther(contentkit::ActorRegistrationModel(), contentkit::kActorRegistrationModelKey, {2, 0, 0});
    const size_t counters = w.e.AddOther(contentkit::FrameCountersModel(), contentkit::kFrameCountersModelKey, {3, 0, 0});
    const size_t attach = w.e.AddOther(contentkit::BoneAttachmentModel(), contentkit::kBoneAttachmentModelKey, {4, 0, 0});
    w.Load();
    for (int i = 0; i < 4; ++i) w.Frame();

    // The registration joined category 1 once and cleared its track.
    OBJ_tdst_GameObject* self = w.e.others.at(reg);
    const enemy::actors::Vars m = w.e.Manager();
    int listed = 0;
    for (int32_t j = 0; j < 50; ++j)
        listed += AI2C_RefToObject(m.Get(enemy::actors::ao_ActiveActors, 1, j)) == self ||
                  AI2C_RefToObject(m.Get(enemy::actors::ao_InactiveActors, 1, j)) == self;
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(EncounterWorld::SlotKey(self, 0), 0u);

    // Every counter counts each run: the first frame and the four after.
    const encounters::counters::Vars c(AI_InstanceOfObject(w.e.others.at(counters)));
    for (int32_t i = 0; i < encounters::counters::kCounters; ++i) EXPECT_EQ(c.Get(encounters::counters::ai_Counters, i), 5) << i;

    // No skeleton, no bone 20: the copy is not even looked for, the track
    // is cleared.
    EXPECT_EQ(EncounterWorld::SlotKey(w.e.others.at(attach), 0), 0u);
    EXPECT_EQ(log.Count("Bone_Attachment_trk_Attach"), 0u);
}
}  // namespace small_effects_test
