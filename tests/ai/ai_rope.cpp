// Rope functions called through the interpreter on objects whose initial
// father has no rope: every one answers 0, 0.0 or no object and changes
// nothing, even when the object carries a rope of its own.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contentkit/ModifierWriter.h"
#include "modifier/MDFrope.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
// Puts a kit-built rope modifier on one object, takes a second object without giving it one, and
// runs the same function ids on both through the interpreter. The getters are checked by their
// answers, the other calls by comparing the rope's bytes before and after.
class AIRope : public AIModifierTest
{
};

TEST_F(AIRope, WithoutARopeOnTheFatherTheRopeFunctionsAnswerZeroAndChangeNothing)
{
    contentkit::RopeFields f;
    f.segmentLength = 2;
    f.nodes.assign(3, contentkit::RopeNode{8, 0});
    const std::string list = contentkit::ModifierList({{20, 0, contentkit::RopeBlock(f, {})}}, {});
    OBJ_tdst_GameObject* roped = WithModifierList(list);
    OBJ_tdst_GameObject* plain = VisualActor();
    const auto* rope = static_cast<const MDF_tdst_Rope*>(roped->pst_Extended->pst_Modifiers->p_Data);
    // The copy is made byte by byte, so the comparison at the end covers the whole structure,
    // padding included.
    MDF_tdst_Rope before;
    std::memcpy(&before, rope, sizeof before);
    const MATH_tdst_Vector dir{1, 0, 0};
    for (OBJ_tdst_GameObject* o : {roped, plain})
    {
        for (uint16_t id : {0x3d5c, 0x3d75, 0x3cf4, 0x3cf5, 0x3cf6}) EXPECT_EQ(Float(o, id, {o}), 0.0f) << std::hex << id;
        for (uint16_t id : {0x3d5e, 0x3d62, 0x3d65}) EXPECT_EQ(Int(o, id, {o}), 0) << std::hex << id;
        EXPECT_EQ(Int(o, 0x3d73, {o, 10.0f}), 0);
        EXPECT_EQ(Object(o, 0x3d68, {o}), nullptr);
        // These calls have no answer to check here; a write to the object's own rope would show in
        // the byte comparison after the loop.
        Call(o, 0x3d5d, {o, 0.2f});
        Call(o, 0x3d5f, {o, dir, 2.0f, 0.4f});
        Call(o, 0x3d60, {o, dir});
        Call(o, 0x3d61, {o});
        Call(o, 0x3d66, {o});
        Call(o, 0x3d72, {o, 0.5f});
        Call(o, 0x3d74, {o, 1});
        Call(o, 0x3cf3, {o, 1, 2.0f, 0.0f, 0.5f});
    }
    EXPECT_EQ(std::memcmp(&before, rope, sizeof before), 0) << "the object's own rope is not its father's";
    // Three nodes times the segment length of 2 make 6.
    EXPECT_FLOAT_EQ(Float(roped, 0x3d67, {roped}), 6.0f) << "only the length falls back to the own rope";
}
}  // namespace
