// The particle cloth and the swinging rope against a physics library's soft
// bodies: a 32 x 32 cloth (structural links only, two corners pinned, two
// outer iterations of two stick passes against two position iterations) and
// a rope of 20 movable nodes hanging from a fixed point (three relaxation
// passes against three position iterations), both falling under gravity at
// 60 steps per second with no collision. A block is 120 steps of one side;
// after every block both sides must have fallen and stayed finite. The ratio
// is the reference's time over ours (above 1: ours is faster).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "modifier/MDFcloth.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFrope.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"

namespace
{
// Times 120-step blocks of the engine's cloth and rope modifiers against Bullet soft bodies of the
// same size and spacing. OurCloth and OurRope offer the same Reset, Step and Lowest, which lets
// the Compare template drive either one against a Reference. Each engine side writes a modifier
// list into memory, loads it through the engine's own loader and steps by applying one modifier
// pass. Compare puts a side back in its flat pose before its block and checks the lowest height of
// both after the last round. The maths, modifier descriptors and frame time must be set up before
// any of these objects is built.
constexpr int kSide = 32;
constexpr int kRopeNodes = 20;
constexpr int kSteps = 120;
constexpr int kRounds = 11;
constexpr float kSpacing = 0.1f;

// One game object whose added matrices serve as the particles: the particle at row r and column c
// is matrix r * 32 + c. Every loop here relies on that numbering.
struct OurCloth
{
    OBJ_tdst_GameObject* o = nullptr;
    OurCloth()
    {
        o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject);
        // Makes room for all 1024 matrices before Reset writes positions into them.
        OBJ_SetAddMatrixCount(o, kSide * kSide, false);
        // The start positions are in place before the list is loaded; the reinit at the end of the
        // constructor then runs with the modifier attached.
        Reset();
        contentkit::ClothFields f;
        f.gravity[2] = -10.0f;
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
            {
                uint32_t i = uint32_t(r * kSide + c);
                // Only particles 0 and 31, the two ends of row 0, get the flag 1 that pins them.
                f.particles.push_back({(r == 0 && (c == 0 || c == kSide - 1)) ? 1u : 0u, i, float(c), float(r)});
                // Each particle links back to its left neighbour and to the one in the row before,
                // so no link is made twice: 2 * 32 * 31 = 1984 sticks.
                if (c > 0) f.sticks.push_back({i - 1, i, kSpacing});
                if (r > 0) f.sticks.push_back({i - kSide, i, kSpacing});
            }
        std::string list = contentkit::ModifierList({{18, 0, contentkit::ClothBlock(f, {})}}, {});
        std::vector<LOA_tdst_PendingRef> refs;
        // A list that fails to load ends the program, since stepping an object without its
        // modifier would time nothing useful.
        if (MDF_LoadObjectList(o, reinterpret_cast<const uint8_t*>(list.data()), uint32_t(list.size()), 1, &refs) < 0)
            std::abort();
        MDF_ReinitAll(o);
    }
    ~OurCloth() { OBJ_GameObject_Remove(o, false); }
    MATH_tdst_Matrix* Bones() { return static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrices->p_Entries); }
    // Lays the particles flat at z = 0, so particle 33 goes to (0.1, 0.1, 0), and then
    // reinitialises the modifier on those positions.
    void Reset()
    {
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                Bones()[r * kSide + c].T = MATH_tdst_Vector{kSpacing * float(c), kSpacing * float(r), 0.0f};
        MDF_ReinitAll(o);
    }
    void Step() { MDF_ApplyFlagged(o, MDF_Cul_DisplayPass); }
    float Lowest()
    {
        // Starting from 0 means that a cloth which stays level or rises reports 0, which Check
        // rejects.
        float z = 0;
        for (int i = 0; i < kSide * kSide; ++i) z = std::min(z, Bones()[i].T.z);
        return z;
    }
};

// The nodes are separate game objects reached through the owner's group. That group and its node
// array are members of this struct, so an OurRope must not be moved or copied while the owner
// points at them.
struct OurRope
{
    OBJ_tdst_GameObject* owner = nullptr;
    OBJ_tdst_GameObject* nodes[kRopeNodes] = {};
    GRP_tdst_Group group{};
    OurRope()
    {
        owner = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
        for (OBJ_tdst_GameObject*& n : nodes) n = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
        group = GRP_tdst_Group{nodes, kRopeNodes};
        owner->pst_Extended->pst_Group = &group;
        contentkit::RopeFields f;
        f.segmentLength = kSpacing;
        f.gravity[2] = -10.0f;
        f.damping = 0.0f;
        f.stiffness = 0.0f;
        for (int i = 0; i < kRopeNodes; ++i) f.nodes.push_back({0, uint32_t(i)});
        std::string list = contentkit::ModifierList({{20, 0, contentkit::RopeBlock(f, {})}}, {});
        std::vector<LOA_tdst_PendingRef> refs;
        if (MDF_LoadObjectList(owner, reinterpret_cast<const uint8_t*>(list.data()), uint32_t(list.size()), 2,
                               &refs) < 0)
            std::abort();
        Reset();
    }
    ~OurRope()
    {
        // Detaches the group before the owner is removed, because its storage belongs to this
        // struct; the nodes are then removed one by one.
        owner->pst_Extended->pst_Group = nullptr;
        OBJ_GameObject_Remove(owner, false);
        for (OBJ_tdst_GameObject* n : nodes) OBJ_GameObject_Remove(n, false);
    }
    void Reset()
    {
        // Node 0 starts one spacing from the origin, at x = 0.1, and node 19 at x = 2.0, the far
        // end of the reference rope.
        for (int i = 0; i < kRopeNodes; ++i) nodes[i]->pst_Matrices->T = MATH_tdst_Vector{kSpacing * float(i + 1), 0, 0};
        MDF_ReinitAll(owner);
    }
    // The rope is stepped by the engine pass, whereas the cloth uses the display pass.
    void Step() { MDF_ApplyFlagged(owner, MDF_Cul_EnginePass); }
    float Lowest()
    {
        float z = 0;
        for (OBJ_tdst_GameObject* n : nodes) z = std::min(z, n->pst_Matrices->T.z);
        return z;
    }
};

/// The reference world with one soft body.
struct Reference
{
    // Declaration order matters: the dispatcher takes the configuration and the world takes all
    // four objects before it, so they must be built earlier and destroyed later than the world.
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btSoftBody* body = nullptr;
    bool cloth;

    explicit Reference(bool isCloth) : cloth(isCloth)
    {
        world.setGravity(btVector3(0, 0, -10));
        btSoftBodyWorldInfo& info = world.getWorldInfo();
        // Soft bodies read gravity from this block and not from the world's own setting, so it has
        // to be given twice.
        info.m_gravity = btVector3(0, 0, -10);
        info.m_broadphase = &broadphase;
        info.m_dispatcher = &dispatcher;
        info.m_sparsesdf.Initialize();
        Reset();
    }
    ~Reference()
    {
        world.removeSoftBody(body);
        delete body;
    }
    void Reset()
    {
        // The body is still null on the call from the constructor. Later calls must take the old
        // body out of the world before deleting it, or the world would keep a dangling pointer.
        if (body)
        {
            world.removeSoftBody(body);
            delete body;
        }
        btSoftBodyWorldInfo& info = world.getWorldInfo();
        if (cloth)
        {
            float e = kSpacing * float(kSide - 1);
            // The bits 1 and 2 pin the first two corners, (0, 0, 0) and (3.1, 0, 0), matching our
            // pinned particles; the final false leaves out diagonal links.
            body = btSoftBodyHelpers::CreatePatch(info, btVector3(0, 0, 0), btVector3(e, 0, 0), btVector3(0, e, 0),
                                                  btVector3(e, e, 0), kSide, kSide, 1 + 2, false);
            body->m_cfg.piterations = 2;
        }
        else
        {
            // CreateRope makes two nodes more than the resolution it is given, so 19 yields 21.
            // Pinning the first leaves 20 movable nodes, 0.1 apart.
            body = btSoftBodyHelpers::CreateRope(info, btVector3(0, 0, 0), btVector3(kSpacing * kRopeNodes, 0, 0),
                                                 kRopeNodes - 1, 1);
            body->m_cfg.piterations = 3;
        }
        body->m_cfg.collisions = 0;
        body->m_cfg.kDP = 0;
        world.addSoftBody(body);
    }
    // With zero substeps Bullet advances exactly one step of the given length instead of dividing
    // the time into fixed steps.
    void Step() { world.stepSimulation(1.0f / 60.0f, 0); }
    float Lowest()
    {
        float z = 0;
        for (int i = 0; i < body->m_nodes.size(); ++i) z = std::min(z, float(body->m_nodes[i].m_x.z()));
        return z;
    }
};

void Check(const char* what, float lowest)
{
    // The finite test is needed as well because minus infinity would pass as a fall.
    if (!(lowest < -0.05f) || !std::isfinite(lowest))
    {
        std::fprintf(stderr, "%s did not fall (%f)\n", what, double(lowest));
        std::abort();
    }
}

// The cloth argument only selects the reference body, so it must agree with the type given as
// Ours.
template <class Ours>
void Compare(const char* name, bool cloth, int rounds)
{
    Ours ours;
    Reference ref(cloth);
    bench::Rounds r = bench::Alternate(
        2, rounds,
        [&](size_t side) {
            if (side == 0)
                ours.Reset();
            else
                ref.Reset();
        },
        [&](size_t side) {
            for (int s = 0; s < kSteps; ++s)
            {
                if (side == 0)
                    ours.Step();
                else
                    ref.Step();
            }
        });
    // A side is reset only just before its own block, so at this point both still hold the pose
    // their last block ended in.
    Check("ours", ours.Lowest());
    Check("reference", ref.Lowest());
    std::printf("%s: ours %.3f ms, reference %.3f ms per %d steps\n", name, r.MedianWall(0) * 1e3,
                r.MedianWall(1) * 1e3, kSteps);
    bench::PrintRatio(name, r.Ratios(0, 1), 1.0);
}

void BM_ClothStep(benchmark::State& state)
{
    // Nothing resets this cloth between iterations, so it keeps moving on from wherever the
    // previous step left it, unlike the blocks in Compare.
    OurCloth c;
    for (auto _ : state) c.Step();
}
BENCHMARK(BM_ClothStep);
}  // namespace

int main(int argc, char** argv)
{
    MATH_Init();
    MDF_InitDescriptors();
    // Our Step functions take no time argument, so the frame length is set here to match the
    // reference's 1/60 s.
    TIM_gf_FrameTime = 1.0f / 60.0f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    int rounds = bench::RoundsFromArgs(argc, argv, kRounds);
    Compare<OurCloth>("softbody cloth 32x32", true, rounds);
    Compare<OurRope>("softbody rope 20", false, rounds);
    return 0;
}
