// The node interpreter against the same programs in Lua 5.4. 1,000
// instances each run one node list per frame through the engine's node loop,
// with the handlers the fix-up caches beside a loaded list; a block runs 50
// frames over all instances from the same start. Two programs:
// - "arith": a 41-node list of integer arithmetic, a comparison and a jump,
//   a local array, a float product, a vector field and an increment (the
//   steps the interpreter fuses);
// - "content": what content scripts are made of, written as their compiler
//   writes it and not shaped to the fused steps: a dynamic-function call
//   with two parameters and a result, a switch over a four-state variable
//   (a chain of tests and jumps), vector field reads and writes, an element
//   of an instance array, and the array functions that set, test and toggle
//   bits and find a value.
// The Lua side runs the same program over entity tables, one Lua call per
// block, with the array functions written in Lua. Blocks alternate with the
// order reversed every round; the ratio is taken from the CPU time of the
// measuring thread. Every value used is exact in single and double
// precision, so after every block each instance's variables must equal its
// Lua entity's: a difference ends the program without a ratio.

#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "ai_interp: %s\n", what.c_str());
    std::exit(1);
}

// ---------------------------------------------------------------- arith

// Instance variables: i (int) at 0, acc (int) at 4, f (float) at 8, v (vector) at 12.
struct ArithVars
{
    int32_t i, acc;
    float f;
    float v[3];
};

void ArithProgram(kootest::AINodeAssembler& a)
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
}

const char* const kArithLua = R"(
function arith_run(insts, frames)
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

function arith_make(count)
  local insts = {}
  for k = 1, count do insts[k] = {i = k - 1, acc = 0, f = 0.0, vy = 0.0} end
  return insts
end
)";

// ---------------------------------------------------------------- content

// Instance variables: state, counter, energy, position, velocity, a bit
// array of two words (flags) and an array of four integers (history), each
// array behind its dimension word.
struct ContentVars
{
    int32_t state, counter;
    float energy;
    float pos[3], vel[3];
    int32_t flagsDim;
    uint32_t flags[2];
    int32_t histDim;
    int32_t hist[4];
};
static_assert(sizeof(ContentVars) == 68);
constexpr int32_t kState = 0, kCounter = 4, kEnergy = 8, kPos = 12, kVel = 24, kFlags = 36, kHist = 48;
constexpr uint16_t kX = 0x200, kY = 0x201;
constexpr uint16_t kSetBit = 0x290b, kTestBit = 0x290f, kToggleBit = 0x2910, kFindInteger = 0x291b;

/// Dynamic function 0, Charge(a, c): a + (c & 3) * 0.25.
void ChargeBody(kootest::AINodeAssembler& a)
{
    using namespace ai;
    a.BodyStart(0);
    a.Local(4, Int).Key(TakeParam).Key(Assign);    // c (pushed last)
    a.Local(0, Float).Key(TakeParam).Key(Assign);  // a
    a.Local(0, Float).Local(4, Int).Const(3).Key(And).ConstF(0.25f).Key(Mul).Key(Add).Key(PushParam);
    a.BodyEnd();
}

void ContentProgram(kootest::AINodeAssembler& a)
{
    using namespace ai;
    a.Var(kCounter, Int).Var(kCounter, Int).Const(1).Key(Add).Key(Assign);  // counter = counter + 1
    // energy = Charge(energy, counter)
    a.Var(kEnergy, Float).Call(0).Var(kEnergy, Float).Key(PushParam).Var(kCounter, Int).Key(PushParam).EndArgs();
    a.Key(TakeParam).Key(Assign);
    // switch (state)
    a.Var(kState, Int).Const(0).Key(Equal).JumpTo(JumpIfFalse, "case1");
    a.Var(kVel, Vector).Field(kX).ConstF(1.0f).Key(Assign);  // vel.x = 1
    a.Var(kCounter, Int).Const(7).Key(And).Const(0).Key(Equal).JumpTo(JumpIfFalse, "end");
    a.Var(kState, Int).Const(1).Key(Assign).JumpTo(Jump, "end");
    a.Label("case1");
    a.Var(kState, Int).Const(1).Key(Equal).JumpTo(JumpIfFalse, "case2");
    a.Var(kVel, Vector).Field(kY).Var(kVel, Vector).Field(kY).ConstF(0.5f).Key(Add).Key(Assign);  // vel.y += 0.5
    a.Var(kFlags, Int).Var(kCounter, Int).Const(63).Key(And).Func(kSetBit);  // SetBit(flags, counter & 63)
    a.Var(kEnergy, Float).ConstF(10.0f).Key(Greater).JumpTo(JumpIfFalse, "end");
    a.Var(kState, Int).Const(2).Key(Assign).JumpTo(Jump, "end");
    a.Label("case2");
    a.Var(kState, Int).Const(2).Key(Equal).JumpTo(JumpIfFalse, "case3");
    a.Var(kVel, Vector).Field(kX).Var(kVel, Vector).Field(kX).Key(Negate).Key(Assign);  // vel.x = -vel.x
    a.Var(kCounter, Int).Const(3).Key(And).VarArray(1, kHist, Int).Var(kState, Int).Key(Assign);  // hist[c & 3] = state
    a.Var(kEnergy, Float).Var(kEnergy, Float).ConstF(10.0f).Key(Sub).Key(Assign);                // energy -= 10
    a.Var(kState, Int).Const(3).Key(Assign).JumpTo(Jump, "end");
    a.Label("case3");
    a.Var(kFlags, Int).Const(5).Func(kTestBit).JumpTo(JumpIfFalse, "clear");  // if TestBit(flags, 5)
    a.Var(kFlags, Int).Const(5).Func(kToggleBit);                             //   ToggleBit(flags, 5)
    a.Label("clear");
    a.Var(kState, Int).Const(0).Key(Assign);
    a.Label("end");
    // pos += vel * 0.25 (x and y)
    for (uint16_t field : {kX, kY})
    {
        a.Var(kPos, Vector).Field(field).Var(kPos, Vector).Field(field);
        a.Var(kVel, Vector).Field(field).ConstF(0.25f).Key(Mul).Key(Add).Key(Assign);
    }
    // counter = counter + FindInteger(hist, 4, 2)
    a.Var(kCounter, Int).Var(kCounter, Int).Var(kHist, Int).Const(4).Const(2).Func(kFindInteger).Key(Add);
    a.Key(Assign);
    ChargeBody(a);
}

const char* const kContentLua = R"(
local function charge(a, c) return a + (c & 3) * 0.25 end
local function setbit(arr, b)
  local w = (b >> 5) + 1
  arr[w] = arr[w] | (1 << (b & 31))
end
local function testbit(arr, b) return (arr[(b >> 5) + 1] >> (b & 31)) & 1 ~= 0 end
local function togglebit(arr, b)
  local w = (b >> 5) + 1
  arr[w] = arr[w] ~ (1 << (b & 31))
end
local function find(arr, n, v)
  for i = 1, n do
    if arr[i] == v then return i - 1 end
  end
  return -1
end

function content_run(insts, frames)
  for frame = 1, frames do
    for k = 1, #insts do
      local s = insts[k]
      s.counter = s.counter + 1
      s.energy = charge(s.energy, s.counter)
      local state = s.state
      if state == 0 then
        s.vel.x = 1.0
        if s.counter & 7 == 0 then s.state = 1 end
      elseif state == 1 then
        s.vel.y = s.vel.y + 0.5
        setbit(s.flags, s.counter & 63)
        if s.energy > 10 then s.state = 2 end
      elseif state == 2 then
        s.vel.x = -s.vel.x
        s.hist[(s.counter & 3) + 1] = s.state
        s.energy = s.energy - 10
        s.state = 3
      else
        if testbit(s.flags, 5) then togglebit(s.flags, 5) end
        s.state = 0
      end
      s.pos.x = s.pos.x + s.vel.x * 0.25
      s.pos.y = s.pos.y + s.vel.y * 0.25
      s.counter = s.counter + find(s.hist, 4, 2)
    end
  end
end

function content_make(count)
  local insts = {}
  for k = 1, count do
    insts[k] = {state = (k - 1) % 4, counter = k - 1, energy = 0.0, pos = {x = 0.0, y = 0.0, z = 0.0},
                vel = {x = 0.0, y = 0.0, z = 0.0}, flags = {0, 0}, hist = {0, 0, 0, 0}}
  end
  return insts
end
)";

// ---------------------------------------------------------------- the two sides of one program

/// One program on both sides: the node list over instance buffers, and the
/// same program in Lua over entity tables.
class Program
{
public:
    Program(const char* name, uint32_t varBytes, void (*build)(kootest::AINodeAssembler&), int dynFunctions,
            const char* lua)
        : m_Name(name), m_VarBytes(varBytes), m_Buffers(size_t(kInstances) * varBytes)
    {
        if (dynFunctions) m_DynTable = std::make_unique<kootest::AIDynTable>(dynFunctions);
        build(m_Assembler);
        m_Function = m_Assembler.Finish();
        // The handlers the fix-up caches beside a loaded list.
        m_Handlers.resize(m_Function->ul_NbNodes);
        m_Function->ppfn_Handlers = m_Handlers.data();
        AI_DecodeNodes(m_Function);
        m_Instances.resize(kInstances);
        for (int k = 0; k < kInstances; ++k)
        {
            m_Instances[size_t(k)] = AI_tdst_Instance{};
            m_Instances[size_t(k)].puc_Variables = Vars(k);
            m_Instances[size_t(k)].ul_VariableSize = varBytes;
        }
        m_L = luaL_newstate();
        luaL_openlibs(m_L);
        if (luaL_dostring(m_L, lua) != LUA_OK) Fail(lua_tostring(m_L, -1));
    }
    virtual ~Program() { lua_close(m_L); }
    const std::string& Name() const { return m_Name; }

    /// Both sides back to their start (untimed).
    void Reset()
    {
        for (int k = 0; k < kInstances; ++k) Start(k, Vars(k));
        lua_getglobal(m_L, (m_Name + "_make").c_str());
        lua_pushinteger(m_L, kInstances);
        if (lua_pcall(m_L, 1, 1, 0) != LUA_OK) Fail(lua_tostring(m_L, -1));
        lua_setglobal(m_L, "insts");
    }

    void RunInterpreter()
    {
        for (int frame = 0; frame < kFrames; ++frame)
            for (AI_tdst_Instance& instance : m_Instances)
            {
                AI_gpst_CurrentInstance = AI_gpst_FuncInstance = &instance;
                AI_gi_StackDepth = AI_gi_StackOffset = 0;
                AI_tdst_Node* cursor = nullptr;
                AI_RunTrack(m_Function, &cursor, 0, 0);
            }
    }

    void RunLua()
    {
        lua_getglobal(m_L, (m_Name + "_run").c_str());
        lua_getglobal(m_L, "insts");
        lua_pushinteger(m_L, kFrames);
        if (lua_pcall(m_L, 2, 0, 0) != LUA_OK) Fail(lua_tostring(m_L, -1));
    }

    /// After a block of each side from the same start: every instance's
    /// variables equal its entity's.
    void Check()
    {
        lua_getglobal(m_L, "insts");
        for (int k = 0; k < kInstances; ++k)
        {
            lua_rawgeti(m_L, -1, k + 1);
            if (!Same(k, Vars(k))) Fail(m_Name + ": instance " + std::to_string(k) + " ended otherwise than in Lua");
            lua_pop(m_L, 1);
        }
        lua_pop(m_L, 1);
    }

protected:
    /// Writes instance k's starting variables.
    virtual void Start(int k, uint8_t* vars) = 0;
    /// With entity k on top of the Lua stack.
    virtual bool Same(int k, const uint8_t* vars) = 0;

    /// Field of the table at index (a negative index counts from the top).
    double Number(int index, const char* field)
    {
        lua_getfield(m_L, index, field);
        const double v = lua_tonumber(m_L, -1);
        lua_pop(m_L, 1);
        return v;
    }
    /// Element i (from 1) of the table field of the entity on top.
    lua_Integer Element(const char* field, int i)
    {
        lua_getfield(m_L, -1, field);
        lua_rawgeti(m_L, -1, i);
        const lua_Integer v = lua_tointeger(m_L, -1);
        lua_pop(m_L, 2);
        return v;
    }
    double SubField(const char* table, const char* field)
    {
        lua_getfield(m_L, -1, table);
        const double v = Number(-1, field);
        lua_pop(m_L, 1);
        return v;
    }

private:
    uint8_t* Vars(int k) { return m_Buffers.data() + size_t(k) * m_VarBytes; }

    std::string m_Name;
    uint32_t m_VarBytes;
    std::vector<uint8_t> m_Buffers;
    std::unique_ptr<kootest::AIDynTable> m_DynTable;
    kootest::AINodeAssembler m_Assembler;
    AI_tdst_Function* m_Function = nullptr;
    std::vector<AI_tdpfn_Eval> m_Handlers;
    std::vector<AI_tdst_Instance> m_Instances;
    lua_State* m_L = nullptr;
};

class Arith : public Program
{
public:
    Arith() : Program("arith", sizeof(ArithVars), &ArithProgram, 0, kArithLua) {}

protected:
    void Start(int k, uint8_t* vars) override
    {
        const ArithVars v{k, 0, 0.0f, {}};
        std::memcpy(vars, &v, sizeof v);
    }
    bool Same(int, const uint8_t* vars) override
    {
        ArithVars v;
        std::memcpy(&v, vars, sizeof v);
        return Number(-1, "i") == v.i && Number(-1, "acc") == v.acc && Number(-1, "f") == v.f &&
               Number(-1, "vy") == v.v[1];
    }
};

class Content : public Program
{
public:
    Content() : Program("content", sizeof(ContentVars), &ContentProgram, 1, kContentLua) {}

protected:
    void Start(int k, uint8_t* vars) override
    {
        ContentVars v{};
        v.state = k % 4;
        v.counter = k;
        v.flagsDim = 2;
        v.histDim = 4;
        std::memcpy(vars, &v, sizeof v);
    }
    bool Same(int, const uint8_t* vars) override
    {
        ContentVars v;
        std::memcpy(&v, vars, sizeof v);
        bool same = Number(-1, "state") == v.state && Number(-1, "counter") == v.counter &&
                    Number(-1, "energy") == v.energy && SubField("pos", "x") == v.pos[0] &&
                    SubField("pos", "y") == v.pos[1] && SubField("vel", "x") == v.vel[0] &&
                    SubField("vel", "y") == v.vel[1];
        for (int i = 0; i < 2; ++i) same = same && uint32_t(Element("flags", i + 1) & 0xFFFFFFFF) == v.flags[i];
        for (int i = 0; i < 4; ++i) same = same && Element("hist", i + 1) == v.hist[i];
        return same;
    }
};

Program& TheProgram(int which)
{
    static Arith arith;
    static Content content;
    return which == 0 ? static_cast<Program&>(arith) : content;
}

void BM_Interpreter(benchmark::State& state)
{
    Program& p = TheProgram(int(state.range(0)));
    p.Reset();
    for (auto _ : state) p.RunInterpreter();
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames * kInstances);
    state.SetLabel(p.Name());
}

void BM_Lua(benchmark::State& state)
{
    Program& p = TheProgram(int(state.range(0)));
    p.Reset();
    for (auto _ : state) p.RunLua();
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames * kInstances);
    state.SetLabel(p.Name());
}

BENCHMARK(BM_Interpreter)->Arg(0)->Arg(1);
BENCHMARK(BM_Lua)->Arg(0)->Arg(1);

/// Alternating blocks of the two sides of one program, each from the same
/// start, checked against each other after every pair.
void Compare(Program& p, int rounds)
{
    // Sides: 0 the interpreter, 1 Lua. Each block runs its side from the
    // start; once both have run a block, their results are compared
    // (untimed) and both start again.
    int ran = 0;
    p.Reset();
    const bench::Rounds r = bench::Alternate(
        2, rounds,
        [&](size_t) {
            if (ran < 2) return;
            p.Check();
            p.Reset();
            ran = 0;
        },
        [&](size_t side) {
            if (side == 0) p.RunInterpreter();
            if (side == 1) p.RunLua();
            ++ran;
        });
    p.Check();
    std::printf("%s: interpreter %.1f ns, Lua %.1f ns per instance and frame (measuring thread's CPU, medians)\n",
                p.Name().c_str(), r.MedianThreadCpu(0) * 1e9 / (kFrames * kInstances),
                r.MedianThreadCpu(1) * 1e9 / (kFrames * kInstances));
    bench::PrintRatio("ai_interp_lua (" + p.Name() + ")", r.ThreadCpuRatios(0, 1), 0.5);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    kootest::AIPrepare();
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    benchmark::RunSpecifiedBenchmarks();
    Compare(TheProgram(0), rounds);
    Compare(TheProgram(1), rounds);
    return 0;
}
