// Before a world-list change the visuals of the current world drop the
// pointers they cache into content the change may unload.

#include <gtest/gtest.h>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"
#include "gfx/GFXobject.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EngineFixture.h"

namespace
{
// Two objects get a visual with both cached pointers filled, but just one of them joins the world.
// After the release the member's pointers are null, while the outsider still has its own, so the
// clearing goes by world membership and not by visual.
TEST(WorCaches, VisualsOfTheWorldDropTheirCachedPointers)
{
    MATH_Init();
    WOR_tdst_World* world = NewTestWorld();
    OBJ_tdst_GameObject* shown = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    OBJ_tdst_GameObject* outside = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    OBJ_tdst_GameObject* plain = OBJ_GameObject_Create(0);
    WOR_World_AddObject(world, shown, shown->ul_IdentityFlags);
    WOR_World_AddObject(world, plain, 0);
    int sector = 0;
    for (OBJ_tdst_GameObject* o : {shown, outside})
    {
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        ASSERT_NE(v, nullptr);
        v->pst_Zone = &sector;
        v->pst_FogLight = plain;
    }
    // The call with no world has to return normally; the checks below depend on the second call
    // alone.
    WOR_World_ReleaseObjectCaches(nullptr);
    WOR_World_ReleaseObjectCaches(world);
    const auto* v = static_cast<const OBJ_tdst_Visual*>(shown->pst_Base->p_VisualOrAnim);
    EXPECT_EQ(v->pst_Zone, nullptr);
    EXPECT_EQ(v->pst_FogLight, nullptr);
    const auto* w = static_cast<const OBJ_tdst_Visual*>(outside->pst_Base->p_VisualOrAnim);
    EXPECT_EQ(w->pst_Zone, &sector) << "an object of no world keeps its own";
    for (OBJ_tdst_GameObject* o : {shown, plain})
    {
        // Only the two members are taken out of the world, since outside was never added.
        WOR_World_DeactivateObject(o, world);
        WOR_World_UnlinkObject(o, world);
        WOR_World_RemoveObject(world, o);
    }
    for (OBJ_tdst_GameObject* o : {shown, outside, plain})
    {
        // An object created without the visual flag may have no base or visual, hence both tests.
        // Clearing first keeps removal from meeting the address of the local sector.
        if (o->pst_Base && o->pst_Base->p_VisualOrAnim)
        {
            auto* vis = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
            vis->pst_Zone = nullptr;
            vis->pst_FogLight = nullptr;
        }
        OBJ_GameObject_Remove(o, false);
    }
    FreeTestWorld(world);
}
}  // namespace
