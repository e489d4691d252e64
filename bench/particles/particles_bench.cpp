// PGEN_Update on 10,000 free particles of one emitter (gravity, 1/60 s
// steps) against the same motion written as a plain loop over float arrays.
// Both sides start from the same particles and must end with the same
// positions, velocities and times; sides alternate in blocks of 20 frames.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/PGENgenerator.h"
#include "gfx/pending/GFXpending.h"
#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"

namespace
{

// Capacity, emitted count and the size that Same insists on all come from this one number, so the
// two sides cannot be sized apart.
constexpr int kParticles = 10000;
// A little longer than 1/60, so each frame yields at least one step: 0.017 * 60 = 1.02 gives 1,
// and about 0.000333 is carried over. After some 49 frames the carry is large enough for a frame
// of two steps.
constexpr float kFrame = 0.017f;
constexpr float kStep = 0.016667f;
constexpr float kHalfStep = 0.008333f;

/// The same motion over plain arrays.
struct Arrays
{
    // Index i is the same particle in all seven vectors. They must stay equally long, since Update
    // takes its count from px alone.
    std::vector<float> px, py, pz, vx, vy, vz, time;
    float gx = 0, gy = 0, gz = 0;
    // Time received but not yet turned into whole steps.
    float remainder = 0;

    // Turns dt into n whole steps and runs all n for one particle before going on to the next.
    // With n = 0 nothing moves and dt just waits in remainder.
    void Update(float dt)
    {
        remainder += dt;
        // The cast drops the fraction: a remainder of 0.0335 gives 2.01, so 2 steps, and about
        // 0.000166 stays behind.
        const int n = int(remainder * 60.0f);
        const float step = float(n) * kStep;
        remainder -= step;
        const float gs = kStep * kHalfStep;
        const size_t count = px.size();
        for (size_t i = 0; i < count; ++i)
        {
            time[i] -= step;
            float x = px[i], y = py[i], z = pz[i], u = vx[i], v = vy[i], w = vz[i];
            for (int k = 0; k < n; ++k)
            {
                // Position takes the half-step gravity term, then the old velocity, and only then
                // does velocity change: x + v*t + g*t*t/2. The additions stay separate and in this
                // order because Same compares floats exactly, and regrouping them could change the
                // rounding.
                x = x + gx * gs, y = y + gy * gs, z = z + gz * gs;
                x = x + u * kStep, y = y + v * kStep, z = z + w * kStep;
                u = u + gx * kStep, v = v + gy * kStep, w = w + gz * kStep;
            }
            px[i] = x, py[i] = y, pz[i] = z, vx[i] = u, vy[i] = v, vz[i] = w;
        }
    }
};

struct Scene
{
    OBJ_tdst_GameObject* object = nullptr;
    PGEN_tdst_Generator* generator = nullptr;
    PGEN_tdst_EmitterList* list = nullptr;
    Arrays arrays;
};

// Built on the first call and then shared by both benchmarks and main, so the frames run by a
// benchmark stay in the particles that main finds.
Scene& TheScene()
{
    static Scene s = [] {
        Scene s;
        MATH_Init();
        PGEN_InstallType();
        // A fixed seed, set before anything is emitted, keeps the start repeatable from run to
        // run.
        CRT_srand(1);
        auto* g = static_cast<PGEN_tdst_Generator*>(OBJ_p_Alloc(sizeof(PGEN_tdst_Generator)));
        GFX_Object_Init(&g->st_Header, GFX_C_Type_ParticleGenerator);
        g->ul_ParticleCapacity = kParticles;
        g->l_EmitterCapacity = 1;
        g->ul_Flags = PGEN_Cul_Active;
        g->uc_Shape = 4;  // ball
        g->af_ShapeSize[0] = 2.0f;
        g->uc_VelocityMode = 2;
        g->f_Angle1 = g->f_Angle2 = 0.5f;
        g->f_SpeedMin = 1.0f, g->f_SpeedMax = 3.0f;
        g->f_WidthMin = g->f_WidthMax = g->f_HeightMin = g->f_HeightMax = 0.1f;
        // Far longer than a run lasts at 0.017 a frame, so particles do not run out and the count
        // can stay at kParticles.
        g->f_LifeBMin = g->f_LifeBMax = 1e6f;
        g->st_Gravity = {0.0f, 0.0f, -9.8f};
        g->ul_SoundKey = 0xFFFFFFFF;
        s.generator = g;
        s.object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        auto* v = static_cast<OBJ_tdst_Visual*>(s.object->pst_Base->p_VisualOrAnim);
        v->pst_GO = GFX_Retain(&g->st_Header);
        s.list = PGEN_CreateEmitterList(v);
        PGEN_Emit(s.object, g, s.list, 0.0f, kParticles, false);
        const PGEN_tdst_Emitter& e = s.list->pst_Emitters[0];
        Arrays& a = s.arrays;
        a.gx = g->st_Gravity.x, a.gy = g->st_Gravity.y, a.gz = g->st_Gravity.z;
        // Copies what the emitter really holds. If it took fewer than asked, the arrays are short
        // too and Same reports it.
        for (int i = 0; i < e.uw_Count; ++i)
        {
            const PGEN_tdst_Particle& p = e.pst_Particles[i];
            a.px.push_back(p.st_Pos.x), a.py.push_back(p.st_Pos.y), a.pz.push_back(p.st_Pos.z);
            a.vx.push_back(p.st_Speed.x), a.vy.push_back(p.st_Speed.y), a.vz.push_back(p.st_Speed.z);
            a.time.push_back(p.f_TimeLeft);
        }
        return s;
    }();
    return s;
}

// Exact comparison with no tolerance. The counts are checked first because the loop indexes both
// sides up to kParticles.
bool Same(const Scene& s)
{
    const PGEN_tdst_Emitter& e = s.list->pst_Emitters[0];
    if (e.uw_Count != kParticles || s.arrays.px.size() != size_t(kParticles)) return false;
    for (int i = 0; i < kParticles; ++i)
    {
        const PGEN_tdst_Particle& p = e.pst_Particles[i];
        const Arrays& a = s.arrays;
        if (p.st_Pos.x != a.px[i] || p.st_Pos.y != a.py[i] || p.st_Pos.z != a.pz[i] || p.st_Speed.x != a.vx[i] ||
            p.st_Speed.y != a.vy[i] || p.st_Speed.z != a.vz[i] || p.f_TimeLeft != a.time[i])
        {
            // Only positions are printed, so when speed or time is what differs the two triples
            // can look alike.
            std::fprintf(stderr, "particle %d: %g %g %g against %g %g %g\n", i, p.st_Pos.x, p.st_Pos.y, p.st_Pos.z,
                         a.px[i], a.py[i], a.pz[i]);
            return false;
        }
    }
    return true;
}

void BM_PGEN_Update(benchmark::State& state)
{
    // Fetched before the loop so that building the scene is not timed.
    Scene& s = TheScene();
    for (auto _ : state) PGEN_Update(s.object, s.generator, s.list, kFrame, false);
}
BENCHMARK(BM_PGEN_Update);

void BM_PlainArrays(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) s.arrays.Update(kFrame);
}
BENCHMARK(BM_PlainArrays);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Read after Initialize, which takes the library's own flags out of argv.
    const int rounds = bench::RoundsFromArgs(argc, argv, 21);
    Scene& s = TheScene();
    // Both sides must have taken the same frames before the checked run:
    // bring the arrays level with the generator's emitter.
    const PGEN_tdst_Emitter& e = s.list->pst_Emitters[0];
    // The library picks an iteration count for each benchmark separately, so by now the two sides
    // have run different numbers of frames.
    for (int i = 0; i < kParticles; ++i)
    {
        const PGEN_tdst_Particle& p = e.pst_Particles[i];
        Arrays& a = s.arrays;
        a.px[i] = p.st_Pos.x, a.py[i] = p.st_Pos.y, a.pz[i] = p.st_Pos.z;
        a.vx[i] = p.st_Speed.x, a.vy[i] = p.st_Speed.y, a.vz[i] = p.st_Speed.z;
        a.time[i] = p.f_TimeLeft;
    }
    // The carried time has to match as well, or the frames with two steps would fall at different
    // moments on the two sides.
    s.arrays.remainder = e.f_UpdateRemainder;
    // Each side runs the same number of 20-frame blocks, which is what lets Same compare them at
    // the end.
    bench::Rounds r = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
        for (int frame = 0; frame < 20; ++frame)
        {
            if (side == 0)
                PGEN_Update(s.object, s.generator, s.list, kFrame, false);
            else
                s.arrays.Update(kFrame);
        }
    });
    if (!Same(s))
    {
        std::fprintf(stderr, "bench_particles: the two sides moved the particles differently\n");
        return 1;
    }
    bench::PrintRatio("plain arrays / PGEN_Update, 10,000 particles", r.Ratios(0, 1), 0.8);
    return 0;
}
