// Water ripples, water surface and wake emitter.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory/Allocator.h"
#include "contentkit/EffectModifierWriter.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "modifier/MDFgeometry.h"
#include "modifier/MDFwake.h"
#include "collision/DYNdynamics.h"
#include "engine/WORld/WORobjects.h"
#include "modifier/MDFwater.h"
#include "modifier/MDFwatersurface.h"
#include "pc/TIMframe.h"
#include "platform/crt/CRTrand.h"
#include "support/EngineFixture.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{

// One stand-in geometry for every graphic object the water code asks about.
std::vector<MATH_tdst_Vector> g_Points;
// MakeGrid fills this with one colour per point. Left empty, it makes the view carry a null colour
// pointer and a count of 0.
std::vector<uint32_t> g_Colours;
// Ignores the object it is asked about, so every object in a test shares the same points. The view
// points straight into the vectors, so it goes stale as soon as a test refills them.
bool FakeGeometry(GFX_tdst_Object*, MDF_tdst_GeometryView* v)
{
    // With no points the answer is "no geometry", which is the state SetUp leaves behind; a
    // surface test must call MakeGrid before its first frame.
    if (g_Points.empty()) return false;
    *v = MDF_tdst_GeometryView{};
    v->pst_Points = g_Points.data();
    v->l_PointCount = int32_t(g_Points.size());
    v->pul_Colours = g_Colours.empty() ? nullptr : g_Colours.data();
    v->l_ColourCount = int32_t(g_Colours.size());
    return true;
}

// Each MDF_Water_Step on a water with buffers and HasTexture raises this by one, so the tests read
// it as a count of steps taken.
int g_TextureUpdates = 0;
void RecordTexture(const uint32_t*, int16_t) { ++g_TextureUpdates; }
// The one answer BoxOutside gives for every box. SetUp puts it back to false, so no water is
// skipped as lying out of view.
bool g_AllOutside = false;
bool BoxOutside(const MATH_tdst_Vector*, const MATH_tdst_Vector*, const MATH_tdst_Matrix*) { return g_AllOutside; }

// Routes the water code's hooks to the functions above and checks at the end of each test that
// both global lists are empty. The surface and wake fixtures build on it.
class Water : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        m_SavedGeometry = MDF_gpfn_GetGeometry;
        MDF_gpfn_GetGeometry = FakeGeometry;
        MDF_gpfn_WaterSetTexture = RecordTexture;
        MDF_gpfn_WaterBoxOutside = BoxOutside;
        g_TextureUpdates = 0;
        g_AllOutside = false;
        g_Points.clear();
        g_Colours.clear();
        TIM_gf_FrameTime = 1.0f / 60.0f;
        // The camera far from everything unless a test moves it.
        m_Display.st_Camera.st_Matrix.T = MATH_tdst_Vector{0, 0, 0};
    }
    void TearDown() override
    {
        // The base tear-down destroys the test's objects and with them their modifiers, so it has
        // to run before the list checks. The geometry hook is put back only after that, so the
        // destruction still sees the one the test used.
        ModifierTest::TearDown();
        EXPECT_EQ(MDF_gpst_WaterList, nullptr) << "a water outlived its modifier";
        EXPECT_EQ(MDF_gpst_WaterSurfaceList, nullptr) << "a surface outlived its modifier";
        MDF_gpfn_GetGeometry = m_SavedGeometry;
        TIM_gf_FrameTime = 0.0f;
    }
    /// A water modifier with an 8 x 8 (or w x h) field, not yet listed.
    MDF_tdst_Water* NewWater(OBJ_tdst_GameObject* owner, int32_t w = 8, int32_t h = 8)
    {
        // Type 17 is the ripple water. Adding it to the owner's list hands it over: the owner's
        // destruction frees it, and no test frees it itself.
        MDF_tdst_Modifier* m = MDF_Create(owner, 17, nullptr);
        MDF_AddToList(owner, m);
        auto* d = static_cast<MDF_tdst_Water*>(m->p_Data);
        MDF_Water_AllocBuffers(d, w, h);
        // Set by hand because the buffers are sized from w and h here and not from a loaded
        // texture.
        d->ul_Flags |= MDF_Cul_Water_HasTexture;
        return d;
    }
    // Ends the drawing of o. This is the call that puts its water into MDF_gpst_WaterList, so
    // tests that need a listed water go through it.
    static void Unapply(OBJ_tdst_GameObject* o) { MDF_UnapplyAll(o); }
    bool (*m_SavedGeometry)(GFX_tdst_Object*, MDF_tdst_GeometryView*) = nullptr;
};

// ---------------------------------------------------------------- ripples

TEST_F(Water, RampFlatEntryIsTransparentBlackAndShapeFollowsTheFormula)
{
    MDF_Water_BuildRamp();
    // Both worked entries below fit a = i * pi / 64. Indices 0 and 128 then fall on whole turns,
    // where alpha is 0. 128 is also the index of a flat cell, so still water draws fully
    // transparent.
    EXPECT_EQ(MDF_gaul_WaterRamp[128], 0u);
    EXPECT_EQ(MDF_gaul_WaterRamp[0], 0u);
    // i = 32: a = pi / 2: alpha 255, grey 0 (i <= 128).
    EXPECT_EQ(MDF_gaul_WaterRamp[32], 0xFF000000u);
    // i = 160: a = 2.5 pi: alpha 255, grey trunc(1 * 128) = 128.
    EXPECT_EQ(MDF_gaul_WaterRamp[160], 0xFF808080u);
}

// A new height is half the sum of the four neighbours in B minus the cell's own value in A, less
// 1/256 of itself, held within -8192..8192. B holds the latest heights and A the ones before; the
// result overwrites A, then the two pointers swap, so B is the newest again.
TEST_F(Water, OneStepEqualsTheHandComputedHeights)
{
    OBJ_tdst_GameObject* o = NewObject();
    MDF_tdst_Water* d = NewWater(o);
    const int w = 8;
    // Previous heights (B): one bump; current (A): a dip under one neighbour.
    d->pw_B[3 * w + 3] = 1000;
    // Gives the subtraction something to take away at (4,3). Everywhere else A is 0, so the other
    // results depend on the neighbours alone.
    d->pw_A[3 * w + 4] = 100;
    d->pw_B[5 * w + 5] = 20000;   // its neighbours clamp at 8192
    // Row 1 is chosen so that border cell (0, 5) has this dip as a neighbour: it would come out as
    // -8192 if border cells were stepped, which gives the zero check on row 0 its meaning.
    d->pw_B[1 * w + 5] = -20000;  // and at -8192
    // Kept from before the step, since the step swaps the two pointers.
    int16_t* oldA = d->pw_A;
    MDF_Water_Step(d);
    // The computed buffer is now B; the buffer read is now A.
    EXPECT_EQ(d->pw_B, oldA);
    const int16_t* h = d->pw_B;
    // (3,2): (1000 >> 1) - 0 = 500, 500 - (500 >> 8) = 499.
    EXPECT_EQ(h[2 * w + 3], 499);
    EXPECT_EQ(h[3 * w + 2], 499);
    EXPECT_EQ(h[4 * w + 3], 499);
    // (4,3): 500 - 100 = 400, 400 - 1 = 399.
    EXPECT_EQ(h[3 * w + 4], 399);
    // The bump's own cell: 0 - 0.
    EXPECT_EQ(h[3 * w + 3], 0);
    // 20000 >> 1 is 10000, and taking off 10000 >> 8 = 39 leaves 9961, still past the limit, so
    // the cell ends at 8192.
    EXPECT_EQ(h[5 * w + 4], 8192);
    EXPECT_EQ(h[5 * w + 6], 8192);
    EXPECT_EQ(h[1 * w + 4], -8192);
    // (2,5): the upper neighbour (1,5) -20000 and the lower (3,5) 0.
    EXPECT_EQ(h[2 * w + 5], -8192);
    // Border rows and the last column stay 0.
    for (int c = 0; c < w; ++c) EXPECT_EQ(h[c], 0) << c;
    for (int r = 0; r < 8; ++r) EXPECT_EQ(h[r * w + 7], 0) << r;
    // Index of a flat cell is 128 and its colour ramp entry 128.
    EXPECT_EQ(d->puc_Index[6 * w + 1], 128);
    EXPECT_EQ(d->pul_Colours[6 * w + 1], MDF_gaul_WaterRamp[128]);
    // Index = ((h[x] - h[x+1]) >> 6) - 128 over the buffer read: (3,3) 1000 vs 0.
    EXPECT_EQ(d->puc_Index[3 * w + 3], uint8_t((1000 >> 6) - 128));
    EXPECT_EQ(g_TextureUpdates, 1);
}

TEST_F(Water, MaskedCellsStayAtRest)
{
    OBJ_tdst_GameObject* o = NewObject();
    // The row mask holds the number of resting cells in each row, and the column mask lists their
    // columns in row order. Here row 3 has two, at columns 3 and 4.
    std::vector<uint8_t> rows = {0, 0, 0, 2, 0, 0, 0, 0}, cols = {3, 4};
    MDF_tdst_Modifier* m = LoadOne(o, 17, contentkit::WaterBlock(&rows, &cols, kLE));
    ASSERT_NE(m, nullptr);
    auto* d = static_cast<MDF_tdst_Water*>(m->p_Data);
    EXPECT_EQ(d->ul_RowMaskSize, 8u);
    // Loading brings in only the masks; the height buffers are made separately and have to exist
    // before the first step.
    MDF_Water_AllocBuffers(d, 8, 8);
    d->ul_Flags |= MDF_Cul_Water_HasTexture;
    // The bumps sit directly above the two masked cells. Without the mask the first step would
    // raise each of those to about 4000 >> 1 = 2000.
    d->pw_B[2 * 8 + 3] = 4000;
    d->pw_B[2 * 8 + 4] = 4000;
    // Each pass takes two steps, so a value that leaked into either of the swapped buffers would
    // have time to spread back.
    for (int i = 0; i < 6; ++i)
    {
        MDF_Water_Step(d);
        // After the step the masked cells of the buffer stepped next are 0.
        MDF_Water_Step(d);
        EXPECT_EQ(d->pw_B[3 * 8 + 3], 0);
        EXPECT_EQ(d->pw_B[3 * 8 + 4], 0);
    }
}

// The sides come from a texture's 16-bit fields: 32767 x 32767 cells need
// 5.4 GB of heights and indices, past what the object allocator's 32-bit
// sizes hold. Such a surface gets no buffers (cut to 32 bits the block was
// 1 GB and the clearing wrote 5.4 GB into it); a large one that fits gets them.
TEST_F(Water, BuffersPastThe32BitAllocatorSizesAreNotMade)
{
    OBJ_tdst_GameObject* o = NewObject();
    // NewWater already calls MDF_Water_AllocBuffers with these sides, so the null checks look at
    // the result of that call.
    MDF_tdst_Water* d = NewWater(o, 32767, 32767);
    EXPECT_EQ(d->pw_A, nullptr);
    EXPECT_EQ(d->pw_B, nullptr);
    EXPECT_EQ(d->pul_Colours, nullptr);
    MDF_Water_Step(d);  // without buffers the step does nothing
    EXPECT_EQ(d->pw_A, nullptr);
    // 1024 x 1024 cells at two 16-bit heights and one index byte each come to 5242880 bytes, well
    // within 32 bits.
    MDF_Water_AllocBuffers(d, 1024, 1024);
    ASSERT_NE(d->pw_A, nullptr);
    // Both height buffers come from one block, with B starting right after A's width * height
    // cells.
    EXPECT_EQ(d->pw_B, d->pw_A + 1024 * 1024);
    // The last cell of each buffer shows that the clearing reaches the very end.
    EXPECT_EQ(d->pw_A[1024 * 1024 - 1], 0);
    EXPECT_EQ(d->pw_B[1024 * 1024 - 1], 0);
    // Lists the water, so that tear-down must also take a listed one off the global list.
    Unapply(o);
}

// One point in contact adds 256 to A over four nested squares, r = 1 to 4, each 2r + 1 cells wide,
// and subtracts the same from B. Coordinates wrap around the field, so the r = 4 square, 9 cells
// wide on a field of 8, covers one column and one row twice.
TEST_F(Water, ImpulseSquaresWrapAndStackOnTheCentre)
{
    OBJ_tdst_GameObject* water = NewObject();
    MDF_tdst_Water* d = NewWater(water);
    d->st_Origin = MATH_tdst_Vector{0, 0, 0};
    // With U and V 8 long over 8 cells, one unit of world space is one cell.
    d->st_U = MATH_tdst_Vector{8, 0, 0};
    d->st_V = MATH_tdst_Vector{0, 8, 0};
    Unapply(water);  // listed
    ASSERT_EQ(MDF_gpst_WaterList, d);
    // A bone object at (2, 2, 0) whose drawn points sit on the plane.
    OBJ_tdst_GameObject* drawn = NewObject(OBJ_C_IdentityFlag_Bone, 2.0f, 2.0f, 0.0f);
    // These are local to the object at (2, 2, 0), so all three land at x = y = 2.5 and differ only
    // in their height above the plane.
    std::vector<MATH_tdst_Vector> pts = {{0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.05f}, {0.5f, 0.5f, 3.0f}};
    MDF_Water_AddImpulsesFromPoints(drawn, pts.data(), int32_t(pts.size()));
    // u = v = 2.5 / 8: centre (2, 2).
    auto A = [&](int x, int y) { return d->pw_A[y * 8 + x]; };
    EXPECT_EQ(A(2, 2), 4 * 256);
    // The opposite sign in B turns the push into movement: a step subtracts A from the neighbours'
    // average in B, so both changes pull the next height the same way.
    EXPECT_EQ(d->pw_B[2 * 8 + 2], -4 * 256);
    EXPECT_EQ(A(3, 3), 4 * 256);  // inside r = 1
    EXPECT_EQ(A(4, 2), 3 * 256);  // r = 2..4
    EXPECT_EQ(A(5, 5), 2 * 256);  // r = 3, 4
    EXPECT_EQ(A(6, 2), 2 * 256);  // r = 4 only, reached from -4 (wrapped) and +4
    // Column 6 is hit at offsets -4 and +4, and so is row 6, which makes 2 x 2 = 4 hits from the r
    // = 4 square alone.
    EXPECT_EQ(A(6, 6), 4 * 256);  // the same on both axes
    int sum = 0;
    for (int i = 0; i < 64; ++i) sum += d->pw_A[i];
    // This is exactly one stack of squares, 164 cells times 256, although three points went in:
    // the ones 0.05 and 3 above the plane add nothing of their own. It also proves that wrapping
    // loses no cell.
    EXPECT_EQ(sum, 256 * (9 + 25 + 49 + 81));
    // The water's own owner and a scaled object push nothing.
    std::vector<int16_t> before(d->pw_A, d->pw_A + 64);
    // The owner stands at the origin, so this point lies on the plane inside the field; being the
    // water's own owner is what keeps it from pushing.
    MDF_Water_AddImpulsesFromPoints(water, pts.data(), 1);
    MATH_SetMatrixUniformScale(drawn->pst_Matrices, 2.0f);
    MDF_Water_AddImpulsesFromPoints(drawn, pts.data(), 1);
    EXPECT_EQ(std::vector<int16_t>(d->pw_A, d->pw_A + 64), before);
}

TEST_F(Water, WaterNotDrawnLeavesTheListAndResumesFromItsHeights)
{
    OBJ_tdst_GameObject* o = NewObject();
    MDF_tdst_Water* d = NewWater(o);
    // One bump in the latest heights is enough to tell later whether stepping resumed from stored
    // values or from a flat field.
    d->pw_B[3 * 8 + 3] = 2000;
    Unapply(o);
    MDF_Water_UpdateAll();
    EXPECT_EQ(g_TextureUpdates, 1);
    EXPECT_EQ(MDF_gpst_WaterList, d);
    // The step sets Updated. If no draw comes before the next update, that update takes the water
    // off the list instead of stepping it.
    EXPECT_TRUE(d->ul_Flags & MDF_Cul_Water_Updated);
    // Not drawn: the next update drops it without stepping.
    std::vector<int16_t> a(d->pw_A, d->pw_A + 64), b(d->pw_B, d->pw_B + 64);
    MDF_Water_UpdateAll();
    EXPECT_EQ(MDF_gpst_WaterList, nullptr);
    EXPECT_FALSE(d->ul_Flags & MDF_Cul_Water_Listed);
    // With the list empty a further update has nothing to step, so the upload count stays at 1 and
    // both buffers keep their contents.
    MDF_Water_UpdateAll();
    EXPECT_EQ(g_TextureUpdates, 1);
    EXPECT_EQ(std::vector<int16_t>(d->pw_A, d->pw_A + 64), a);
    EXPECT_EQ(std::vector<int16_t>(d->pw_B, d->pw_B + 64), b);
    // Drawn again: it steps from those heights.
    Unapply(o);
    MDF_Water_UpdateAll();
    EXPECT_EQ(g_TextureUpdates, 2);
    // The first step leaves 0 here and 997 in each neighbour. The second gives (4 * 997 >> 1) -
    // 2000 = -6, damped to -5. Starting over from a flat field would give 0.
    EXPECT_NE(d->pw_B[3 * 8 + 3], 0);
}

TEST_F(Water, CopyGetsItsOwnBuffersAndMasks)
{
    OBJ_tdst_GameObject* o = NewObject();
    std::vector<uint8_t> rows = {1}, cols = {0};
    LoadOne(o, 17, contentkit::WaterBlock(&rows, &cols, kLE));
    auto* d = static_cast<MDF_tdst_Water*>(First(o)->p_Data);
    MDF_Water_AllocBuffers(d, 4, 4);
    // The source has buffers and is listed before it is copied, so a plain copy of the struct
    // would carry over its pointers and its Listed flag.
    Unapply(o);
    OBJ_tdst_GameObject* copy = NewObject();
    MDF_CopyList(copy, First(o));
    auto* c = static_cast<MDF_tdst_Water*>(First(copy)->p_Data);
    // A copy starts without height buffers and gets them from its own MDF_Water_AllocBuffers call;
    // the masks, in contrast, are duplicated at once.
    EXPECT_EQ(c->pw_A, nullptr);
    EXPECT_NE(c->puc_RowMask, d->puc_RowMask);
    EXPECT_FALSE(c->ul_Flags & MDF_Cul_Water_Listed);
    // Both destroyed at tear-down: the sanitizer sees any double free.
}

TEST_F(Water, BadRestMasksRefuseTheFileAndListNothing)
{
    struct Case
    {
        const char* name;
        std::string block;
    };
    // The row counts add up to 3 + 1 = 4 resting cells, but only two columns are given. Stepping
    // with such masks would read past the column list, so the loader has to refuse them.
    std::vector<uint8_t> rows = {3, 1}, cols = {0, 1};
    std::string cut = contentkit::WaterBlock(&rows, &cols, kLE);
    cut.resize(cut.size() - 3);
    std::string huge;
    {
        contentkit::ModifierForm f;
        // Without masks the block is the short 8-byte form, so the size appended below lands right
        // where the row mask's size is read.
        huge = contentkit::WaterBlock(nullptr, nullptr, f);
        huge[4] = 1;                               // has-mask
        // Read as little-endian these bytes are 2147483647, with no mask bytes behind them.
        huge.append("\xFF\xFF\xFF\x7F", 4);        // a row mask far beyond the bytes
    }
    const Case cases[] = {
        {"more cells than columns", contentkit::WaterBlock(&rows, &cols, kLE)},
        {"cut inside the column mask", cut},
        {"row mask beyond the bytes", huge},
    };
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* o = NewObject();
        std::string list = contentkit::ModifierList({{17, 0, c.block}}, kLE);
        EXPECT_EQ(LoadList(o, list), -1) << c.name;
        // A refused load must leave the object without any modifier, not with a half-read one.
        EXPECT_EQ(First(o), nullptr) << c.name;
        EXPECT_EQ(MDF_gpst_WaterList, nullptr) << c.name;
    }
}

TEST_F(Water, LoadReadsEightBytesOrTheMasks)
{
    for (bool big : {false, true})
    {
        contentkit::ModifierForm form;
        form.bigEndian = big;
        // The reader's byte order is global and has to match the form the block was written in. It
        // goes back to 0 at the end of each pass so that later tests read little-endian again.
        BIG_gb_BigEndian = big;
        OBJ_tdst_GameObject* o = NewObject();
        // The row counts add up to 3, matching the three columns, so the loader accepts the masks.
        std::vector<uint8_t> rows = {1, 2, 0}, cols = {5, 6, 7};
        std::string block = contentkit::WaterBlock(&rows, &cols, form);
        // 8 fixed bytes, two 4-byte mask sizes, then 3 row bytes and 3 column bytes.
        EXPECT_EQ(block.size(), 8u + 8u + 3u + 3u);
        // A block with masks is followed by one without. Reading the wrong length for the first
        // would start the second in the wrong place, so the returned byte count checks both forms.
        std::string list = contentkit::ModifierList({{17, 0, block}, {17, 0, contentkit::WaterBlock(nullptr, nullptr, form)}}, form);
        EXPECT_EQ(LoadList(o, list), int32_t(list.size()) - 4);
        auto* d = static_cast<MDF_tdst_Water*>(First(o)->p_Data);
        EXPECT_EQ(d->ul_ColumnMaskSize, 3u);
        EXPECT_EQ(d->puc_ColumnMask[2], 7);
        EXPECT_EQ(d->pst_Owner, o);
        BIG_gb_BigEndian = 0;
    }
}

// ---------------------------------------------------------------- surface

/// A grid of (columns + 1) x (rows + 1) vertices, cells of size cell, row by row.
void MakeGrid(int columns, int rows, float cell, uint32_t colour = 0xFF000000u)
{
    g_Points.clear();
    g_Colours.clear();
    // The loops run one past the cell counts because cells share their corners: 3 x 2 cells need 4
    // x 3 = 12 vertices, and vertex (c, r) has index r * (columns + 1) + c.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
        {
            g_Points.push_back(MATH_tdst_Vector{float(c) * cell, float(r) * cell, 0.0f});
            // The default colour has a nonzero top byte, so every cell gets a patch unless a test
            // overwrites an entry.
            g_Colours.push_back(colour);
        }
}

/// Surfaces on objects that a world has activated and linked (in its display
/// tables): only such an owner's patches step.
class Surface : public Water
{
protected:
    void SetUp() override
    {
        Water::SetUp();
        m_World = NewTestWorld();
    }
    void TearDown() override
    {
        // The owners are linked into m_World, so they have to be destroyed while it still exists;
        // the world goes last.
        Water::TearDown();
        FreeTestWorld(m_World);
    }
    MDF_tdst_WaterSurface* NewSurface(OBJ_tdst_GameObject* o, contentkit::WaterSurfaceFields f = {})
    {
        MDF_tdst_Modifier* m = LoadOne(o, 21, contentkit::WaterSurfaceBlock(f, kLE));
        EXPECT_NE(m, nullptr);
        // EXPECT_NE lets the test run on, so a failed load is passed back as null and not
        // dereferenced here.
        return m ? static_cast<MDF_tdst_WaterSurface*>(m->p_Data) : nullptr;
    }
    // Makes an object that is linked into the world's display tables;
    // DuplicateStepsOnceItsWorldLinksIt shows that patches of an unlinked one do not step.
    OBJ_tdst_GameObject* Owner()
    {
        OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Visu);
        WOR_World_AddObject(m_World, o, 0);
        EXPECT_TRUE(OBJ_b_IsLinked(o));
        return o;
    }
    // One frame for one owner. BeginFrame comes before the modifiers are applied; the first such
    // frame also builds the patches, so tests run one before they look at a patch or send it
    // impulses.
    void Frame(OBJ_tdst_GameObject* o)
    {
        MDF_WaterSurface_BeginFrame();
        MDF_ApplyAll(o);
    }
    WOR_tdst_World* m_World = nullptr;
};

TEST_F(Surface, LoadKeepsItsFixedValuesAndReadsTheRest)
{
    for (uint32_t version : {2u, 3u, 4u})
    {
        OBJ_tdst_GameObject* o = Owner();
        contentkit::WaterSurfaceFields f;
        f.version = version;
        // The file's drop count does not survive loading as written: 3 becomes 8, just as the
        // damping of 0.8 becomes 0.97.
        f.rainDrops = 3;
        f.nearDistance = 20;
        f.farDistance = 40;
        f.farDamping = 0.5f;
        f.damping = 0.8f;
        f.extra = 77;
        MDF_tdst_WaterSurface* s = NewSurface(o, f);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->l_Resolution, 300);
        EXPECT_FLOAT_EQ(s->f_Damping, 0.97f);
        EXPECT_FLOAT_EQ(s->f_Speed, 3.5f);
        EXPECT_FLOAT_EQ(s->f_RainStrength, -0.2f);
        EXPECT_EQ(s->l_RainDrops, 8);
        // This is the value right after loading. Once a first frame has run, the impulse test
        // finds 1.0 here.
        EXPECT_FLOAT_EQ(s->f_ImpulseLimit, 1.5f);
        EXPECT_FLOAT_EQ(s->f_NearDistance, version >= 3 ? 20.0f : 0.0f);
        // Version 2 has no far damping of its own, and the field ends up equal to the file's
        // damping, 0.8.
        EXPECT_FLOAT_EQ(s->f_FarDamping, version >= 3 ? 0.5f : 0.8f);
        EXPECT_EQ(s->ul_Extra, version >= 4 ? 77u : 0u);
    }
}

// Node counts follow size * resolution / 100 + 2, so 10 units at 300 give 10 * 3 + 2 = 32 a side.
TEST_F(Surface, TenUnitPatchAtScaleOneHas32NodesAndTopByteZeroMakesNoPatch)
{
    MakeGrid(3, 2, 10.0f);
    // Only this vertex decides about cell (0, 0). Vertex 1 is also the first corner of cell (1,
    // 0), which still gets its patch because the vertex after that one keeps its opaque colour.
    g_Colours[1] = 0x00FFFFFFu;  // follows cell (0, 0)'s first vertex
    OBJ_tdst_GameObject* o = Owner();
    MDF_tdst_WaterSurface* s = NewSurface(o);
    Frame(o);
    ASSERT_EQ(s->ul_Built, 1u);
    EXPECT_EQ(s->l_Columns, 3);
    EXPECT_EQ(s->l_Rows, 2);
    EXPECT_EQ(s->ppst_Patches[0], nullptr);
    MDF_tdst_WaterPatch* p = s->ppst_Patches[1];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->uc_Nx, 32);
    EXPECT_EQ(p->uc_Ny, 32);
    EXPECT_EQ(p->ul_Flags & MDF_Cul_Patch_Rest, MDF_Cul_Patch_Rest);
    EXPECT_EQ(MDF_WaterSurface_Find(o), s);
}

TEST_F(Surface, NodeCountsStayWithinTheirFieldsAndTheNodeLimit)
{
    // 602 fits neither the 8-bit count, where it would wrap to 90, nor the limit of 4096 nodes a
    // patch.
    MakeGrid(1, 1, 200.0f);  // 602 nodes a side as written
    OBJ_tdst_GameObject* o = Owner();
    MDF_tdst_WaterSurface* s = NewSurface(o);
    Frame(o);
    MDF_tdst_WaterPatch* p = s->ppst_Patches[0];
    ASSERT_NE(p, nullptr);
    EXPECT_GE(p->uc_Nx, 4);
    EXPECT_GE(p->uc_Ny, 4);
    EXPECT_LE(int(p->uc_Nx) * int(p->uc_Ny), 4096);
    // The cut must not overshoot either: a square patch could keep up to 64 x 64 = 4096 nodes.
    EXPECT_GT(int(p->uc_Nx), 16);
}

// Rain falls once the patch's clock reaches 0.16666. Each frame of 0.04 s is counted as 0.033334,
// so four frames make 0.133336 and the fifth makes 0.16667.
TEST_F(Surface, RainStepsOnTheFifthClampedFrame)
{
    MakeGrid(1, 1, 2.0f);
    OBJ_tdst_GameObject* o = Owner();
    contentkit::WaterSurfaceFields f;
    f.rainDrops = 1;
    MDF_tdst_WaterSurface* s = NewSurface(o, f);
    TIM_gf_FrameTime = 0.04f;
    // A fixed seed makes the drops land in the same places on each run.
    CRT_srand(3);
    Frame(o);
    MDF_tdst_WaterPatch* p = s->ppst_Patches[0];
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->f_RainClock, 0.033334f);
    for (int i = 2; i <= 4; ++i) Frame(o);
    EXPECT_EQ(p->ul_Flags & MDF_Cul_Patch_Rest, MDF_Cul_Patch_Rest);
    EXPECT_EQ(p->c_RainSign, 1);
    Frame(o);
    // Eight drops: the sign flipped eight times and the patch moves.
    EXPECT_EQ(p->c_RainSign, 1);
    EXPECT_FALSE(p->ul_Flags & MDF_Cul_Patch_Rest);
    // The interval is subtracted rather than the clock set to 0, so the surplus of about 0.00001
    // carries into the next interval.
    EXPECT_NEAR(p->f_RainClock, 5 * 0.033334f - 0.16666f, 1e-5f);
    EXPECT_NEAR(p->f_Activity, 0.2f, 1e-6f);
    float sum = 0;
    // Absolute values are summed because the drops alternate in sign and a plain sum could cancel
    // out.
    for (int i = 0; i < p->uc_Nx * p->uc_Ny; ++i) sum += std::fabs(p->pf_Heights[i]);
    EXPECT_GT(sum, 0.0f);
}

TEST_F(Surface, ImpulsesAreLimitedMergedAndReversedWhileRewinding)
{
    MakeGrid(1, 1, 10.0f);
    OBJ_tdst_GameObject* o = Owner();
    MDF_tdst_WaterSurface* s = NewSurface(o);
    Frame(o);
    MDF_tdst_WaterPatch* p = s->ppst_Patches[0];
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(s->f_ImpulseLimit, 1.0f);
    // Lowered so that the limiting shows in the numbers: an impulse of 0.4 is now stored as 0.4 *
    // 0.5 = 0.2.
    s->f_ImpulseLimit = 0.5f;
    std::vector<MATH_tdst_Vector> pts;
    std::vector<float> values;
    // One more than the 20 impulses a patch holds. The points run from x = 1 to 7, all inside the
    // cell, and are 0.3 apart so that none of them merge.
    for (int i = 0; i < 21; ++i)
    {
        pts.push_back(MATH_tdst_Vector{1.0f + 0.3f * float(i), 5.0f, -0.1f});
        values.push_back(0.4f);
    }
    MDF_WaterSurface_AddImpulses(nullptr, pts.data(), values.data(), 21);
    EXPECT_EQ(p->uc_ImpulseCount, 20);
    EXPECT_FLOAT_EQ(p->ast_Impulses[0].f_Strength, 0.2f);
    // A strength that was used comes back with 1000 added, which tells the caller that a surface
    // took it; the wake tests see the same mark.
    EXPECT_FLOAT_EQ(values[0], 1000.4f);
    EXPECT_FLOAT_EQ(values[20], 0.4f);  // dropped: not used
    EXPECT_EQ(p->ul_Flags, 0u);
    // Same x, y: (0.2 + 0.5 clamped) ... (strength + v) clamped to 1 then times the limit.
    p->uc_ImpulseCount = 1;
    float v2[1] = {3.0f};
    MDF_WaterSurface_AddImpulses(nullptr, pts.data(), v2, 1);
    EXPECT_EQ(p->uc_ImpulseCount, 1);
    // The incoming 3.0 is first cut to the limit 0.5. Then 0.2 + 0.5 = 0.7 is below 1, and times
    // the limit it gives 0.35.
    EXPECT_FLOAT_EQ(p->ast_Impulses[0].f_Strength, std::min(0.2f + 0.5f, 1.0f) * 0.5f);
    // Above the surface: nothing.
    MATH_tdst_Vector above{5, 5, 0.5f};
    float v3 = 1.0f;
    MDF_WaterSurface_AddImpulses(nullptr, &above, &v3, 1);
    EXPECT_EQ(p->uc_ImpulseCount, 1);
    // Forward and rewinding steps push opposite ways.
    float forward = 0, backward = 0;
    for (bool rewind : {false, true})
    {
        g_Rewinding = rewind;
        // Both passes start from a flat, still patch with no impulses waiting, so the rewind flag
        // is the only difference between them.
        std::memset(p->pf_Heights, 0, sizeof(float) * p->uc_Nx * p->uc_Ny);
        std::memset(p->pf_Velocities, 0, sizeof(float) * p->uc_Nx * p->uc_Ny);
        p->uc_ImpulseCount = 0;
        MATH_tdst_Vector at{5, 5, -0.1f};
        // Declared inside the loop because AddImpulses changes the strengths it uses.
        float v = 1.0f;
        MDF_WaterSurface_AddImpulses(nullptr, &at, &v, 1);
        Frame(o);
        float h = 0;
        for (int i = 0; i < p->uc_Nx * p->uc_Ny; ++i) h += p->pf_Heights[i];
        (rewind ? backward : forward) = h;
    }
    // The flag is global, so it goes back to false before the other tests run.
    g_Rewinding = false;
    EXPECT_GT(forward, 0.0f);
    EXPECT_FLOAT_EQ(backward, -forward);
}

TEST_F(Surface, BeyondTheFarDistanceFlatAndUnstepped)
{
    MakeGrid(1, 1, 2.0f);
    OBJ_tdst_GameObject* o = Owner();
    contentkit::WaterSurfaceFields f;
    f.nearDistance = 5;
    f.farDistance = 10;
    MDF_tdst_WaterSurface* s = NewSurface(o, f);
    // About 98 units from the nearest corner of the patch, far past the far distance of 10.
    m_Display.st_Camera.st_Matrix.T = MATH_tdst_Vector{100, 0, 0};
    Frame(o);
    MDF_tdst_WaterPatch* p = s->ppst_Patches[0];
    MATH_tdst_Vector at{1, 1, -0.1f};
    float v = 1.0f;
    // Wakes the patch. Together with the height written next, this gives the following frame both
    // motion and shape to wipe out.
    MDF_WaterSurface_AddImpulses(nullptr, &at, &v, 1);
    p->pf_Heights[2 * p->uc_Nx + 2] = 0.5f;
    // The step counter is global and keeps running across tests, so tests compare it before and
    // after.
    uint64_t steps = MDF_gull_WaterPatchSteps;
    Frame(o);
    EXPECT_EQ(MDF_gull_WaterPatchSteps, steps);
    EXPECT_EQ(p->ul_Flags & MDF_Cul_Patch_Rest, MDF_Cul_Patch_Rest);
    for (int i = 0; i < p->uc_Nx * p->uc_Ny; ++i) ASSERT_EQ(p->pf_Heights[i], 0.0f);
}

TEST_F(Surface, PatchesAtRestAreSkippedAndFramesAllocateNothing)
{
    MakeGrid(4, 4, 1.0f);
    OBJ_tdst_GameObject* o = Owner();
    NewSurface(o);
    Frame(o);
    uint64_t steps = MDF_gull_WaterPatchSteps;
    auto* a = MEM_GetDefaultAllocator();
    // Taken after the first frame, which builds the 16 patches; from here on neither quiet nor
    // moving frames may change the count.
    uint32_t live = a->GetLiveCount();
    for (int i = 0; i < 10; ++i) Frame(o);
    EXPECT_EQ(MDF_gull_WaterPatchSteps, steps);
    MATH_tdst_Vector at{1.5f, 1.5f, -0.1f};
    float v = 1.0f;
    MDF_WaterSurface_AddImpulses(nullptr, &at, &v, 1);
    for (int i = 0; i < 10; ++i) Frame(o);
    EXPECT_GT(MDF_gull_WaterPatchSteps, steps);
    EXPECT_EQ(a->GetLiveCount(), live);
}

// A duplicate carries its own surface; it steps once its world links it.
TEST_F(Surface, DuplicateStepsOnceItsWorldLinksIt)
{
    MakeGrid(2, 2, 1.0f);
    OBJ_tdst_GameObject* source = Owner();
    NewSurface(source);
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Duplicate(m_World, source, false, false, nullptr);
    // Puts the duplicate among the fixture's objects, so tear-down destroys it with the others.
    m_Objects.push_back(copy);
    ASSERT_NE(First(copy), nullptr);
    ASSERT_NE(First(copy)->p_Data, First(source)->p_Data) << "a surface of its own";
    const MATH_tdst_Vector at{0.5f, 0.5f, -0.1f};  // inside the first cell
    float v = 1.0f;
    // Sends one impulse into the first cell, runs the frames and returns how many patch steps they
    // caused.
    const auto stepsOver = [&](int frames) {
        const uint64_t before = MDF_gull_WaterPatchSteps;
        MDF_WaterSurface_AddImpulses(nullptr, &at, &v, 1);
        for (int i = 0; i < frames; ++i) Frame(copy);
        return MDF_gull_WaterPatchSteps - before;
    };
    Frame(copy);
    EXPECT_EQ(stepsOver(5), 0u) << "not in a world's display tables";
    WOR_World_AddObject(m_World, copy, 0);
    ASSERT_TRUE(OBJ_b_IsLinked(copy));
    // Runs a frame after the linking and before the measurement, so that the impulse does not meet
    // a surface that has yet to be drawn as linked.
    Frame(copy);
    EXPECT_GT(stepsOver(5), 0u);
}

// Neighbouring patches overlap by three nodes: the last three columns of P are the same places as
// the first three of R, and its last three rows are the first three of N. With 2-unit cells a side
// has 2 * 3 + 2 = 8 nodes, so P's columns 5 to 7 pair with R's 0 to 2.
TEST_F(Surface, WaveCrossingAPatchBorderKeepsSharedNodesEqual)
{
    MakeGrid(2, 2, 2.0f);
    OBJ_tdst_GameObject* o = Owner();
    MDF_tdst_WaterSurface* s = NewSurface(o);
    Frame(o);
    MDF_tdst_WaterPatch* P = s->ppst_Patches[0];
    MDF_tdst_WaterPatch* R = s->ppst_Patches[1];
    // The next row: P is before it in its column. Nodes near the corner that
    // four patches share are left out: there the small-value clean-up of one
    // pair runs after the copy of the other.
    MDF_tdst_WaterPatch* N = s->ppst_Patches[2];
    ASSERT_TRUE(P && R && N);
    // The comparisons pair nodes one to one along the border, which only works with equal counts
    // along the shared side.
    ASSERT_EQ(P->uc_Ny, R->uc_Ny);
    ASSERT_EQ(P->uc_Nx, N->uc_Nx);
    // Inside P but close to the corner, so the wave soon crosses into both R and N.
    MATH_tdst_Vector at{1.8f, 1.8f, -0.1f};
    float v = 1.0f;
    MDF_WaterSurface_AddImpulses(nullptr, &at, &v, 1);
    for (int f = 0; f < 30; ++f)
    {
        Frame(o);
        if (!(R->ul_Flags & MDF_Cul_Patch_Rest))
        {
            for (int r = 1; r < P->uc_Ny - 3; ++r)
                for (int k = 0; k < 3; ++k)
                {
                    ASSERT_EQ(MDF_WaterPatch_H(P, P->uc_Nx - 3 + k, r), MDF_WaterPatch_H(R, k, r))
                        << "frame " << f << " row " << r << " column " << k;
                }
        }
        if (!(N->ul_Flags & MDF_Cul_Patch_Rest))
        {
            for (int c = 1; c < P->uc_Nx - 3; ++c)
                for (int k = 0; k < 3; ++k)
                {
                    ASSERT_EQ(MDF_WaterPatch_H(N, c, k), MDF_WaterPatch_H(P, c, P->uc_Ny - 3 + k))
                        << "frame " << f << " column " << c << " row " << k ;
                }
        }
    }
    // Without these two checks the comparisons above could be skipped in all 30 frames and the
    // test would still pass.
    EXPECT_FALSE(R->ul_Flags & MDF_Cul_Patch_Rest) << "the wave reached the right patch";
    EXPECT_FALSE(N->ul_Flags & MDF_Cul_Patch_Rest) << "the wave reached the next row";
}

// ---------------------------------------------------------------- wake

class Wake : public Surface
{
protected:
    MDF_tdst_Wake* NewWake(OBJ_tdst_GameObject* o, uint32_t timed = 0, float period = 0)
    {
        const uint32_t keys[3] = {0, 0xFFFFFFFFu, 0};
        MDF_tdst_Modifier* m = LoadOne(o, 24, contentkit::WakeBlock(2, timed, 1.0f, period, keys, kLE));
        // With only this flag set, the wake runs in the display pass, which is why Step uses the
        // flagged calls.
        EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
        return static_cast<MDF_tdst_Wake*>(m->p_Data);
    }
    // One frame of the wake. Each call compares the points with those kept from the call before,
    // so a strength needs two steps.
    void Step(OBJ_tdst_GameObject* o)
    {
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        MDF_UnapplyDisplayPass(o);
    }
};

TEST_F(Wake, FirstFrameGivesNoImpulseAndAStraightFallGetsTheBonus)
{
    MakeGrid(1, 1, 10.0f);
    OBJ_tdst_GameObject* water = Owner();
    MDF_tdst_WaterSurface* s = NewSurface(water);
    // Builds the patch first, since impulses can only go into patches that exist.
    Frame(water);
    MDF_tdst_WaterPatch* p = s->ppst_Patches[0];
    OBJ_tdst_GameObject* ball = NewObject(0, 5, 5, 1);
    MDF_tdst_Wake* w = NewWake(ball);
    // This is the k in the sums of the wake tests.
    EXPECT_FLOAT_EQ(w->f_Strength, 1.8f);
    Step(ball);
    EXPECT_EQ(p->uc_ImpulseCount, 0);
    ASSERT_EQ(w->ul_Count, 1u);
    // Moves the ball below the surface, since points above it give no impulse.
    ball->pst_Matrices->T.z = -0.5f;
    Step(ball);
    ASSERT_EQ(p->uc_ImpulseCount, 1);
    // d = (0, 0, 1.5): |d| k + |d.z| k 5, clamped to 1 on the surface side.
    EXPECT_FLOAT_EQ(w->pf_Strengths[0], 1000.0f + 1.5f * 1.8f + 1.5f * 1.8f * 5.0f);
    EXPECT_FLOAT_EQ(p->ast_Impulses[0].f_Strength, 1.0f);
}

TEST_F(Wake, ThreePointsForASkeletonWithTheVerticalBonus)
{
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_Dyna, 0, 0, 2);
    GRP_tdst_Group skeleton{};
    // Having a skeleton is what makes the wake use three points instead of one.
    static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim)->pst_Skeleton = &skeleton;
    MDF_tdst_Wake* w = NewWake(o);
    Step(o);
    ASSERT_EQ(w->ul_Count, 3u);
    o->pst_Matrices->T.z = 1.0f;
    Step(o);
    const float k = 1.8f;
    // 1.8 + 2.8 * 50 = 141.8. This test has no surface to take the impulse, so no 1000 is added.
    EXPECT_FLOAT_EQ(w->pf_Strengths[0], 1.0f * k + (1.0f * k + 1.0f) * 50.0f);
    EXPECT_FLOAT_EQ(w->pf_Strengths[2], w->pf_Strengths[0]);
    EXPECT_FLOAT_EQ(w->pst_Points[1].x, -0.05f);
    EXPECT_FLOAT_EQ(w->pst_Points[2].y, -0.05f);
    // The skeleton is a local variable, so the pointer is cleared before tear-down destroys the
    // object.
    static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim)->pst_Skeleton = nullptr;
}

// A rigid body's contact point is its centre moved down along the body axis
// nearest to vertical by the half extent its inertia gives: a 2 x 4 x 6 box
// of mass 1 turned so its 4-unit axis stands up touches 1 below its centre.
TEST_F(Wake, RigidBodyContactSitsBelowItsCentreAlongTheUprightAxis)
{
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Dyna | OBJ_C_IdentityFlag_BaseObject, 5, 5, 1);
    DYN_tdst_Dynamics* dyn = DYN_GetObjectDynamics(o);
    ASSERT_NE(dyn, nullptr);
    // Turning on the rotation flag is what provides pst_Rotation, which the inertia below is
    // written to.
    DYN_SetFlags(dyn, dyn->ul_Flags | DYN_C_Rotating, dyn->ul_Flags);
    ASSERT_NE(dyn->pst_Rotation, nullptr);
    dyn->f_InvMass = 1.0f;
    MATH_SetIdentityMatrix(&dyn->pst_Rotation->st_Inertia);
    dyn->pst_Rotation->st_Inertia.I.x = 52.0f / 12.0f;  // (4^2 + 6^2) / 12
    dyn->pst_Rotation->st_Inertia.J.y = 40.0f / 12.0f;  // (2^2 + 6^2) / 12
    dyn->pst_Rotation->st_Inertia.K.z = 20.0f / 12.0f;  // (2^2 + 4^2) / 12
    MATH_tdst_Matrix* m = o->pst_Matrices;
    m->J = MATH_tdst_Vector{0, 0, 1};  // a quarter turn about x: J points up
    m->K = MATH_tdst_Vector{0, -1, 0};
    // The axes were written directly, so the matrix type has to be told that it now holds a
    // rotation.
    m->lType |= MATH_Cul_TypeRotation;
    MDF_tdst_Wake* w = NewWake(o);
    Step(o);
    ASSERT_EQ(w->ul_Count, 1u);
    EXPECT_NEAR(w->pst_Points[0].z, 0.0f, 1e-5f) << "1 below the centre at z 1";
    // Sinking by 0.5: d = (0, 0, 0.5) gets the downward bonus.
    m->T.z = 0.5f;
    Step(o);
    const float k = 1.8f;
    EXPECT_NEAR(w->pst_Points[0].z, -0.5f, 1e-5f);
    EXPECT_NEAR(w->pst_Points[0].x, 5.0f, 1e-5f);
    // 0.5 * 1.8 = 0.9 plus the bonus 4.5 gives 5.4, and no surface is there to add its mark.
    EXPECT_FLOAT_EQ(w->pf_Strengths[0], 0.5f * k + 0.5f * k * 5.0f);
    // Rising gets no bonus.
    m->T.z = 1.0f;
    Step(o);
    EXPECT_FLOAT_EQ(w->pf_Strengths[0], 0.5f * k);
}

TEST_F(Wake, TimedWithPeriodZeroEmitsEveryFrame)
{
    OBJ_tdst_GameObject* o = NewObject(0, 1, 1, 0);
    MDF_tdst_Wake* w = NewWake(o, 1, 0.0f);
    // The object never moves, so the strengths come from the timer and not from motion.
    Step(o);
    float last = w->pf_Strengths[0];
    int changes = 0;
    for (int i = 0; i < 10; ++i)
    {
        Step(o);
        EXPECT_LE(std::fabs(w->pf_Strengths[0]), 1.0f);
        if (w->pf_Strengths[0] != last) ++changes;
        last = w->pf_Strengths[0];
    }
    // Nine of ten allows for one value that happens to repeat.
    EXPECT_GE(changes, 9);
}

TEST_F(Wake, ShortVersionReadsEightBytesAndKeysAreQueued)
{
    OBJ_tdst_GameObject* o = NewObject();
    const uint32_t keys[3] = {0x11, 0x22, 0};
    LoadOne(o, 24, contentkit::WakeBlock(1, 1, 1, 1, keys, kLE));
    // The block is written with timed = 1, but version 1 ends before that field, so it stays 0.
    EXPECT_EQ(static_cast<MDF_tdst_Wake*>(First(o)->p_Data)->ul_Timed, 0u);
    // Forgets the references of the first load, so that the count below belongs to the version 2
    // block alone.
    m_Refs.clear();
    OBJ_tdst_GameObject* o2 = NewObject();
    LoadOne(o2, 24, contentkit::WakeBlock(2, 1, 1, 1, keys, kLE));
    // Two of the three keys are queued; the 0 is skipped.
    EXPECT_EQ(m_Refs.size(), 2u);
}

}  // namespace

namespace
{
TEST_F(Water, DrawnGeometryPushesThroughTheGeometryRenderCall)
{
    GFX_InitObjectTypes();
    OBJ_tdst_GameObject* water = NewObject();
    MDF_tdst_Water* d = NewWater(water);
    d->st_U = MATH_tdst_Vector{8, 0, 0};
    d->st_V = MATH_tdst_Vector{0, 8, 0};
    Unapply(water);
    GEO_tdst_Geometry* g = GEO_Create(1, 0, 0, 0);
    g->dst_Point[0] = MATH_tdst_Vector{4.5f, 4.5f, 0.0f};
    OBJ_tdst_GameObject* drawn = NewObject(OBJ_C_IdentityFlag_Dyna);
    // With no current points set, the call falls back on the geometry's own point, which lands in
    // cell (4, 4).
    m_Display.pst_CurrentPoints = nullptr;
    MDF_Water_AddImpulses(drawn, &g->st_Header);
    EXPECT_EQ(d->pw_A[4 * 8 + 4], 4 * 256);
    // The display's current points (as drawn, deformed) win over the geometry's.
    MATH_tdst_Vector moved{1.5f, 1.5f, 0.0f};
    m_Display.pst_CurrentPoints = &moved;
    // The first push already reached this cell with its r = 3 and r = 4 squares, 512 in all, so
    // the check takes the difference.
    const int16_t before = d->pw_A[1 * 8 + 1];
    MDF_Water_AddImpulses(drawn, &g->st_Header);
    EXPECT_EQ(d->pw_A[1 * 8 + 1] - before, 4 * 256);
    // moved is a local variable, so the display must not keep pointing at it once the test ends.
    m_Display.pst_CurrentPoints = nullptr;
    GEO_Release(&g->st_Header);
}
}  // namespace
