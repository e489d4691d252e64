// The AI pass against Lua 5.4 doing the same work. 1,000 kit-built objects,
// read through the object reader, each own an instance of a model whose
// track is a compiled script bound by the track file's key (as the game's
// scripts are): per pass it counts a timer down by the frame time, takes the
// newest message of its box (a push moves its four-state machine on), steps
// the machine when the timer runs out (the third state pushes the object's
// partner), and moves the object along x at its state's speed, through the
// runtime's message, time and position functions. The Lua side holds the
// same objects as entity tables (state, timer, count of changes, position,
// inbox, partner) in the order the pass visits them and calls one `update`
// per entity per pass from a Lua loop. A block runs 50 passes; blocks
// alternate with the order reversed every round; the ratio is taken from the
// CPU time of the measuring thread. The frame time (1/64 s) and every timer
// are exact in single and double precision, so the final states must agree
// exactly: a difference ends the program without a ratio.

#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"
#include "support/BenchContainer.h"
#include "support/BenchSupport.h"

namespace
{
constexpr int kObjects = 1000;
constexpr int kPasses = 50;
constexpr float kFrameTime = 1.0f / 64.0f;
constexpr uint32_t kIdentity = 0x1000 | 0x2000 | 0x20 | 0x8000;  // base, extended, AI, message box
constexpr uint32_t kTrackKey = 0x3E00F101u;
constexpr int32_t kPush = 77;
// Speed along x in each state; the time a state lasts.
constexpr float kSpeed[4] = {0.0f, 1.0f, 3.0f, -2.0f};
constexpr float kLasts[4] = {1.0f, 0.5f, 0.375f, 0.25f};
constexpr float kPushedFor = 0.25f;

/// The model's variable buffer.
struct TrackVars
{
    int32_t i_State;
    float f_Timer;
    int32_t i_Changes;
    uint32_t o_Partner;  ///< object reference
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_ai_pass: %s\n", what.c_str());
    std::exit(1);
}

/// The compiled track, one run per object per pass.
int StepTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    auto* v = reinterpret_cast<TrackVars*>(AI_gpst_CurrentInstance->puc_Variables);
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    float timer = v->f_Timer - dt;
    if (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        if (m->l_Id == kPush)
        {
            v->i_State = (v->i_State + m->l_Int1) & 3;
            timer = kPushedFor;
        }
    }
    if (timer <= 0.0f)
    {
        switch (v->i_State)
        {
        case 0:
            v->i_State = 1;
            break;
        case 1:
            v->i_State = 2;
            break;
        case 2:
            v->i_State = 3;
            AI_EvalFunc_MSGSendId_C(AI2C_RefToObject(v->o_Partner), kPush, 1);
            break;
        default:
            v->i_State = 0;
            break;
        }
        timer = kLasts[v->i_State];
        ++v->i_Changes;
    }
    v->f_Timer = timer;
    MATH_tdst_Vector position;
    AI_EvalFunc_OBJGetPos_C(self, &position);
    position.x += kSpeed[v->i_State] * dt;
    AI_EvalFunc_OBJSetPos_C(self, &position);
    return AI_Cl_CompiledDone;
}

constexpr CompiledEntry kRows[] = {{kTrackKey, &StepTrack}};
constexpr AI_tdst_CompiledTable kTable{"bench", kRows, 1};
const AI_tdst_CompiledTable* const kTables[] = {&kTable, nullptr};

// The same logic as Lua entity tables.
const char* const kLua = R"(
local SPEED = {0.0, 1.0, 3.0, -2.0}
local LASTS = {1.0, 0.5, 0.375, 0.25}
local PUSH = 77

local function update(e, dt)
  local timer = e.timer - dt
  local inbox = e.inbox
  local n = #inbox
  if n > 0 then
    local m = inbox[n]
    inbox[n] = nil
    if m.id == PUSH then
      e.state = (e.state + m.value) & 3
      timer = 0.25
    end
  end
  if timer <= 0 then
    local s = e.state
    if s == 0 then
      e.state = 1
    elseif s == 1 then
      e.state = 2
    elseif s == 2 then
      e.state = 3
      local box = e.partner.inbox
      box[#box + 1] = {id = PUSH, value = 1, sender = e}
    else
      e.state = 0
    end
    timer = LASTS[e.state + 1]
    e.changes = e.changes + 1
  end
  e.timer = timer
  local pos = e.pos
  pos.x = pos.x + SPEED[e.state + 1] * dt
end

function run(entities, passes, dt)
  for p = 1, passes do
    for i = 1, #entities do
      update(entities[i], dt)
    end
  end
end

function make(count)
  local entities = {}
  for i = 1, count do
    entities[i] = {state = 0, timer = 0.0, changes = 0, pos = {x = 0.0, y = 0.0, z = 0.0}, inbox = {}}
  end
  return entities
end
)";

/// Where object k starts: its state, timer and position.
int32_t StartState(int k)
{
    return k % 4;
}
float StartTimer(int k)
{
    return float(k % 7) * kFrameTime;
}
MATH_tdst_Vector StartPosition(int k)
{
    return MATH_tdst_Vector{float(k % 50), float(k / 50), 0.0f};
}
/// Object k pushes object (k * 7 + 3) mod count.
int PartnerOf(int k)
{
    return (k * 7 + 3) % kObjects;
}

std::vector<uint32_t> WriteModel(contentkit::ContainerWriter& kit, uint32_t base)
{
    const contentkit::AiWriter ai;
    const uint32_t modelKey = base, varsKey = base + 1, instanceKey = base + 2;
    contentkit::AiVars vars;
    vars.variables = {{"state", 0x21, 0, 1, {0}},
                      {"timer", 0x22, 0, 1, {0}},
                      {"changes", 0x21, 0, 1, {0}},
                      {"partner", 0x28, 0, 1, {0}}};
    vars.initTracks[0] = kTrackKey;
    kit.AddFile(kTrackKey, ai.Function(contentkit::AiFunction{}));  // a compiled track's file holds no nodes
    kit.AddFile(varsKey, ai.Vars(vars));
    kit.AddFile(modelKey, ai.Model({{varsKey, ".ova"}, {kTrackKey, ".ofc"}}));
    kit.AddFile(instanceKey, ai.Instance(modelKey, 0));
    contentkit::Gao gao;
    gao.identity = kIdentity;
    gao.matrix.type = 2;
    gao.ext.aiKey = instanceKey;
    std::vector<uint32_t> keys;
    for (int k = 0; k < kObjects; ++k)
    {
        const MATH_tdst_Vector p = StartPosition(k);
        gao.matrix.t[0] = p.x, gao.matrix.t[1] = p.y, gao.matrix.t[2] = p.z;
        keys.push_back(base + 0x100 + uint32_t(k));
        kit.AddFile(keys.back(), contentkit::WriteGao(gao, false));
    }
    return keys;
}

TrackVars* VarsOf(OBJ_tdst_GameObject* o)
{
    return reinterpret_cast<TrackVars*>(o->pst_Extended->pst_AI->puc_Variables);
}

struct Scene
{
    std::string path;
    WOR_tdst_World world{};
    std::vector<OBJ_tdst_GameObject*> objects;  ///< by object number k
    std::vector<int> order;                     ///< object numbers in the order the pass visits them
    lua_State* L = nullptr;

    Scene()
    {
        MATH_Init();
        kootest::AIPrepare();
        AI_BuildCompiledFunctionsFrom(kTables);
        contentkit::ContainerWriter kit;
        const std::vector<uint32_t> keys = WriteModel(kit, 0x3E001000u);
        path = bench::OpenContainer(kit, "bench_ai_pass");
        TIM_gf_FrameTime = kFrameTime;
        WOR_World_Init(&world, uint32_t(keys.size()) + 16, true);
        WOR_gpst_CurrentWorld = &world;
        objects = bench::LoadObjects(&world, keys, "bench_ai_pass", [](OBJ_tdst_GameObject* o) {
            if (!o->pst_Extended || !o->pst_Extended->pst_AI) Fail("an object or its instance was not read");
        });
        OBJ_World_ResolveLoadedObjects(&world);
        OBJ_World_MarkLive(&world);
        WOR_gpst_CurrentWorld = nullptr;
        for (OBJ_tdst_GameObject* o : objects)
        {
            const AI_tdst_Instance* instance = o->pst_Extended->pst_AI;
            if (!instance->puc_Variables || instance->ul_VariableSize < sizeof(TrackVars))
                Fail("an instance was not prepared");
            if (instance->pst_Model->pst_VarDes->apst_InitTracks[0]->pfn_CompiledFunction != &StepTrack)
                Fail("the track is not bound to the compiled script");
            if (!o->pst_Extended->p_MessageBox) Fail("an object has no message box");
        }
        PassOrder();
        L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_dostring(L, kLua) != LUA_OK) Fail(lua_tostring(L, -1));
        Reset();
    }
    ~Scene()
    {
        lua_close(L);
        for (OBJ_tdst_GameObject* o : objects)
        {
            WOR_World_DeactivateObject(o, &world);
            WOR_World_RemoveObject(&world, o);
            OBJ_GameObject_Remove(o, false);
        }
        WOR_World_Close(&world);
        bench::CloseContainer(path);
    }

    /// The world's AI table lists the objects in the order the pass runs
    /// them (none has a father).
    void PassOrder()
    {
        const ARR_tdst_PtrValueTable& table = world.st_EngineTables.st_AI;
        for (const ARR_tdst_PtrValueEntry* e = table.p_Base; e && e < table.p_End; ++e)
        {
            if (ARR_IsFreeEntry(e->p)) continue;
            for (int k = 0; k < kObjects; ++k)
                if (objects[size_t(k)] == e->p) order.push_back(k);
        }
        if (order.size() != size_t(kObjects)) Fail("the AI table does not list every object once");
    }

    /// Both sides back to the start (untimed).
    void Reset()
    {
        for (int k = 0; k < kObjects; ++k)
        {
            OBJ_tdst_GameObject* o = objects[size_t(k)];
            *VarsOf(o) = TrackVars{StartState(k), StartTimer(k), 0,
                                   AI_Handle_Of(objects[size_t(PartnerOf(k))], AI_tden_HandleKind::Object)};
            const MATH_tdst_Vector p = StartPosition(k);
            OBJ_SetPosition(o, &p);
            AI_EvalFunc_MSGClearAll_C(o);
        }
        lua_getglobal(L, "make");
        lua_pushinteger(L, kObjects);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) Fail(lua_tostring(L, -1));
        // Entity i + 1 is the pass's i-th object.
        std::vector<int> slot(kObjects);
        for (size_t i = 0; i < order.size(); ++i) slot[size_t(order[i])] = int(i) + 1;
        for (size_t i = 0; i < order.size(); ++i)
        {
            const int k = order[i];
            lua_rawgeti(L, -1, lua_Integer(i) + 1);
            lua_pushinteger(L, StartState(k)), lua_setfield(L, -2, "state");
            lua_pushnumber(L, StartTimer(k)), lua_setfield(L, -2, "timer");
            lua_getfield(L, -1, "pos");
            const MATH_tdst_Vector p = StartPosition(k);
            lua_pushnumber(L, p.x), lua_setfield(L, -2, "x");
            lua_pushnumber(L, p.y), lua_setfield(L, -2, "y");
            lua_pushnumber(L, p.z), lua_setfield(L, -2, "z");
            lua_pop(L, 1);
            lua_rawgeti(L, -2, slot[size_t(PartnerOf(k))]);
            lua_setfield(L, -2, "partner");
            lua_pop(L, 1);
        }
        lua_setglobal(L, "entities");
    }

    void EnginePasses()
    {
        WOR_gpst_CurrentWorld = &world;
        for (int p = 0; p < kPasses; ++p)
        {
            TIM_gf_Time += TIM_gf_FrameTime;
            AI_RunWorld(&world);
        }
        WOR_gpst_CurrentWorld = nullptr;
    }

    void LuaPasses()
    {
        lua_getglobal(L, "run");
        lua_getglobal(L, "entities");
        lua_pushinteger(L, kPasses);
        lua_pushnumber(L, kFrameTime);
        if (lua_pcall(L, 3, 0, 0) != LUA_OK) Fail(lua_tostring(L, -1));
    }

    double LuaNumber(int index, const char* field)
    {
        lua_getfield(L, index, field);
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    /// Both sides ran the same passes from the start: every object's state,
    /// timer, count of changes, position and waiting messages agree.
    void Check()
    {
        lua_getglobal(L, "entities");
        int changes = 0;
        for (size_t i = 0; i < order.size(); ++i)
        {
            OBJ_tdst_GameObject* o = objects[size_t(order[i])];
            const TrackVars& v = *VarsOf(o);
            MATH_tdst_Vector p;
            AI_EvalFunc_OBJGetPos_C(o, &p);
            lua_rawgeti(L, -1, lua_Integer(i) + 1);
            lua_getfield(L, -1, "pos");
            const bool samePos = LuaNumber(-1, "x") == double(p.x) && LuaNumber(-1, "y") == double(p.y);
            lua_pop(L, 1);
            lua_getfield(L, -1, "inbox");
            const lua_Integer waiting = luaL_len(L, -1);
            lua_pop(L, 1);
            const bool same = LuaNumber(-1, "state") == v.i_State && LuaNumber(-1, "timer") == double(v.f_Timer) &&
                              LuaNumber(-1, "changes") == v.i_Changes && samePos &&
                              waiting == AI_EvalFunc_MSGCount_C(o);
            lua_pop(L, 1);
            if (!same) Fail("object " + std::to_string(order[i]) + " ended otherwise on the two sides");
            changes += v.i_Changes;
        }
        lua_pop(L, 1);
        if (changes == 0) Fail("no object changed state");
    }
};

Scene& TheScene()
{
    static Scene s;
    return s;
}

void BM_AIPass(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) s.EnginePasses();
    state.SetItemsProcessed(int64_t(state.iterations()) * kPasses * kObjects);
}
BENCHMARK(BM_AIPass);

void BM_LuaLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) s.LuaPasses();
    state.SetItemsProcessed(int64_t(state.iterations()) * kPasses * kObjects);
}
BENCHMARK(BM_LuaLoop);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 11);
    Scene& s = TheScene();
    // The absolute runs above ran the sides different numbers of passes.
    s.Reset();
    const bench::Rounds r = bench::Alternate(
        2, rounds, [](size_t) {},
        [&](size_t side) {
            if (side == 0) s.EnginePasses();
            if (side == 1) s.LuaPasses();
        });
    s.Check();
    std::printf("AI pass %.1f ns per object, Lua %.1f ns per entity (measuring thread's CPU, medians)\n",
                r.MedianThreadCpu(0) * 1e9 / (kPasses * kObjects), r.MedianThreadCpu(1) * 1e9 / (kPasses * kObjects));
    bench::PrintRatio("ai_pass_lua", r.ThreadCpuRatios(0, 1), 1.0);
    return 0;
}
