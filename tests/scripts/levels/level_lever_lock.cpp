// The lever lock switch in a level world: a rotating lever of the objects'
// content, a kit actor (which keeps what it is sent) as the object it tells, a plain mark it
// turns and a mark standing for the skeleton object (a kit mark has no
// bones, so the hanging step is skipped and said so).

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/levels/LVLmodels.h"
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

    /// The lock with the lever in its first lever slot, or in its second
    /// behind an empty first one.
    explicit Hall(bool firstLeverSlotEmpty = false)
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
    int Orders()
    {
        OBJ_tdst_GameObject* actor = w.c.e.actors.at(notified);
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
