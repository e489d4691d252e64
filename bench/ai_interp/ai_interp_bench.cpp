// The node interpreter against the same logic as a plain C++ loop and, as a
// reference, the same program in Lua 5.4. 1,000 instances each run one
// 41-node list per frame through the engine's node loop, with the handlers
// the fix-up caches beside a loaded list (integer arithmetic, a comparison
// and a jump, a local array, a float product, a vector field, an
// increment); a block runs 50 frames over all instances. Blocks alternate with the order reversed
// every round; after every block the instances' variables are compared with
// the plain loop's, and a mismatch ends the program.

#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIeval.h"
#include "ai/AIinterp.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "support/AIAssembler.h"
#include "support/BenchSupport.h"

namespace
{
constexpr int kInstances = 1000;
constexpr int kFrames = 50;
// Instance variables: i (int) at 0, acc (int) at 4, f (float) at 8, v (vector) at 12.
constexpr uint32_t kVarBytes = 24;

struct Vars
{
    int32_t i, acc;
    float f;
    float v[3];
};
static_assert(sizeof(Vars) == kVarBytes);

AI_tdst_Function* Program(kootest::AINodeAssembler& a)
{
    using namespace ai;
    a.Const(4).Const(1).ArrayDecl(0, Int);                                          // int arr[4]
    a.Var(4, Int).Var(0, Int).Const(3).Key(Mul).Key(AddAssign);                     // acc += i * 3
    a.Var(4, Int).Const(1000).Key(Greater).JumpTo(JumpIfFalse, "small");           // if (acc > 1000)
    a.Var(4, Int).Var(4, Int).Const(1000).Key(Sub).Key(Assign);                     //   acc = acc - 1000
    a.Label("small");
    a.Var(0, Int).Const(3).Key(And).LocalArray(1, 0, Int).Var(4, Int).Key(Assign);  // arr[i & 3] = acc
    a.Var(8, Float).Var(0, Int).Const(3).Key(And).LocalArray(1, 0, Int);           // f = arr[i & 3] * 0.5
    a.ConstF(0.5f).Key(Mul).Key(Assign);
    a.Var(4, Int).Const(1).Key(XorAssign);                                          // acc ^= 1
    a.Var(12, Vector).Field(0x201).Var(8, Float).Key(Assign);                       // v.y = f
    a.Var(0, Int).Key(Increment);                                                   // i++
    return a.Finish();
}

void NativeFrame(Vars& s, int32_t arr[4])
{
    s.acc += s.i * 3;
    if (s.acc > 1000) s.acc = s.acc - 1000;
    arr[s.i & 3] = s.acc;
    s.f = float(arr[s.i & 3]) * 0.5f;
    s.acc ^= 1;
    s.v[1] = s.f;
    ++s.i;
}

const char* kLua = R"(
function run(insts, frames)
  local arr = {0, 0, 0, 0}
  for frame = 1, frames do
    for k = 1, #insts do
      local s = insts[k]
      s.acc = s.acc + s.i * 3
      if s.acc > 1000 then s.acc = s.acc - 1000 end
      arr[(s.i & 3) + 1] = s.acc
      s.f = arr[(s.i & 3) + 1] * 0.5
      s.acc = s.acc ~ 1
      s.vy = s.f
      s.i = s.i + 1
    end
  end
end
)";

struct Sides
{
    std::vector<AI_tdst_Instance> ai = std::vector<AI_tdst_Instance>(kInstances);
    std::vector<Vars> aiVars = std::vector<Vars>(kInstances), native = std::vector<Vars>(kInstances);
    kootest::AINodeAssembler assembler;
    AI_tdst_Function* program = nullptr;
    std::vector<AI_tdpfn_Eval> handlers;
    lua_State* L = nullptr;

    Sides()
    {
        kootest::AIPrepare();
        program = Program(assembler);
        // The handlers the fix-up caches beside a loaded list.
        handlers.resize(program->ul_NbNodes);
        program->ppfn_Handlers = handlers.data();
        AI_DecodeNodes(program);
        for (int k = 0; k < kInstances; ++k)
        {
            ai[size_t(k)] = AI_tdst_Instance{};
            ai[size_t(k)].puc_Variables = reinterpret_cast<uint8_t*>(&aiVars[size_t(k)]);
            ai[size_t(k)].ul_VariableSize = kVarBytes;
        }
        L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_dostring(L, kLua) != LUA_OK) Fail(lua_tostring(L, -1));
    }
    ~Sides() { lua_close(L); }

    static void Fail(const char* what)
    {
        std::fprintf(stderr, "ai_interp: %s\n", what);
        std::exit(1);
    }

    void Reset()
    {
        for (int k = 0; k < kInstances; ++k) aiVars[size_t(k)] = native[size_t(k)] = Vars{k, 0, 0.0f, {}};
        lua_newtable(L);
        for (int k = 0; k < kInstances; ++k)
        {
            lua_newtable(L);
            lua_pushinteger(L, k), lua_setfield(L, -2, "i");
            lua_pushinteger(L, 0), lua_setfield(L, -2, "acc");
            lua_pushnumber(L, 0), lua_setfield(L, -2, "f");
            lua_pushnumber(L, 0), lua_setfield(L, -2, "vy");
            lua_rawseti(L, -2, k + 1);
        }
        lua_setglobal(L, "insts");
    }

    void RunInterpreter()
    {
        for (int frame = 0; frame < kFrames; ++frame)
            for (AI_tdst_Instance& instance : ai)
            {
                AI_gpst_CurrentInstance = AI_gpst_FuncInstance = &instance;
                AI_gi_StackDepth = AI_gi_StackOffset = 0;
                AI_tdst_Node* cursor = nullptr;
                AI_RunTrack(program, &cursor, 0, 0);
            }
    }

    void RunNative()
    {
        int32_t arr[4] = {};
        for (int frame = 0; frame < kFrames; ++frame)
            for (Vars& s : native)
            {
                NativeFrame(s, arr);
                benchmark::DoNotOptimize(arr);
            }
    }

    void RunLua()
    {
        lua_getglobal(L, "run");
        lua_getglobal(L, "insts");
        lua_pushinteger(L, kFrames);
        if (lua_pcall(L, 2, 0, 0) != LUA_OK) Fail(lua_tostring(L, -1));
    }

    double LuaField(int k, const char* name)
    {
        lua_getglobal(L, "insts");
        lua_rawgeti(L, -1, k + 1);
        lua_getfield(L, -1, name);
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 3);
        return v;
    }

    /// The side's block ran the same frames from the same start as the
    /// plain loop (run again here, untimed).
    void Check(size_t side)
    {
        if (side == 1) return;
        for (int k = 0; k < kInstances; ++k) native[size_t(k)] = Vars{k, 0, 0.0f, {}};
        RunNative();
        for (int k = 0; k < kInstances; ++k)
        {
            const Vars& n = native[size_t(k)];
            const Vars& a = aiVars[size_t(k)];
            bool same = true;
            if (side == 0) same = a.i == n.i && a.acc == n.acc && a.f == n.f && a.v[1] == n.v[1];
            if (side == 2)
                same = LuaField(k, "i") == n.i && LuaField(k, "acc") == n.acc && LuaField(k, "f") == n.f &&
                       LuaField(k, "vy") == n.v[1];
            if (!same) Fail(("final variables differ for instance " + std::to_string(k)).c_str());
        }
    }
};

Sides& TheSides()
{
    static Sides s;
    return s;
}

void BM_Interpreter(benchmark::State& state)
{
    Sides& s = TheSides();
    s.Reset();
    for (auto _ : state) s.RunInterpreter();
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames * kInstances);
}

void BM_Native(benchmark::State& state)
{
    Sides& s = TheSides();
    s.Reset();
    for (auto _ : state) s.RunNative();
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames * kInstances);
}

void BM_Lua(benchmark::State& state)
{
    Sides& s = TheSides();
    s.Reset();
    for (auto _ : state) s.RunLua();
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames * kInstances);
}

BENCHMARK(BM_Interpreter);
BENCHMARK(BM_Native);
BENCHMARK(BM_Lua);

int Rounds(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) return std::max(5, std::atoi(argv[i] + 9));
    return 9;
}
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = Rounds(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Sides& s = TheSides();
    s.Reset();
    // Sides: 0 the interpreter, 1 the plain loop, 2 Lua. Each block runs its
    // side from the start; the plain loop's result is the reference.
    // The result of a block is checked before the next one starts (untimed).
    size_t last = 3;
    const bench::Rounds r = bench::Alternate(
        3, rounds,
        [&](size_t side) {
            if (last < 3) s.Check(last);
            s.Reset();
            last = side;
        },
        [&](size_t side) {
            if (side == 0) s.RunInterpreter();
            if (side == 1) s.RunNative();
            if (side == 2) s.RunLua();
        });
    s.Check(last);
    bench::PrintRatio("ai_interp_native", r.Ratios(0, 1), 0.05);
    bench::PrintRatio("ai_interp_lua", r.Ratios(0, 2), 0.5);
    return 0;
}
