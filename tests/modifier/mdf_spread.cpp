// Timed spread effect: the level, walkers over the bone links, requests and
// the file formats.

#include <gtest/gtest.h>

#include <vector>

#include "ai/functions/AIFtime.h"
#include "base/memory/Allocator.h"
#include "contentkit/EffectModifierWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/MATmaterial.h"
#include "gfx/TEXlist.h"
#include "modifier/MDFspread.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{

// Each Step is one frame of 0.25 s. With the duration of 1 s used in the timing tests, the level
// climbs by 255 / 4 = 63.75 a step. TearDown sets the global frame time back to 0, so later tests
// do not inherit it.
class Spread : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        TIM_gf_FrameTime = 0.25f;
    }
    void TearDown() override
    {
        ModifierTest::TearDown();
        TIM_gf_FrameTime = 0;
    }
    MDF_tdst_Modifier* Load(OBJ_tdst_GameObject* o, const contentkit::SpreadFields& f)
    {
        return LoadOne(o, 28, contentkit::SpreadBlock(f, kLE));
    }
    static MDF_tdst_Spread* Data(MDF_tdst_Modifier* m) { return static_cast<MDF_tdst_Spread*>(m->p_Data); }
    /// An owner with n bone matrices along x, one unit apart.
    OBJ_tdst_GameObject* Skeleton(int n)
    {
        OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_AddMatrix | OBJ_C_IdentityFlag_BaseObject);
        OBJ_SetAddMatrixCount(o, n, false);
        auto* bones = static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrices->p_Entries);
        for (int i = 0; i < n; ++i)
        {
            MATH_SetIdentityMatrix(&bones[i]);
            bones[i].T = MATH_tdst_Vector{float(i), 0, 0};
        }
        return o;
    }
    void Step(OBJ_tdst_GameObject* o) { MDF_ApplyAll(o); }
};

TEST_F(Spread, WithoutLinksTheLevelRunsOverTheDurationAndARequestRestartsIt)
{
    OBJ_tdst_GameObject* o = NewObject();
    contentkit::SpreadFields f;
    f.duration = 1.0f;
    MDF_tdst_Modifier* m = Load(o, f);
    MDF_tdst_Spread* d = Data(m);
    ASSERT_EQ(MDF_Type28_Find(o, 1), m);
    EXPECT_EQ(MDF_Type28_Find(o, 2), nullptr);
    // Without a request a step leaves the spread idle in state 0.
    Step(o);
    EXPECT_EQ(d->ul_State, 0u);
    MDF_Type28_Request(m, 0);
    std::vector<float> levels;
    for (int i = 0; i < 5; ++i)
    {
        Step(o);
        levels.push_back(d->f_Level);
    }
    // The first step after a request shows level 0, since the frame's time counts from the next
    // step on; the fifth step therefore reaches 255.
    EXPECT_EQ(levels, (std::vector<float>{0.0f, 63.75f, 127.5f, 191.25f, 255.0f}));
    EXPECT_EQ(d->ul_State, 4u);  // done, then closing in the same step
    // Parameter 12 reads the level as a fraction: 1 at level 255, and 0 after the restart further
    // down.
    EXPECT_FLOAT_EQ(MDF_Type28_GetParam(m, 12), 1.0f);
    EXPECT_EQ(MDF_Spread_ActiveWalkers(d), 0u);
    // Closing ends once it passes its duration (0.5 s) and the spread is idle again.
    Step(o);
    Step(o);
    // Two steps bring the closing time to 0.5 s at most, which does not yet pass the limit; the
    // third does.
    EXPECT_EQ(d->ul_State, 4u);
    Step(o);
    EXPECT_EQ(d->ul_State, 0u);
    // Option 0x4 is set once a spread has run its course, and MDF_ReinitAll clears it again.
    EXPECT_TRUE(d->ul_Options & 0x4u);
    // A request in the middle of a spread starts it again from 0.
    MDF_ReinitAll(o);
    EXPECT_FALSE(d->ul_Options & 0x4u);
    MDF_Type28_Request(m, 0);
    Step(o);
    Step(o);
    Step(o);
    EXPECT_FLOAT_EQ(d->f_Level, 127.5f);
    // The request takes effect at the next step, which starts from 0 instead of going on to
    // 191.25.
    MDF_Type28_Request(m, 0);
    Step(o);
    EXPECT_FLOAT_EQ(d->f_Level, 0.0f);
    EXPECT_FLOAT_EQ(MDF_Type28_GetParam(m, 12), 0.0f);
}

TEST_F(Spread, WalkersFollowTheLinksAndNeverExceedFifteen)
{
    // Bone 0 links to bones 1..7; each of those branches on links 1..6 to 8..13.
    const int bones = 14;
    OBJ_tdst_GameObject* o = Skeleton(bones);
    contentkit::SpreadFields f;
    f.duration = 1.0f;
    f.links.resize(bones);
    for (int i = 0; i < bones; ++i)
    {
        // The times steer the second step: its level of 63.75 is past 50, so walkers heading for
        // bones 1 to 7 arrive and branch, but short of 200, so the new ones are still under way.
        f.links[size_t(i)].startTime = i == 0 ? 0.0f : (i < 8 ? 50.0f : 200.0f);
        f.links[size_t(i)].endTime = 250.0f;
    }
    for (int j = 0; j < 7; ++j) f.links[0].next[j] = uint8_t(1 + j);
    for (int b = 1; b < 8; ++b)
        for (int j = 1; j < 7; ++j) f.links[size_t(b)].next[j] = uint8_t(7 + j);
    MDF_tdst_Modifier* m = Load(o, f);
    MDF_tdst_Spread* d = Data(m);
    MDF_Type28_Request(m, 0);
    Step(o);
    // At level 0 the start bone sends one walker down each of its seven links.
    EXPECT_EQ(MDF_Spread_ActiveWalkers(d), 7u);
    // Level 63.75 passes the start times of bones 1..7: every walker branches.
    Step(o);
    // Seven walkers with six links each would ask for 42, but the table stops at 15; the links
    // beyond that get no walker.
    EXPECT_EQ(MDF_Spread_ActiveWalkers(d), 15u);
}

TEST_F(Spread, AWalkerWhoseNextBoneMaskMissesTheSelectionStops)
{
    OBJ_tdst_GameObject* o = Skeleton(3);
    contentkit::SpreadFields f;
    f.duration = 1.0f;
    f.links.resize(3);
    f.links[0].next[0] = 1;
    f.links[1].next[0] = 2;
    f.links[1].startTime = 10;
    f.links[2].startTime = 100;
    // Masks and selection are compared bit by bit: 4 & 1 = 0 is a miss, while 4 & 15 = 4 would let
    // the walker pass.
    f.links[2].mask = 4;  // not in the default selection (15 meets it; 1 does not)
    f.links[2].endTime = 250;
    MDF_tdst_Modifier* m = Load(o, f);
    // The argument is an index, not the mask itself: index 3 stands for selection 1.
    MDF_Type28_SetMaskIndex(m, 3);  // selection 1
    MDF_tdst_Spread* d = Data(m);
    MDF_Type28_Request(m, 0);
    Step(o);
    ASSERT_EQ(MDF_Spread_ActiveWalkers(d), 1u);
    Step(o);  // level 63.75: on from bone 1 towards 2, whose mask misses: stops
    // A miss ends the walker; it does not wait at the bone for another selection.
    EXPECT_EQ(MDF_Spread_ActiveWalkers(d), 0u);
}

TEST_F(Spread, WalkerPositionAndValueInterpolateAlongTheSegment)
{
    OBJ_tdst_GameObject* o = Skeleton(2);
    contentkit::SpreadFields f;
    f.duration = 1.0f;
    f.links.resize(2);
    f.links[0].next[0] = 1;
    f.links[0].start[0] = 2.0f;
    f.links[0].end[0] = 4.0f;
    // The segment from bone 0 to bone 1 spans levels 0 to 127.5, so 63.75 is a fraction of 0.5.
    // That puts x at 0.5 and the value at 2 + 0.5 x (4 - 2) = 3.
    f.links[1].startTime = 127.5f;
    f.links[1].endTime = 255.0f;
    MDF_tdst_Modifier* m = Load(o, f);
    MDF_tdst_Spread* d = Data(m);
    MDF_Type28_Request(m, 0);
    Step(o);
    Step(o);  // level 63.75: half-way from bone 0 to bone 1
    ASSERT_EQ(MDF_Spread_ActiveWalkers(d), 1u);
    EXPECT_FLOAT_EQ(d->ast_Walkers[0].st_Position.x, 0.5f);
    EXPECT_FLOAT_EQ(d->ast_Walkers[0].f_Value, 3.0f);
}

TEST_F(Spread, VersionNineAndThirteenFormats)
{
    contentkit::SpreadFields v9;
    v9.version = 9;
    OBJ_tdst_GameObject* o9 = NewObject();
    MDF_tdst_Spread* d9 = Data(Load(o9, v9));
    // A version 9 file brings no links, and the second sub index reads as -1.
    EXPECT_EQ(d9->ul_LinkCount, 0u);
    EXPECT_EQ(d9->l_FirstSub, 0);
    EXPECT_EQ(d9->l_SecondSub, -1);

    contentkit::SpreadFields v13;
    v13.version = 13;
    v13.links.resize(2);
    v13.links[0].next[0] = 1;
    // Bone 0 is a valid target, so a link to it must stay distinct from 255, which fills the slots
    // the file does not have.
    v13.links[0].next[2] = 0;
    v13.links[0].mask = 2;
    v13.firstSub = 3;
    v13.startBone = 1;
    OBJ_tdst_GameObject* o13 = NewObject();
    MDF_tdst_Spread* d13 = Data(Load(o13, v13));
    ASSERT_EQ(d13->ul_LinkCount, 2u);
    EXPECT_EQ(d13->pst_Links[0].auc_Next[2], 0);
    EXPECT_EQ(d13->pst_Links[0].auc_Next[3], 255);  // only three links below 14
    EXPECT_EQ(d13->pst_Links[0].uc_Mask, 2);
    EXPECT_EQ(d13->l_FirstSub, 3);
    EXPECT_EQ(d13->ul_StartBone, 1u);
    // Below 13 the file has no mask: every selection is met.
    contentkit::SpreadFields v12 = v13;
    v12.version = 12;
    OBJ_tdst_GameObject* o12 = NewObject();
    EXPECT_EQ(Data(Load(o12, v12))->pst_Links[0].uc_Mask, 0xFF);
    // Every version and sub-kind reads to its end, both byte orders.
    for (uint32_t version = 0; version <= 17; ++version)
        for (uint32_t kind = 0; kind < 4; ++kind)
            for (bool big : {false, true})
            {
                contentkit::ModifierForm form;
                form.bigEndian = big;
                // The reader's byte order follows the form for this load and goes back to 0 before
                // the ASSERT, which would leave the test on failure.
                BIG_gb_BigEndian = big;
                // Starts from the version 13 fields, whose two links and start bone 1 are in
                // range, so the loads are not refused for bad indices.
                contentkit::SpreadFields f = v13;
                f.version = version;
                f.subKind = kind;
                f.delay = 2.5f;
                OBJ_tdst_GameObject* o = NewObject();
                MDF_tdst_Modifier* m = LoadOne(o, 28, contentkit::SpreadBlock(f, form));
                BIG_gb_BigEndian = 0;
                ASSERT_NE(m, nullptr) << version << " " << kind;
                EXPECT_EQ(Data(m)->ul_SubKind, kind);
                // The delay is compared for sub-kind 1 alone; the other kinds are checked for
                // loading and for their sub-kind.
                if (kind == 1)
                {
                    EXPECT_FLOAT_EQ(Data(m)->f_Delay, 2.5f);
                }
            }
}

TEST_F(Spread, BadLinksRefuseTheFile)
{
    struct Case
    {
        const char* name;
        contentkit::SpreadFields f;
        bool cut;
    };
    contentkit::SpreadFields next;
    next.links.resize(2);
    // With two links the valid bones are 0 and 1, so 2 is the first index out of range; the start
    // bone below breaks the same rule.
    next.links[1].next[4] = 2;
    contentkit::SpreadFields startBone;
    startBone.links.resize(2);
    startBone.startBone = 2;
    contentkit::SpreadFields cut;
    cut.links.resize(3);
    contentkit::SpreadFields kind;
    kind.subKind = 7;
    const Case cases[] = {{"next bone", next, false}, {"start bone", startBone, false}, {"cut", cut, true},
                          {"sub-kind", kind, false}};
    for (const Case& c : cases)
    {
        std::string block = contentkit::SpreadBlock(c.f, kLE);
        // The cut comes after writing, so the block still announces three links but ends 20 bytes
        // too soon.
        if (c.cut) block.resize(block.size() - 20);
        OBJ_tdst_GameObject* o = NewObject();
        // A refusal returns -1 and leaves the object without a modifier, not with a half-read one.
        EXPECT_EQ(LoadList(o, contentkit::ModifierList({{28, 0, block}}, kLE)), -1) << c.name;
        EXPECT_EQ(First(o), nullptr) << c.name;
    }
}

TEST_F(Spread, ParametersFlagsAndPlacementRequests)
{
    // The visual flag gives the object the visual record whose draw mask this test reads.
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Visu);
    contentkit::SpreadFields f;
    f.subKind = 1;
    f.delay = 0.5f;
    MDF_tdst_Modifier* m = Load(o, f);
    MDF_tdst_Spread* d = Data(m);
    auto* visual = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    MDF_ReinitAll(o);
    // Reinitialising a sub-kind 1 spread sets draw bit 0x8; the bit stays until the delay after a
    // request has run out.
    EXPECT_TRUE(visual->ul_DrawMask & 0x8u);
    TIM_gf_Time = 10.0f;
    AI_gf_TimeMark = 2.0f;
    MDF_Type28_Request(m, 3);
    Step(o);
    // The mark is the time less the global mark: 10 - 2 = 8. At 10.25 only 0.25 s have gone by; at
    // 10.75 it is 0.75 s, past the delay of 0.5, so the bit is cleared and the mark returns to 0.
    EXPECT_FLOAT_EQ(d->f_TimeMark, 8.0f);
    TIM_gf_Time = 10.25f;
    Step(o);
    EXPECT_TRUE(visual->ul_DrawMask & 0x8u);
    TIM_gf_Time = 10.75f;
    Step(o);
    EXPECT_FALSE(visual->ul_DrawMask & 0x8u);
    EXPECT_EQ(d->f_TimeMark, 0.0f);
    // Both clocks are globals, so they go back to 0 for whatever runs next.
    TIM_gf_Time = 0;
    AI_gf_TimeMark = 0;

    OBJ_tdst_GameObject* s = NewObject();
    MDF_tdst_Modifier* sm = Load(s, contentkit::SpreadFields{});
    // The added 0.5 gives each index its own value, so a slot mixed up with another would show.
    // Index 5 is left out because a write to it has no effect and it reads 0.
    for (uint32_t i : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 10u, 11u})
    {
        MDF_Type28_SetParam(sm, i, float(i) + 0.5f);
        EXPECT_FLOAT_EQ(MDF_Type28_GetParam(sm, i), float(i) + 0.5f) << i;
    }
    MDF_Type28_SetParam(sm, 5, 9.0f);
    EXPECT_FLOAT_EQ(MDF_Type28_GetParam(sm, 5), 0.0f);
    MDF_Type28_SetFlag(sm, 0, true);
    MDF_Type28_SetFlag(sm, 1, true);
    MDF_Type28_SetFlag(sm, 2, true);
    // Flag numbers are not bit numbers: the three flags give 0xB, and clearing flag 1 leaves 0x3,
    // so flag 1 is bit 0x8.
    EXPECT_EQ(Data(sm)->ul_Options, 0xBu);
    MDF_Type28_SetFlag(sm, 1, false);
    EXPECT_EQ(Data(sm)->ul_Options, 0x3u);
    MDF_Type28_Request(sm, 1);
    MDF_Type28_Request(sm, 2);
    // The two requests set separate states, so the second does not replace the first.
    EXPECT_EQ(Data(sm)->ul_PaletteState, 1u);
    EXPECT_EQ(Data(sm)->ul_FadeState, 1u);
}

}  // namespace

namespace
{
TEST_F(Spread, CopiesOwnTheirLinksAndNeverTakeTheSourcesEffectObjects)
{
    OBJ_tdst_GameObject* o = Skeleton(2);
    contentkit::SpreadFields f;
    f.links.resize(2);
    f.links[0].next[0] = 1;
    MDF_tdst_Modifier* m = Load(o, f);
    OBJ_tdst_GameObject* effect = NewObject();
    // Set by hand, so that a plain copy of the data would be caught carrying the source's pointer
    // along.
    Data(m)->apst_Effects[0] = effect;
    OBJ_tdst_GameObject* copy = NewObject();
    MDF_CopyList(copy, First(o));
    MDF_tdst_Spread* c = Data(First(copy));
    EXPECT_TRUE(c->ul_Ownership & 1u);
    EXPECT_NE(c->pst_Links, Data(m)->pst_Links);
    EXPECT_EQ(c->apst_Effects[0], nullptr);  // no super world here to hold a duplicate
    // The source goes first; the copy still spreads over its links.
    Data(m)->apst_Effects[0] = nullptr;
    MDF_DestroyList(First(o));
    // The list has just been freed; the owner must not keep a pointer to it when the fixture tears
    // it down.
    o->pst_Extended->pst_Modifiers = nullptr;
    MDF_Type28_Request(First(copy), 0);
    // A step on the copy reads its links after the source's are gone, which works only because the
    // copy has its own array.
    MDF_ApplyAll(copy);
    EXPECT_EQ(c->pst_Links[0].auc_Next[0], 1);
}
}  // namespace

namespace
{
// A multi-material built by hand: sub-materials of one layer each.
GFX_tdst_ObjectType Row(uint32_t type)
{
    GFX_tdst_ObjectType row{};
    row.ul_Type = type;
    return row;
}
// The material headers keep the addresses of these rows, so they live at namespace scope and
// outlast the materials.
const GFX_tdst_ObjectType kMultiRow = Row(4), kLayeredRow = Row(5);

// The members point at one another: the multi-material at the table, the table at the
// sub-materials, and those at their layers. A copy would still point into the original, so an
// instance is built in place and not copied.
struct HandMaterials
{
    MAT_tdst_Layer layers[3]{};
    MAT_tdst_LayeredMaterial subs[3]{};
    GFX_tdst_Object* table[3]{};
    MAT_tdst_MultiMaterial multi{};
    HandMaterials(int16_t t0, int16_t t1, int16_t t2)
    {
        const int16_t textures[3] = {t0, t1, t2};
        for (int i = 0; i < 3; ++i)
        {
            layers[i].w_TextureId = textures[i];
            subs[i].st_Header.pst_Type = &kLayeredRow;
            subs[i].pst_FirstLayer = &layers[i];
            table[i] = &subs[i].st_Header;
        }
        multi.st_Header.pst_Type = &kMultiRow;
        multi.l_NumberOfSubMaterials = 3;
        multi.dpst_SubMaterial = table;
    }
};

// ul_Ref holds more than the count, so the mask cuts the count out before values are compared.
uint32_t Refs(int32_t i) { return TEX_List_GetTexture(i)->ul_Ref & TEX_Cul_RefCountMask; }
}  // namespace

// A sub-material asking for its own copy of a shared paletted texture moves,
// with every sub-material showing that texture, to a private variant whose
// palette is saved; without the request the shared palette is copied.
TEST(SpreadPalette, OwnCopyMovesEverySharingSubMaterialToAVariant)
{
    TEX_List_Init();
    GDI_gpst_CurrentDisplay = nullptr;
    const int16_t shared = TEX_List_AddTexture(0x20, 0, 0);
    const int16_t raw = TEX_List_AddTexture(0x21, 0, 0);
    const int16_t other = TEX_List_AddTexture(0x22, 0, 0);
    const int16_t p = TEX_List_AddPalette(0x30, 0);
    TEX_List_SetTexturePalette(shared, p);
    TEX_List_LinkTexture(shared, raw);
    TEX_List_GetTexture(shared)->uw_Flags |= TEX_Cuw_Paletted;
    TEX_tdst_Palette* pal = TEX_List_GetPalette(p);
    pal->uc_Flags = TEX_Cuc_Pal16 | TEX_Cuc_PalOwned;
    // 16 colours of 4 bytes each make the 64 bytes.
    pal->pul_Colors = static_cast<uint32_t*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(64));
    for (uint32_t i = 0; i < 16; ++i) pal->pul_Colors[i] = 0xFF000000u | i;
    // The reference counts must match the layers that show the texture, because the later checks
    // follow references as they move.
    for (int i = 0; i < 3; ++i) TEX_List_RetainTexture(shared);  // held by the world and two sub-materials
    TEX_List_RetainTexture(other);

    HandMaterials plain(shared, shared, other);
    // The caller gets its own copy of the colours and frees it with OBJ_Free.
    uint32_t* copy = MDF_Spread_SavePalette(&plain.subs[0], &plain.multi.st_Header);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[15], 0xFF00000Fu);
    EXPECT_EQ(plain.layers[0].w_TextureId, shared) << "no copy asked: the texture stays shared";
    OBJ_Free(copy);

    HandMaterials own(shared, shared, other);
    // Only the first sub-material asks, yet the second is expected to move too, because it shows
    // the same texture.
    own.subs[0].ul_Options |= MAT_Cul_OptionOwnCopy;
    const uint32_t before = Refs(shared);
    uint32_t* saved = MDF_Spread_SavePalette(&own.subs[0], &own.multi.st_Header);
    ASSERT_NE(saved, nullptr);
    const int16_t variant = own.layers[0].w_TextureId;
    ASSERT_NE(variant, shared);
    EXPECT_TRUE(TEX_List_GetTexture(variant)->uw_Flags & TEX_Cuw_Variant);
    EXPECT_EQ(own.layers[1].w_TextureId, variant) << "the other sharer moves too";
    EXPECT_EQ(own.layers[2].w_TextureId, other);
    // Two layers moved, so two references leave the shared texture and the variant gains the same
    // two; the one kept for the world stays behind.
    EXPECT_EQ(Refs(shared), before - 2);
    EXPECT_EQ(Refs(variant), 2u);
    EXPECT_EQ(saved[15], 0xFF00000Fu);
    const TEX_tdst_Palette* vp = TEX_List_GetPalette(TEX_List_GetTexture(variant)->w_Palette);
    EXPECT_NE(vp->pul_Colors, pal->pul_Colors) << "the variant has its own palette to fade";
    OBJ_Free(saved);

    // Already a variant, or not paletted: nothing saved.
    EXPECT_EQ(MDF_Spread_SavePalette(&own.subs[0], &own.multi.st_Header), nullptr);
    own.layers[2].w_TextureId = other;
    // This texture was never marked as paletted, so even a request for an own copy returns null.
    own.subs[2].ul_Options |= MAT_Cul_OptionOwnCopy;
    EXPECT_EQ(MDF_Spread_SavePalette(&own.subs[2], &own.multi.st_Header), nullptr);
    TEX_List_Close();
}

