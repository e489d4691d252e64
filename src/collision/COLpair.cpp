// The pair test and the sphere contacts.
//
// For each colliding sphere zone of A the context holds the sphere at its
// current and previous places in B's frame, and the swept sphere that covers
// both. Triangle meshes are culled by their box tree, by the motion against
// each face and by each triangle's box; a triangle is met either by the
// sphere where it stands (a static contact, 0x20) or only by its path since
// the last pass (a swept contact, 0x10). The classification turns a contact
// into a floor, wall or ceiling report with the push that takes the sphere
// out: floors push straight up, walls horizontally, and contacts that must
// not move A are stored refused (0x80001000).

#include "collision/COLpair.h"

#include <cmath>

#include "ai/functions/AIFtime.h"
#include "collision/COLcob.h"
#include "collision/COLintersect.h"
#include "collision/COLoctree.h"
#include "collision/COLpasscore.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{

typedef MATH_tdst_Vector V;

// Groups of bits tested together: kEdges covers 0x2, 0x4 and 0x8, one per triangle edge, and
// kVolumes covers 0x100, 0x200 and 0x400, the contacts with volumes. kRefused sets two bits at
// once, so it is or-ed in as a whole.
constexpr uint32_t kActive = 0x80000000u, kForces = 0x4, kNoGravity = 0x40000, kTimeScale = 0x4000000;
constexpr uint32_t kEdges = 0xE, kVolumes = 0x700;
constexpr uint32_t kRefused = 0x80001000u;
constexpr uint8_t kZoneKeepFiltered = 0x10, kZoneSkipFlagged = 0x80;
constexpr uint8_t kCobNoMotionCull = 0x04, kCobSkippable = 0x10;
constexpr uint32_t kMaterialSkipped = 0x200000;
V kUp = {0.0f, 0.0f, 1.0f};
const V kNull = {0.0f, 0.0f, 0.0f};

// Whether the swept form is forced for the current zone's tests (an object
// riding another moves with it).
bool s_bForceSwept = false;

// Exact comparison, so a component of 1e-7 already makes the vector non-null. MotionAndUp and
// TestCulled therefore clear tiny components before relying on it.
bool IsNull(const V& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Passes only when the local z axis points up within 0.001; a B turned upside down has K.z near -1
// and fails.
bool Upright(const MATH_tdst_Matrix* m) { return std::fabs(m->K.z - 1.0f) <= 0.001f; }

// Needs st_BInverse of the current pair, so COL_Context_ComputeBInverse must have run first.
void ToB(COL_tdst_Context* c, V* out, const V* world) { MATH_TransformPoint(out, &c->st_BInverse, world); }

void PlaceZoneCentre(V* out, const MATH_tdst_Matrix* m, const V* centre, bool noScale)
{
    if (noScale)
        MATH_TransformPointNoScale(out, m, centre);
    else
        MATH_TransformPoint(out, m, centre);
}

float MaxScale(const MATH_tdst_Matrix* m) { return MATH_b_TestScaleType(m) ? MATH_f_GetMaxScale(m) : 1.0f; }

COL_tdst_Triangles* Triangles(COL_tdst_Context* c)
{
    return (c->pst_Cob && c->pst_Cob->uc_Kind == COL_C_Kind_Triangles)
               ? static_cast<COL_tdst_Triangles*>(c->pst_Cob->p_KindData)
               : nullptr;
}

// The three corners of a triangle; false when an index is out of range.
bool Corners(const COL_tdst_Triangles* t, const COL_tdst_Triangle* tri, const V** v)
{
    // On failure the pointers after the bad index are left unset, so callers must not touch v when
    // the answer is false.
    for (int i = 0; i < 3; ++i)
    {
        if (tri->auw_Points[i] >= t->ul_PointCount) return false;
        v[i] = &t->pst_Points[tri->auw_Points[i]];
    }
    return true;
}

COL_tdst_GameMaterial* ContactMaterial(COL_tdst_Context* c, bool triangle)
{
    // A volume contact passes no element, because pst_Element may still hold one from an earlier
    // triangle mesh.
    return COL_GetGameMaterial(c->pst_Cob, triangle ? c->pst_Element : nullptr);
}

bool Filtered(COL_tdst_Context* c, const COL_tdst_GameMaterial* m)
{
    // Only the low 16 flag bits take part: flags 0x200004 with mask 0x4 match, while bit 0x200000
    // can never match. No material means not filtered.
    return m && (m->ul_Flags & 0xFFFFu & c->pst_ZoneSet->uw_FilterMask);
}

void NormalizeOrKeep(V* v) { MATH_NormalizeEqualVectorSafe(v); }

// Face normal of the neighbour across the contact's edge; null when none.
const V* NeighbourNormal(COL_tdst_Context* c, uint32_t flags)
{
    // Volumes leave here with null, so a pst_Triangle left over from an earlier mesh is not read
    // for them.
    const COL_tdst_Triangles* t = Triangles(c);
    if (!t || !c->pst_Triangle) return nullptr;
    // Without any edge bit this falls through to edge 2, so callers check kEdges first. When
    // several bits are set, the lowest one decides.
    const int edge = (flags & 0x2) ? 0 : (flags & 0x4) ? 1 : 2;
    const uint16_t n = c->pst_Triangle->auw_Neighbours[edge];
    // 0xFFFF marks an edge without a neighbour. Other values are face numbers counted over the
    // whole mesh, not within one element, hence the test against ul_FaceCount.
    if (n == 0xFFFF || n >= t->ul_FaceCount) return nullptr;
    return &t->pst_FaceNormals[n];
}

}  // namespace

// Fills in the two objects and their matrices only. The inverse of B's matrix is left to
// COL_TestPair, and the sphere to COL_Context_PrepareSphere. Both objects need at least one
// matrix; A may lack zones and B may lack collision objects, which COL_TestPair checks.
void COL_Context_SetPair(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    COL_tdst_Context* c = &COL_gst_Context;
    c->pst_A = a;
    c->pst_ZoneSet = COL_pst_Zones(a);
    c->pst_ZoneIndex = c->pst_ZoneSet ? c->pst_ZoneSet->pst_Index : nullptr;
    c->pst_PrevMatrix = c->pst_ZoneSet ? c->pst_ZoneSet->pst_Matrix : nullptr;
    c->pst_Matrix = &a->pst_Matrices[0];
    // Without a stored matrix the previous place equals the current one, so the movement comes out
    // null.
    if (!c->pst_PrevMatrix) c->pst_PrevMatrix = c->pst_Matrix;
    c->pst_B = b;
    c->pst_BMatrix = &b->pst_Matrices[0];
    c->pst_CobSet = COL_pst_Cobs(b);
    c->pst_Up = &kUp;
}

void COL_Context_ComputeBInverse(COL_tdst_Context* c)
{
    // Rotation transposed (unit axes), translation brought back through it.
    const MATH_tdst_Matrix* m = c->pst_BMatrix;
    // Worked example: B at (5, 0, 0), turned 90 degrees about z, has I = (0, 1, 0) and J = (-1, 0,
    // 0). The world point (5, 2, 0) turns into (2, -5, 0), inv.T is (0, 5, 0), and the sum (2, 0,
    // 0) is the point in B's frame.
    MATH_tdst_Matrix& inv = c->st_BInverse;
    inv = *m;
    if (MATH_b_TestAnyType(m))
    {
        MATH_InitVector(&inv.I, m->I.x, m->J.x, m->K.x);
        MATH_InitVector(&inv.J, m->I.y, m->J.y, m->K.y);
        MATH_InitVector(&inv.K, m->I.z, m->J.z, m->K.z);
    }
    // Scale is left out of the inverse: B's frame keeps world lengths, so radii and distances need
    // no conversion. The volume tests multiply their shapes by B's scale instead.
    inv.Sx = inv.Sy = inv.Sz = 0.0f;
    inv.w = 1.0f;
    inv.lType = (m->lType & ~(MATH_Cul_TypeScale | 0x30u)) | MATH_Cul_TypeTranslation;
    if (MATH_b_TestAnyType(m)) inv.lType |= MATH_Cul_TypeRotation;
    V t;
    MATH_NegVector(&t, &m->T);
    // Must come after the axes and lType are set, since the translation is rotated through the
    // inverse itself.
    MATH_RotateVectorNoScale(&inv.T, &inv, &t);
}

// Both exits answer true, so the result does not tell whether anything touched; contacts are
// handed to COL_Report_Add along the way.
bool COL_TestPair(COL_tdst_Context* c)
{
    COL_tdst_ZoneSet* s = c->pst_ZoneSet;
    COL_tdst_CobSet* set = c->pst_CobSet;
    if (!s || !set || !s->pst_Index) return true;
    bool inverse = false;
    for (uint32_t i = 0; i < s->uc_ZoneCount; ++i)
    {
        COL_tdst_Zone* zone = s->pst_Index[i].pst_Zone;
        if (!zone || !(zone->uc_Flags & COL_C_ZoneFlag_Collides) || !COL_ZoneActive(s, i)) continue;
        // Computed at the first active colliding zone and kept for the rest of the pair, so a pair
        // without such a zone does not pay for it.
        if (!inverse)
        {
            COL_Context_ComputeBInverse(c);
            inverse = true;
        }
        c->pst_Zone = zone;
        if (zone->uc_Kind != COL_C_Kind_Sphere || !zone->p_Shape) continue;
        // The sphere depends on the zone and on B's frame but not on the collision object, so one
        // preparation serves the whole inner loop.
        COL_Context_PrepareSphere(c);
        for (uint32_t k = 0; k < set->uc_Count && k < COL_Cul_MaxCobs; ++k)
        {
            if (!((set->uc_ActiveMask >> k) & 1) || !set->ppst_Cobs[k]) continue;
            c->pst_Cob = set->ppst_Cobs[k];
            COL_TestSphereAgainstCob(c);
        }
    }
    return true;
}

void COL_Context_PrepareSphere(COL_tdst_Context* c)
{
    const COL_tdst_Sphere* sphere = static_cast<const COL_tdst_Sphere*>(c->pst_Zone->p_Shape);
    const bool noScale = (c->pst_Zone->uc_Flags & COL_C_ZoneFlag_NoScale) != 0;
    V cur, prev;
    PlaceZoneCentre(&cur, c->pst_Matrix, &sphere->st_Center, noScale);
    PlaceZoneCentre(&prev, c->pst_PrevMatrix, &sphere->st_Center, noScale);
    // A sphere stays a sphere under uneven scale by taking the largest axis. The current matrix
    // gives the radius for both places.
    c->f_Radius = noScale ? sphere->f_Radius : sphere->f_Radius * MaxScale(c->pst_Matrix);
    ToB(c, &c->st_Centre, &cur);
    ToB(c, &c->st_PrevCentre, &prev);
    MATH_SubVector(&c->st_Movement, &c->st_Centre, &c->st_PrevCentre);
    c->st_Direction = c->st_Movement;
    NormalizeOrKeep(&c->st_Direction);
    // The swept sphere sits halfway along the path, with half the path added to its radius. A
    // radius of 1 moving from x = 0 to x = 4 gives centre 2 and radius 3, covering -1 to 5, which
    // is both end spheres.
    MATH_AddVector(&c->st_SweptCentre, &c->st_Centre, &c->st_PrevCentre);
    MATH_ScaleEqualVector(&c->st_SweptCentre, 0.5f);
    c->f_SweptRadius = 0.5f * MATH_f_NormVector(&c->st_Movement) + c->f_Radius;
}

namespace
{

// Resets the forced sweep, the up vector and the motion for each collision object, so nothing
// carries over from the previous one. An A without active dynamics keeps the world up and a null
// motion.
void MotionAndUp(COL_tdst_Context* c)
{
    s_bForceSwept = false;
    c->pst_Up = &kUp;
    c->st_Motion = kNull;
    DYN_tdst_Dynamics* d = COL_pst_Dyn(c->pst_A);
    if (!d || !(d->ul_Flags & kActive)) return;
    V speed = COL_Speed(d);
    if ((d->ul_Flags & kForces) && d->pst_Forces && !IsNull(d->pst_Forces->st_Gravity))
    {
        // For an A in a hierarchy its own speed is dropped and the swept form is forced instead;
        // its global matrix is brought up to date first.
        if (c->pst_A->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)
        {
            OBJ_ComputeGlobalMatrix(c->pst_A);
            speed = kNull;
            s_bForceSwept = true;
        }
        if (!(d->ul_Flags & kNoGravity))
        {
            // Up is the reverse of gravity. It is stored in the context because pst_Up is only a
            // pointer and must outlive this function.
            MATH_NormalizeVector(&c->st_GravityUp, &d->pst_Forces->st_Gravity);
            MATH_NegVector(&c->st_GravityUp, &c->st_GravityUp);
            c->pst_Up = &c->st_GravityUp;
        }
    }
    MATH_RotateVectorNoScale(&c->st_Motion, &c->st_BInverse, &speed);
    // Steps through x, y and z as an array, which relies on the three floats lying side by side.
    // Rounding noise from the rotation would otherwise give the motion a false sign against a
    // face.
    float* m = &c->st_Motion.x;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(m[i]) < 0.00001f) m[i] = 0.0f;
}

// What culls the triangles of one walk: the same for all of them.
struct TriangleCull
{
    // Stays null when the collision object is not a triangle mesh; TestCulled then does nothing.
    const COL_tdst_Triangles* t;
    V boxMin, boxMax;
    bool byMotion;  ///< A's dynamics are active and the Cob lets motion cull
    bool upright;   ///< B's local z axis is upright
    V motion, up;
    float floorThreshold;
    bool bySphere;  ///< the resting sphere's own distance may pass over a triangle's box
    V centre;
    // Square of the radius plus a margin, compared with a squared distance to save the square
    // root.
    float far2;
};

// Leaves bySphere false and centre and far2 at zero; TriangleWalk fills them in afterwards. It
// reads st_Motion and pst_Up, so MotionAndUp must have run for this collision object.
TriangleCull MakeCull(COL_tdst_Context* c, const V* boxMin, const V* boxMax)
{
    TriangleCull k{};
    k.t = Triangles(c);
    k.boxMin = *boxMin;
    k.boxMax = *boxMax;
    const DYN_tdst_Dynamics* d = COL_pst_Dyn(c->pst_A);
    k.byMotion = d && (d->ul_Flags & kActive) && !(c->pst_Cob->uc_Flags & kCobNoMotionCull);
    // On the first iteration an A in a hierarchy is judged by its speed rather than by its change
    // of place. Where MotionAndUp has set that speed to null, the dot product is 0 and the motion
    // cull rejects nothing.
    const bool riding = (c->pst_A->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && c->ul_Iteration == 0;
    k.motion = riding ? c->st_Motion : c->st_Movement;
    k.upright = Upright(c->pst_BMatrix);
    k.up = *c->pst_Up;
    k.floorThreshold = c->f_FloorThreshold;
    return k;
}

// The culls of one triangle (a cleaned null normal, the triangle's box
// against the culling box, the motion against the face; each only rejects),
// then the contact.
void TestCulled(COL_tdst_Context* c, const TriangleCull& k, COL_tdst_Triangle* tri, V* n, uint32_t element,
                uint32_t index, int swept)
{
    // The cleaning writes through n. WalkNodeByBoxes passes the mesh's own face normal here, so
    // the cleaned value stays in the mesh.
    float* f = &n->x;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(f[i]) < 0.00001f) f[i] = 0.0f;
    if (IsNull(*n)) return;
    const V* v[3];
    if (!k.t || !Corners(k.t, tri, v)) return;
    // The triangle's box against the culling box (touching overlaps): apart
    // when all three corners lie below or above the box on some axis.
    for (int a = 0; a < 3; ++a)
    {
        const float p0 = (&v[0]->x)[a], p1 = (&v[1]->x)[a], p2 = (&v[2]->x)[a];
        const float lo = (&k.boxMin.x)[a], hi = (&k.boxMax.x)[a];
        if ((p0 < lo && p1 < lo && p2 < lo) || (p0 > hi && p1 > hi && p2 > hi)) return;
    }
    if (k.byMotion)
    {
        // A face is dropped when the motion leads away from it. A wall of an upright B is kept if
        // the horizontal part alone does not lead away: with n = (0.8, 0, 0.6), a threshold above
        // 0.6 and motion (-1, 0, 2), the full product is 0.4 but the horizontal one is -0.8, so it
        // stays.
        const V& m = k.motion;
        const bool wallKeeps = k.upright && std::fabs(MATH_f_DotProduct(n, &k.up)) < k.floorThreshold &&
                               m.x * n->x + m.y * n->y <= 0.0f;
        if (!wallKeeps && MATH_f_DotProduct(&m, n) > 0.0f) return;
    }
    // The order changes here: this function takes element before index, COL_TestSphereTriangle
    // takes index before element. Both are uint32_t, so a swap would compile unnoticed.
    COL_TestSphereTriangle(c, tri, v[0], v[1], v[2], n, index, element, swept);
}

bool ElementSkipped(COL_tdst_Context* c, COL_tdst_Element* e)
{
    // An element without a material is tested. The zone's 0x10 flag overrides the material's skip
    // bit.
    const COL_tdst_GameMaterial* m = COL_GetGameMaterial(c->pst_Cob, e);
    return m && (m->ul_Flags & kMaterialSkipped) && !(c->pst_Zone->uc_Flags & kZoneKeepFiltered);
}

// True when the box {min x, y, z, max x, y, z} lies clearly farther from the
// sphere's centre than its radius: the triangle inside it cannot touch.
bool SphereFarFromBox(const TriangleCull& k, const float* b)
{
    // Sums the squared gap on each axis; an axis on which the centre lies within the box adds 0.
    // With gaps of 3 and 4 on two axes d2 is 25, so a limit below 5 rejects the triangle.
    const float* p = &k.centre.x;
    float d2 = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        const float d = p[a] < b[a] ? b[a] - p[a] : p[a] > b[a + 3] ? p[a] - b[a + 3] : 0.0f;
        d2 += d * d;
    }
    return d2 > k.far2;
}

// One octree node's triangles as COL_ForEachNodeTriangle visits them,
// passing over those whose listed box lies apart from the culling box (the
// same test as the corners': their normals need no cleaning).
void WalkNodeByBoxes(COL_tdst_Context* c, const TriangleCull& k, COL_tdst_Triangles* t, const COL_tdst_OctreeNode& node,
                     const float* box, int swept)
{
    for (int32_t i = 0; i < node.l_EntryCount; ++i)
    {
        const COL_tdst_OctreeEntry& entry = node.pst_Entries[i];
        // The boxes lie in entry order, six floats per listed triangle. The pointer moves on
        // before any continue, so a skipped entry cannot shift the boxes of those after it.
        const float* boxes = box;
        box += 6 * entry.uw_Count;
        if (entry.uw_Element >= t->ul_ElementCount) continue;
        COL_tdst_Element* el = &t->pst_Elements[entry.uw_Element];
        if (ElementSkipped(c, el)) continue;
        // Face normals are numbered through all elements in turn, so the triangles of the earlier
        // elements are added up. With 10 and 20 triangles in elements 0 and 1, triangle 5 of
        // element 2 has face normal 35.
        uint32_t first = 0;
        for (uint32_t e = 0; e < entry.uw_Element; ++e) first += t->pst_Elements[e].uw_TriangleCount;
        // ContactMaterial reads this element later, and NeighbourNormal reads pst_Triangle, so
        // both must be set before TestCulled is called.
        c->pst_Element = el;
        for (uint32_t j = 0; j < entry.uw_Count; ++j)
        {
            const float* b = boxes + 6 * j;
            if (b[3] < k.boxMin.x || b[0] > k.boxMax.x || b[4] < k.boxMin.y || b[1] > k.boxMax.y || b[5] < k.boxMin.z ||
                b[2] > k.boxMax.z)
                continue;
            if (k.bySphere && SphereFarFromBox(k, b)) continue;
            const uint32_t tri = entry.puw_Triangles[j];
            // Indices out of range are passed over rather than read; the second test guards the
            // face normal array.
            if (tri >= el->uw_TriangleCount || first + tri >= t->ul_FaceCount) continue;
            c->pst_Triangle = &el->pst_Triangles[tri];
            TestCulled(c, k, c->pst_Triangle, &t->pst_FaceNormals[first + tri], entry.uw_Element, tri, swept);
        }
    }
}

// Chooses between the resting and the swept sphere, builds one cull for the whole mesh, then
// visits the triangles either element by element or through the octree. Every path ends in
// TestCulled.
void TriangleWalk(COL_tdst_Context* c)
{
    COL_tdst_Triangles* t = Triangles(c);
    if (!t || !t->pst_Elements) return;
    if (c->pst_Cob->uc_Flags & kCobNoMotionCull) c->pst_ZoneSet->uw_State &= ~0x8000u;
    // The culling sphere: swept when forced, or when the object moves more
    // than its radius this frame.
    bool swept = s_bForceSwept;
    DYN_tdst_Dynamics* d = COL_pst_Dyn(c->pst_A);
    if (!swept && d && (d->ul_Flags & kActive))
    {
        float dt = TIM_gf_FrameTime;
        // The division takes the time scale back out of the frame time for dynamics with this
        // flag; the test for a positive scale avoids dividing by zero.
        if ((d->ul_Flags & kTimeScale) && AI_gf_TimeScale > 0.0f) dt /= AI_gf_TimeScale;
        const V speed = COL_Speed(d);
        // At speed 10 and a step of 0.05 the path is 0.5, so a sphere of radius 0.4 is swept and
        // one of radius 0.6 is not.
        swept = MATH_f_NormVector(&speed) * dt > c->f_Radius;
    }
    if (!swept)
    {
        V moved;
        // Also catches displacement that the dynamics' speed does not show, by comparing the
        // object's actual positions.
        MATH_SubVector(&moved, &c->pst_Matrix->T, &c->pst_PrevMatrix->T);
        swept = MATH_f_NormVector(&moved) > c->f_Radius;
    }
    const V centre = swept ? c->st_SweptCentre : c->st_Centre;
    const float r = swept ? c->f_SweptRadius : c->f_Radius;
    const V boxMin = {centre.x - r, centre.y - r, centre.z - r}, boxMax = {centre.x + r, centre.y + r, centre.z + r};
    TriangleCull cull = MakeCull(c, &boxMin, &boxMax);
    // Unswept, only the resting sphere is tested against each triangle; the
    // margin leaves spheres within rounding of touching to the exact test.
    cull.bySphere = !swept;
    cull.centre = centre;
    // For a radius of 1 the limit is 1.0011, so a box exactly at distance 1 still goes on to the
    // exact test.
    const float far = r * 1.001f + 1e-4f;
    cull.far2 = far * far;
    // While pst_SavedPoints is set the octree is passed over even if it exists, and each element's
    // triangles are walked directly.
    if (!t->pst_Octree || t->pst_SavedPoints)
    {
        COL_ForEachElementTriangle(
            c, t, [&](COL_tdst_Element* el) { return ElementSkipped(c, el); },
            [&](COL_tdst_Triangle* tri, MATH_tdst_Vector* normal, uint32_t e, uint32_t k) {
                TestCulled(c, cull, tri, normal, e, k, swept);
            });
        return;
    }
    COL_tdst_Octree* tree = t->pst_Octree;
    // Nodes are culled with the swept sphere even when the triangles are tested at rest. It
    // contains the resting sphere, so no needed node is lost; the narrower box in cull then
    // rejects the surplus triangles.
    const V sc = c->st_SweptCentre;
    const float sr = c->f_SweptRadius;
    const V sLo = {sc.x - sr, sc.y - sr, sc.z - sr}, sHi = {sc.x + sr, sc.y + sr, sc.z + sr};
    const COL_tdst_OctreeNode* nodes = tree->pst_Nodes;
    const int32_t nodeCount = tree->l_NodeCount;
    int32_t groupCount = 0;
    const COL_tdst_Box* groups = COL_Octree_GetGroups(tree, &groupCount);
    // With clean face normals the listed triangles' boxes settle most of
    // them before any other work.
    const COL_tdst_OctreeWalkBounds* bounds = COL_Octree_GetWalkBounds(tree, t);
    // The box walk passes over triangles without cleaning their normals, so it is used only when
    // none need it. Otherwise the walk falls back to COL_ForEachNodeTriangle.
    if (bounds && !bounds->b_CleanNormals) bounds = nullptr;
    for (int32_t n = 0; n < nodeCount; ++n)
    {
        // A run of nodes whose bounds the sphere's box misses is passed over.
        if (groups && n % COL_Cl_OctreeGroupSize == 0)
        {
            const COL_tdst_Box& g = groups[n / COL_Cl_OctreeGroupSize];
            if (g.st_Max.x < sLo.x || g.st_Min.x > sHi.x || g.st_Max.y < sLo.y || g.st_Min.y > sHi.y ||
                g.st_Max.z < sLo.z || g.st_Min.z > sHi.z)
            {
                // One less than the group size, because the loop adds the last step: with groups
                // of 8, n goes from 16 to 23 and then to 24, the start of the next group.
                n += COL_Cl_OctreeGroupSize - 1;
                continue;
            }
        }
        const COL_tdst_OctreeNode& node = nodes[n];
        // Most nodes lie apart on some axis: that settles them before the
        // exact sphere-box test.
        if (node.st_Max.x < sLo.x || node.st_Min.x > sHi.x || node.st_Max.y < sLo.y || node.st_Min.y > sHi.y ||
            node.st_Max.z < sLo.z || node.st_Min.z > sHi.z || !COL_SphereHitsBox(&sc, sr, &node.st_Min, &node.st_Max))
            continue;
        if (bounds)
        {
            // pl_First counts triangles, and each box takes six floats, hence the factor.
            WalkNodeByBoxes(c, cull, t, node, bounds->pf_Boxes + 6 * bounds->pl_First[n], swept);
            continue;
        }
        COL_ForEachNodeTriangle(
            c, t, node, [&](COL_tdst_Element* el) { return ElementSkipped(c, el); },
            [&](COL_tdst_Triangle* tri, MATH_tdst_Vector* normal, auto element, auto k) {
                TestCulled(c, cull, tri, normal, element, k, swept);
            });
    }
}

}  // namespace

// Expects pst_Cob, pst_Zone, B's inverse and the prepared sphere in the context, as COL_TestPair
// sets them up.
void COL_TestSphereAgainstCob(COL_tdst_Context* c)
{
    if ((c->pst_Zone->uc_Flags & kZoneSkipFlagged) && (c->pst_Cob->uc_Flags & kCobSkippable)) return;
    // Must precede the switch: TriangleWalk reads the forced sweep, the motion and the up vector
    // set here.
    MotionAndUp(c);
    switch (c->pst_Cob->uc_Kind)
    {
    case COL_C_Kind_Box: COL_TestSphereBox(c); break;
    case COL_C_Kind_Sphere: COL_TestSphereSphere(c); break;
    case COL_C_Kind_Cylinder: COL_TestSphereCylinder(c); break;
    case COL_C_Kind_Triangles: TriangleWalk(c); break;
    default: break;
    }
}

// Entry for a caller with its own culling box. The sphere distance cull stays off. It does not set
// pst_Element or pst_Triangle, which the classification reads for the material and the
// neighbouring faces.
void COL_TestSphereTriangleBounds(COL_tdst_Context* c, COL_tdst_Triangle* tri, V* n, uint32_t element, uint32_t index,
                                  const V* boxMin, const V* boxMax, int swept)
{
    const TriangleCull cull = MakeCull(c, boxMin, boxMax);
    TestCulled(c, cull, tri, n, element, index, swept);
}

// Finds the contact point and normal in B's frame, then leaves the floor, wall or ceiling decision
// to COL_Contact_Classify. A swept test that misses still falls through to the resting sphere.
void COL_TestSphereTriangle(COL_tdst_Context* c, COL_tdst_Triangle*, const V* v0, const V* v1, const V* v2,
                            const V* n, uint32_t index, uint32_t element, int swept)
{
    uint32_t flags = 0, kind = 0;
    V point, normal;
    bool hit = false;
    if (swept)
    {
        V sp;
        uint32_t sk = 0;
        if (COL_CapsuleTouchesTriangle(&c->st_SweptCentre, c->f_SweptRadius, &c->st_Centre, c->f_Radius,
                                       &c->st_Direction, v0, v1, v2, n, &sp, &sk))
        {
            hit = true;
            // The path has touched; a resting sphere that touches as well makes it a static
            // contact, with its own point and kind in place of the swept ones.
            if (COL_SphereTouchesTriangle(&c->st_Centre, c->f_Radius, v0, v1, v2, n, &point, &kind))
                flags = 0x20 | kind;
            else
            {
                point = sp, kind = sk;
                flags = 0x10 | kind;
            }
            // Bit 0x1 makes a contact count as a face contact even when edge bits are set.
            const bool face = !(kind & kEdges) || (kind & 0x1);
            normal = *n;
            if (!face && MATH_f_DotProduct(&c->st_Direction, n) > 0.0f)
            {
                V e;
                MATH_SubVector(&e, &c->st_Centre, &point);
                if (!IsNull(e))
                {
                    // The sphere moves along the face normal and met an edge. If its centre is not
                    // in front of the face, the contact is dropped; otherwise the normal runs from
                    // the edge to the centre.
                    if (MATH_f_DotProduct(&e, n) <= 0.0f) return;
                    MATH_NormalizeVector(&normal, &e);
                }
            }
        }
    }
    if (!hit)
    {
        if (!COL_SphereTouchesTriangle(&c->st_Centre, c->f_Radius, v0, v1, v2, n, &point, &kind)) return;
        flags = 0x20 | kind;
        const bool edge = (kind & kEdges) != 0;
        if (edge && c->pst_A == AI_gpst_MainActors[0] && c->f_Radius < 0.4f)
        {
            // For the first main actor with a small sphere, edges push only sideways in B's frame.
            // A level face, with normal (0, 0, 1), leaves nothing after flattening, so its edges
            // give no contact.
            normal = {n->x, n->y, 0.0f};
            if (IsNull(normal)) return;
            MATH_NormalizeVector(&normal, &normal);
        }
        else if (!edge || (kind & 0x1) || (swept && MATH_f_DotProduct(&c->st_Direction, n) <= 0.0f))
            normal = *n;
        else
        {
            MATH_SubVector(&normal, &c->st_Centre, &point);
            // A centre exactly on the contact point gives no direction, so the face normal stands
            // in and the normalisation below has a length to divide by.
            if (IsNull(normal)) normal = *n;
            V back;
            MATH_SubVector(&back, &c->st_PrevCentre, &point);
            // The sphere came from behind the face or from within its plane, so its edge is no
            // obstacle from this side.
            if (MATH_f_DotProduct(&back, n) <= 0.0f) return;
            MATH_NormalizeVector(&normal, &normal);
        }
    }
    V wp, wn, wpush;
    // Classify adds to flags and may answer true for a refused contact, which is then reported
    // with a null push. Only false suppresses the report.
    if (COL_Contact_Classify(&point, &normal, &wp, &wn, &wpush, &flags, index, element, c, n))
        COL_Report_Add(&wp, &wn, &wpush, 0, flags, int32_t(index), int32_t(element), c);
}

namespace
{

void AddVolumeReport(COL_tdst_Context* c, const V& point, const V& normal, uint32_t flags)
{
    V wp, wn, wpush;
    // The null face normal makes Classify skip the shared edge test and take the material without
    // an element; -1 stands for no triangle and no element.
    if (COL_Contact_Classify(&point, &normal, &wp, &wn, &wpush, &flags, uint32_t(-1), uint32_t(-1), c, nullptr))
        COL_Report_Add(&wp, &wn, &wpush, 0, flags, -1, -1, c);
}

V BScale(COL_tdst_Context* c)
{
    // B's inverse carries no scale, so the volumes are brought to world size with this instead.
    V s = {1.0f, 1.0f, 1.0f};
    if (MATH_b_TestScaleType(c->pst_BMatrix)) MATH_GetMatrixScale(&s, c->pst_BMatrix);
    return s;
}

void* VolumeShape(COL_tdst_Context* c)
{
    const COL_tdst_Volume* v = static_cast<const COL_tdst_Volume*>(c->pst_Cob->p_KindData);
    return v ? v->p_Shape : nullptr;
}

}  // namespace

void COL_TestSphereSphere(COL_tdst_Context* c)
{
    const COL_tdst_Sphere* s = static_cast<const COL_tdst_Sphere*>(VolumeShape(c));
    if (!s) return;
    const V k = BScale(c);
    const V centre = {s->st_Center.x * k.x, s->st_Center.y * k.y, s->st_Center.z * k.z};
    // The largest axis decides: radius 0.5 under scale (1, 2, 1) becomes 1.
    const float radius = s->f_Radius * MATH_f_Max3(k.x, k.y, k.z);
    V normal, point;
    if (!COL_SpheresContact(&c->st_Centre, c->f_Radius, &centre, radius, &normal, &point)) return;
    AddVolumeReport(c, point, normal, 0x120);
}

void COL_TestSphereBox(COL_tdst_Context* c)
{
    const COL_tdst_Box* b = static_cast<const COL_tdst_Box*>(VolumeShape(c));
    if (!b) return;
    const V k = BScale(c);
    const V lo = {b->st_Min.x * k.x, b->st_Min.y * k.y, b->st_Min.z * k.z};
    const V hi = {b->st_Max.x * k.x, b->st_Max.y * k.y, b->st_Max.z * k.z};
    V normal, point;
    uint32_t kind = 0;
    if (!COL_SphereBoxContact(&c->st_Centre, c->f_Radius, &lo, &hi, &c->st_PrevCentre, &c->st_Direction, &normal,
                              &point, &kind))
        return;
    // Here kind is used as the complete flags, unlike in the triangle test, which adds 0x10 or
    // 0x20 itself.
    AddVolumeReport(c, point, normal, kind);
}

void COL_TestSphereCylinder(COL_tdst_Context* c)
{
    const COL_tdst_Cylinder* y = static_cast<const COL_tdst_Cylinder*>(VolumeShape(c));
    if (!y) return;
    const V k = BScale(c);
    const V centre = {y->st_Center.x * k.x, y->st_Center.y * k.y, y->st_Center.z * k.z};
    V normal, point;
    uint32_t kind = 0;
    // The radius takes the larger of the x and y scales, the height the z scale, as the cylinder
    // stands along B's z axis.
    if (!COL_SphereCylinderContact(&c->st_Centre, c->f_Radius, &centre, y->f_Radius * std::fmax(k.x, k.y),
                                   y->f_Height * k.z, &c->st_PrevCentre, &c->st_Direction, &normal, &point, &kind))
        return;
    AddVolumeReport(c, point, normal, kind);
}

// Tells a real edge from a seam inside a nearly flat surface. Contacts off the edges and edges
// without a neighbour count as sharp; otherwise the two faces must differ by more than about 8
// degrees, where the cosine is 0.99.
bool COL_Contact_IsSharpEdge(COL_tdst_Context* c, const V* faceNormal, uint32_t flags)
{
    if (!(flags & kEdges)) return true;
    const V* other = NeighbourNormal(c, flags);
    if (!other) return true;
    return !(MATH_f_DotProduct(other, faceNormal) > 0.99f);
}

void COL_Context_AddRetest(COL_tdst_Context* c, OBJ_tdst_GameObject* o, uint16_t bits)
{
    // A full list returns before the state bits are set, even for an object that is already
    // listed.
    if (c->uc_NbRetests >= COL_Cul_MaxRetests) return;
    COL_tdst_ZoneSet* s = COL_pst_Zones(o);
    bool listed = false;
    for (uint32_t i = 0; i < c->uc_NbRetests && !listed; ++i) listed = c->apst_Retest[i] == o;
    // Each object is listed once, while the bits of repeated requests add up in its state.
    if (!listed) c->apst_Retest[c->uc_NbRetests++] = o;
    if (s) s->uw_State |= bits;
}

namespace
{

// c from R² = |E|², V = N . E; false when the push is zero.
bool SphereDepth(float radius, const V& E, const V& N, float* c)
{
    // Solves |E + cN| = R for the larger c, with N of unit length: the push along N that puts the
    // centre at distance R from the contact point. For R = 1, E = (0.6, 0, 0) and N = (0, 0, 1), v
    // is 0 and c is 0.8.
    const float r2 = MATH_f_SqrNormVector(&E), v = MATH_f_DotProduct(&N, &E);
    // The centre is already at touching distance, so there is nothing to push.
    if (std::fabs(radius * radius - r2) < 0.0001f) return false;
    const float under = v * v + radius * radius - r2;
    // The line along N passes the contact point at more than R, so no push along it can end in
    // touch.
    if (under < 0.0f) return false;
    *c = std::sqrt(under) - v;
    return true;
}

}  // namespace

bool COL_Contact_Classify(const V* point, const V* normal, V* wp, V* wn, V* wpush, uint32_t* flags, uint32_t,
                          uint32_t, COL_tdst_Context* c, const V* faceNormal)
{
    const float T = c->f_FloorThreshold;
    COL_tdst_ZoneSet* s = c->pst_ZoneSet;
    *wpush = kNull;
    // A seam between nearly coplanar faces would act as a false obstacle, so it is dropped unless
    // the face itself is floor-like in B's frame.
    if (faceNormal && !COL_Contact_IsSharpEdge(c, faceNormal, *flags) && !(faceNormal->z >= T)) return false;
    MATH_TransformPointNoScale(wp, c->pst_BMatrix, point);
    MATH_RotateVectorNoScale(wn, c->pst_BMatrix, normal);
    const float u = wn->z;
    const COL_tdst_GameMaterial* material = ContactMaterial(c, faceNormal != nullptr);
    bool floor = false;
    V up = kUp;
    // Floors are contacts whose world normal reaches the threshold. Bit 0x400 rules a floor out
    // whatever the slope, and such a contact becomes a wall unless its normal points below -T.
    if (u < T || (*flags & 0x400))
    {
        *flags |= (u < -T) ? 0x100000u : 0x80u;
        // State bit 0x04 is set further down when a floor contact gets a push. After that, walls
        // and ceilings with unfiltered material are refused with a null push, and A is queued for
        // another test.
        if ((s->uw_State & 0x04) && !Filtered(c, material))
        {
            COL_Context_AddRetest(c, c->pst_A, 0x10);
            *flags |= kRefused;
            return true;
        }
    }
    else
    {
        *flags |= 0x40;
        floor = true;
        // Reached only with a negative threshold, where a downward-facing surface can count as
        // floor; the push then goes down instead of up.
        if (u < 0.0f)
        {
            up = {0.0f, 0.0f, -1.0f};
            s->uw_State |= 0x4000;
        }
    }
    V e0, E;
    MATH_SubVector(&e0, &c->st_PrevCentre, point);
    // The previous centre was not in front of the contact plane, so the sphere did not arrive from
    // the normal's side: the contact is kept but must not move A.
    if (MATH_f_DotProduct(&e0, normal) <= 0.0f)
    {
        *flags |= kRefused;
        return true;
    }
    MATH_SubVector(&E, &c->st_Centre, point);
    const bool back = MATH_f_DotProduct(&E, normal) < 0.0f;
    const bool wall = (*flags & 0x80) != 0;
    const bool edgeContact = (*flags & kEdges) != 0;
    V N;
    if (floor)
    {
        // The push is worked out in B's frame, so the world's up has to be turned into it.
        MATH_RotateVectorNoScale(&N, &c->st_BInverse, &up);
        NormalizeOrKeep(&N);
    }
    else if (Upright(c->pst_BMatrix))
    {
        // An edge pushes from the contact point towards the centre; face contacts, and a centre
        // lying on the point, use the normal.
        if (!edgeContact || IsNull(E) || (*flags & 0x1))
            N = *normal;
        else
            MATH_NormalizeVector(&N, &E);
        // Removing z keeps a leaning wall from lifting or sinking the sphere. It can be done in
        // B's frame because B's z axis matches the world's here.
        if (wall && std::fabs(N.z) > 0.001f)
        {
            N.z = 0.0f;
            NormalizeOrKeep(&N);
        }
    }
    else
    {
        // B is tilted, so its z axis is not vertical: the normal is flattened in world space first
        // and then turned back into B's frame.
        V w = *wn;
        if (wall && std::fabs(w.z) > 0.001f)
        {
            w.z = 0.0f;
            NormalizeOrKeep(&w);
        }
        MATH_RotateVectorNoScale(&N, &c->st_BInverse, &w);
    }
    float depth = 0.0f;
    bool pushes = true;
    const float radius = c->f_Radius;
    if ((*flags & 0x20) && (*flags & (0x1 | kVolumes)))
    {
        const float R = MATH_f_NormVector(&E);
        float d;
        if (back)
        {
            // The centre has gone through the plane, so the push must cover the radius plus the
            // distance behind it: radius 1 and 0.3 behind make 1.3. A wall or ceiling contact with
            // both edge bits and 0x1 is dropped instead.
            if (edgeContact && !floor && (*flags & 0x1)) return false;
            d = radius + R;
        }
        else
            d = radius - R;
        // Converts the depth along the normal into one along N. A slope with normal.z 0.8, radius
        // 1 and the centre 0.8 away lacks 0.2, and pushing straight up takes 0.2 / 0.8 = 0.25.
        const float along = MATH_f_DotProduct(&N, normal);
        // A push direction across the normal cannot free the sphere.
        if (std::fabs(along) < 1e-6f)
            pushes = false;
        else
            depth = d / along;
        // On a slope, the upward push may carry the sphere's touching point past the triangle's
        // border, where the plane formula no longer holds. Floors within about 18 degrees of level
        // skip this check.
        if (pushes && floor && (*flags & 0x1) && faceNormal && wn->z < 0.95f)
        {
            const COL_tdst_Triangles* t = Triangles(c);
            const V* v[3];
            if (t && c->pst_Triangle && Corners(t, c->pst_Triangle, v))
            {
                V p;
                // p is the sphere's point nearest the face, then moved by the planned push. If it
                // ends outside the triangle, the push is worked out again against the contact
                // point alone.
                MATH_AddScaleVector(&p, &c->st_Centre, normal, -radius);
                MATH_AddScaleVector(&p, &p, &N, depth);
                int32_t edge = 0;
                if (!COL_PointInTriangle(&p, v[0], v[1], v[2], faceNormal, &edge))
                    pushes = SphereDepth(radius, E, N, &depth);
            }
        }
    }
    else if (*flags & 0x20)
        pushes = SphereDepth(radius, E, N, &depth);
    else
        depth = -MATH_f_DotProduct(&N, &E);
    // For a swept contact the depth is how far the centre lies beyond the contact point against N,
    // so it is negative while the centre is still in front. Written as a negated comparison, the
    // test also catches NaN. The contact is reported with 0x40000 and a null push.
    if (!pushes || !(depth >= 0.001f))
    {
        *flags |= 0x40000;
        return true;
    }
    V push;
    // The small surplus carries the sphere slightly past exact touch.
    MATH_ScaleVector(&push, &N, depth + 0.00001f);
    if (floor && !Filtered(c, material))
    {
        s->uw_State |= 0x04;
        // At a bend of more than about 18 degrees, where the cosine is below 0.95, the
        // neighbouring face may need its own contact, so A is queued for another test.
        if (edgeContact)
            if (const V* other = NeighbourNormal(c, *flags))
                if (MATH_f_DotProduct(other, normal) < 0.95f) COL_Context_AddRetest(c, c->pst_A, 0x20);
    }
    // Only a contact that gets this far has a non-null push, turned here from B's frame into the
    // world's.
    MATH_RotateVectorNoScale(wpush, c->pst_BMatrix, &push);
    return true;
}
