// Ray casts through collision meshes against a physics library's world ray
// test on the same scene: 50 bumpy ground tiles of 450 triangles each, one
// mesh placed 50 times on both sides (one octree shared by the tiles' sets
// on our side, one bounding-volume tree on the reference's), 10^5
// random rays, the nearest front-facing hit each. Each block casts every
// ray once; the hits and their distances are compared ray by ray.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "collision/COLcob.h"
#include "collision/COLoctree.h"
#include "collision/COLray.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "support/BenchSupport.h"

namespace
{
typedef MATH_tdst_Vector V;
constexpr int kTiles = 50, kGrid = 16;  // (16 - 1)^2 x 2 = 450 triangles a tile
// With 15 cells along a side, neighbouring points lie 14 / 15, or about 0.93, apart.
constexpr float kTileSize = 14.0f;
constexpr size_t kRays = 100000;
// The flattest rays fall only about 0.14 per unit, some 5.6 over this range, so rays that start
// high can miss the ground.
constexpr float kRange = 40.0f;

struct Scene
{
    // Stored row by row: the point at column x of row y has index y * kGrid + x.
    std::vector<V> points;        ///< one tile's points (local)
    std::vector<uint16_t> words;  ///< one tile's triangles
    std::vector<int> indices;     ///< the same as ints for the reference
    std::vector<V> offsets;       ///< each tile's translation
    std::vector<V> origin, dir;
};

// Built once from a fixed seed and handed out const, so both sides read identical geometry and
// rays. The vectors live until the program ends, which lets both sides keep pointers into them.
const Scene& Data()
{
    static Scene s = [] {
        Scene k;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
            {
                const float fx = float(x) * kTileSize / (kGrid - 1), fy = float(y) * kTileSize / (kGrid - 1);
                // The bumps stay within 1.5 of zero, inside the 1.6 used for the tiles' bounding
                // boxes.
                k.points.push_back({fx, fy, std::sin(fx * 0.9f) * std::cos(fy * 0.7f) * 1.5f});
            }
        // Both loops stop one short because each cell also uses the next row and the next column.
        for (int y = 0; y + 1 < kGrid; ++y)
            for (int x = 0; x + 1 < kGrid; ++x)
            {
                // The first cell has a = 0, b = 1, c = 16, d = 17 and gives triangles 0 1 17 and 0
                // 17 16. Both run counterclockwise seen from above, so their front faces meet the
                // falling rays. Changing the order would turn them away.
                const uint16_t a = uint16_t(y * kGrid + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid), d = uint16_t(c + 1);
                k.words.insert(k.words.end(), {a, b, d, a, d, c});
            }
        k.indices.assign(k.words.begin(), k.words.end());
        // Ten tiles to a row, five rows, heights cycling through 0, 1 and 2. Tile 23 goes to
        // column 3, row 2, height 2: (42, 28, 2).
        for (int t = 0; t < kTiles; ++t) k.offsets.push_back({float(t % 10) * kTileSize, float(t / 10) * kTileSize, float(t % 3)});
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(0, 1);
        for (size_t r = 0; r < kRays; ++r)
        {
            // Origins spread over the whole 140 by 70 field at heights 4 to 14, above the highest
            // possible ground of 2 + 1.5. Braces evaluate left to right, so the order of the
            // random draws is fixed.
            k.origin.push_back({u(rng) * 10 * kTileSize, u(rng) * 5 * kTileSize, 4 + u(rng) * 10});
            // The z part is at most -0.2, so each ray points down and the vector never has zero
            // length when it is normalized.
            V d = {u(rng) * 2 - 1, u(rng) * 2 - 1, -0.2f - u(rng)};
            MATH_NormalizeVector(&d, &d);
            k.dir.push_back(d);
        }
        return k;
    }();
    return s;
}

// One slot per ray. A distance is written only on a hit, so it means nothing where hit is 0.
struct Result
{
    // Parentheses ask for kRays zeroed elements; braces would be read as a list of elements.
    std::vector<uint8_t> hit = std::vector<uint8_t>(kRays);
    std::vector<float> distance = std::vector<float>(kRays);
};

// ------------------------------------------------------------ ours

struct Ours
{
    WOR_tdst_World world{};
    std::vector<OBJ_tdst_GameObject*> objects;
    Ours()
    {
        const Scene& s = Data();
        // The table is set up for all the tiles before the loop adds the first one.
        ARR_PtrValueTable_Init(&world.st_ActiveObjects, kTiles, ARR_Cf_NoCompaction);
        const COL_tdst_MeshElement element = {uint32_t(s.words.size() / 3), 1, s.words.data(), 3};
        const COL_tdst_MeshSource source = {uint32_t(s.points.size()), s.points.data(), 1, &element};
        for (int t = 0; t < kTiles; ++t)
        {
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject |
                                                           OBJ_C_IdentityFlag_ColMap);
            o->ul_ControlFlags |= OBJ_C_ControlFlag_Active | OBJ_C_ControlFlag_Live;
            o->pst_Matrices->T = s.offsets[size_t(t)];
            // The type bit goes with the T written above: it marks the matrix as carrying a
            // translation.
            o->pst_Matrices->lType |= MATH_Cul_TypeTranslation;
            // The box is given in the tile's own space, without its offset, and is slightly taller
            // than the bumps.
            o->pst_BV->st_GMin = {0, 0, -1.6f};
            o->pst_BV->st_GMax = {kTileSize, kTileSize, 1.6f};
            // One mesh for every tile, as the reference shares one shape: the
            // first tile builds it, the others share its collision objects.
            if (objects.empty())
            {
                // The const_cast only fits the parameter type. The source is a local whose
                // pointers lead into Data()'s vectors.
                COL_Cob_Add(o, COL_C_Kind_Triangles, const_cast<COL_tdst_MeshSource*>(&source), nullptr);
                COL_BuildOctree(o, nullptr, 0);
            }
            else
                COL_CopyCobSet(o, objects[0], 0);
            ARR_PtrValueTable_Add(&world.st_ActiveObjects, o, 0);
            objects.push_back(o);
        }
    }
    ~Ours()
    {
        // The objects go first, while the world's table that lists them still exists, and then the
        // table itself.
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        ARR_Table_Free(&world.st_ActiveObjects);
    }
    // The cast returns just the object, so the distance is worked out from the hit point the world
    // keeps. That point is read before the next cast can replace it.
    void Run(Result& out)
    {
        const Scene& s = Data();
        for (size_t r = 0; r < kRays; ++r)
        {
            OBJ_tdst_GameObject* o = COL_RayCastObjects(&world, nullptr, &s.origin[r], &s.dir[r], kRange, nullptr, nullptr, 0);
            out.hit[r] = o != nullptr;
            if (o)
            {
                V d;
                MATH_SubVector(&d, &world.st_LastRayHit.st_Point, &s.origin[r]);
                out.distance[r] = MATH_f_NormVector(&d);
            }
        }
    }
};

// ------------------------------------------------------------ reference

struct Reference
{
    // Declaration order matters here: the dispatcher takes config's address and the world takes
    // all three, so they must be built before it and destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<btVector3> vertices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    Reference()
    {
        const Scene& s = Data();
        // The vector must be full before the mesh takes the address of its first element, since
        // later growth would move the data the mesh points to.
        for (const V& p : s.points) vertices.emplace_back(p.x, p.y, p.z);
        // The array object keeps pointers and copies nothing, so vertices and Data()'s indices
        // must outlive it. The strides are three ints per triangle and a whole btVector3 per
        // point, padding included.
        mesh = std::make_unique<btTriangleIndexVertexArray>(int(s.indices.size() / 3), const_cast<int*>(s.indices.data()),
                                                            int(3 * sizeof(int)), int(vertices.size()),
                                                            &vertices[0][0], int(sizeof(btVector3)));
        shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        for (const V& t : s.offsets)
        {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shape.get());
            btTransform tr;
            tr.setIdentity();
            tr.setOrigin(btVector3(t.x, t.y, t.z));
            // Placed before being added to the world, which works out the object's bounds from its
            // transform.
            o->setWorldTransform(tr);
            world.addCollisionObject(o.get());
            objects.push_back(std::move(o));
        }
        world.updateAabbs();
    }
    ~Reference()
    {
        // The world holds plain pointers, so the objects are taken out before their owners in the
        // vector destroy them.
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void Run(Result& out)
    {
        const Scene& s = Data();
        for (size_t r = 0; r < kRays; ++r)
        {
            const btVector3 from(s.origin[r].x, s.origin[r].y, s.origin[r].z);
            // The library takes the two ends of a segment, so the range goes into the end point.
            const btVector3 to = from + btVector3(s.dir[r].x, s.dir[r].y, s.dir[r].z) * kRange;
            // A new callback for each ray, because it remembers the closest fraction so far and
            // would cut the next ray short.
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
            world.rayTest(from, to, cb);
            out.hit[r] = cb.hasHit();
            // The fraction runs along a segment of length kRange, so 0.25 means a distance of 10.
            if (cb.hasHit()) out.distance[r] = cb.m_closestHitFraction * kRange;
        }
    }
};

// Times both sides in alternating blocks, then checks the last results ray by ray. The ratio is
// printed only if they agree.
bool Compare(int rounds)
{
    Ours ours;
    Reference ref;
    Result results[2];
    const bench::Rounds r = bench::Alternate(
        2, rounds, [](size_t) {},
        [&](size_t side) {
            if (side == 0)
                ours.Run(results[0]);
            else
                ref.Run(results[1]);
            benchmark::DoNotOptimize(results[side].hit.data());
        });
    // The tiles share the first one's collision objects, so its octree speaks for all of them.
    const COL_tdst_Triangles* t = static_cast<const COL_tdst_Triangles*>(
        ours.objects[0]->pst_Extended->pst_Collision->pst_CollisionSet->ppst_Cobs[0]->p_KindData);
    size_t listed = 0;
    // Without an octree the condition fails at once and listed stays 0. A triangle listed in two
    // nodes counts twice.
    for (int32_t i = 0; t->pst_Octree && i < t->pst_Octree->l_NodeCount; ++i)
        for (int32_t e = 0; e < t->pst_Octree->pst_Nodes[i].l_EntryCount; ++e) listed += t->pst_Octree->pst_Nodes[i].pst_Entries[e].uw_Count;
    std::printf("raycast: each tile's octree has %d nodes listing %zu triangles (of %u)\n",
                t->pst_Octree ? t->pst_Octree->l_NodeCount : 0, listed, t->ul_FaceCount);
    size_t hits = 0, differ = 0, far = 0;
    for (size_t i = 0; i < kRays; ++i)
    {
        hits += results[0].hit[i];
        // A ray counts once at most: under differ if only one side hit, under far if both hit but
        // more than 0.001 apart.
        if (results[0].hit[i] != results[1].hit[i])
            ++differ;
        else if (results[0].hit[i] && std::fabs(results[0].distance[i] - results[1].distance[i]) > 1e-3f)
            ++far;
    }
    std::printf("raycast: %zu hits of %zu rays, %zu answered otherwise and %zu at another distance by the reference\n",
                hits, kRays, differ, far);
    // Multiplying avoids a rounded division: 9 odd rays give 90,000 and pass, 10 give 100,000 and
    // fail. No hits at all also fails, since two empty results would agree.
    if ((differ + far) * 10000 >= kRays || hits == 0)
    {
        std::fprintf(stderr, "bench_raycast: results differ from the reference\n");
        return false;
    }
    bench::PrintRatio("raycast_vs_world_ray_test", r.Ratios(0, 1), 1.0);
    return true;
}

void BM_Ours(benchmark::State& state)
{
    Ours ours;
    Result out;
    for (auto _ : state) ours.Run(out);
    // Counting rays as items makes the library report rays per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRays));
}
void BM_Reference(benchmark::State& state)
{
    Reference ref;
    Result out;
    for (auto _ : state) ref.Run(out);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRays));
}
BENCHMARK(BM_Ours)->Name("ours/ray_cast_objects")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)->Name("reference/world_ray_test")->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    // Builds the shared data up front so that no benchmark includes it.
    Data();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Compare(bench::RoundsFromArgs(argc, argv, 7)) ? 0 : 1;
}
