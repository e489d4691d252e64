// The show and AI switches called with no object (a script's reference to an
// object not loaded): nothing happens and the flag word answered is 0.

#include <gtest/gtest.h>

#include "ai/functions/AIFobjflags.h"

namespace
{
TEST(AIObjFlagsNull, SwitchesOnNoObjectAnswerNeutrally)
{
    for (int32_t on : {0, 1})
    {
        EXPECT_EQ(AI_EvalFunc_OBJSetInactive_C(nullptr, on), 0) << "on " << on;
        AI_EvalFunc_OBJSetAIDisabled_C(nullptr, on);
    }
}
}  // namespace
