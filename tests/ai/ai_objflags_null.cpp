// The show and AI switches, of one object or of a group's members, called
// with no object (a script's reference to an object not loaded): nothing
// happens and the flag word answered is 0.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ai/functions/AIFobjflags.h"

namespace
{
TEST(AIObjFlagsNull, SwitchesOnNoObjectAnswerNeutrally)
{
    for (int32_t on : {0, 1})
    {
        EXPECT_EQ(AI_EvalFunc_OBJSetInactive_C(nullptr, on), 0) << "on " << on;
        AI_EvalFunc_OBJSetAIDisabled_C(nullptr, on);
        AI_EvalFunc_OBJGroupSetInactive_C(nullptr, on);
        AI_EvalFunc_OBJGroupSetAIDisabled_C(nullptr, on);
    }
    // A member visited for no object would end the test.
    AI_ForEachGroupMember(nullptr, [](OBJ_tdst_GameObject*, int32_t) { std::abort(); }, 1);
}
}  // namespace
