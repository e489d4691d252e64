/*
 * Builds the sphere pile as container content and runs it in a world of its own. PileStarts picks
 * the centres; AddPile writes the shared materials, the box with the mesh from PileMesh and one
 * object per sphere, and answers their keys. PileWorld takes those keys in the same order, loads
 * the objects, enters them in its world and the broad phase, and Frame then steps them. The
 * current world, the frame time and the full-sort switch are engine globals that PileWorld sets.
 */
#include "DemoPile.h"

#include <cmath>

#include "DemoDynamics.h"
#include "DemoPhysics.h"
#include "collision/COLpass.h"
#include "collision/COLprobe.h"
#include "collision/COLresponse.h"
#include "collision/COLsap.h"
#include "collision/DYNstep.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "pc/TIMframe.h"
#include "scripts/demo/SCRdemo.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace demo
{
namespace
{
constexpr uint32_t kMaterialsKey = 0x00D00A00u, kMeshCobKey = 0x00D00A01u, kBoxSetKey = 0x00D00A02u;
constexpr uint32_t kSphereCobKey = 0x00D00A03u, kSphereSetKey = 0x00D00A04u;
constexpr uint32_t kZonesKey = 0x00D00A05u, kZoneSetKey = 0x00D00A06u;
constexpr uint32_t kBoxKey = 0x00D00A10u, kFirstSphereKey = 0x00D00A20u;
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kCollisionSet = 0x100, kCollisionMover = 0x200;
/// Listed in the broad phase (0x80) with an overlap list (0x100000).
constexpr uint32_t kBroadPhase = 0x80, kWantsOverlapList = 0x100000;
constexpr int kFloorCells = 8, kWallRows = 4;  // 0.5 m cells

PilePoint Sub(const PilePoint& a, const PilePoint& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

PilePoint Cross(const PilePoint& a, const PilePoint& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

/// A grid of nu x nv quads from o along u and v; the faces look along u x v.
void Grid(std::vector<PilePoint>* points, std::vector<PileTriangle>* tris, PilePoint o, PilePoint u, PilePoint v,
          int nu, int nv)
{
    // Indices continue after the points already in the list, so several grids can share one mesh.
    // They are 16 bits wide, which limits the mesh to 65536 points.
    const uint16_t first = uint16_t(points->size());
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i)
            points->push_back({o[0] + u[0] * float(i) + v[0] * float(j), o[1] + u[1] * float(i) + v[1] * float(j),
                               o[2] + u[2] * float(i) + v[2] * float(j)});
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
        {
            // Corners go round the quad: a, b one step along u, c diagonally opposite, d one step
            // along v. With nu = 8 the first quad is 0, 1, 10, 9, giving triangles (0, 1, 10) and
            // (0, 10, 9).
            const uint16_t a = uint16_t(first + j * (nu + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + nu + 2),
                           d = uint16_t(a + nu + 1);
            tris->push_back({a, b, c});
            tris->push_back({a, c, d});
        }
}

contentkit::CobFile MeshCob()
{
    contentkit::CobFile cob;
    cob.materialKey = kMaterialsKey;
    cob.kind = 5;
    // No neighbour block: the reader's preparation computes the neighbours
    // and the octree.
    cob.neighbourBlock = false;
    std::vector<PilePoint> points;
    std::vector<PileTriangle> tris;
    PileMesh(&points, &tris);
    for (const PilePoint& p : points) cob.points.push_back(p);
    contentkit::CobElement element;
    element.value = 1;
    for (const PileTriangle& t : tris)
    {
        element.triangles.push_back(t);
        // One normal per triangle, in triangle order, from the same winding that Grid lays down,
        // so it points into the box. A triangle without area would divide by zero here; the grid
        // cells all have area.
        PilePoint n = Cross(Sub(points[t[1]], points[t[0]]), Sub(points[t[2]], points[t[0]]));
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        cob.normals.push_back({n[0] / len, n[1] / len, n[2] / len});
    }
    cob.elements = {element};
    return cob;
}

void AddSphereParts(contentkit::ContainerWriter& c)
{
    using namespace contentkit;
    const CollisionForm form{};
    CobFile sphere;
    sphere.materialKey = kMaterialsKey;
    sphere.kind = 2;
    sphere.volumeValue = 1;
    sphere.shape = {0, 0, 0, kPileRadius};
    c.AddFile(kSphereCobKey, WriteCobFile(sphere, form));
    c.AddFile(kSphereSetKey, WriteCobSetFile({kSphereCobKey}, 0xFF, form));
    AddSphereZone(c, kZonesKey, kZoneSetKey, "pile sphere", kPileRadius);
}

contentkit::Gao BoxObject()
{
    contentkit::Gao g;
    g.name = "pile box";
    // The box has a collision set but neither the mover bit nor a zone set; the spheres have all
    // three.
    g.identity = kBase | kExtended | kCollisionSet;
    g.collisionSetKey = kBoxSetKey;
    g.controlFlags = kBroadPhase | kWantsOverlapList;
    g.matrix.type = 2;
    // Minimum corner, then maximum corner: the floor at z = 0 up to the top of the walls.
    const float bv[6] = {-kPileHalf, -kPileHalf, 0, kPileHalf, kPileHalf, kPileWallHeight};
    std::copy(bv, bv + 6, g.bv);
    return g;
}

contentkit::Gao SphereObject(const PilePoint& at)
{
    contentkit::Gao g;
    g.name = "pile sphere";
    g.matrix.t[0] = at[0], g.matrix.t[1] = at[1], g.matrix.t[2] = at[2];
    g.matrix.type = 2;
    MakeDynamic(g, kPileRadius);
    // ORed in after MakeDynamic, so whatever identity bits it has set are kept.
    g.identity |= kCollisionSet | kCollisionMover;
    g.collisionSetKey = kSphereSetKey;
    g.zoneSetKey = kZoneSetKey;
    return g;
}
}  // namespace

std::vector<PilePoint> PileStarts()
{
    std::vector<PilePoint> starts;
    // A fixed seed and integer arithmetic modulo 2^32 give the same sequence on each call, so all
    // users of the pile start from the same layout.
    uint32_t state = 6801u;
    auto next = [&state](float lo, float hi) {
        // The top 24 bits fit a float exactly and make a fraction from 0 to just below 1. The
        // first state is 3744404156, a fraction of about 0.872, which puts the first x at about
        // 1.19.
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    };
    // 2.0 - 0.3 - 0.1 = 1.6: a sphere's surface starts at least 0.1 from each wall.
    const float edge = kPileHalf - kPileRadius - 0.1f;
    // Draws until enough centres are accepted, so the count, the radius and the gap must leave
    // room in the volume or the loop does not end.
    while (starts.size() < size_t(kPileSpheres))
    {
        // The braces evaluate x, y and z from left to right, which keeps the layout reproducible.
        const PilePoint p = {next(-edge, edge), next(-edge, edge), next(0.4f, 3.4f)};
        bool apart = true;
        for (const PilePoint& q : starts)
        {
            const PilePoint d = Sub(p, q);
            // Compares squared distances. Two touching spheres are 0.6 apart, so 0.65 leaves a gap
            // of 0.05 between surfaces.
            apart = apart && d[0] * d[0] + d[1] * d[1] + d[2] * d[2] >= 0.65f * 0.65f;
        }
        if (apart) starts.push_back(p);
    }
    return starts;
}

// Each surface gets its own points, so those along the seams are repeated: 81 for the floor and 45
// per wall make 261. The triangles are 128 for the floor and 64 per wall, 384 in all. Choose u and
// v so that u x v points inwards: at x = -2, (0, 0.5, 0) x (0, 0, 0.5) = (0.25, 0, 0).
void PileMesh(std::vector<PilePoint>* points, std::vector<PileTriangle>* tris)
{
    const float h = kPileHalf, cell = 2.0f * kPileHalf / float(kFloorCells), up = kPileWallHeight / float(kWallRows);
    Grid(points, tris, {-h, -h, 0}, {cell, 0, 0}, {0, cell, 0}, kFloorCells, kFloorCells);
    Grid(points, tris, {-h, -h, 0}, {0, cell, 0}, {0, 0, up}, kFloorCells, kWallRows);   // x = -2, facing +x
    Grid(points, tris, {h, h, 0}, {0, -cell, 0}, {0, 0, up}, kFloorCells, kWallRows);    // x = +2, facing -x
    Grid(points, tris, {h, -h, 0}, {-cell, 0, 0}, {0, 0, up}, kFloorCells, kWallRows);   // y = -2, facing +y
    Grid(points, tris, {-h, h, 0}, {cell, 0, 0}, {0, 0, up}, kFloorCells, kWallRows);    // y = +2, facing -y
}

std::vector<uint32_t> AddPile(contentkit::ContainerWriter& c, const std::vector<PilePoint>& starts)
{
    using namespace contentkit;
    const CollisionForm form{};
    c.AddFile(kMaterialsKey, WriteGameMaterialFile({{1, 0x0001, 0, 0, 0, 1, 0}}, form));
    c.AddFile(kMeshCobKey, WriteCobFile(MeshCob(), form));
    c.AddFile(kBoxSetKey, WriteCobSetFile({kMeshCobKey}, 0xFF, form));
    AddSphereParts(c);
    // The box must stay first: PileWorld::Box reads object 0 and Sphere(i) reads object i + 1.
    std::vector<uint32_t> keys = {kBoxKey};
    c.AddFile(kBoxKey, WriteGao(BoxObject(), false));
    // Starts beyond the 64th are dropped without notice; sphere keys run from 0x00D00A20 to at
    // most 0x00D00A5F.
    for (size_t i = 0; i < starts.size() && i < 64; ++i)
    {
        keys.push_back(kFirstSphereKey + uint32_t(i));
        c.AddFile(keys.back(), WriteGao(SphereObject(starts[i]), false));
    }
    return keys;
}

PileWorld::PileWorld(const std::vector<uint32_t>& keys)
{
    // Sized once and not resized before LOA_Resolve, because each pending reference holds the
    // address of its slot.
    std::vector<void*> loaded(keys.size(), nullptr);
    for (size_t i = 0; i < keys.size(); ++i)
        LOA_AddPendingRef(keys[i], &loaded[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    WOR_World_Init(&m_World, 256, true);
    WOR_gpst_CurrentWorld = &m_World;
    COL_gb_FullSort = 0;
    m_Loaded = true;
    for (void* p : loaded)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(p);
        if (!o)
        {
            // A missing object is skipped, which shifts the later ones down, so Box and Sphere
            // match their indices only when Loaded() is true.
            m_Loaded = false;
            continue;
        }
        m_Objects.push_back(o);
        OBJ_PrepareCollision(o);
        o->pst_World = &m_World;
        o->ul_ControlFlags |= OBJ_C_ControlFlag_Live;
        OBJ_PostLoadFixUp(&m_World, o, true);
    }
    // Runs after the loop, once the loaded objects have been through their fix-up; the axes are
    // sorted when the entries are in.
    COL_SAP_AddActiveObjects(m_World.pst_BroadPhase, &m_World.st_ActiveObjects);
    COL_SAP_SortAxes(m_World.pst_BroadPhase, 0);
    // The spheres (the box has no dynamics) get the demo script's physics.
    for (OBJ_tdst_GameObject* o : m_Objects) scrdemo::SetUpPhysics(o);
}

PileWorld::~PileWorld()
{
    // Teardown runs with this world as the current one, even if another was set since. Objects
    // leave the world before they are removed, and the world closes last.
    WOR_gpst_CurrentWorld = &m_World;
    for (OBJ_tdst_GameObject* o : m_Objects)
    {
        WOR_World_DeactivateObject(o, &m_World);
        WOR_World_RemoveObject(&m_World, o);
        OBJ_GameObject_Remove(o, false);
    }
    WOR_World_Close(&m_World);
    WOR_gpst_CurrentWorld = nullptr;
}

void PileWorld::Frame(float dt)
{
    // Time step and world are globals, set on every call so that a frame steps this world
    // whichever was current before. The passes then go from motion to object pairs to elements to
    // responses, each after the one before it.
    TIM_gf_FrameTime = dt;
    WOR_gpst_CurrentWorld = &m_World;
    DYN_ComputeWorldDynamics(&m_World);
    COL_ComputeWorldCollisions(&m_World);
    COL_ComputeElementCollisions(&m_World);
    COL_ProcessReports(&m_World, 0);
}
}  // namespace demo
