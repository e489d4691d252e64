// One physics frame of a world against a physics library's dynamics world on
// the same scene: 200 spheres of radius 0.5 dropped onto a 20,000-triangle
// mesh (a gently waved ground). Our frame is the dynamics step, the world
// and probe collision passes and the responses; the reference frame is
// stepSimulation(1/60, 0) of a discrete dynamics world (dynamic AABB tree
// broad phase, default dispatcher, sequential impulse solver, sphere shapes
// on a BVH triangle mesh shape). Each timed block runs 120 frames from the
// same start; the spheres are far enough apart never to meet each other.
// Both sides must end with every sphere resting on the ground.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "collision/COLcob.h"
#include "collision/COLcontext.h"
#include "collision/COLobject.h"
#include "collision/COLoctree.h"
#include "collision/COLpass.h"
#include "collision/COLprobe.h"
#include "collision/COLresponse.h"
#include "collision/COLsap.h"
#include "collision/COLzone.h"
#include "collision/DYNdynamics.h"
#include "collision/DYNstep.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "support/BenchSupport.h"

namespace
{
typedef MATH_tdst_Vector V;

constexpr int kCells = 100;           // 2 x 100 x 100 = 20,000 triangles
constexpr float kHalf = 50.0f;
constexpr int kSpheres = 200;
constexpr float kRadius = 0.5f;
constexpr int kFrames = 120;
constexpr float kDt = 1.0f / 60.0f;

float Ground(float x, float y) { return 0.3f * std::sin(x * 0.2f) * std::cos(y * 0.2f); }

struct Terrain
{
    std::vector<V> points;
    std::vector<uint16_t> words;
    std::vector<int> indices;
    Terrain()
    {
        const float step = 2.0f * kHalf / kCells;
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i)
            {
                const float x = -kHalf + step * float(i), y = -kHalf + step * float(j);
                points.push_back({x, y, Ground(x, y)});
            }
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i)
            {
                const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 2, d = a + kCells + 1;
                for (int k : {a, b, c, a, c, d})
                {
                    words.push_back(uint16_t(k));
                    indices.push_back(k);
                }
            }
    }
};

const Terrain& Mesh()
{
    static Terrain t;
    return t;
}

V Start(int i)
{
    const int row = i / 20, col = i % 20;
    return {-45.0f + 4.7f * float(col), -45.0f + 9.0f * float(row), 2.0f + 0.25f * float(i % 7)};
}

// ------------------------------------------------------------ ours

class Ours
{
public:
    Ours()
    {
        WOR_World_Init(&m_World, 512, true);
        WOR_gpst_CurrentWorld = &m_World;
        COL_gst_Context.f_FloorThreshold = 0.5f;
        COL_gb_FullSort = 0;
        const Terrain& t = Mesh();
        m_Ground = Add(OBJ_C_IdentityFlag_ColMap, {0, 0, 0});
        const COL_tdst_MeshElement element = {uint32_t(t.words.size() / 3), 1, t.words.data(), 3};
        COL_tdst_MeshSource source = {uint32_t(t.points.size()), t.points.data(), 1, &element};
        COL_tdst_Cob* cob = COL_Cob_Add(m_Ground, COL_C_Kind_Triangles, &source, nullptr);
        COL_Cob_BuildOctree(cob, 1);
        Box(m_Ground, {-kHalf, -kHalf, -1}, {kHalf, kHalf, 1});
        Enter(m_Ground);
        for (int i = 0; i < kSpheres; ++i) m_Balls.push_back(Ball(Start(i)));
    }
    ~Ours()
    {
        for (OBJ_tdst_GameObject* o : m_All)
        {
            WOR_World_DeactivateObject(o, &m_World);
            WOR_World_RemoveObject(&m_World, o);
            OBJ_GameObject_Remove(o, false);
        }
        WOR_World_Close(&m_World);
        WOR_gpst_CurrentWorld = nullptr;
    }
    void Reset()
    {
        for (int i = 0; i < kSpheres; ++i)
        {
            OBJ_tdst_GameObject* b = m_Balls[size_t(i)];
            b->pst_Matrices[0].T = Start(i);
            *b->pst_Extended->pst_Collision->pst_ZoneSet->pst_Matrix = b->pst_Matrices[0];
            const V zero{};
            DYN_SetSpeedVector(DYN_GetObjectDynamics(b), &zero);
        }
    }
    void Frames(int n)
    {
        TIM_gf_FrameTime = kDt;
        WOR_gpst_CurrentWorld = &m_World;
        for (int f = 0; f < n; ++f)
        {
            DYN_ComputeWorldDynamics(&m_World);
            COL_ComputeWorldCollisions(&m_World);
            COL_ComputeElementCollisions(&m_World);
            COL_ProcessReports(&m_World, 0);
        }
    }
    float Height(int i) const
    {
        const V& p = m_Balls[size_t(i)]->pst_Matrices[0].T;
        return p.z - Ground(p.x, p.y);
    }

private:
    OBJ_tdst_GameObject* Add(uint32_t identity, V at)
    {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | identity);
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
        if (DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o)) d->pst_Position = &o->pst_Matrices[0].T;
        o->pst_World = &m_World;
        o->ul_ControlFlags |= OBJ_C_ControlFlag_Live;
        WOR_World_AddObject(&m_World, o, 0);
        m_All.push_back(o);
        return o;
    }
    static void Box(OBJ_tdst_GameObject* o, V lo, V hi)
    {
        if (OBJ_BV_GetType(o->pst_BV) != OBJ_C_BV_AABBox) OBJ_BV_ConvertType(o->pst_BV, OBJ_C_BV_AABBox);
        o->pst_BV->st_GMin = o->pst_BV->st_RefMin = lo;
        o->pst_BV->st_GMax = o->pst_BV->st_RefMax = hi;
    }
    void Enter(OBJ_tdst_GameObject* o)
    {
        o->ul_ControlFlags |= OBJ_C_ControlFlag_HasCobs;
        COL_SAP_AddObject(o, m_World.pst_BroadPhase);
        COL_SAP_SortAxes(m_World.pst_BroadPhase, 0);
    }
    OBJ_tdst_GameObject* Ball(V at)
    {
        OBJ_tdst_GameObject* o = Add(OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_Dyna, at);
        o->ul_ControlFlags |= OBJ_C_ControlFlag_ReportBuffer;
        COL_CreateReportBuffer(o);
        COL_tdst_ZoneSet* z = COL_CreateZoneSet(o);
        z->pst_Descriptor = COL_CreateZoneDescriptor();
        z->pst_Descriptor->uw_Users = 1;
        z->pst_Descriptor->uc_ZoneCount = 1;
        z->pst_Descriptor->pst_Zones = OBJ_New<COL_tdst_Zone>();
        COL_tdst_Zone* zone = &z->pst_Descriptor->pst_Zones[0];
        zone->uc_Kind = COL_C_Kind_Sphere;
        zone->uc_Flags = COL_C_ZoneFlag_Collides | COL_C_ZoneFlag_Queries;
        auto* sphere = static_cast<COL_tdst_Sphere*>(OBJ_p_Alloc(sizeof(COL_tdst_Sphere)));
        sphere->st_Center = {0, 0, 0};
        sphere->f_Radius = kRadius;
        zone->p_Shape = sphere;
        z->uc_ZoneCount = 1;
        z->uc_SharedCount = 1;
        z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(sizeof(COL_tdst_ZoneIndex)));
        z->pst_Index[0] = {0, zone};
        z->pst_Descriptor->puc_IndexTable[0] = 0;
        z->uw_ActiveMask = 0x1;
        *z->pst_Matrix = o->pst_Matrices[0];
        Box(o, {-kRadius, -kRadius, -kRadius}, {kRadius, kRadius, kRadius});
        DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
        DYN_SetFlags(d, DYN_C_Active | DYN_C_HasForces, d->ul_Flags);
        d->pst_Forces->st_Gravity = {0, 0, -10};
        d->pst_Forces->af_Friction[0] = 0.0f;
        return o;
    }

    WOR_tdst_World m_World{};
    OBJ_tdst_GameObject* m_Ground = nullptr;
    std::vector<OBJ_tdst_GameObject*> m_Balls, m_All;
};

// ------------------------------------------------------------ reference

class Reference
{
public:
    Reference()
    {
        const Terrain& t = Mesh();
        m_Vertices.reserve(t.points.size() * 3);
        for (const V& p : t.points) m_Vertices.insert(m_Vertices.end(), {p.x, p.y, p.z});
        m_Array = std::make_unique<btTriangleIndexVertexArray>(int(t.indices.size() / 3),
                                                               const_cast<int*>(t.indices.data()), 3 * int(sizeof(int)),
                                                               int(t.points.size()), m_Vertices.data(),
                                                               3 * int(sizeof(float)));
        m_GroundShape = std::make_unique<btBvhTriangleMeshShape>(m_Array.get(), true);
        m_Config = std::make_unique<btDefaultCollisionConfiguration>();
        m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Config.get());
        m_Broadphase = std::make_unique<btDbvtBroadphase>();
        m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        m_World = std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                                            m_Config.get());
        m_World->setGravity(btVector3(0, 0, -10));
        m_Ground = std::make_unique<btRigidBody>(0.0f, nullptr, m_GroundShape.get());
        m_World->addRigidBody(m_Ground.get());
        m_Sphere = std::make_unique<btSphereShape>(kRadius);
        btVector3 inertia;
        m_Sphere->calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kSpheres; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, m_Sphere.get(), inertia);
            m_Bodies.push_back(std::make_unique<btRigidBody>(info));
            m_World->addRigidBody(m_Bodies.back().get());
        }
        Reset();
    }
    ~Reference()
    {
        for (auto& b : m_Bodies) m_World->removeRigidBody(b.get());
        m_World->removeRigidBody(m_Ground.get());
    }
    void Reset()
    {
        for (int i = 0; i < kSpheres; ++i)
        {
            btRigidBody* b = m_Bodies[size_t(i)].get();
            const V s = Start(i);
            btTransform tr;
            tr.setIdentity();
            tr.setOrigin(btVector3(s.x, s.y, s.z));
            b->setWorldTransform(tr);
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
            b->clearForces();
            b->activate(true);
        }
    }
    void Frames(int n)
    {
        for (int f = 0; f < n; ++f) m_World->stepSimulation(kDt, 0);
    }
    float Height(int i) const
    {
        const btVector3& p = m_Bodies[size_t(i)]->getWorldTransform().getOrigin();
        return float(p.z()) - Ground(float(p.x()), float(p.y()));
    }

private:
    std::vector<float> m_Vertices;
    std::unique_ptr<btTriangleIndexVertexArray> m_Array;
    std::unique_ptr<btBvhTriangleMeshShape> m_GroundShape;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Config;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    std::unique_ptr<btRigidBody> m_Ground;
    std::unique_ptr<btSphereShape> m_Sphere;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
};

// Every sphere rests on the ground: its centre within 0.1 above the ground
// height at its place plus the radius (the ground is gently sloped).
template <class Side>
bool Resting(const Side& side, const char* name)
{
    for (int i = 0; i < kSpheres; ++i)
    {
        const float h = side.Height(i);
        if (!(h > kRadius - 0.05f && h < kRadius + 0.15f))
        {
            std::fprintf(stderr, "bench_collision: %s sphere %d ends %.4f above the ground\n", name, i, double(h));
            return false;
        }
    }
    return true;
}

void BM_Ours(benchmark::State& state)
{
    Ours ours;
    for (auto _ : state)
    {
        state.PauseTiming();
        ours.Reset();
        state.ResumeTiming();
        ours.Frames(kFrames);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
void BM_Reference(benchmark::State& state)
{
    Reference ref;
    for (auto _ : state)
    {
        state.PauseTiming();
        ref.Reset();
        state.ResumeTiming();
        ref.Frames(kFrames);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_Ours)->Name("ours/physics_frames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)->Name("reference/physics_frames")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    Ours ours;
    Reference ref;
    const bench::Rounds r = bench::Alternate(
        2, rounds,
        [&](size_t side) {
            if (side == 0)
                ours.Reset();
            else
                ref.Reset();
        },
        [&](size_t side) {
            if (side == 0)
                ours.Frames(kFrames);
            else
                ref.Frames(kFrames);
        });
    const bool ok = Resting(ours, "ours") && Resting(ref, "reference");
    if (!ok) return 1;
    bench::PrintRatio("physics_frame", r.Ratios(0, 1), 1.0);
    return 0;
}
