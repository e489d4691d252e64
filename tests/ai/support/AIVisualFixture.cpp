// The visual-actor fixture.

#include "AIVisualFixture.h"

#include "gfx/support/GfxContent.h"
#include "modifier/MDFmodifier.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"

namespace kootest
{

void AIVisualTest::SetUp()
{
    AIObjectTest::SetUp();
    InstallGraphicTypes();
}

// The graphic types stay installed until the base has removed the visual objects, and the type
// table is initialised again afterwards.
void AIVisualTest::TearDown()
{
    AIObjectTest::TearDown();
    GFX_InitObjectTypes();
}

// Starts from an ordinary actor in the world and adds the base and visual parts by changing its
// identity. The expectation checks that the change really produced a visual record.
OBJ_tdst_GameObject* AIVisualTest::VisualActor(uint32_t extraIdentity)
{
    OBJ_tdst_GameObject* o = ActorInWorld();
    const uint32_t old = o->ul_IdentityFlags;
    OBJ_ChangeIdentityFlags(o, old | OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | extraIdentity, old);
    EXPECT_NE(VisualOf(o), nullptr);
    return o;
}

OBJ_tdst_Visual* AIVisualTest::VisualOf(OBJ_tdst_GameObject* o)
{
    // The pointer field is shared by visual and animation data, so the cast is valid only with the
    // visual flag set. Objects without that flag or without base data give null.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

// Here o is both the running actor and the target, so no handle or CallOn key is needed. The
// result stays on the stack and its depth is returned, 0 for a function that pushes nothing.
int AIVisualTest::Call(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args)
{
    RunAs(o);
    AINodeAssembler a;
    AIPushArgs(a, args);
    a.Func(id);
    RunToEnd(a.Finish());
    return AI_gi_StackDepth;
}

// The row type is checked before the value is taken, since a float result would otherwise be read
// as an integer without notice. Float and Object do the same for their types.
int32_t AIVisualTest::Int(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args)
{
    EXPECT_EQ(Call(o, id, args), 1) << "0x" << std::hex << id;
    EXPECT_EQ(TopRow(), AI_Cw_RowInt) << "0x" << std::hex << id;
    return AI_TakeInt();
}

float AIVisualTest::Float(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args)
{
    EXPECT_EQ(Call(o, id, args), 1) << "0x" << std::hex << id;
    EXPECT_EQ(TopRow(), AI_Cw_RowFloat) << "0x" << std::hex << id;
    return AI_TakeFloat();
}

OBJ_tdst_GameObject* AIVisualTest::Object(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args)
{
    EXPECT_EQ(Call(o, id, args), 1) << "0x" << std::hex << id;
    EXPECT_EQ(TopRow(), AI_Cw_RowObject) << "0x" << std::hex << id;
    return AI_TakeObject();
}

// A vector counts as one stack entry, hence a depth of 1. AI_TakeVector fills all three components
// through the address of x.
MATH_tdst_Vector AIVisualTest::Vector(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args)
{
    EXPECT_EQ(Call(o, id, args), 1) << "0x" << std::hex << id;
    MATH_tdst_Vector v;
    AI_TakeVector(&v.x);
    return v;
}

void AIModifierTest::SetUp()
{
    AIVisualTest::SetUp();
    MDF_InitDescriptors();
    MDF_ResetServices();
}

// The services are reset after the base tear-down, so they are still in place while objects with
// modifiers are removed.
void AIModifierTest::TearDown()
{
    AIVisualTest::TearDown();
    MDF_ResetServices();
}

// The loader is expected to return four less than the size it was given: 16 for a list of 20
// bytes. References found in the list go into a local vector that is dropped on return, so they
// are not resolved here.
OBJ_tdst_GameObject* AIModifierTest::WithModifierList(const std::string& list)
{
    OBJ_tdst_GameObject* o = ActorInWorld();
    std::vector<LOA_tdst_PendingRef> refs;
    EXPECT_EQ(MDF_LoadObjectList(o, reinterpret_cast<const uint8_t*>(list.data()), uint32_t(list.size()), 0x00ABCDEFu,
                                 &refs),
              int32_t(list.size()) - 4);
    return o;
}

}  // namespace kootest
