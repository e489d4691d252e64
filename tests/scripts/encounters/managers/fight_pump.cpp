// The fight manager's message pump (stop 111, start 110) after the
// manager's start-up, which clears the manager's message flag: from then on
// no message reaches its box and the pump takes nothing, as built. With the
// flag back the same messages reach it and the pump acts on them.

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/support/EnemyWorld.h"

namespace fight_pump_test
{
using namespace encounters::fight;
using enemytest::EnemyWorld;

constexpr int32_t kMessageFlag = 0x8000, kStart = 110, kStop = 111;

TEST(FightPump, AfterStartUpNoMessageReachesThePumpWithTheFlagBackItStopsOn111)
{
    for (const bool flagBack : {false, true})
    {
        SCOPED_TRACE(flagBack);
        EnemyWorld w;
        w.Load();  // the manager's start-up runs with the level's
        OBJ_tdst_GameObject* m = w.fightManager;
        ASSERT_EQ(AI_EvalFunc_OBJTestIdentityFlags_C(m, kMessageFlag), 0) << "the start-up cleared it";
        if (flagBack) AI_EvalFunc_OBJSetIdentityFlags_C(m, kMessageFlag, 0);
        for (const int32_t id : {kStart, kStop})
        {
            AI_tdst_Message msg{};
            msg.l_Id = id;
            AI_EvalFunc_MSGSend_C(m, &msg);
        }
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(m), flagBack ? 2 : 0);
        {
            AI2C_ScopedTarget scope(m);
            Fight_Manager_Trk_Messages();
        }
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(m), 0);
        EXPECT_EQ(w.Fight().Get(b_StopRequested), flagBack ? 1 : 0);
    }
}
}  // namespace fight_pump_test
