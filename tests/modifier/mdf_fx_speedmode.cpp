// The effect modifiers' blocks read through the loader from the container and
// from the speed-mode stream, which leaves their editor-only words out.

#include <gtest/gtest.h>

#include <memory>

#include "contentkit/EffectModifierWriter.h"
#include "engine/OBJects/OBJload.h"
#include "modifier/MDFlag.h"
#include "modifier/MDFspread.h"
#include "modifier/MDFstrands.h"
#include "modifier/MDFtrail.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/ModifierFixture.h"
#include "support/WorldTestSupport.h"

using namespace mdftest;

namespace
{
// Builds one game object with six modifiers in two forms, a container file and a speed-mode
// stream, and stores both under the same key in one container. The test loads the object once from
// each form through a pending reference, then walks its modifier list in the order it was written
// and expects the same values both times. Speed mode has to be running while the loader resolves
// the reference, and is stopped before the checks.
constexpr uint32_t kKey = 0x00030078u;

contentkit::Gao WithList(bool stream)
{
    // The blocks and the list around them share this one form, since a block written for the
    // container would not match a list written for the stream.
    contentkit::ModifierForm f{stream, false};
    const float rates[3] = {1, 2, 3}, offset[3] = {0, 0, 0};
    contentkit::StrandFields points;
    points.kind = 3;
    // Six floats make one point: position (1, 2, 3), then (0, 0, 1). The test therefore expects a
    // point count of 1 and a position z of 3.
    points.explicitPoints = {1, 2, 3, 0, 0, 1};
    contentkit::StrandFields skinned;
    skinned.version = 3;  // one byte where later versions have the row count
    skinned.kind = 4;
    skinned.u = 5;
    skinned.instance = 77;
    contentkit::SpreadFields spread;
    spread.version = 5;  // carries the float the stream leaves out
    spread.duration = 3.5f;
    contentkit::Gao g;
    g.identity = OBJ_C_IdentityFlag_ExtendedObject;
    g.ext.modifierList = contentkit::ModifierList(
        {{13, 0, contentkit::LagAxisBlock(0.5f, rates, 0.25f, f)},
         {14, 0, contentkit::LagChainBlock(3, 1.5f, 2.5f, -0.5f, {4, 5, 6}, f)},
         {9, 0, contentkit::TrailBlock(4, 0x10, {{7, 0.5f}}, 0xFFFFFFFFu, 1, 0.1f, 3, offset, f)},
         {23, 0, contentkit::StrandsBlock(points, f)},
         {23, 0, contentkit::StrandsBlock(skinned, f)},
         {28, 0, contentkit::SpreadBlock(spread, f)}},
        f);
    return g;
}

using FxSpeedMode = ModifierTest;

TEST_F(FxSpeedMode, BothFormsReadTheSameModifiers)
{
    for (bool stream : {false, true})
    {
        contentkit::ContainerWriter w;
        w.AddFile(kKey, contentkit::WriteGao(WithList(false), false));
        // The stream is filed under the index part of the key with 0xFF in the top byte, while the
        // object inside it keeps the full key. The reference below is thus the same for both
        // passes.
        w.AddStream(0xFF000000u | BIG_KeyIndex(kKey), {{kKey, contentkit::WriteGao(WithList(true), true)}});
        auto open = std::make_unique<worldtest::OpenWorlds>(w.Build(), stream);
        if (stream) BIG_SpeedMode_Start(kKey, 0);
        ASSERT_EQ(BIG_IsSpeedModeActive(), stream);
        void* out = nullptr;
        // The reference only queues the load; out stays null until LOA_Resolve has run the
        // callback.
        LOA_AddPendingRef(kKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
        LOA_Resolve();
        BIG_SpeedMode_Stop();
        auto* o = static_cast<OBJ_tdst_GameObject*>(out);
        ASSERT_NE(o, nullptr) << stream;
        MDF_tdst_Modifier* m = First(o);
        ASSERT_NE(m, nullptr) << stream;
        auto* axis = static_cast<MDF_tdst_LagAxis*>(m->p_Data);
        EXPECT_EQ(axis->af_Rates[2], 3.0f);
        EXPECT_EQ(axis->f_Stored2, 0.25f);
        // List order is the only link between a modifier and the type it is cast to, so a
        // reordered list in WithList needs the same change here.
        m = m->pst_Next;
        auto* chain = static_cast<MDF_tdst_LagChain*>(m->p_Data);
        EXPECT_EQ(chain->ul_Count, 3u);
        EXPECT_EQ(chain->f_RateStep, -0.5f);
        EXPECT_EQ(chain->aul_GroupIndices[2], 6u);
        m = m->pst_Next;
        auto* trail = static_cast<MDF_tdst_Trail*>(m->p_Data);
        EXPECT_EQ(trail->pst_Points[0].ul_Bone, 7u);
        EXPECT_EQ(trail->ul_Stored, 3u);
        m = m->pst_Next;
        auto* points = static_cast<MDF_tdst_Strands*>(m->p_Data);
        ASSERT_EQ(points->ul_PointCount, 1u);
        EXPECT_EQ(points->pst_Points[0].st_Position.z, 3.0f);
        m = m->pst_Next;
        auto* skinned = static_cast<MDF_tdst_Strands*>(m->p_Data);
        EXPECT_EQ(skinned->l_U, 5);
        EXPECT_EQ(skinned->ul_InstanceId, 77u);
        m = m->pst_Next;
        auto* spread = static_cast<MDF_tdst_Spread*>(m->p_Data);
        EXPECT_EQ(spread->f_Duration, 3.5f);
        EXPECT_EQ(spread->ul_InstanceKey, 1u);
        OBJ_GameObject_Remove(o, false);
        open.reset();
    }
}

}  // namespace
