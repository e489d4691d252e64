// The lever lock switch in a level world: a rotating lever of the objects'
// content, a kit actor (which keeps what it is sent) as the object it tells, a plain mark it
// turns, and as the skeleton object either a mark (a kit mark has no bones,
// so the hanging step is skipped and said so) or the hero with the kit's
// skeleton, two marks the objects it hangs on his bones.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/LevelWorld.h"

namespace level_lever_lock_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;

constexpr uint32_t kLockModel = 0x3d720010u;

bool Along(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

MATH_tdst_Vector Back(const MATH_tdst_Vector& v)
{
    return {-v.x, -v.y, v.z};
}

struct Hall
{
    LevelWorld w;
    size_t lock = 0, notified = 0, lever = 0;
    uint32_t turned = 0, skeleton = 0;

    uint32_t hung[2] = {0, 0};

    /// The lock with the lever in its first lever slot, or in its second
    /// behind an empty first one. heroSkeleton: the skeleton object is the
    /// hero with the kit's skeleton, and two marks are the objects to hang.
    explicit Hall(bool firstLeverSlotEmpty = false, bool heroSkeleton = false)
    {
        lever = w.c.e.AddOther(contentkit::RotatingLeverModel(), contentkit::kRotatingLeverModelKey, {3, 3, 0});
        turned = w.AddMark({-2, 3, 0});
        skeleton = w.AddMark({-2, -3, 0});
        notified = w.c.e.AddActor({-2, 0, 0});
        ModelKeys keys;
        keys.init = lvl::kLeverLockInitKey;
        keys.others = {lvl::kLeverLockMessagesKey};
        std::map<uint32_t, uint32_t> words{{0, skeleton}, {28, turned}, {32, w.c.e.ActorKey(notified)}};
        words[firstLeverSlotEmpty ? 12 : 8] = w.c.e.OtherKey(lever);
        if (heroSkeleton)
        {
            w.c.e.world.WithSkeleton();
            words[0] = w.c.e.world.heroKey;
            for (size_t k = 0; k < 2; ++k)
            {
                hung[k] = w.AddMark({5.0f + float(k), -5.0f, 0.0f});
                words[40 + 4 * uint32_t(k)] = hung[k];
            }
        }
        lock = w.AddModel(LevelLayout::LeverLock, kLockModel, keys, words);
        w.Load();
    }
    OBJ_tdst_GameObject* Lever() const { return w.c.e.others.at(lever); }
    float Turn(float delta)
    {
        float applied = 0.0f;
        IO_RotatingLever_fnf_Turn(Lever(), &applied, delta, 0);
        return applied;
    }
    float Angle() const { return encounters::lever::Vars(AI_InstanceOfObject(Lever())).Get(encounters::lever::mf_Angle); }
    MATH_tdst_Vector SightOfTurned() const
    {
        MATH_tdst_Vector s{0, 0, 0};
        AI_EvalFunc_OBJGetSight_C(w.Mark(turned), &s);
        return s;
    }
    void Send(int32_t id, int32_t value3)
    {
        AI_EvalFunc_MSGSendId_C(w.Model(lock), id, value3);
        w.Frame();
    }
    /// The orders the notified kit actor was sent since the last call (it
    /// keeps what it is sent).
    int Orders() { return OrdersTo(w.c.e.actors.at(notified)); }
    /// The same for any object with a message box.
    int OrdersTo(OBJ_tdst_GameObject* actor)
    {
        int n = 0;
        while (AI_EvalFunc_MSGCount_C(actor) > 0)
        {
            const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(actor);
            n += m.l_Id == 110 && AI2C_RefToObject(m.ul_Sender) == w.Model(lock);
        }
        return n;
    }
};

TEST(LeverLockSwitch, EachOrderTurnsTellsAndBlocksAgainAndOtherMessagesDoNothing)
{
    Hall h;
    enemytest::LogCapture log;
    EXPECT_EQ(h.w.Word(h.lock, 20), 3u) << "bones 3 and 2 from its set-up";
    EXPECT_EQ(h.w.Word(h.lock, 24), 2u);
    EXPECT_NEAR(h.Turn(0.2f), 0.2f, 1e-5f) << "the lever turns before the lock";

    const MATH_tdst_Vector start = h.SightOfTurned();
    for (auto [id, value3] : {std::pair{111, 0}, std::pair{2, 207}, std::pair{7, 1}})
        h.Send(id, value3);
    EXPECT_TRUE(Along(h.SightOfTurned(), start)) << "no order yet: not turned";
    EXPECT_EQ(h.Orders(), 0) << "no order yet: nobody told";

    h.Send(110, 0);
    EXPECT_TRUE(Along(h.SightOfTurned(), Back(start))) << "half a turn about z";
    EXPECT_EQ(h.Orders(), 1) << "the notified object got 110 from the switch";
    const float locked = h.Angle();
    h.Turn(0.2f);
    EXPECT_FLOAT_EQ(h.Angle(), locked) << "blocked upwards";
    h.Turn(-0.2f);
    EXPECT_FLOAT_EQ(h.Angle(), locked) << "blocked downwards";
    EXPECT_EQ(log.Count("Lever_Lock_Switch: no bone to hang an object on: step skipped"), 1u)
        << "the hanging steps skipped without bones, said once:\n"
        << log.Text();

    h.Send(2, 206);
    EXPECT_TRUE(Along(h.SightOfTurned(), start)) << "the request with 206 turns it back";
    EXPECT_EQ(h.Orders(), 1) << "and tells again";
}

TEST(LeverLockSwitch, OnTheHerosSkeletonEachOrderHangsItsObjectsOnBones3And2AndTellsTheSkeletonToo)
{
    Hall h(false, true);
    enemytest::LogCapture log;
    OBJ_tdst_GameObject* hero = h.w.Hero();
    OBJ_tdst_GameObject* bones[2] = {AI_EvalFunc_ANIGetBoneObject_C(hero, 3), AI_EvalFunc_ANIGetBoneObject_C(hero, 2)};
    ASSERT_TRUE(bones[0] && bones[1]) << "the kit skeleton has bones 3 and 2";
    h.OrdersTo(hero);
    for (size_t k = 0; k < 2; ++k) ASSERT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.w.Mark(h.hung[k])), nullptr);
    const MATH_tdst_Vector start = h.SightOfTurned();
    for (auto [id, value3, back] : {std::tuple{110, 0, true}, std::tuple{2, 206, false}})
    {
        SCOPED_TRACE(id);
        h.Send(id, value3);
        for (size_t k = 0; k < 2; ++k)
            EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.w.Mark(h.hung[k])), bones[k]) << "object " << k;
        EXPECT_TRUE(Along(h.SightOfTurned(), back ? Back(start) : start));
        EXPECT_EQ(h.Orders(), 1) << "the notified object";
        EXPECT_EQ(h.OrdersTo(hero), 1) << "and the skeleton object, each time";
    }
    EXPECT_EQ(log.Count("Lever_Lock_Switch:"), 0u) << log.Text();
}

TEST(LeverLockSwitch, AnEmptyFirstLeverSlotBlocksNoLever)
{
    Hall h(true);
    const MATH_tdst_Vector start = h.SightOfTurned();
    h.Send(110, 0);
    EXPECT_TRUE(Along(h.SightOfTurned(), Back(start)));
    const float before = h.Angle();
    h.Turn(0.2f);
    EXPECT_NEAR(h.Angle(), before + 0.2f, 1e-5f) << "the lever in the second slot is not blocked";
}
}  // namespace level_lever_lock_test
