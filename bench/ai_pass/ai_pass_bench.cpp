// The AI pass over 2,000 objects read through the object reader, each owning
// an instance of a kit-built model whose one track adds 1 to a counter
// variable: once as interpreted nodes, once as a compiled script bound by the
// track file's key. Against the same work as a plain C++ loop over the same
// objects and variable buffers (active AI objects of the world, their
// instance's counter). A block runs 50 passes; blocks alternate with the
// order reversed every round; after every block each counter must equal the
// plain loop's count, and a mismatch ends the program.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIeval.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"
#include "support/BenchContainer.h"
#include "support/BenchSupport.h"

namespace
{
constexpr int kObjects = 2000;
constexpr int kPasses = 50;
constexpr uint32_t kIdentity = 0x1000 | 0x2000 | 0x20;  // base, extended, AI
constexpr uint32_t kCompiledTrackKey = 0x3E00F001u;

/// The compiled track: counter += 1 on the running instance's buffer.
int CountingTrack()
{
    int32_t v;
    std::memcpy(&v, AI_gpst_CurrentInstance->puc_Variables, 4);
    ++v;
    std::memcpy(AI_gpst_CurrentInstance->puc_Variables, &v, 4);
    return AI_Cl_CompiledDone;
}

constexpr CompiledEntry kRows[] = {{kCompiledTrackKey, &CountingTrack}};
constexpr AI_tdst_CompiledTable kTable{"bench", kRows, 1};
const AI_tdst_CompiledTable* const kTables[] = {&kTable, nullptr};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench_ai_pass: %s\n", what);
    std::exit(1);
}

/// Writes one model (variables, track, instance) and kObjects objects naming
/// the instance; answers the object keys.
std::vector<uint32_t> WriteModel(contentkit::ContainerWriter& kit, uint32_t base, bool compiled)
{
    using contentkit::AiNode;
    const contentkit::AiWriter ai;
    const uint32_t modelKey = base, varsKey = base + 1, instanceKey = base + 2;
    const uint32_t trackKey = compiled ? kCompiledTrackKey : base + 3;
    contentkit::AiVars vars;
    vars.variables = {{"counter", 0x21, 0, 1, {0}}};
    vars.initTracks[0] = trackKey;
    contentkit::AiFunction track;
    // counter += 1; a compiled track's file holds no nodes: the script runs instead.
    if (!compiled) track.nodes = {AiNode{0, 0x21, 0, 0x14}, AiNode{1, 0x21, 0, 0x01}, AiNode{0, 0x899, 0, 0x02}};
    kit.AddFile(trackKey, ai.Function(track));
    kit.AddFile(varsKey, ai.Vars(vars));
    kit.AddFile(modelKey, ai.Model({{varsKey, ".ova"}, {trackKey, ".ofc"}}));
    kit.AddFile(instanceKey, ai.Instance(modelKey, 0));
    contentkit::Gao gao;
    gao.identity = kIdentity;
    gao.matrix.type = 2;
    gao.ext.aiKey = instanceKey;
    std::vector<uint32_t> keys;
    for (int i = 0; i < kObjects; ++i)
    {
        gao.matrix.t[0] = float(i % 50), gao.matrix.t[1] = float(i / 50);
        keys.push_back(base + 0x100 + uint32_t(i));
        kit.AddFile(keys.back(), contentkit::WriteGao(gao, false));
    }
    return keys;
}

/// A world of kObjects objects of one model, read through the object reader.
struct PassWorld
{
    WOR_tdst_World world{};
    std::vector<OBJ_tdst_GameObject*> objects;

    explicit PassWorld(const std::vector<uint32_t>& keys)
    {
        WOR_World_Init(&world, uint32_t(keys.size()) + 16, true);
        WOR_gpst_CurrentWorld = &world;
        objects = bench::LoadObjects(&world, keys, "bench_ai_pass", [](OBJ_tdst_GameObject* o) {
            if (!o->pst_Extended || !o->pst_Extended->pst_AI) Fail("an object or its instance was not read");
        });
        OBJ_World_ResolveLoadedObjects(&world);
        OBJ_World_MarkLive(&world);
        for (OBJ_tdst_GameObject* o : objects)
            if (!o->pst_Extended->pst_AI->puc_Variables) Fail("an instance was not prepared");
        WOR_gpst_CurrentWorld = nullptr;
    }
    ~PassWorld()
    {
        for (OBJ_tdst_GameObject* o : objects)
        {
            WOR_World_DeactivateObject(o, &world);
            WOR_World_RemoveObject(&world, o);
            OBJ_GameObject_Remove(o, false);
        }
        WOR_World_Close(&world);
    }

    void Passes()
    {
        WOR_gpst_CurrentWorld = &world;
        for (int p = 0; p < kPasses; ++p)
        {
            TIM_gf_Time += TIM_gf_FrameTime;
            AI_RunWorld(&world);
        }
        WOR_gpst_CurrentWorld = nullptr;
    }
};

int32_t Counter(const OBJ_tdst_GameObject* o)
{
    int32_t v;
    std::memcpy(&v, o->pst_Extended->pst_AI->puc_Variables, 4);
    return v;
}

/// The plain loop: the same objects' counters, the same count of passes.
void PlainPasses(std::vector<OBJ_tdst_GameObject*>& objects)
{
    for (int p = 0; p < kPasses; ++p)
        for (OBJ_tdst_GameObject* o : objects)
        {
            uint8_t* vars = o->pst_Extended->pst_AI->puc_Variables;
            int32_t v;
            std::memcpy(&v, vars, 4);
            ++v;
            std::memcpy(vars, &v, 4);
        }
    benchmark::ClobberMemory();
}

struct Scene
{
    std::string path;
    PassWorld* interpreted = nullptr;
    PassWorld* compiled = nullptr;
    PassWorld* plain = nullptr;  // a third copy the plain loop counts on

    Scene()
    {
        MATH_Init();
        kootest::AIPrepare();
        AI_BuildCompiledFunctionsFrom(kTables);
        contentkit::ContainerWriter kit;
        const std::vector<uint32_t> interpretedKeys = WriteModel(kit, 0x3E001000u, false);
        const std::vector<uint32_t> compiledKeys = WriteModel(kit, 0x3E005000u, true);
        path = bench::MakeTempFile("/dev/shm", "bench_ai_pass", ".BF");
        const std::string bytes = kit.Build();
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Fail("cannot write the container");
        std::fclose(f);
        BIG_Open(path.c_str());
        LOA_InitAddressTables();
        TIM_gf_FrameTime = 1.0f / 60.0f;
        interpreted = new PassWorld(interpretedKeys);
        LOA_ClearAddressTables();
        LOA_InitAddressTables();
        compiled = new PassWorld(compiledKeys);
        LOA_ClearAddressTables();
        LOA_InitAddressTables();
        plain = new PassWorld(interpretedKeys);
        if (compiled->objects[0]->pst_Extended->pst_AI->pst_Model->pst_VarDes->apst_InitTracks[0]
                ->pfn_CompiledFunction != &CountingTrack)
            Fail("the compiled track is not bound to the script");
    }
    ~Scene()
    {
        delete interpreted;
        delete compiled;
        delete plain;
        LOA_ClearAddressTables();
        BIG_Close();
        bench::RemoveTempFile(path);
    }

    PassWorld* Side(size_t side) const { return side == 0 ? interpreted : side == 1 ? compiled : plain; }

    /// Every counter of a side's world equals the passes it has counted.
    void Check(size_t side, int32_t expected) const
    {
        for (const OBJ_tdst_GameObject* o : Side(side)->objects)
            if (Counter(o) != expected)
            {
                std::fprintf(stderr, "bench_ai_pass: side %zu counter %d, expected %d\n", side, Counter(o), expected);
                std::exit(1);
            }
    }
};

Scene& TheScene()
{
    static Scene s;
    return s;
}

void BM_PassInterpreted(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) s.interpreted->Passes();
}
BENCHMARK(BM_PassInterpreted);

void BM_PassCompiled(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) s.compiled->Passes();
}
BENCHMARK(BM_PassCompiled);

void BM_PlainLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) PlainPasses(s.plain->objects);
}
BENCHMARK(BM_PlainLoop);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 11);
    Scene& s = TheScene();
    // The absolute runs above counted different numbers of passes: start the
    // comparison from a common count.
    for (PassWorld* w : {s.interpreted, s.compiled, s.plain})
        for (OBJ_tdst_GameObject* o : w->objects) std::memset(o->pst_Extended->pst_AI->puc_Variables, 0, 4);
    int32_t done[3] = {0, 0, 0};
    // Each side's counters are compared with its count before each of its
    // blocks (untimed) and once more at the end.
    bench::Rounds r = bench::Alternate(
        3, rounds < 5 ? 5 : rounds, [&](size_t side) { s.Check(side, done[side]); },
        [&](size_t side) {
            if (side == 0) s.interpreted->Passes();
            if (side == 1) s.compiled->Passes();
            if (side == 2) PlainPasses(s.plain->objects);
            done[side] += kPasses;
        });
    for (size_t side = 0; side < 3; ++side) s.Check(side, done[side]);
    bench::PrintRatio("ai_pass_compiled", r.Ratios(1, 2), 0.67);
    bench::PrintRatio("ai_pass_interpreted", r.Ratios(0, 2), 0.05);
    return 0;
}
