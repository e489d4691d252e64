// Modifier lists read through the loader from the container and from the
// speed-mode stream, which leaves the editor-only words out.

#include <gtest/gtest.h>

#include <memory>

#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJload.h"
#include "modifier/MDFdeform.h"
#include "modifier/MDFmorph.h"
#include "modifier/MDFshadow.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/ModifierFixture.h"
#include "support/WorldTestSupport.h"

using namespace mdftest;

namespace
{
// One key serves the container file, the stream, the speed-mode start and the pending reference,
// so both runs ask for the same object.
constexpr uint32_t kKey = 0x00030077u;

std::string g_Wind;
// Takes the place of the wind reader: it keeps up to 8 bytes and reports 8 as read, the length of
// "SENTINEL". Finding that word in both forms shows that the loader's cursor stood at the right
// byte when it got there.
int32_t RecordWind(OBJ_tdst_GameObject*, const uint8_t* cursor, uint32_t left, uint32_t,
                   std::vector<LOA_tdst_PendingRef>*)
{
    g_Wind.assign(reinterpret_cast<const char*>(cursor), left < 8 ? left : 8);
    return 8;
}

// Builds the same object in either form. The form given to each block must match the one given to
// the list, since the stream leaves words out and a mismatch would shift what follows. The type 5
// block sits before the morph, so the morph's values come out right only if its length was counted
// properly.
contentkit::Gao WithList(bool stream)
{
    contentkit::ModifierForm f{stream, false};
    contentkit::ShadowFields s;
    s.textureKey = 0;
    s.colour = 0x11223344u;
    s.p8 = 0x5A;
    contentkit::MorphTarget t;
    t.indices = {4};
    t.offsets = {1, 2, 3};
    contentkit::MorphChannel c;
    c.keys = {0};
    c.weight = 0.5f;
    float wave[2] = {0, 0}, rate[4] = {0, 0, 0, 0};
    contentkit::Gao g;
    g.identity = OBJ_C_IdentityFlag_ExtendedObject;
    g.stateByte = 0x10;
    g.ext.windBlock = "SENTINEL";
    g.ext.modifierList = contentkit::ModifierList({{6, 0, contentkit::ShadowBlock(s, f)},
                                                   {0, 0, contentkit::SnapBlock(0xFFFFFFFFu, {{1, 2}}, f)},
                                                   {12, 0, contentkit::MirrorBlock(0x4, 2.5f, f)},
                                                   {5, 0, contentkit::SkipWordBlock(f)},
                                                   {4, 0, contentkit::MorphBlock(0, 9, 5, {t}, {c}, wave, rate, f)}},
                                                  f);
    return g;
}

using SpeedMode = ModifierTest;

TEST_F(SpeedMode, BothFormsReadTheSameModifiers)
{
    EXPECT_EQ(contentkit::ShadowBlock({}, {true, false}).size(), 53u);
    for (bool stream : {false, true})
    {
        contentkit::ContainerWriter w;
        // Both forms are in the container in both runs; the stream flag decides which one is read.
        w.AddFile(kKey, contentkit::WriteGao(WithList(false), false));
        w.AddStream(0xFF000000u | BIG_KeyIndex(kKey), {{kKey, contentkit::WriteGao(WithList(true), true)}});
        auto open = std::make_unique<worldtest::OpenWorlds>(w.Build(), stream);
        if (stream) BIG_SpeedMode_Start(kKey, 0);
        ASSERT_EQ(BIG_IsSpeedModeActive(), stream);
        OBJ_gst_ModifierReaders.pfn_LoadWind = RecordWind;
        g_Wind.clear();
        void* out = nullptr;
        // This only queues the request; the pointer is filled during LOA_Resolve, so speed mode
        // and the wind hook must be in place before that.
        LOA_AddPendingRef(kKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
        LOA_Resolve();
        BIG_SpeedMode_Stop();
        OBJ_gst_ModifierReaders.pfn_LoadWind = nullptr;
        auto* o = static_cast<OBJ_tdst_GameObject*>(out);
        ASSERT_NE(o, nullptr) << stream;
        EXPECT_EQ(g_Wind, "SENTINEL") << stream;
        MDF_tdst_Modifier* m = First(o);
        ASSERT_NE(m, nullptr);
        auto* s = static_cast<MDF_tdst_Shadow*>(m->p_Data);
        EXPECT_EQ(s->ul_Colour, 0x11223344u);
        EXPECT_EQ(s->uc_Param8, 0x5A);
        // A texture key of 0 ends up as index -1.
        EXPECT_EQ(s->l_TextureIndex, -1);
        auto* snap = static_cast<MDF_tdst_Snap*>(m->pst_Next->p_Data);
        EXPECT_EQ(snap->ul_Count, 1u);
        EXPECT_EQ(snap->pst_Pairs[0].ul_Other, 2u);
        auto* mirror = static_cast<MDF_tdst_Mirror*>(m->pst_Next->pst_Next->p_Data);
        EXPECT_EQ(mirror->ul_Axis, 0x4u);
        EXPECT_EQ(mirror->f_Plane, 2.5f);
        // Fifth in the list: shadow, snap, mirror, the skipped word, then morph.
        auto* morph = static_cast<MDF_tdst_Morph*>(m->pst_Next->pst_Next->pst_Next->pst_Next->p_Data);
        EXPECT_EQ(morph->ul_Value, 9u);
        ASSERT_EQ(morph->ul_TargetCount, 1u);
        EXPECT_EQ(morph->pst_Targets[0].pul_Indices[0], 4u);
        EXPECT_EQ(morph->pst_Targets[0].pst_Offsets[0].z, 3.0f);
        EXPECT_EQ(morph->pst_Channels[0].f_Weight, 0.5f);
        // The object goes before the worlds it was loaded from are closed.
        OBJ_GameObject_Remove(o, false);
        open.reset();
    }
}

}  // namespace
