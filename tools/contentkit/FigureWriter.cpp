/*
 * Builds a jointed figure from its body measures and packs it as game files. Rest offsets, summed
 * from father to child, give the joints' places; closed tubes of rings are laid round those places
 * and weighted to the joints. The same places and axes make both the skin's inverse references
 * and, through FigureLocalRests, the bones' local rests, so the two must come from one FigureBody
 * or the skin would be bent at rest. Colours come from a texture of horizontal bands that the mesh
 * picks by band. FigureFiles ties mesh, material, texture and look together by key, and
 * ShowsFigure points a bone at the resulting group.
 */
#include "contentkit/FigureWriter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "contentkit/ActionWriter.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/TextureWriter.h"
#include "contentkit/WorldWriter.h"
#include "sdk/MATHs/MATHquaternion.h"

namespace contentkit
{
namespace
{
using V3 = std::array<float, 3>;
using J = FigureJoint;
constexpr float kPi = 3.14159265f;

V3 Add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 Sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Scale(V3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
V3 Lerp(V3 a, V3 b, float t) { return Add(a, Scale(Sub(b, a), t)); }
float Dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(V3 a, V3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
// A zero vector comes back as zero instead of being divided by its length, so a point whose face
// normals cancel out keeps a zero normal rather than NaN.
V3 Unit(V3 a)
{
    const float l = std::sqrt(Dot(a, a));
    return l > 0.0f ? Scale(a, 1.0f / l) : V3{0, 0, 0};
}

/// The inverse of the matrix of these rows placed at p: the transposed rows,
/// then -p turned by them.
Matrix Inverse(const V3& p, const std::array<float, 9>& rows)
{
    Matrix m;
    // The target holds four floats a row and the source three, hence 4 * r against 3 * c; swapping
    // r and c is the transpose, which inverts a pure rotation. Scaled rows would not be inverted
    // this way.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.axes[4 * r + c] = rows[3 * c + r];
    // Points are row vectors, so component c is the dot product of p with column c. With unturned
    // rows and p = (0, 0, 1) the translation is (0, 0, -1), which brings the joint's place to the
    // origin.
    for (int c = 0; c < 3; ++c) m.t[c] = -(p[0] * m.axes[c] + p[1] * m.axes[4 + c] + p[2] * m.axes[8 + c]);
    // The exact float comparison is enough because FigureRestAxes fills unturned joints with these
    // very literals.
    const bool turned = rows != std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};
    m.type = turned ? 6 : 2;
    return m;
}

/// The texture's bands, one colour each (eight rows of texels).
enum Band : uint8_t
{
    Skin,
    Face,
    Hair,
    Tunic,
    Belt,
    Trousers,
    Boots,
    Sole,
    BandCount
};
// Integer division: the eight bands fill the texture exactly when its size is a multiple of 8.
// Both Uv and FigureTexels rely on this height, so they agree on where a band lies.
constexpr uint32_t kBandRows = kFigureTextureSize / BandCount;

/// The bones a point follows, in sixteenths that add up to 16 (a weight's
/// low bits carry its point's index in the file: sixteenths survive that).
struct Influence
{
    std::vector<std::pair<J, int>> parts;
};
Influence Only(J j) { return {{{j, 16}}}; }
// The second bone takes what the first leaves, so the sum is 16 for any wa from 0 to 16: Mix(a,
// 12, b) weighs 0.75 and 0.25.
Influence Mix(J a, int wa, J b) { return {{{a, wa}, {b, 16 - wa}}}; }

/// A cross-section of a part: its centre, the two axes it spreads along and
/// its radii along them.
struct Ring
{
    V3 centre;
    // Radii along the part's u and v, not along fixed axes: for a foot, whose v is z, rv is a
    // height.
    float ru, rv;
    Influence w;
};

/// The band of the faces between a ring and the next, in front (facing -y)
/// and behind.
struct Gap
{
    Band front, back;
};
Gap Plain(Band b) { return {b, b}; }

// A tube closed at both ends. It needs at least two rings, since each cap looks at the
// neighbouring ring to know which way is out, and the rings must run in order along the part.
struct Part
{
    int sides;
    V3 u, v;               ///< the rings' axes
    std::vector<Ring> rings;
    std::vector<Gap> gaps;  ///< one fewer than the rings
    Band firstCap, lastCap;
};

// Gathers the parts into one geometry with a single element. A point's index is shared by m_Points
// and m_Influences, so both must grow together, which Point sees to.
class Mesh
{
public:
    explicit Mesh(const FigureEntries& entries) : m_Entries(entries)
    {
        m_Geometry.hasNormals = true;
        m_Geometry.elements.resize(1);
    }

    // Lays out the rings' points first, then joins neighbouring rings with quads and closes both
    // ends. Neighbouring quads use the same point indices, which is what lets Finish smooth the
    // normals across them.
    void AddPart(const Part& part)
    {
        std::vector<std::vector<uint16_t>> rings;
        for (const Ring& r : part.rings)
        {
            std::vector<uint16_t> ring;
            for (int k = 0; k < part.sides; ++k)
            {
                const float a = Angle(k, part.sides);
                const V3 p = Add(r.centre, Add(Scale(part.u, r.ru * std::cos(a)), Scale(part.v, r.rv * std::sin(a))));
                ring.push_back(Point(p, r.w));
            }
            rings.push_back(std::move(ring));
        }
        for (size_t i = 0; i + 1 < rings.size(); ++i)
            for (int k = 0; k < part.sides; ++k)
            {
                const int next = (k + 1) % part.sides;
                // The face's middle angle decides front or back. With 8 sides face 5 is centred on
                // 270 degrees, where the sine is -1, so it is a front face, and its u runs from
                // 0.6875 to 0.8125 round the 0.75 where FigureTexels draws the front.
                const float mid = 0.5f * (Angle(k, part.sides) + Angle(k + 1, part.sides));
                const Band band = std::sin(mid) < 0.0f ? part.gaps[i].front : part.gaps[i].back;
                // The point index wraps at the last face but u does not: with 8 sides it runs from
                // 0.9375 to 1.0625. Wrapping it to 0.0625 would squeeze the whole band backwards
                // into that one face.
                const float u0 = Angle(k, part.sides) / (2 * kPi), u1 = Angle(k + 1, part.sides) / (2 * kPi);
                const uint16_t a0 = rings[i][k], a1 = rings[i][next], b0 = rings[i + 1][k], b1 = rings[i + 1][next];
                const uint16_t ta0 = Uv(u0, band), ta1 = Uv(u1, band);
                // From the ring's centre to the middle of the face's edge. It serves only for its
                // sign in Triangle, so its length does not matter.
                const V3 outward = Sub(Lerp(m_Points[a0], m_Points[a1], 0.5f), part.rings[i].centre);
                Quad(a0, a1, b1, b0, ta0, ta1, ta1, ta0, outward);
            }
        // The centre of the next ring inward gives each cap its direction, so the two rings at an
        // end must not share a centre.
        Cap(part, rings.front(), part.rings.front(), part.rings[1].centre, part.firstCap);
        Cap(part, rings.back(), part.rings.back(), part.rings[part.rings.size() - 2].centre, part.lastCap);
    }

    /// Smooth normals, and the skin block with each bone's reference (the
    /// inverse of its rest matrix).
    Geometry Finish(const std::array<V3, kFigureJoints>& rest, const std::array<std::array<float, 9>, kFigureJoints>& axes)
    {
        // This is a reference to the member, and the bones below are appended to it, so Finish is
        // to be called once, after the last AddPart.
        Geometry& g = m_Geometry;
        g.points = m_Points;
        g.normals.assign(g.points.size(), V3{0, 0, 0});
        for (const GeoTriangle& t : g.elements[0].triangles)
        {
            const V3 p0 = g.points[t.points[0]], p1 = g.points[t.points[1]], p2 = g.points[t.points[2]];
            // Left unnormalised, the cross product is twice the triangle's area long, so larger
            // faces pull a shared point's normal more.
            const V3 n = Cross(Sub(p1, p0), Sub(p2, p0));
            for (uint16_t i : t.points) g.normals[i] = Add(g.normals[i], n);
        }
        for (V3& n : g.normals) n = Unit(n);
        // Keyed by entry, so the bones come out in ascending entry order whatever order the parts
        // were added in. Joints need distinct entries: two on one entry would merge and keep the
        // last reference.
        std::map<int32_t, GeoBone> bones;
        for (size_t i = 0; i < m_Influences.size(); ++i)
            for (const auto& [joint, sixteenths] : m_Influences[i].parts)
            {
                const int32_t entry = m_Entries[size_t(joint)];
                GeoBone& b = bones[entry];
                b.index = uint16_t(entry);
                // Written again for each point the joint holds, with the same value each time,
                // since it depends only on the joint.
                b.reference = Inverse(rest[size_t(joint)], axes[size_t(joint)]);
                // Sixteenths are exact in a float, so a point's weights add up to exactly 1: 12
                // and 4 give 0.75 and 0.25.
                b.weights.push_back({uint16_t(i), float(sixteenths) / 16.0f});
            }
        for (auto& [entry, bone] : bones) g.bones.push_back(bone);
        return g;
    }

private:
    /// Ring point k of n: the first lies half a face past +u, so that a face
    /// is centred on the front (-v).
    static float Angle(int k, int n) { return 2 * kPi * (float(k) + 0.5f) / float(n); }

    // Indices are 16 bits wide, which limits the mesh to 65536 points; the eight parts of
    // FigureGeometry make 344, caps included.
    uint16_t Point(const V3& p, const Influence& w)
    {
        m_Points.push_back(p);
        m_Influences.push_back(w);
        return uint16_t(m_Points.size() - 1);
    }

    uint16_t Uv(float u, Band band)
    {
        // The middle of the band, away from its neighbours' colours: Belt is band 4, so with eight
        // rows a band v falls at row 36. Each point on a band gets this same v, so its colour
        // varies round the part but not along it.
        const float v = (float(band * kBandRows) + 0.5f * float(kBandRows)) / float(kFigureTextureSize);
        m_Geometry.uvs.push_back({u, v});
        return uint16_t(m_Geometry.uvs.size() - 1);
    }

    /// A triangle turned so that its normal, (p1 - p0) x (p2 - p0), points
    /// along outward.
    void Triangle(std::array<uint16_t, 3> p, std::array<uint16_t, 3> t, const V3& outward)
    {
        const V3 n = Cross(Sub(m_Points[p[1]], m_Points[p[0]]), Sub(m_Points[p[2]], m_Points[p[0]]));
        // Swapping two corners reverses the winding and so the normal. The texture indices are
        // swapped with them, or the corners would take each other's u.
        if (Dot(n, outward) < 0.0f)
        {
            std::swap(p[1], p[2]);
            std::swap(t[1], t[2]);
        }
        m_Geometry.elements[0].triangles.push_back({{p[0], p[1], p[2]}, {t[0], t[1], t[2]}, 0});
    }

    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t ta, uint16_t tb, uint16_t tc, uint16_t td,
              const V3& outward)
    {
        // The corners go round the quad and it is split along a to c. Each half is oriented on its
        // own, so callers need not care about the winding.
        Triangle({a, b, c}, {ta, tb, tc}, outward);
        Triangle({a, c, d}, {ta, tc, td}, outward);
    }

    /// Closes a ring with a fan round its centre, facing away from inner.
    void Cap(const Part& part, const std::vector<uint16_t>& ring, const Ring& r, const V3& inner, Band band)
    {
        // The fan's centre is a new point with the ring's own weights, so the cap moves with its
        // rim when the joints bend. The rim points are shared with the sides, which rounds the
        // edge's shading.
        const uint16_t centre = Point(r.centre, r.w);
        // The centre and the rim take the same u and v, so a cap shows one flat colour.
        const uint16_t tc = Uv(0.5f, band);
        const V3 outward = Sub(r.centre, inner);
        for (int k = 0; k < part.sides; ++k)
        {
            const uint16_t t = Uv(0.5f, band);
            Triangle({centre, ring[k], ring[(k + 1) % part.sides]}, {tc, t, t}, outward);
        }
    }

    FigureEntries m_Entries;
    Geometry m_Geometry;
    std::vector<V3> m_Points;
    std::vector<Influence> m_Influences;
};

constexpr V3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

/// The torso from the crotch to the base of the neck: trousers, the belt
/// at the hips, the tunic above.
Part Torso(const std::array<V3, kFigureJoints>& at, const FigureBody& b)
{
    const float g = b.girth, hips = at[size_t(J::Hips)][2], chest = at[size_t(J::Chest)][2];
    const float shoulders = at[size_t(J::UpperArmA)][2], neck = at[size_t(J::Head)][2];
    // Girth widens the rings but leaves their heights alone, so a stouter figure keeps its joints
    // where they are.
    auto ring = [&](float z, float rx, float ry, Influence w) { return Ring{{0, 0, z}, rx * g, ry * g, w}; };
    Part p{8, kX, kY, {}, {}, Trousers, Tunic};
    // The waist bends gradually: going up, the hips' weight falls from 1 to 0.75, 0.375 and then 0
    // at the chest.
    p.rings = {ring(hips - 0.14f, 0.13f, 0.09f, Only(J::Hips)),
               ring(hips - 0.03f, 0.165f, 0.105f, Only(J::Hips)),
               ring(hips + 0.05f, 0.155f, 0.10f, Only(J::Hips)),
               ring(hips + 0.1f, 0.15f, 0.098f, Mix(J::Hips, 12, J::Chest)),
               ring(0.5f * (hips + chest), 0.16f, 0.105f, Mix(J::Hips, 6, J::Chest)),
               ring(chest, 0.185f, 0.12f, Only(J::Chest)),
               ring(shoulders, 0.2f, 0.11f, Only(J::Chest)),
               ring(neck, 0.075f, 0.06f, Only(J::Chest))};
    // Seven gaps for eight rings. The belt is the third, from 0.05 to 0.1 above the hips joint.
    p.gaps = {Plain(Trousers), Plain(Trousers), Plain(Belt), Plain(Tunic), Plain(Tunic), Plain(Tunic), Plain(Tunic)};
    return p;
}

/// The neck and head: the face in front, the hair behind and on top.
Part Head(const std::array<V3, kFigureJoints>& at, const FigureBody& b)
{
    const V3 base = at[size_t(J::Head)];
    // The ring figures below are for a head measure of 0.3; a measure of 0.33 scales heights and
    // radii by 1.1. Girth then scales the radii alone.
    const float s = b.head / 0.3f, g = b.girth;
    auto ring = [&](float dz, float dy, float rx, float ry, Influence w) {
        return Ring{Add(base, {0, dy * s, dz * s}), rx * s * g, ry * s * g, w};
    };
    Part p{8, kX, kY, {}, {}, Skin, Hair};
    // The first ring lies below the head joint, inside the torso's top, and is shared half and
    // half with the chest, so the neck stays joined when the head turns.
    p.rings = {ring(-0.03f, 0, 0.05f, 0.05f, Mix(J::Chest, 8, J::Head)),
               ring(0.06f, 0.005f, 0.05f, 0.05f, Only(J::Head)),
               ring(0.09f, -0.01f, 0.085f, 0.09f, Only(J::Head)),
               ring(0.15f, -0.005f, 0.095f, 0.105f, Only(J::Head)),
               ring(0.22f, 0, 0.1f, 0.11f, Only(J::Head)),
               ring(0.28f, 0.005f, 0.07f, 0.08f, Only(J::Head))};
    // Only the fourth gap, 0.15 to 0.22 above the joint before scaling, shows the face in front;
    // hair covers the back from the third gap up.
    p.gaps = {Plain(Skin), Plain(Skin), {Skin, Hair}, {Face, Hair}, Plain(Hair)};
    return p;
}

/// A leg from inside the pelvis to the ankle: trousers, then the boot.
Part Leg(const std::array<V3, kFigureJoints>& at, const FigureBody& b, J thigh, J shin, J foot)
{
    const V3 h = at[size_t(thigh)], k = at[size_t(shin)], a = at[size_t(foot)];
    const float g = b.girth;
    auto ring = [&](V3 c, float r, Influence w) { return Ring{c, r * g, r * g, w}; };
    Part p{6, kX, kY, {}, {}, Trousers, Boots};
    // Across the knee the thigh's weight goes 1, 0.75, 0.5, 0.25, 0 over five rings, which spreads
    // the bend instead of creasing one ring. The top ring is shared with the hips and the last one
    // with the foot.
    p.rings = {ring(Add(h, {0, 0, 0.03f}), 0.085f, Mix(thigh, 12, J::Hips)),
               ring(Lerp(h, k, 0.25f), 0.082f, Only(thigh)),
               ring(Lerp(h, k, 0.86f), 0.062f, Mix(thigh, 12, shin)),
               ring(k, 0.058f, Mix(thigh, 8, shin)),
               ring(Lerp(k, a, 0.17f), 0.06f, Mix(shin, 12, thigh)),
               ring(Lerp(k, a, 0.67f), 0.056f, Only(shin)),
               ring(Lerp(k, a, 0.95f), 0.05f, Mix(shin, 10, foot))};
    // The boot's shaft is just the last gap, from 0.67 to 0.95 of the way down the shin; the foot
    // is a closed part of its own.
    p.gaps = {Plain(Trousers), Plain(Trousers), Plain(Trousers), Plain(Trousers), Plain(Trousers), Plain(Boots)};
    return p;
}

/// A foot from the heel to the toes, its sole on the ground.
Part Foot(const std::array<V3, kFigureJoints>& at, const FigureBody& b, J foot)
{
    const V3 a = at[size_t(foot)];
    const float g = b.girth;
    // rz is both the centre's height and the vertical radius, so the lowest of the six points, at
    // 270 degrees, lies at z = 0: a centre at 0.05 less a radius of 0.05. That is why girth scales
    // the width but not rz, and why the ankle's height is not used.
    auto ring = [&](float dy, float rx, float rz) { return Ring{{a[0], a[1] + dy, rz}, rx * g, rz, Only(foot)}; };
    Part p{6, kX, kZ, {}, {}, Boots, Boots};
    p.rings = {ring(0.06f, 0.042f, 0.05f), ring(-0.01f, 0.05f, 0.06f), ring(-0.1f, 0.05f, 0.045f),
               ring(-0.17f, 0.04f, 0.03f)};
    p.gaps = {Plain(Boots), Plain(Boots), Plain(Boots)};
    return p;
}

/// An arm from inside the shoulder to the fingertips: the sleeve, the bare
/// forearm (or the long sleeve) and the hand, flat across the sight.
Part Arm(const std::array<V3, kFigureJoints>& at, const FigureLook& look, J upper, J fore, J hand)
{
    const V3 s = at[size_t(upper)], e = at[size_t(fore)], w = at[size_t(hand)];
    // The hand has no joint beyond the wrist, so its last two rings are placed 0.04 and 0.11
    // further along the forearm's line.
    const V3 down = Unit(Sub(w, e));
    const float g = look.body.girth;
    auto ring = [&](V3 c, float ru, float rv, Influence inf) { return Ring{c, ru * g, rv * g, inf}; };
    const Band sleeve = Tunic, lower = look.longSleeves ? Tunic : Skin;
    Part p{6, kX, kY, {}, {}, Tunic, Skin};
    // No ring lies on the elbow itself: the rings just above and below it carry 12 sixteenths of
    // their own bone and 4 of the other, so the bend falls in the gap between them.
    p.rings = {ring(Add(s, {0, 0, 0.03f}), 0.058f, 0.058f, Mix(upper, 10, J::Chest)),
               ring(Lerp(s, e, 0.5f), 0.05f, 0.05f, Only(upper)),
               ring(Lerp(s, e, 0.88f), 0.045f, 0.045f, Mix(upper, 12, fore)),
               ring(Lerp(e, w, 0.12f), 0.043f, 0.043f, Mix(fore, 12, upper)),
               ring(Lerp(e, w, 0.9f), 0.034f, 0.036f, Mix(fore, 12, hand)),
               ring(Add(w, Scale(down, 0.04f)), 0.022f, 0.045f, Only(hand)),
               ring(Add(w, Scale(down, 0.11f)), 0.016f, 0.032f, Only(hand))};
    // The third gap crosses the elbow and already takes the lower band, so a short sleeve ends at
    // 0.88 of the upper arm.
    p.gaps = {Plain(sleeve), Plain(sleeve), {lower, lower}, Plain(lower), Plain(Skin), Plain(Skin)};
    return p;
}

// Sets the alpha byte to opaque; Shade drops that byte, so this must come last.
uint32_t Argb(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

/// rgb darkened (or lightened above 1) by factor.
uint32_t Shade(uint32_t rgb, float factor)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const float c = float((rgb >> shift) & 0xFF) * factor;
        // The clamp keeps a lightened channel from spilling into the next one. The fraction is cut
        // off: 0x80 times 0.7 is 89.6 and becomes 89.
        out |= uint32_t(std::clamp(c, 0.0f, 255.0f)) << shift;
    }
    return out;
}
}  // namespace

// Count means no father. Callers must test for it before using the result as an index.
FigureJoint FigureFather(FigureJoint j)
{
    switch (j)
    {
    case J::Hips: return J::Count;
    case J::Chest: return J::Hips;
    case J::Head: return J::Chest;
    case J::ThighA:
    case J::ThighB: return J::Hips;
    case J::ShinA: return J::ThighA;
    case J::ShinB: return J::ThighB;
    case J::FootA: return J::ShinA;
    case J::FootB: return J::ShinB;
    case J::UpperArmA:
    case J::UpperArmB: return J::Chest;
    case J::ForearmA: return J::UpperArmA;
    case J::ForearmB: return J::UpperArmB;
    case J::HandA: return J::ForearmA;
    case J::HandB: return J::ForearmB;
    default: return J::Count;
    }
}

// Offsets from father to child along the figure's axes, not the father bone's; FigureLocalRests
// turns them into the bone's frame.
std::array<std::array<float, 3>, kFigureJoints> FigureRestOffsets(const FigureBody& b)
{
    std::array<V3, kFigureJoints> o{};
    o[size_t(J::Hips)] = {0, 0, b.hipHeight};
    o[size_t(J::Chest)] = {0, 0, b.chest};
    o[size_t(J::Head)] = {0, 0, b.neck};
    // Side A is at +x and side B at -x. The sign is needed only where a limb leaves the trunk;
    // further down the offsets have no x and the same measures serve both sides.
    for (const float side : {1.0f, -1.0f})
    {
        const bool a = side > 0;
        o[size_t(a ? J::ThighA : J::ThighB)] = {side * b.hipHalfWidth, 0, -b.hipDrop};
        o[size_t(a ? J::ShinA : J::ShinB)] = {0, b.kneeBack, -b.thigh};
        o[size_t(a ? J::FootA : J::FootB)] = {0, b.ankleBack, -b.shin};
        o[size_t(a ? J::UpperArmA : J::UpperArmB)] = {side * b.shoulderHalfWidth, 0, b.shoulderRise};
        o[size_t(a ? J::ForearmA : J::ForearmB)] = {0, b.elbowBack, -b.upperArm};
        o[size_t(a ? J::HandA : J::HandB)] = {0, b.wristBack, -b.forearm};
    }
    return o;
}

std::array<std::array<float, 3>, kFigureJoints> FigureRestPlaces(const FigureBody& body)
{
    const std::array<V3, kFigureJoints> offsets = FigureRestOffsets(body);
    std::array<V3, kFigureJoints> at{};
    for (size_t j = 0; j < kFigureJoints; ++j)
    {
        const J father = FigureFather(J(j));
        // One pass suffices only while each father comes before its children in FigureJoint;
        // otherwise a child would be added to a place still at zero. The head, for instance, ends
        // up at hipHeight + chest + neck.
        at[j] = father == J::Count ? offsets[j] : Add(at[size_t(father)], offsets[j]);
    }
    return at;
}

std::array<std::array<float, 9>, kFigureJoints> FigureRestAxes(const FigureBody& body)
{
    const std::array<V3, kFigureJoints> at = FigureRestPlaces(body);
    std::array<std::array<float, 9>, kFigureJoints> axes{};
    axes.fill({1, 0, 0, 0, 1, 0, 0, 0, 1});
    const struct
    {
        J joint, child;
        float hinge;  ///< the x of the axis it bends about
    } limbs[] = {{J::ThighA, J::ShinA, -1}, {J::ShinA, J::FootA, -1}, {J::ThighB, J::ShinB, -1},
                 {J::ShinB, J::FootB, -1}, {J::UpperArmA, J::ForearmA, 1}, {J::ForearmA, J::HandA, 1},
                 {J::UpperArmB, J::ForearmB, 1}, {J::ForearmB, J::HandB, 1}};
    for (const auto& l : limbs)
    {
        const V3 i = Unit(Sub(at[size_t(l.child)], at[size_t(l.joint)]));
        const V3 hinge{l.hinge, 0, 0};
        const V3 k = Unit(Sub(hinge, Scale(i, Dot(hinge, i))));
        const V3 j = Cross(k, i);
        axes[size_t(l.joint)] = {i[0], i[1], i[2], j[0], j[1], j[2], k[0], k[1], k[2]};
    }
    // Half a turn about z: x and y change sign and up stays up.
    if (body.headSightBack) axes[size_t(J::Head)] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    if (body.handsGrip)
        for (J hand : {J::HandA, J::HandB}) axes[size_t(hand)] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    return axes;
}

// Goes through the engine's own conversion, so the result follows its quaternion convention. The
// rows must be a pure rotation.
std::array<float, 4> FigureQuaternion(const std::array<float, 9>& rows)
{
    MATH_tdst_Matrix m{};
    m.I = {rows[0], rows[1], rows[2]};
    m.J = {rows[3], rows[4], rows[5]};
    m.K = {rows[6], rows[7], rows[8]};
    m.w = 1.0f;
    MATH_tdst_Quaternion q;
    MATH_MatrixToQuaternion(&q, &m);
    return {q.x, q.y, q.z, q.w};
}

// Expresses each joint's rest relative to its father: both its axes and its offset are turned into
// the father's frame. These must use the same FigureRestAxes that Mesh::Finish inverts for the
// skin.
std::array<FigureLocalRest, kFigureJoints> FigureLocalRests(const FigureBody& body)
{
    const std::array<V3, kFigureJoints> offsets = FigureRestOffsets(body);
    const std::array<std::array<float, 9>, kFigureJoints> axes = FigureRestAxes(body);
    // Row r of a row-vector matrix turned by the transpose of f.
    auto intoFather = [](const V3& v, const std::array<float, 9>& f) {
        // Each component is the dot product with one of the father's rows. Under an upper arm
        // hanging straight down, with I = (0, 0, -1), a forearm offset of (0, 0, -0.3) becomes
        // (0.3, 0, 0): along the bone.
        return V3{v[0] * f[0] + v[1] * f[1] + v[2] * f[2], v[0] * f[3] + v[1] * f[4] + v[2] * f[5],
                  v[0] * f[6] + v[1] * f[7] + v[2] * f[8]};
    };
    std::array<FigureLocalRest, kFigureJoints> rests{};
    for (size_t j = 0; j < kFigureJoints; ++j)
    {
        const J father = FigureFather(J(j));
        // The hips have no father, so their rest stays in the figure's frame.
        const std::array<float, 9> f = father == J::Count ? std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}
                                                          : axes[size_t(father)];
        std::array<float, 9> local{};
        for (int r = 0; r < 3; ++r)
        {
            const V3 row = intoFather({axes[j][3 * r], axes[j][3 * r + 1], axes[j][3 * r + 2]}, f);
            std::copy(row.begin(), row.end(), local.begin() + 3 * r);
        }
        rests[j] = {FigureQuaternion(local), intoFather(offsets[j], f)};
    }
    return rests;
}

// Places the parts round the rest joints and binds them there. The parts overlap rather than share
// points, so their order changes the numbering but not the shape.
Geometry FigureGeometry(const FigureLook& look, const FigureEntries& entries)
{
    const std::array<V3, kFigureJoints> at = FigureRestPlaces(look.body);
    Mesh mesh(entries);
    mesh.AddPart(Torso(at, look.body));
    mesh.AddPart(Head(at, look.body));
    mesh.AddPart(Leg(at, look.body, J::ThighA, J::ShinA, J::FootA));
    mesh.AddPart(Leg(at, look.body, J::ThighB, J::ShinB, J::FootB));
    mesh.AddPart(Foot(at, look.body, J::FootA));
    mesh.AddPart(Foot(at, look.body, J::FootB));
    mesh.AddPart(Arm(at, look, J::UpperArmA, J::ForearmA, J::HandA));
    mesh.AddPart(Arm(at, look, J::UpperArmB, J::ForearmB, J::HandB));
    return mesh.Finish(at, FigureRestAxes(look.body));
}

std::vector<uint32_t> FigureTexels(const FigureColours& c)
{
    const uint32_t n = kFigureTextureSize;
    std::vector<uint32_t> px(size_t(n) * n);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
        {
            const Band band = Band(y / kBandRows);
            const uint32_t row = y % kBandRows;
            // The texel's centre, on the same 0 to 1 scale round the part that Mesh::AddPart gives
            // its points.
            const float u = (float(x) + 0.5f) / float(n);
            uint32_t rgb = 0;
            switch (band)
            {
            case Skin: rgb = c.skin; break;
            // Two eyes either side of the front (u 0.75) and a brow above.
            case Face:
                // An eye is where u is between 0.027 and 0.063 away from 0.75, which fits the
                // front face of the eight-sided head. Rows 3 to 5 take in the middle of an
                // eight-row band, the height Uv samples.
                rgb = (std::fabs(std::fabs(u - 0.75f) - 0.045f) < 0.018f && row >= 3 && row <= 5) ? Shade(c.hair, 0.6f)
                                                                                               : c.skin;
                break;
            case Hair: rgb = (x % 4 == 0) ? Shade(c.hair, 0.8f) : c.hair; break;
            // A darker seam down the front and the back.
            case Tunic: rgb = (std::fabs(u - 0.75f) < 0.02f || std::fabs(u - 0.25f) < 0.02f) ? Shade(c.tunic, 0.7f) : c.tunic; break;
            // The buckle reaches 0.04 either side of the front, about two thirds of the torso's
            // front face.
            case Belt: rgb = std::fabs(u - 0.75f) < 0.04f ? c.buckle : c.belt; break;
            case Trousers: rgb = (x % 8 == 0) ? Shade(c.trousers, 0.85f) : c.trousers; break;
            case Boots: rgb = c.boots; break;
            default: rgb = Shade(c.boots, 0.5f); break;
            }
            px[size_t(y) * n + x] = Argb(rgb);
        }
    return px;
}

// Returns each file's key with its contents. The files refer to one another by these keys, so the
// caller must store each under the key it is paired with.
std::vector<std::pair<uint32_t, std::string>> FigureFiles(const FigureLook& look, const FigureEntries& entries,
                                                          int32_t skinEntry, const FigureKeys& keys)
{
    std::vector<std::pair<uint32_t, std::string>> files;
    const Geometry mesh = FigureGeometry(look, entries);
    files.push_back({keys.geometry, WriteGeometry(mesh, 5)});
    // One layer lit by the vertex lighting (colour source 0), textured.
    LayeredMaterial material;
    material.layers.push_back({0, 0, 0, 0, 0, keys.texture});
    files.push_back({keys.material, WriteLayeredMaterial(material, 6)});
    const std::vector<uint32_t> texels = FigureTexels(look.colours);
    TextureTrailer trailer;
    trailer.kind = 1;
    trailer.format = 16;
    trailer.width = trailer.height = uint16_t(kFigureTextureSize);
    // The texels' memory is taken as it stands: on a little-endian machine 0xAARRGGBB lies as
    // blue, green, red, alpha, the order of a 32-bit TGA.
    const std::string pixels(reinterpret_cast<const char*>(texels.data()), texels.size() * 4);
    files.push_back({keys.texture, WriteTextureFile(WriteTga(uint16_t(kFigureTextureSize), uint16_t(kFigureTextureSize), 32, pixels),
                                                     trailer)});
    // The look: the mesh with references to the owner's bone matrices, one
    // per bone its skin block names (the skin's bone indices are entries).
    Gao lookObject;
    lookObject.name = "figure look";
    constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kBoneMatrices = 0x200000, kReferences = 0x1000000;
    lookObject.identity = kBase | kVisual | kBoneMatrices | kReferences;
    // Kept out of the display: it only lends its look.
    lookObject.controlFlags = 0x20000000u;
    lookObject.matrix.type = 0;
    lookObject.visual.goKey = keys.geometry;
    lookObject.visual.materialKey = keys.material;
    // The visuals' default mask without 0x40: lit by the lights.
    lookObject.visual.drawMask = 0x0D2255BFu;
    int32_t highest = 0;
    for (const GeoBone& bone : mesh.bones) highest = std::max(highest, int32_t(bone.index));
    // The skin names bones by entry, so the list must reach the highest one and have no holes: a
    // highest entry of 16 needs 17 references, even if some entries below it carry no skin.
    for (int32_t i = 0; i <= highest; ++i) lookObject.addRefs.push_back({keys.owner, uint32_t(i)});
    files.push_back({keys.look, WriteGao(lookObject, false)});
    // The chain to the look runs from the bone's groupKey to this record, from the record to the
    // group table and from the table to the look, whose visual names the mesh and the material.
    files.push_back({keys.groupRecord, WriteGroupRecord(keys.groupTable, 0)});
    files.push_back({keys.groupTable, ActionWriter::Group({keys.look})});
    // The entry is narrowed to a byte, so skinEntry must lie between 0 and 255.
    files.push_back({keys.boneMap, ActionWriter::BoneMap({{uint8_t(skinEntry), uint8_t(skinEntry), 0}})});
    return files;
}

// Hooks the figure onto a bone, with the same keys that were given to FigureFiles.
void ShowsFigure(Gao& bone, const FigureKeys& keys)
{
    constexpr uint32_t kExtended = 0x2000, kGroup = 0x800000;
    // The bits are added to those the bone already has, so its other parts are kept.
    bone.identity |= kExtended | kGroup;
    bone.ext.groupKey = keys.groupRecord;
}
}  // namespace contentkit
