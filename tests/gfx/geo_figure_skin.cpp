// The hero's figure skinned on the processor: its mesh as the content kit
// writes it, read by the geometry reader, drawn by an object whose bone
// matrices are the figure's bind pose. At the bind pose every point stays
// where the mesh has it; a bone turned by 90 degrees about its joint moves
// exactly the points that bone weighs, each by its weight, against a
// reference computed here from the written weights.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "contentkit/FigureWriter.h"
#include "contentkit/HeroWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "sdk/MATHs/MATHinit.h"

namespace figureskin
{
using contentkit::FigureJoint;
using V3 = std::array<float, 3>;

class FigureSkin : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        InstallGraphicTypes();
        GDI_gpst_CurrentDisplay = rd.display;
        mesh = contentkit::FigureGeometry(contentkit::HeroFigureLook(), contentkit::HeroFigureEntries());
        geometry = GFX_Retain(LoadGraphic(contentkit::WriteGeometry(mesh, 5)));
        ASSERT_NE(geometry, nullptr);
        object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu |
                                       OBJ_C_IdentityFlag_AddMatrix);
        static_cast<OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim)->pst_GO = geometry;
        OBJ_SetAddMatrixCount(object, contentkit::herobone::Count, false);
        const auto places = contentkit::FigureRestPlaces(contentkit::HeroFigureLook().body);
        const auto axes = contentkit::FigureRestAxes(contentkit::HeroFigureLook().body);
        const contentkit::FigureEntries entries = contentkit::HeroFigureEntries();
        for (int32_t e = 0; e < contentkit::herobone::Count; ++e) MATH_SetIdentityMatrix(Bone(e));
        for (size_t j = 0; j < contentkit::kFigureJoints; ++j)
        {
            MATH_tdst_Matrix* m = Bone(entries[j]);
            m->I = {axes[j][0], axes[j][1], axes[j][2]};
            m->J = {axes[j][3], axes[j][4], axes[j][5]};
            m->K = {axes[j][6], axes[j][7], axes[j][8]};
            m->T = {places[j][0], places[j][1], places[j][2]};
            MATH_UpdateMatrixType(m);
        }
    }
    void TearDown() override
    {
        OBJ_GameObject_Remove(object, false);
        GFX_InitObjectTypes();
        GDI_gpst_CurrentDisplay = nullptr;
    }
    MATH_tdst_Matrix* Bone(int32_t entry)
    {
        return static_cast<MATH_tdst_Matrix*>(object->pst_Base->pst_AddMatrices->p_Entries) + entry;
    }
    GEO_tdst_Geometry* Geo() { return reinterpret_cast<GEO_tdst_Geometry*>(geometry); }
    /// The weights of the bone of the entry as the reader keeps them, per
    /// point (a weight carries its point's index in its low bits).
    std::vector<float> LoadedWeights(int32_t entry)
    {
        std::vector<float> w(mesh.points.size(), 0.0f);
        const GEO_tdst_SkinBlock* skin = Geo()->pst_SkinBlock;
        for (uint16_t b = 0; skin && b < skin->uw_BoneCount; ++b)
        {
            const GEO_tdst_Bone* bone = skin->dpst_Bones[b];
            if (bone->uw_BoneIndex != entry) continue;
            for (uint16_t k = 0; k < bone->uw_WeightCount; ++k)
                w[GEO_uw_WeightPoint(bone->dst_Weights[k])] += bone->dst_Weights[k].f_Weight;
        }
        return w;
    }
    /// The skinned points, as the render routine's skinning step leaves them.
    const MATH_tdst_Vector* Skin()
    {
        rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask | 0x20000;
        rd.display->ul_ObjectFlags = 0;
        rd.display->pst_CurrentPoints = Geo()->dst_Point;
        GEO_Skin(object, Geo());
        EXPECT_TRUE(rd.display->ul_ObjectFlags & GDI_Cul_OF_DeformedPoints);
        return rd.display->pst_CurrentPoints;
    }

    RecordedDisplay rd;
    contentkit::Geometry mesh;
    GFX_tdst_Object* geometry = nullptr;
    OBJ_tdst_GameObject* object = nullptr;
};

TEST_F(FigureSkin, TheMeshIsAFewHundredTrianglesEveryPointWeightedToAtMostThreeBones)
{
    size_t triangles = 0;
    for (const contentkit::GeoElement& e : mesh.elements) triangles += e.triangles.size();
    EXPECT_GE(triangles, 300u);
    EXPECT_LE(triangles, 900u);
    std::map<uint16_t, std::pair<int, float>> perPoint;  // bones, weight sum
    for (const contentkit::GeoBone& b : mesh.bones)
        for (const auto& [point, weight] : b.weights)
        {
            perPoint[point].first += 1;
            perPoint[point].second += weight;
        }
    ASSERT_EQ(perPoint.size(), mesh.points.size()) << "every point follows a bone";
    for (const auto& [point, seen] : perPoint)
    {
        EXPECT_LE(seen.first, int(contentkit::kFigureBonesPerPoint)) << point;
        EXPECT_NEAR(seen.second, 1.0f, 1e-6f) << point;
    }
    // The geometry reader keeps the skin block: one bone record per bone,
    // each weight within its low bits' worth of the written one.
    ASSERT_NE(Geo()->pst_SkinBlock, nullptr);
    EXPECT_EQ(Geo()->pst_SkinBlock->uw_BoneCount, mesh.bones.size());
    EXPECT_EQ(uint32_t(Geo()->l_NbPoints), mesh.points.size());
    for (const contentkit::GeoBone& b : mesh.bones)
    {
        const std::vector<float> loaded = LoadedWeights(b.index);
        for (const auto& [point, weight] : b.weights) EXPECT_NEAR(loaded[point], weight, 1e-4f) << b.index << " " << point;
    }
}

TEST_F(FigureSkin, AtTheBindPoseEveryPointStaysWhereTheMeshHasIt)
{
    const MATH_tdst_Vector* p = Skin();
    for (size_t i = 0; i < mesh.points.size(); ++i)
    {
        EXPECT_NEAR(p[i].x, mesh.points[i][0], 3e-4f) << i;
        EXPECT_NEAR(p[i].y, mesh.points[i][1], 3e-4f) << i;
        EXPECT_NEAR(p[i].z, mesh.points[i][2], 3e-4f) << i;
    }
}

/// q turned by 90 degrees about the axis through centre: x (1, 0, 0), y, z.
V3 Turned(const V3& q, const V3& centre, int axis)
{
    V3 d{q[0] - centre[0], q[1] - centre[1], q[2] - centre[2]};
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    const float da = d[a], db = d[b];
    d[a] = -db;
    d[b] = da;
    return {centre[0] + d[0], centre[1] + d[1], centre[2] + d[2]};
}

TEST_F(FigureSkin, ABoneTurnedBy90DegreesMovesOnlyThePointsItWeighsByTheirWeights)
{
    const contentkit::FigureEntries entries = contentkit::HeroFigureEntries();
    const auto places = contentkit::FigureRestPlaces(contentkit::HeroFigureLook().body);
    const struct
    {
        FigureJoint joint;
        int axis;
    } cases[] = {{FigureJoint::ShinA, 0}, {FigureJoint::UpperArmB, 1}, {FigureJoint::Head, 2},
                 {FigureJoint::Hips, 0}, {FigureJoint::HandA, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.joint));
        const int32_t entry = entries[size_t(c.joint)];
        const V3 joint = places[size_t(c.joint)];
        // The bone's matrix turned about its joint: its axes and its place
        // turn with it (the place stays, being on the axis).
        MATH_tdst_Matrix* m = Bone(entry);
        const MATH_tdst_Matrix kept = *m;
        for (MATH_tdst_Vector* row : {&m->I, &m->J, &m->K})
        {
            const V3 r = Turned({row->x, row->y, row->z}, {0, 0, 0}, c.axis);
            *row = {r[0], r[1], r[2]};
        }
        MATH_UpdateMatrixType(m);
        // The weights as read, and each point's total over every bone (one
        // within the weights' low bits).
        const std::vector<float> weight = LoadedWeights(entry);
        std::vector<float> total(mesh.points.size(), 0.0f);
        for (const contentkit::GeoBone& b : mesh.bones)
        {
            const std::vector<float> w = LoadedWeights(b.index);
            for (size_t i = 0; i < w.size(); ++i) total[i] += w[i];
        }
        const MATH_tdst_Vector* p = Skin();
        size_t moved = 0;
        for (size_t i = 0; i < mesh.points.size(); ++i)
        {
            const V3& q = mesh.points[i];
            const V3 t = Turned(q, joint, c.axis);
            // The other bones leave the point; this one turns its share.
            const float w = weight[i], rest = total[i] - w;
            const V3 want{rest * q[0] + w * t[0], rest * q[1] + w * t[1], rest * q[2] + w * t[2]};
            EXPECT_NEAR(p[i].x, want[0], 2e-5f) << i << " weight " << w;
            EXPECT_NEAR(p[i].y, want[1], 2e-5f) << i << " weight " << w;
            EXPECT_NEAR(p[i].z, want[2], 2e-5f) << i << " weight " << w;
            const float shift = std::hypot(p[i].x - q[0], p[i].y - q[1], p[i].z - q[2]);
            if (w == 0.0f)
            {
                EXPECT_LT(shift, 3e-4f) << i << " is not the bone's";
            }
            moved += shift > 0.01f;
        }
        EXPECT_GE(moved, 8u) << "the bone carries part of the mesh away";
        *m = kept;
    }
}
}  // namespace figureskin
