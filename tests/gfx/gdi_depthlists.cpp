// Depth-sorted lists: bucket order, order within a bucket, refused keys, the
// record pool, forgotten objects and the list order of the flush.

#include <gtest/gtest.h>

#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "gfx/support/RecordingDriver.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

// The display's state at the moment an object is drawn, which shows what the flush set up for it.
struct Drawn
{
    OBJ_tdst_GameObject* object;
    float z;  ///< depth of the matrix the object was drawn with
    uint32_t drawMask;
    uint32_t objectFlags;
};
std::vector<Drawn> g_Drawn;

// Sits in a type's render slot. It copies the top matrix and the masks at once, because the flush
// changes them again for the next object.
void RecordRender(OBJ_tdst_GameObject* o)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    g_Drawn.push_back({o, d->st_MatrixStack.pst_Top->T.z, d->ul_CurrentDrawMask, d->ul_ObjectFlags});
}

class DepthListTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        // Fills the type table first, so the recorder put in below is not overwritten. TearDown
        // calls it again to drop the recorder.
        GFX_InitObjectTypes();
        GFX_gast_ObjectTypes[GFX_C_Type_Geometry].pfn_Render = &RecordRender;
        GDI_DepthLists_Init();
        GDI_gpst_CurrentDisplay = rd.display;
        g_Drawn.clear();
        for (auto*& o : objects)
        {
            o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
            auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
            v->pst_GO = GFX_Retain(GFX_Object_Create(GFX_C_Type_Geometry));
            GFX_Object_Init(v->pst_GO, GFX_C_Type_Geometry);
            // Written after GFX_Object_Init, here and wherever a test initialises the object
            // again, so the count is exactly one when the game object is removed.
            v->pst_GO->l_RefCount = 1;
        }
    }
    void TearDown() override
    {
        // The lists refer to the game objects, so they are emptied before the objects are removed.
        GDI_DepthLists_Reset();
        for (auto* o : objects) OBJ_GameObject_Remove(o, false);
        GFX_InitObjectTypes();
    }
    /// Queues o as the geometry render does, with a view matrix at depth z.
    void QueueAt(OBJ_tdst_GameObject* o, float z, uint32_t mask = 0)
    {
        MATH_tdst_Matrix m = {};
        MATH_SetIdentityMatrix(&m);
        m.T.z = z;
        m.lType = MATH_Cul_TypeTranslation;
        // Queuing sets the queued flag on the display and is ignored while that flag is set.
        // Clearing it here lets a test queue several objects, or the same one again.
        rd.display->ul_ObjectFlags = 0;
        rd.display->ul_CurrentDrawMask = mask;
        GDI_PushMatrix(&rd.display->st_MatrixStack, &m);
        GDI_DepthList_AddElement(rd.display, o);
        // The matrix is popped before any flush and m is a local, so the depth seen at draw time
        // must come from what was kept when queuing.
        GDI_RestoreMatrix(&rd.display->st_MatrixStack);
    }
    std::vector<OBJ_tdst_GameObject*> Order() const
    {
        std::vector<OBJ_tdst_GameObject*> out;
        for (const Drawn& d : g_Drawn) out.push_back(d.object);
        return out;
    }

    RecordedDisplay rd;
    OBJ_tdst_GameObject* objects[4] = {};
};

TEST_F(DepthListTest, FarObjectsFirstAndLastQueuedFirstWithinABucket)
{
    auto [a, b, c, e] = objects;
    QueueAt(a, 10.0f);
    QueueAt(b, 20.0f);
    QueueAt(c, 20.0f);  // same bucket as b, queued after it
    QueueAt(e, 0.0f);   // infinite key: bucket 8160, after every finite depth
    // Bucket numbers match the key's float bits shifted right by 18: infinity is 0x7F800000, which
    // gives 8160.
    EXPECT_EQ(GDI_gast_DepthLists[0].l_Highest, 8160);
    GDI_DepthLists_Flush();
    // The flush walks buckets upwards, far objects first. b and c share a bucket, and the later c
    // comes out first.
    EXPECT_EQ(Order(), (std::vector<OBJ_tdst_GameObject*>{c, b, a, e}));
    EXPECT_EQ(g_Drawn[2].z, 10.0f) << "drawn with its queued matrix";
}

TEST_F(DepthListTest, AddElementAtDepthZeroGoesToBucketZero)
{
    auto [a, b, c, e] = objects;
    QueueAt(a, 10.0f);
    rd.display->ul_ObjectFlags = 0;
    // The same depth 0 that QueueAt sends to bucket 8160 goes to bucket 0 through this call, so b
    // is drawn before a.
    GDI_DepthList_AddElementAt(rd.display, b, 0.0f);
    EXPECT_EQ(GDI_gast_DepthLists[0].l_Lowest, 0);
    GDI_DepthLists_Flush();
    EXPECT_EQ(Order(), (std::vector<OBJ_tdst_GameObject*>{b, a}));
    (void)c;
    (void)e;
}

TEST_F(DepthListTest, RefusedKeys)
{
    // Negative zero has just the sign bit set, 0x80000000, and shifted right by 18 that is 8192,
    // the value an empty list holds as its lowest bucket.
    EXPECT_EQ(GDI_DepthList_NewNode(-0.0f, 1, 1), nullptr) << "negative zero: bucket 8192";
    EXPECT_EQ(GDI_DepthList_NewNode(-1.0f, 1, 0), nullptr) << "negative key of another kind";
    // With a last argument of 1 a negative key is accepted and goes to bucket 0; with 0 the same
    // key was refused above.
    GDI_tdst_DepthNode* behind = GDI_DepthList_NewNode(-1.0f, 1, 1);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(GDI_gast_DepthLists[0].apst_Buckets[0], behind);
    // Between Suspend and Resume an otherwise valid key gets no node.
    GDI_DepthLists_Suspend();
    EXPECT_EQ(GDI_DepthList_NewNode(1.0f, 1, 1), nullptr);
    GDI_DepthLists_Resume();
    EXPECT_NE(GDI_DepthList_NewNode(1.0f, 1, 1), nullptr);
}

TEST_F(DepthListTest, QueuingOncePerObjectAndFailureStillMarksIt)
{
    QueueAt(objects[0], 5.0f);
    // QueueAt leaves the queued flag set on the display, so this call does nothing and the pool
    // still shows one record taken.
    GDI_DepthList_AddElement(rd.display, objects[1]);  // flag 0x1000 is set: ignored
    EXPECT_EQ(GDI_gst_DepthNodePool.pst_NextRecord - GDI_gst_DepthNodePool.ast_Records, 1);
    rd.display->ul_ObjectFlags = 0;
    GDI_DepthLists_Suspend();
    GDI_DepthList_AddElement(rd.display, objects[1]);
    GDI_DepthLists_Resume();
    // The flag is set although no record was made, so the object is not tried again until the
    // flags are cleared.
    EXPECT_TRUE(rd.display->ul_ObjectFlags & GDI_Cul_OF_Queued);
}

TEST_F(DepthListTest, The513thObjectOfAFrameIsNotDrawn)
{
    // Depths run from 1 to 513, and the pool serves 512 records. The last one queued is dropped
    // although it is the farthest and would be drawn first, so queuing order decides, not depth.
    for (int i = 0; i < 513; ++i) QueueAt(objects[i % 4], 1.0f + float(i));
    GDI_DepthLists_Flush();
    EXPECT_EQ(g_Drawn.size(), 512u);
    for (const Drawn& d : g_Drawn) EXPECT_NE(d.z, 513.0f);
}

TEST_F(DepthListTest, ForgottenObjectsAreSkipped)
{
    auto [a, b, c, e] = objects;
    QueueAt(a, 10.0f);
    QueueAt(b, 11.0f);
    // a is queued twice, so forgetting it has to reach both of its records.
    QueueAt(a, 12.0f);
    GDI_DepthLists_ForgetObject(rd.display, a);
    GDI_DepthLists_Flush();
    EXPECT_EQ(Order(), (std::vector<OBJ_tdst_GameObject*>{b}));
    (void)c;
    (void)e;
}

TEST_F(DepthListTest, FlushDrawsList7DownTo0WithQueuedMasksAndRestoresState)
{
    OBJ_tdst_GameObject* o = objects[0];
    for (int list = 0; list < 8; ++list)
    {
        // Each list gets one record whose mask is the list's own number, so the masks seen later
        // give the order of the lists.
        GDI_gpst_CurrentDepthList = &GDI_gast_DepthLists[list];
        QueueAt(o, 10.0f, uint32_t(list));
    }
    MATH_tdst_Matrix base = {};
    MATH_SetIdentityMatrix(&base);
    base.T.x = 3.0f;
    base.lType = MATH_Cul_TypeTranslation;
    // The base matrix, mask and flags get distinct values so the checks after the flush can tell
    // restored state from reset state.
    GDI_ResetMatrixStack(&rd.display->st_MatrixStack, &base);
    rd.display->ul_CurrentDrawMask = 0xABCD;
    rd.display->ul_ObjectFlags = 0x20;
    GDI_DepthLists_Flush();
    ASSERT_EQ(g_Drawn.size(), 8u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(g_Drawn[i].drawMask, uint32_t(7 - i));
        // During the flush objects see these flags, not the 0x20 the display held before.
        EXPECT_EQ(g_Drawn[i].objectFlags, 0x10004u);
        EXPECT_EQ(g_Drawn[i].z, 10.0f) << "queued matrices already hold the view";
    }
    EXPECT_EQ(rd.display->ul_CurrentDrawMask, 0xABCDu);
    EXPECT_EQ(rd.display->ul_ObjectFlags, 0x20u);
    EXPECT_EQ(rd.display->st_MatrixStack.ast_Matrices[0].T.x, 3.0f);
    EXPECT_EQ(rd.driver.Count("SetMatrix"), 8u);
    for (const GDI_tdst_DepthList& list : GDI_gast_DepthLists)
    {
        // An empty list has its lowest bucket above its highest, 8192 against 0, so a walk between
        // them visits nothing.
        EXPECT_EQ(list.l_Lowest, 8192);
        EXPECT_EQ(list.l_Highest, 0);
    }
    // The loop above left list 7 current; the flush goes back to list 0.
    EXPECT_EQ(GDI_gpst_CurrentDepthList, &GDI_gast_DepthLists[0]);
    GDI_DepthLists_Flush();
    EXPECT_EQ(g_Drawn.size(), 8u) << "emptied";
}

TEST_F(DepthListTest, OnlyListDrawnTypesAreRendered)
{
    auto* v = static_cast<OBJ_tdst_Visual*>(objects[0]->pst_Base->p_VisualOrAnim);
    // Text gets the recorder too, so an empty result means the flush skipped the type, not that
    // its render recorded nothing.
    GFX_gast_ObjectTypes[GFX_C_Type_Text].pfn_Render = &RecordRender;
    GFX_Object_Init(v->pst_GO, GFX_C_Type_Text);
    v->pst_GO->l_RefCount = 1;
    QueueAt(objects[0], 3.0f);
    GDI_DepthLists_Flush();
    EXPECT_TRUE(g_Drawn.empty());
    // Turned back into geometry before TearDown removes the object.
    GFX_Object_Init(v->pst_GO, GFX_C_Type_Geometry);
    v->pst_GO->l_RefCount = 1;
}

}  // namespace
