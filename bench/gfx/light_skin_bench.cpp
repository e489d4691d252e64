// Vertex lighting (10,000 points, an omni, a directional and a spot light)
// and processor skinning (10,000 points, 4 bones, each point moved by two
// bones) against the same formulas written with Eigen. Both sides produce the
// same colours (within 2 per channel: each saturated sum drops a low bit) and points (within 1e-3); a mismatch
// ends the program. Sides alternate in blocks of 20 passes.

#include <Eigen/Dense>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/LIGHTlight.h"
#include "gfx/pending/GFXpending.h"
#include "support/BenchSupport.h"

namespace
{

// Must stay within 65,536, because each weight carries its point's index in 16 bits.
constexpr int kPoints = 10000;

// One light's parameters, used both to fill the engine's light and by LightEigen. The omni reads
// only the near and far distances, the spot also the two cone angles in radians, and the
// directional light none of the four.
struct LightSpec
{
    uint32_t flags;
    uint32_t colour;
    Eigen::Vector3f position;
    float nearV, farV, inner, outer;
};

struct Scene
{
    GDI_tdst_DisplayData* display = nullptr;
    OBJ_tdst_GameObject* object = nullptr;
    GEO_tdst_Geometry* geometry = nullptr;
    std::vector<OBJ_tdst_GameObject*> lights;
    std::vector<LightSpec> specs;
    std::vector<uint32_t> eigenColours;
    std::vector<Eigen::Matrix<float, 3, 4>> bones;
    std::vector<Eigen::Vector3f> eigenPoints;
    std::vector<Eigen::Vector2f> weights;  ///< the stored weights (point index in their low bits)
};

// Overwrites the low 16 bits of the float with the point index, which shifts the weight slightly.
// For point 9999, 0.75 becomes about 0.750596 and 0.25 about 0.250298, so the pair sums to about
// 1.0009. SkinEigen must use these shifted values, since the plain ones could move a point by more
// than the tolerance.
float StoredWeight(float w, int point)
{
    uint32_t bits;
    std::memcpy(&bits, &w, 4);
    bits = (bits & 0xFFFF0000u) | uint32_t(point & 0xFFFF);
    std::memcpy(&w, &bits, 4);
    return w;
}

// Scales the three low bytes separately, cutting fractions off and clamping at 255; the top byte
// comes out zero. 0x00405060 times 0.5 gives 0x00202830. The factor must not be negative, as a
// negative float has no defined conversion to unsigned.
uint32_t ScaleColour(uint32_t c, float f)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
    {
        const float v = float((c >> s) & 0xFF) * f;
        out |= uint32_t(v > 255.0f ? 255.0f : v) << s;
    }
    return out;
}

Scene& TheScene()
{
    static Scene s;
    // A set display marks the scene as built, so later calls return here and both comparisons
    // share the same data.
    if (s.display) return s;
    GFX_Init();
    s.display = GDI_CreateDisplayData();
    GDI_gpst_CurrentDisplay = s.display;
    s.object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu |
                                     OBJ_C_IdentityFlag_AddMatrix);
    s.geometry = GEO_Create(kPoints, 0, 0, 0);
    s.geometry->dst_PointNormal = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(kPoints * sizeof(MATH_tdst_Vector)));
    for (int i = 0; i < kPoints; ++i)
    {
        // Spreads the points over a unit sphere: i % 100 picks the polar angle and i / 100 the
        // turn around the axis. The added half keeps points off the poles, where a whole ring
        // would collapse into one spot. On a unit sphere the position is also the normal.
        const float th = 3.14159265f * (float(i % 100) + 0.5f) / 100.0f, ph = 6.2831853f * float(i / 100) / 100.0f;
        const MATH_tdst_Vector p = {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
        s.geometry->dst_Point[i] = p;
        s.geometry->dst_PointNormal[i] = p;
    }
    s.display->pst_CurrentPoints = s.geometry->dst_Point;
    // Turns the J axis to +z, with I, J and K still a right-handed set. LightEigen has the same J
    // written in as a constant, so the two must change together.
    MATH_tdst_Matrix down;
    MATH_SetIdentityMatrix(&down);
    down.J = {0, 0, 1};
    down.K = {0, -1, 0};
    // Seen from the omni, the sphere's points lie about 1.06 to 3.06 away, so both the full zone
    // and the ramp are used. The spot's lit points reach about 0.41 radians off its axis, which
    // takes in part of the band between the cones.
    s.specs = {{LIGHT_Cul_Omni, 0x00405060, {2.0f, 0.5f, 0.0f}, 1.2f, 3.5f, 0, 0},
               {LIGHT_Cul_Directional, 0x00203040, {0, 0, 10}, 0, 0, 0, 0},
               {LIGHT_Cul_Spot, 0x00604020, {0.2f, 0.1f, 3.0f}, 2.2f, 4.5f, 0.3f, 0.7f}};
    for (const LightSpec& spec : s.specs)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu |
                                                       OBJ_C_IdentityFlag_Lights);
        auto* l = reinterpret_cast<LIGHT_tdst_Light*>(GFX_Retain(LIGHT_Create(GFX_C_Type_Light)));
        l->ul_Flags = spec.flags;
        l->ul_Colour = spec.colour;
        l->f_Near = spec.nearV;
        l->f_Far = spec.farV;
        l->f_Value3 = spec.inner;
        l->f_Value4 = spec.outer;
        static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->pst_GO = &l->st_Header;
        MATH_tdst_Matrix m = down;
        m.T = {spec.position.x(), spec.position.y(), spec.position.z()};
        // The translation was written straight into the matrix, so its type is worked out again
        // before the matrix is used.
        MATH_UpdateMatrixType(&m);
        OBJ_SetGlobalMatrix(o, &m);
        s.lights.push_back(o);
    }
    // Static because the display keeps a pointer to this array after the function returns.
    static OBJ_tdst_GameObject* strongest[3];
    for (int i = 0; i < 3; ++i) strongest[i] = s.lights[size_t(i)];
    s.display->st_StrongestLights.l_Count = 3;
    s.display->st_StrongestLights.dpst_Lights = strongest;
    s.eigenColours.resize(kPoints);

    // Skin: 4 bones, every point moved by bone i % 4 (0.75) and (i + 1) % 4 (0.25).
    auto* skin = OBJ_New<GEO_tdst_SkinBlock>();
    skin->uw_BoneCount = 4;
    skin->dpst_Bones = static_cast<GEO_tdst_Bone**>(OBJ_p_Alloc(4 * sizeof(GEO_tdst_Bone*)));
    auto* add = s.object->pst_Base->pst_AddMatrices;
    add->l_Count = 4;
    auto* current = static_cast<MATH_tdst_Matrix*>(OBJ_p_Alloc(4 * sizeof(MATH_tdst_Matrix)));
    add->p_Entries = current;
    for (int b = 0; b < 4; ++b)
    {
        auto* bone = OBJ_New<GEO_tdst_Bone>();
        bone->uw_BoneIndex = uint16_t(b);
        MATH_MakeRotationZ(&bone->st_Reference, 0.3f * float(b), true);
        bone->st_Reference.T = {float(b), 0.5f, -1.0f};
        MATH_UpdateMatrixType(&bone->st_Reference);
        MATH_MakeRotationX(&current[b], 0.2f * float(b + 1), true);
        current[b].T = {0.0f, float(b), 2.0f};
        MATH_UpdateMatrixType(&current[b]);
        std::vector<GEO_tdst_Weight> weights;
        for (int i = 0; i < kPoints; ++i)
        {
            // A negative weight marks a point this bone does not move. Point 7 gets 0.75 from bone
            // 3 and 0.25 from bone 0; each bone ends up with 5,000 entries, which fits the 16-bit
            // count.
            float w = -1.0f;
            if (i % 4 == b) w = 0.75f;
            if ((i + 1) % 4 == b) w = 0.25f;
            if (w < 0) continue;
            uint32_t bits;
            std::memcpy(&bits, &w, 4);
            // Same packing as StoredWeight. The low halves of 0.75 and 0.25 are zero, so the index
            // overwrites no set bits.
            bits = (bits & 0xFFFF0000u) | uint32_t(i & 0xFFFF);
            GEO_tdst_Weight e;
            std::memcpy(&e.f_Weight, &bits, 4);
            weights.push_back(e);
        }
        bone->uw_WeightCount = uint16_t(weights.size());
        // Room for four entries beyond the count; the copy fills only the counted ones. The
        // literal 4 relies on an entry being the size of one float.
        bone->dst_Weights = static_cast<GEO_tdst_Weight*>(OBJ_p_Alloc(uint32_t((weights.size() + 4) * 4)));
        std::memcpy(bone->dst_Weights, weights.data(), weights.size() * 4);
        skin->dpst_Bones[b] = bone;
        // The Eigen side's bone: reference then current, as 3 x 4 (column vectors).
        Eigen::Matrix<float, 3, 4> r, c;
        const MATH_tdst_Matrix& R = bone->st_Reference;
        const MATH_tdst_Matrix& C = current[b];
        // Eigen's comma form fills row by row, so the axes I, J, K and the translation T end up as
        // the four columns.
        r << R.I.x, R.J.x, R.K.x, R.T.x, R.I.y, R.J.y, R.K.y, R.T.y, R.I.z, R.J.z, R.K.z, R.T.z;
        c << C.I.x, C.J.x, C.K.x, C.T.x, C.I.y, C.J.y, C.K.y, C.T.y, C.I.z, C.J.z, C.K.z, C.T.z;
        Eigen::Matrix<float, 3, 4> both;
        // Folds the two steps into one transform: c(r(p)) = Rc * Rr * p + Rc * tr + tc. The
        // reference translation therefore has to be turned by the current rotation before the
        // current translation is added.
        both.leftCols<3>() = c.leftCols<3>() * r.leftCols<3>();
        both.col(3) = c.leftCols<3>() * r.col(3) + c.col(3);
        s.bones.push_back(both);
    }
    s.geometry->pst_SkinBlock = skin;
    s.eigenPoints.resize(kPoints);
    // The order matters: x belongs to bone i % 4 and y to bone (i + 1) % 4, as SkinEigen reads
    // them.
    for (int i = 0; i < kPoints; ++i) s.weights.emplace_back(StoredWeight(0.75f, i), StoredWeight(0.25f, i));
    return s;
}

// Clears the colours first because lights add to what is there; without it, repeated passes would
// pile up towards white. LightEigen clears its own array for the same reason.
void LightOurs(Scene& s)
{
    GDI_gpst_CurrentDisplay = s.display;
    s.display->pst_CurrentPoints = s.geometry->dst_Point;
    std::memset(GEO_WorkArrays(s.display)->aul_LitColours, 0, kPoints * 4);
    LIGHT_LightVertices(s.display, s.object, s.geometry);
}

// Works in the geometry's own coordinates, which suits this scene because the object is given no
// matrix of its own. The points and normals are read as packed floats, three per vector.
void LightEigen(Scene& s)
{
    std::fill(s.eigenColours.begin(), s.eigenColours.end(), 0u);
    const Eigen::Vector3f J(0, 0, 1);
    const auto* P = reinterpret_cast<const float*>(s.geometry->dst_Point);
    const auto* N = reinterpret_cast<const float*>(s.geometry->dst_PointNormal);
    for (const LightSpec& l : s.specs)
        for (int i = 0; i < kPoints; ++i)
        {
            const Eigen::Map<const Eigen::Vector3f> p(P + 3 * i), n(N + 3 * i);
            // L runs from the light to the point, so the facing term below needs its sign turned.
            const Eigen::Vector3f L = p - l.position;
            float f = 0.0f;
            if (l.flags == LIGHT_Cul_Directional)
            {
                f = n.dot(J);
            }
            else if (l.flags == LIGHT_Cul_Omni)
            {
                const float d = L.norm();
                if (d > l.farV) continue;
                // Linear in distance: at d = 2.35, between 1.2 and 3.5, the factor is 0.5.
                f = (d <= l.nearV ? 1.0f : (l.farV - d) / (l.farV - l.nearV)) * std::max(0.0f, -n.dot(L) / d);
            }
            else
            {
                if (-L.dot(J) <= 0.0f) continue;
                const float s2 = L.squaredNorm(), n2 = l.nearV * l.nearV, f2 = l.farV * l.farV;
                // Unlike the omni, the spot fades with the squared distance: at 3.0 the factor is
                // 1 - (9 - 4.84) / (20.25 - 4.84), about 0.73, where a linear ramp would give
                // 0.65.
                float df = s2 <= n2 ? 1.0f : (s2 <= f2 ? 1.0f - (s2 - n2) / (f2 - n2) : 0.0f);
                if (df <= 0.0f) continue;
                const float d = std::sqrt(s2);
                // Rounding can push the cosine just above 1, for which acos returns NaN. The lower
                // end needs no clamp, since points behind the spot were skipped above.
                const float angle = std::acos(std::min(1.0f, -L.dot(J) / d));
                if (angle >= l.outer) continue;
                // Between the cones the light fades with the angle itself: 0.4 radians gives (0.7
                // - 0.4) / 0.4 = 0.75.
                if (angle > l.inner) df *= (l.outer - angle) / (l.outer - l.inner);
                f = df * std::max(0.0f, -n.dot(L) / d);
            }
            // Drops surfaces turned away from the directional light, whose factor goes negative,
            // before ScaleColour converts it.
            if (f > 0.0f) MATH_AddColorSat(&s.eigenColours[size_t(i)], ScaleColour(l.colour, f));
        }
}

// Sets the display's state anew for each pass, so skinning starts from the unskinned points
// whatever ran before.
void SkinOurs(Scene& s)
{
    GDI_gpst_CurrentDisplay = s.display;
    s.display->ul_CurrentDrawMask = 0x20000;
    s.display->ul_ObjectFlags = 0;
    s.display->pst_CurrentPoints = s.geometry->dst_Point;
    GEO_Skin(s.object, s.geometry);
}

void SkinEigen(Scene& s)
{
    const auto* P = reinterpret_cast<const float*>(s.geometry->dst_Point);
    for (int i = 0; i < kPoints; ++i)
    {
        // The fourth component of 1 lets the 3 x 4 product add the translation column.
        const Eigen::Vector4f p(P[3 * i], P[3 * i + 1], P[3 * i + 2], 1.0f);
        const Eigen::Vector2f& w = s.weights[size_t(i)];
        s.eigenPoints[size_t(i)] = w.x() * (s.bones[size_t(i % 4)] * p) + w.y() * (s.bones[size_t((i + 1) % 4)] * p);
    }
}

// Compares the three low bytes and ignores the top one. The channels become int before the
// subtraction, as an unsigned difference would wrap when ours is the smaller.
bool SameColours(Scene& s)
{
    const uint32_t* ours = GEO_WorkArrays(s.display)->aul_LitColours;
    for (int i = 0; i < kPoints; ++i)
        for (int sh = 0; sh < 24; sh += 8)
            if (std::abs(int((ours[i] >> sh) & 0xFF) - int((s.eigenColours[size_t(i)] >> sh) & 0xFF)) > 2)
            {
                std::fprintf(stderr, "point %d: %08x against %08x\n", i, ours[i], s.eigenColours[size_t(i)]);
                return false;
            }
    return true;
}

// Reads the engine's skinned points from the work area, not from the geometry, which keeps the
// source points.
bool SamePoints(Scene& s)
{
    const MATH_tdst_Vector* ours = GEO_WorkArrays(s.display)->ast_Points[0];
    for (int i = 0; i < kPoints; ++i)
    {
        const Eigen::Vector3f& e = s.eigenPoints[size_t(i)];
        if (std::fabs(ours[i].x - e.x()) > 1e-3f || std::fabs(ours[i].y - e.y()) > 1e-3f ||
            std::fabs(ours[i].z - e.z()) > 1e-3f)
        {
            std::fprintf(stderr, "point %d: %g %g %g against %g %g %g\n", i, ours[i].x, ours[i].y, ours[i].z, e.x(),
                         e.y(), e.z());
            return false;
        }
    }
    return true;
}

}  // namespace

/// Runs both comparisons; false when a side computed something else.
bool RunLightingAndSkinningBench(int rounds)
{
    Scene& s = TheScene();
    // One untimed pass of each comes first, so a mismatch is reported before any timing. The
    // colours are compared after skinning has run, so this also needs GEO_Skin to leave them
    // alone.
    LightOurs(s);
    LightEigen(s);
    SkinOurs(s);
    SkinEigen(s);
    if (!SameColours(s)) std::fprintf(stderr, "colours differ\n");
    if (!SamePoints(s)) std::fprintf(stderr, "points differ\n");
    // Tests again so that both messages above can appear when colours and points are wrong
    // together.
    if (!SameColours(s) || !SamePoints(s)) return false;
    bench::Rounds light = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
        for (int k = 0; k < 20; ++k) side == 0 ? LightOurs(s) : LightEigen(s);
    });
    bench::PrintRatio("Eigen / LIGHT_LightVertices, 10,000 points, 3 lights", light.Ratios(0, 1), 0.8);
    bench::Rounds skin = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
        for (int k = 0; k < 20; ++k) side == 0 ? SkinOurs(s) : SkinEigen(s);
    });
    bench::PrintRatio("Eigen / GEO_Skin, 10,000 points, 4 bones", skin.Ratios(0, 1), 0.8);
    // Checks what the last timed passes left behind, so results that drift over repeated passes
    // also fail the run.
    return SameColours(s) && SamePoints(s);
}
