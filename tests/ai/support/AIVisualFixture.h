#pragma once
// Actors that show graphics, for the tests of the functions on visuals,
// materials, lights, particles and effects: the graphic type rows installed
// for the test, and calls of one function with typed arguments.

#include <string>
#include <vector>

#include "AIArgs.h"
#include "AIObjectFixture.h"
#include "gfx/GFXobject.h"

namespace kootest
{

class AIVisualTest : public AIObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// An actor in the world with a visual (and the extra identity bits).
    OBJ_tdst_GameObject* VisualActor(uint32_t extraIdentity = 0);
    static OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o);
    /// Runs "function id(args)" as the object; answers the stack depth after.
    int Call(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args);
    int32_t Int(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args);
    float Float(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args);
    MATH_tdst_Vector Vector(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args);
    OBJ_tdst_GameObject* Object(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args);
};

/// Visual actors with modifier descriptors installed and the modifiers'
/// services reset around each test.
class AIModifierTest : public AIVisualTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// An actor in the world whose modifier list is read from this list's
    /// bytes (records and terminator).
    OBJ_tdst_GameObject* WithModifierList(const std::string& list);
};

}  // namespace kootest
