#pragma once
// Game objects with an AI instance and a design record for the AI tests.
// The instance's variable buffer is zeroed; the fixture resets the
// interpreter, clears the main actors and removes its objects at the end.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/AIAssembler.h"
#include "ai/AIstack.h"
#include "engine/OBJects/OBJgameobject.h"

namespace kootest
{

/// An object with extended data, an instance and a design record.
OBJ_tdst_GameObject* AINewActor(uint32_t variableBytes);
void AIRemoveActor(OBJ_tdst_GameObject* object);

class AITest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A new actor, removed at tear-down.
    OBJ_tdst_GameObject* Actor(uint32_t variableBytes = 64);
    /// Makes actor the running one (current and function registers).
    void RunAs(OBJ_tdst_GameObject* actor);
    /// Runs the list from its start; expects it to end at its end node.
    void RunToEnd(AI_tdst_Function* f);
    /// Runs the list expecting a fatal report; answers its message.
    std::string RunFatal(AI_tdst_Function* f);
    AIRunResult Run(AI_tdst_Function* f);

    template <typename T>
    T Top() const
    {
        T v;
        std::memcpy(&v, AI_gast_StackDesc[AI_gi_StackDepth - 1].p_Value, sizeof v);
        return v;
    }
    int16_t TopRow() const { return AI_gast_StackDesc[AI_gi_StackDepth - 1].w_Type; }

    AI_tdst_Node* m_Cursor = nullptr;

private:
    std::vector<OBJ_tdst_GameObject*> m_Actors;
};

inline int32_t Bits(float f)
{
    int32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

}  // namespace kootest
