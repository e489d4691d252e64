#pragma once
// Animated objects for the action and animation function tests: two action
// kits written by the content kit, read through the loader and given to
// objects of the test world, and calls of AI functions on such an object.
//
// Kit A: 0 a looping one-second item (flags 0x35, word 0x1234); 1 one
// second (mode 3), then the end; 2 two items of 120 frames repeated 1 and 2
// times; 3 a ten-second item (flags 0x41, word 0xBEEF, mode 2: its speed
// follows the object's), played as secondary.
// Kit B: 0 empty, 1 two seconds, 2 empty, 3 half a second.

#include <memory>
#include <vector>

#include "AIArgs.h"
#include "AIObjectFixture.h"
#include "sdk/BigTestSupport.h"

struct ANI_tdst_Anim;

namespace kootest
{
class AIAnimTest : public AIObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// An object of the world with animation data and kit A (or B).
    OBJ_tdst_GameObject* Animated(bool kitB = false, uint32_t extraIdentity = 0);
    static ANI_tdst_Anim* Anim(OBJ_tdst_GameObject* object);
    /// Plays the object's animation for dt seconds.
    static void Step(OBJ_tdst_GameObject* object, float dt);
    /// Elapsed seconds of track 0 of channel 0 of the main player.
    static float Elapsed(OBJ_tdst_GameObject* object);

    /// Calls id on object with the arguments; leaves what it pushed.
    void CallOn(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args = {});
    int32_t IntOn(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args = {});
    float FloatOn(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args = {});
    OBJ_tdst_GameObject* ObjectOn(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args = {});

    /// The running actor the calls are made from.
    OBJ_tdst_GameObject* m_Runner = nullptr;
    void* m_KitA = nullptr;
    void* m_KitB = nullptr;

private:
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};
}  // namespace kootest
