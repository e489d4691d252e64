// One physics frame of a world against a physics library's dynamics world on
// the same scene: 200 spheres of radius 0.5 dropped onto a 20,000-triangle
// mesh (a gently waved ground). Our frame is the dynamics step, the world
// and probe collision passes and the responses; the reference frame is
// stepSimulation(1/60, 0) of a discrete dynamics world (dynamic AABB tree
// broad phase, default dispatcher, sequential impulse solver, sphere shapes
// on a BVH triangle mesh shape). Each timed block runs 120 frames from the
// same start; the spheres are far enough apart never to meet each other.
// Both sides must end with every sphere resting on the ground.
//
// The pile: 50 spheres of radius 0.3 dropped into a 4 m box of four walls
// (one mesh of 384 triangles), the collision tests' scene written with the
// content kit and read through the object reader. Each timed block runs the
// 600 frames (10 s at 60 Hz) from the start; the reference steps the same
// spheres and triangles without and with sleeping bodies. Every side must end
// with no sphere outside the box, none passed into another, and a mean rest
// height within 0.1 of the others'.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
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
#include "demo/DemoPile.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/BenchSupport.h"

namespace
{
typedef MATH_tdst_Vector V;

// At most 255 cells fit here: the (kCells + 1) squared points are indexed with 16-bit words. With
// 100 cells there are 101 x 101 = 10,201 points, so the highest index is 10,200.
constexpr int kCells = 100;           // 2 x 100 x 100 = 20,000 triangles
constexpr float kHalf = 50.0f;
constexpr int kSpheres = 200;
constexpr float kRadius = 0.5f;
// Two seconds at 60 Hz. The longest drop, from z = 3.5 to a centre about 0.5 above a trough at
// -0.3, is 3.3 m, which takes about 0.8 s at gravity 10. More than a second is left for settling
// before Resting looks at the result.
constexpr int kFrames = 120;
constexpr float kDt = 1.0f / 60.0f;

// Height of the ground at a place, between -0.3 and 0.3. It shapes the mesh and also serves as the
// yardstick in Height, so both sides are measured against the formula and not against the flat
// triangles between its samples.
float Ground(float x, float y) { return 0.3f * std::sin(x * 0.2f) * std::cos(y * 0.2f); }

// The ground mesh in the index widths the two sides take: words for our collision object, indices
// for the library. Both are filled from the same corners in one loop, so the sides get the same
// triangles in the same order.
struct Terrain
{
    std::vector<V> points;
    std::vector<uint16_t> words;
    std::vector<int> indices;
    Terrain()
    {
        // 100 m over 100 cells gives cells of 1 m.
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
                // Corners a, b, c, d run counter-clockwise seen from above, and the diagonal a-c
                // splits the cell into two triangles that both face up. Cell (0, 0) has a = 0, b =
                // 1, c = 102, d = 101 and gives the triangles 0 1 102 and 0 102 101.
                const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 2, d = a + kCells + 1;
                for (int k : {a, b, c, a, c, d})
                {
                    words.push_back(uint16_t(k));
                    indices.push_back(k);
                }
            }
    }
};

// Built on first use and kept until the program ends. The library's mesh array keeps pointers to
// the indices and does not copy them, so the terrain has to outlive every Reference.
const Terrain& Mesh()
{
    static Terrain t;
    return t;
}

// Start place of sphere i in a grid of 10 rows by 20 columns. Neighbours are 4.7 m apart in x and
// 9 m in y, against a diameter of 1 m, and x stays within -45 to 44.3, inside the ground's edge.
// The height varies with i % 7 so that the spheres do not all land in the same frame. Sphere 47 is
// row 2, column 7 and starts at (-12.1, -27, 3.25).
V Start(int i)
{
    const int row = i / 20, col = i % 20;
    return {-45.0f + 4.7f * float(col), -45.0f + 9.0f * float(row), 2.0f + 0.25f * float(i % 7)};
}

// ------------------------------------------------------------ ours

class Ours
{
public:
    // Builds the world once; later blocks only move the spheres back through Reset. The world is
    // made current before any object is created. The floor threshold and the sort setting are
    // globals, not part of m_World.
    Ours()
    {
        WOR_World_Init(&m_World, 512, true);
        WOR_gpst_CurrentWorld = &m_World;
        COL_gst_Context.f_FloorThreshold = 0.5f;
        COL_gb_FullSort = 0;
        const Terrain& t = Mesh();
        m_Ground = Add(OBJ_C_IdentityFlag_ColMap, {0, 0, 0});
        // The word count divided by three is the triangle count: 60,000 / 3 = 20,000.
        const COL_tdst_MeshElement element = {uint32_t(t.words.size() / 3), 1, t.words.data(), 3};
        COL_tdst_MeshSource source = {uint32_t(t.points.size()), t.points.data(), 1, &element};
        COL_tdst_Cob* cob = COL_Cob_Add(m_Ground, COL_C_Kind_Triangles, &source, nullptr);
        COL_Cob_BuildOctree(cob, 1);
        // One metre up and down leaves room for the waves, which reach 0.3 either way.
        Box(m_Ground, {-kHalf, -kHalf, -1}, {kHalf, kHalf, 1});
        Enter(m_Ground);
        for (int i = 0; i < kSpheres; ++i) m_Balls.push_back(Ball(Start(i)));
    }
    ~Ours()
    {
        // The world lets go of each object before the object itself is removed, and it is closed
        // only once m_All has been worked through. The current world pointer is cleared last,
        // because m_World is a member and dies with this object.
        for (OBJ_tdst_GameObject* o : m_All)
        {
            WOR_World_DeactivateObject(o, &m_World);
            WOR_World_RemoveObject(&m_World, o);
            OBJ_GameObject_Remove(o, false);
        }
        WOR_World_Close(&m_World);
        WOR_gpst_CurrentWorld = nullptr;
    }
    // Puts the spheres back to their start without building anything anew. The ground never moves
    // and needs no reset.
    void Reset()
    {
        for (int i = 0; i < kSpheres; ++i)
        {
            OBJ_tdst_GameObject* b = m_Balls[size_t(i)];
            // The zone set has a matrix of its own, which Ball also fills by hand. Both copies
            // must be written, or the collision sphere would begin the block where the last one
            // left it.
            b->pst_Matrices[0].T = Start(i);
            *b->pst_Extended->pst_Collision->pst_ZoneSet->pst_Matrix = b->pst_Matrices[0];
            const V zero{};
            DYN_SetSpeedVector(DYN_GetObjectDynamics(b), &zero);
        }
    }
    void Frames(int n)
    {
        // The steps below take only the world, so the step length reaches them through this
        // global. Both globals are set on each call, so a block does not depend on what another
        // scene left in them.
        TIM_gf_FrameTime = kDt;
        WOR_gpst_CurrentWorld = &m_World;
        for (int f = 0; f < n; ++f)
        {
            // The order matters: the dynamics move the spheres first, the two passes then look for
            // contacts at the new places, and the reports are processed last, within the same
            // frame.
            DYN_ComputeWorldDynamics(&m_World);
            COL_ComputeWorldCollisions(&m_World);
            COL_ComputeElementCollisions(&m_World);
            COL_ProcessReports(&m_World, 0);
        }
    }
    // Vertical distance from the sphere's centre to the ground below it. A sphere at rest on level
    // ground gives its radius, 0.5.
    float Height(int i) const
    {
        const V& p = m_Balls[size_t(i)]->pst_Matrices[0].T;
        return p.z - Ground(p.x, p.y);
    }

private:
    // Creates an object, places it and enters it in the world. Everything made here is also kept
    // in m_All, which is the list the destructor tears down.
    OBJ_tdst_GameObject* Add(uint32_t identity, V at)
    {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | identity);
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
        // Only objects with dynamics get here, so the ground is skipped. The dynamics share the
        // translation in the object's own matrix, which is why Reset can move a body by writing
        // that matrix alone.
        if (DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o)) d->pst_Position = &o->pst_Matrices[0].T;
        o->pst_World = &m_World;
        o->ul_ControlFlags |= OBJ_C_ControlFlag_Live;
        WOR_World_AddObject(&m_World, o, 0);
        m_All.push_back(o);
        return o;
    }
    // Gives the object an axis-aligned box relative to its own position: Ball passes plus and
    // minus the radius wherever the sphere starts. Current and reference extents are set alike.
    static void Box(OBJ_tdst_GameObject* o, V lo, V hi)
    {
        if (OBJ_BV_GetType(o->pst_BV) != OBJ_C_BV_AABBox) OBJ_BV_ConvertType(o->pst_BV, OBJ_C_BV_AABBox);
        o->pst_BV->st_GMin = o->pst_BV->st_RefMin = lo;
        o->pst_BV->st_GMax = o->pst_BV->st_RefMax = hi;
    }
    // Flags the object as carrying collision objects, then adds it to the broad phase and sorts
    // the axes. Only the ground goes through here; Ball does not call it.
    void Enter(OBJ_tdst_GameObject* o)
    {
        o->ul_ControlFlags |= OBJ_C_ControlFlag_HasCobs;
        COL_SAP_AddObject(o, m_World.pst_BroadPhase);
        COL_SAP_SortAxes(m_World.pst_BroadPhase, 0);
    }
    // Makes one dynamic sphere with a single collision zone, written by hand instead of loaded.
    // The shape and the tables are allocated with the object allocator and hung on the object;
    // this class does not free them separately.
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
        // The counts, the index entry, the index table and the mask all have to describe the same
        // single zone: number 0, so bit 0 of the mask.
        z->uc_ZoneCount = 1;
        z->uc_SharedCount = 1;
        z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(sizeof(COL_tdst_ZoneIndex)));
        z->pst_Index[0] = {0, zone};
        z->pst_Descriptor->puc_IndexTable[0] = 0;
        z->uw_ActiveMask = 0x1;
        *z->pst_Matrix = o->pst_Matrices[0];
        Box(o, {-kRadius, -kRadius, -kRadius}, {kRadius, kRadius, kRadius});
        DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
        // The flags ask for the forces block before the next lines write through pst_Forces.
        // Gravity is the same 10 as in the reference world.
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
        // Packed x, y, z floats, 12 bytes a point, matching the vertex stride given below. The
        // mesh array keeps a pointer into this vector, so it must not grow or be freed while the
        // shape is in use.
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
        // A mass of zero makes the body static in this library.
        m_Ground = std::make_unique<btRigidBody>(0.0f, nullptr, m_GroundShape.get());
        m_World->addRigidBody(m_Ground.get());
        m_Sphere = std::make_unique<btSphereShape>(kRadius);
        btVector3 inertia;
        m_Sphere->calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kSpheres; ++i)
        {
            // With no motion state the body's own world transform is the only pose, so Reset and
            // Height work on it directly. All spheres share one shape and one inertia for a mass
            // of 1.
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, m_Sphere.get(), inertia);
            m_Bodies.push_back(std::make_unique<btRigidBody>(info));
            m_World->addRigidBody(m_Bodies.back().get());
        }
        Reset();
    }
    ~Reference()
    {
        // The world holds plain pointers to the bodies. As the members are destroyed in reverse
        // order, the bodies go before the world and have to be taken out of it first.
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
            // Forces the body awake and restarts its idle time. A sphere that fell asleep at the
            // end of the last block would otherwise hang at its start place.
            b->activate(true);
        }
    }
    void Frames(int n)
    {
        // With zero substeps the library advances by exactly the time given, in one step, without
        // its own fixed-step clock or interpolation. One call is therefore one frame, as on our
        // side.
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
        // Accepts heights strictly between 0.45 and 0.65. The test is written as a negated
        // "inside" so that a NaN height also fails.
        if (!(h > kRadius - 0.05f && h < kRadius + 0.15f))
        {
            std::fprintf(stderr, "bench_collision: %s sphere %d ends %.4f above the ground\n", name, i, double(h));
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------ the pile

constexpr int kPileFrames = 600;

/// Our pile: the kit's content in a container file, read back into a world
/// for each block.
class PileOurs
{
public:
    // The container is written and closed before it is opened for reading, and the address tables
    // are set up before Reset builds the first world. The container and the tables are
    // process-wide state, so one PileOurs is meant to exist at a time; BM_PileOurs has destroyed
    // its own before ComparePile makes another.
    PileOurs()
    {
        contentkit::ContainerWriter kit;
        m_Keys = demo::AddPile(kit);
        m_Path = bench::MakeTempFile("/dev/shm", "bench_collision", ".BF");
        const std::string bytes = kit.Build();
        if (FILE* f = std::fopen(m_Path.c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        BIG_SetRedirectSelector(4);
        BIG_Open(m_Path.c_str());
        LOA_InitAddressTables();
    }
    ~PileOurs()
    {
        // Teardown runs against the order of setup: the world made from the content goes first,
        // then the tables, then the container.
        m_World.reset();
        LOA_ClearAddressTables();
        BIG_Close();
    }
    void Reset()
    {
        // The old world is destroyed before the new one is built. The assignment alone would
        // construct the new world while the old one still existed. Frames and Centre need at least
        // one Reset, since m_World is null until then.
        m_World.reset();
        m_World = std::make_unique<demo::PileWorld>(m_Keys);
    }
    void Frames(int n)
    {
        for (int f = 0; f < n; ++f) m_World->Frame(kDt);
    }
    V Centre(int i) const { return m_World->Sphere(i)->pst_Matrices[0].T; }

private:
    std::vector<uint32_t> m_Keys;
    std::string m_Path;
    std::unique_ptr<demo::PileWorld> m_World;
};

/// The library's pile: the same triangles as one BVH mesh, the same spheres.
class PileReference
{
public:
    // Makes only what does not change between blocks: the mesh, the shapes and the inertia. World
    // and bodies come from Reset, which must run before Frames or Centre.
    explicit PileReference(bool sleeping) : m_Sleeping(sleeping)
    {
        std::vector<demo::PilePoint> points;
        std::vector<demo::PileTriangle> tris;
        demo::PileMesh(&points, &tris);
        for (const demo::PilePoint& p : points) m_Vertices.insert(m_Vertices.end(), {p[0], p[1], p[2]});
        for (const demo::PileTriangle& t : tris) m_Indices.insert(m_Indices.end(), {int(t[0]), int(t[1]), int(t[2])});
        m_Array = std::make_unique<btTriangleIndexVertexArray>(int(tris.size()), m_Indices.data(), 3 * int(sizeof(int)),
                                                               int(points.size()), m_Vertices.data(),
                                                               3 * int(sizeof(float)));
        m_BoxShape = std::make_unique<btBvhTriangleMeshShape>(m_Array.get(), true);
        m_Sphere = std::make_unique<btSphereShape>(demo::kPileRadius);
        m_Sphere->calculateLocalInertia(1.0f, m_Inertia);
    }
    ~PileReference() { Clear(); }
    // Rebuilds the whole world, so no contacts, solver state or sleep timers carry over from the
    // last block. Our pile also gets a new world each time.
    void Reset()
    {
        Clear();
        m_Config = std::make_unique<btDefaultCollisionConfiguration>();
        m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Config.get());
        m_Broadphase = std::make_unique<btDbvtBroadphase>();
        m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        m_World = std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                                            m_Config.get());
        m_World->setGravity(btVector3(0, 0, -10));
        m_Box = std::make_unique<btRigidBody>(0.0f, nullptr, m_BoxShape.get());
        m_World->addRigidBody(m_Box.get());
        for (const demo::PilePoint& s : demo::PileStarts())
        {
            btTransform tr;
            tr.setIdentity();
            tr.setOrigin(btVector3(s[0], s[1], s[2]));
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, m_Sphere.get(), m_Inertia);
            info.m_startWorldTransform = tr;
            m_Bodies.push_back(std::make_unique<btRigidBody>(info));
            // Keeps the body simulated even when it lies still. Without this the library may put
            // resting spheres to sleep and skip their work, which is the case the sleeping variant
            // measures.
            if (!m_Sleeping) m_Bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            m_World->addRigidBody(m_Bodies.back().get());
        }
    }
    void Frames(int n)
    {
        for (int f = 0; f < n; ++f) m_World->stepSimulation(kDt, 0);
    }
    V Centre(int i) const
    {
        const btVector3& p = m_Bodies[size_t(i)]->getWorldTransform().getOrigin();
        return {float(p.x()), float(p.y()), float(p.z())};
    }

private:
    void Clear()
    {
        // There is no world before the first Reset, so there is nothing to take the bodies out of.
        if (m_World)
        {
            for (auto& b : m_Bodies) m_World->removeRigidBody(b.get());
            m_World->removeRigidBody(m_Box.get());
        }
        m_Bodies.clear();
        m_Box.reset();
        // The world was given plain pointers to the solver, broad phase, dispatcher and
        // configuration, so it goes before them; the dispatcher likewise goes before the
        // configuration it was made with.
        m_World.reset();
        m_Solver.reset();
        m_Broadphase.reset();
        m_Dispatcher.reset();
        m_Config.reset();
    }

    bool m_Sleeping;
    std::vector<float> m_Vertices;
    std::vector<int> m_Indices;
    std::unique_ptr<btTriangleIndexVertexArray> m_Array;
    std::unique_ptr<btBvhTriangleMeshShape> m_BoxShape;
    std::unique_ptr<btSphereShape> m_Sphere;
    btVector3 m_Inertia;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Config;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    std::unique_ptr<btRigidBody> m_Box;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
};

// No sphere outside the box or inside its walls or floor, none passed into
// another (a tenth of the radius at most); answers the mean rest height, or
// a negative value when the pile is broken.
template <class Side>
float PileHeight(const Side& side, const char* name)
{
    // For a radius of 0.3 the slack is 0.03: a centre must be higher than 0.27, and two centres at
    // least 0.57 apart. With a half width of 2, x and y must stay within 1.73 of the middle.
    const float r = demo::kPileRadius, slack = 0.1f * r, h = demo::kPileHalf;
    float sum = 0.0f;
    for (int i = 0; i < demo::kPileSpheres; ++i)
    {
        const V p = side.Centre(i);
        if (!(p.z > r - slack && std::fabs(p.x) < h - r + slack && std::fabs(p.y) < h - r + slack))
        {
            std::fprintf(stderr, "bench_collision: %s pile sphere %d ends at (%.3f, %.3f, %.3f)\n", name, i,
                         double(p.x), double(p.y), double(p.z));
            return -1.0f;
        }
        // Comparing only with earlier spheres visits each pair once, and those spheres have
        // already passed the box test above.
        for (int j = 0; j < i; ++j)
        {
            const V q = side.Centre(j);
            const float d = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
            if (d < 2.0f * r - slack)
            {
                std::fprintf(stderr, "bench_collision: %s pile spheres %d and %d end %.3f apart\n", name, i, j, double(d));
                return -1.0f;
            }
        }
        sum += p.z;
    }
    return sum / float(demo::kPileSpheres);
}

// Checks the state the last timed block left on each side. All three heights are worked out before
// any decision, so each broken side reports its own sphere; its mean is then printed as -1.000.
bool PileAgrees(const PileOurs& ours, const PileReference& awake, const PileReference& sleeping)
{
    const float a = PileHeight(ours, "ours"), b = PileHeight(awake, "reference"),
                c = PileHeight(sleeping, "reference with sleeping");
    std::printf("pile mean rest height: ours %.3f, reference %.3f, with sleeping %.3f\n", double(a), double(b),
                double(c));
    if (a < 0.0f || b < 0.0f || c < 0.0f) return false;
    // Both references are held against our pile, not against each other: means of 1.00 for ours,
    // 0.92 and 1.08 pass although the last two are 0.16 apart.
    if (std::fabs(a - b) > 0.1f || std::fabs(a - c) > 0.1f)
    {
        std::fprintf(stderr, "bench_collision: the piles' mean rest heights differ\n");
        return false;
    }
    return true;
}

// Times frames of a scene, each iteration from its start.
template <class Scene>
void TimeFrames(benchmark::State& state, Scene& scene, int frames)
{
    for (auto _ : state)
    {
        // Reset stays outside the measured time, which matters for the piles, where it builds a
        // whole world.
        state.PauseTiming();
        scene.Reset();
        state.ResumeTiming();
        scene.Frames(frames);
    }
    // Counts frames as items, so the reported rate is frames per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

void BM_Ours(benchmark::State& state)
{
    Ours ours;
    TimeFrames(state, ours, kFrames);
}
void BM_Reference(benchmark::State& state)
{
    Reference ref;
    TimeFrames(state, ref, kFrames);
}
void BM_PileOurs(benchmark::State& state)
{
    PileOurs ours;
    TimeFrames(state, ours, kPileFrames);
}
void BM_PileReference(benchmark::State& state)
{
    // Argument 0 keeps the bodies awake, 1 lets them sleep; the registration below runs both.
    PileReference ref(state.range(0) != 0);
    TimeFrames(state, ref, kPileFrames);
}
BENCHMARK(BM_Ours)->Name("ours/physics_frames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)->Name("reference/physics_frames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PileOurs)->Name("ours/pile_frames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PileReference)->Name("reference/pile_frames")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The pile against the library without and with sleeping bodies; false when
// a side's pile is broken.
bool ComparePile(int rounds)
{
    PileOurs ours;
    PileReference awake(false), sleeping(true);
    // Sides 0, 1 and 2 are ours, the library awake and the library with sleeping. The first
    // callback returns a side to its start, the second runs its 600 frames.
    const bench::Rounds r = bench::Alternate(
        3, rounds,
        [&](size_t side) {
            if (side == 0)
                ours.Reset();
            else
                (side == 1 ? awake : sleeping).Reset();
        },
        [&](size_t side) {
            if (side == 0)
                ours.Frames(kPileFrames);
            else
                (side == 1 ? awake : sleeping).Frames(kPileFrames);
        });
    // Checked before any timing is printed, so no ratio appears for a pile that fell apart or
    // settled differently.
    if (!PileAgrees(ours, awake, sleeping)) return false;
    std::printf("pile frame: ours %.1f us, reference %.1f us, with sleeping %.1f us\n",
                r.MedianWall(0) * 1e6 / kPileFrames, r.MedianWall(1) * 1e6 / kPileFrames,
                r.MedianWall(2) * 1e6 / kPileFrames);
    bench::PrintRatio("collision pile / library without sleeping", r.Ratios(0, 1), 1.0);
    bench::PrintRatio("collision pile / library with sleeping", r.Ratios(0, 2), 0.5);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The library's Initialize has already taken its own flags out of the arguments; 9 is the
    // default passed for the number of rounds.
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    // Built after the registered benchmarks have finished, because the destructor of the scene in
    // BM_Ours clears the current world pointer that this constructor sets.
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
    // Looks at where the last round left the spheres. If ours fails, the reference is not checked,
    // and the program ends without a ratio or the pile comparison.
    const bool ok = Resting(ours, "ours") && Resting(ref, "reference");
    if (!ok) return 1;
    bench::PrintRatio("physics_frame", r.Ratios(0, 1), 1.0);
    return ComparePile(rounds) ? 0 : 1;
}
