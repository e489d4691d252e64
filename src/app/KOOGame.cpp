// The game executable: records the command line and runs the shell's entry.
// KOO_FRAMES=n asks for a close after n frames (runs without a display);
// KOO_FRAME_TIME_US=t makes every frame last t µs of game time (repeatable runs);
// the movies the game thread plays then keep that clock too.
// KOO_INPUT_SCRIPT=<file> plays scripted keys and pad input (app/KOOInputScript.h);
// KOO_HERO_TRACE=n logs the hero's position, state, action and life every n frames.
// KOO_COMPANION_TRACE=n logs the companion's (main actor 1) position, state,
// sub-state, action and current order every n frames.
// KOO_ENEMY_TRACE=n logs every soldier of the active world (its key,
// position, behaviour, behaviour class, action, life, its target's key and
// that target's life) every n frames, and after them the actor manager's
// count of active enemies (type 1).
// They number frames from the first one that runs a loaded world.
// KOO_IO_TRACE=1 logs the interactive objects' state changes and the
// messages they send (scripts/objects/IOtrace.h).
// KOO_LEVEL_TRACE=1 logs "level %08X state %d action %d" per request a level
// controller handles or mechanism change, and "voice bank %u line %u" per
// line a level script queues (scripts/levels/LVLprotocol.h), and the
// tutorial display's fade steps ("tutorial alpha %d"), texts and selection
// with its display switch ("tutorial %d shown %d").
// KOO_FLOW_TRACE=1 logs every change of world list the universe makes
// ("flow list ... requested ... checkpoint ... spawn ..."), every reload
// request ("flow reload") and every full-screen movie as it starts ("flow
// movie <file>").
// KOO_SCREENSHOT_AT=n[,n...] (tests) saves, during a longer run, the frame a
// run of KOO_FRAMES=n would end on, for each n in rising order (the next free
// ScreenshotNNNN.BMP), and logs each: one run serves several frame counts.
// KOO_DRAW_NEAR_SHOTS=n (tests) rasterises only the frames from n before each
// frame saved (KOO_SCREENSHOT_AT's and, with KOO_SCREENSHOT=1, the run's last);
// the others run every draw call but GL discards what they would draw.
// KOO_VIDEO_SIZE=WxH (tests) opens the game in a window of that size whatever
// the profile stores (16 to 4096 on each side; anything else is ignored).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "pc/TIMframe.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/objects/IOtrace.h"

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "app/KOOInputScript.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORworld.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerShared.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

#include "pc/GameSettingsMgr.h"
#include "pc/PCShellHooks.h"
#include "pc/PCmain.h"
#include "platform/gpu/GPUdevice.h"
#include "platform/input/INPdevice.h"
#include "platform/movie/MOVplayer.h"
#include "platform/os/OSprocess.h"
#include "platform/window/WINwindow.h"

// Set by the crash reporter's installer before main runs; referring to it
// links the installer into the game.
extern const bool PC_gb_CrashReporterInstalled;

#ifdef KOO_ASAN
// With a display, the system's message-bus library (loaded by the video
// subsystem) keeps one allocation for the life of the process, and the GL
// driver some of its own; the leak check is for our own memory only.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:_dri.so\n";
}
#endif

namespace
{
/// The scripted input and the hero trace, driven by the engine's frame steps.
struct FrameHooks
{
    const char* scriptPath = nullptr;  ///< read at the first counted frame (the log is open by then)
    int64_t pad = -1;                  ///< the script's pad, attached before the input devices are listed
    std::unique_ptr<KOO_InputPlayer> input;
    uint32_t tracePeriod = 0, companionPeriod = 0, enemyPeriod = 0;
    bool counting = false, heroMissingLogged = false, companionMissingLogged = false, actorsMissingLogged = false;
    uint32_t frame = 0;
    std::vector<uint32_t> shotsAt;  ///< KOO_SCREENSHOT_AT's frame counts not saved yet, rising
    uint32_t pumps = 0;             ///< the message pumps so far: one a frame, as the close count counts
    bool flowTrace = false;         ///< KOO_FLOW_TRACE: movies are logged as they start
    bool inMovie = false;           ///< a full-screen movie has played since the last engine call
    uint32_t drawNear = 0;          ///< KOO_DRAW_NEAR_SHOTS: frames drawn before each saved one (0: all)
    uint32_t lastShot = 0;          ///< with KOO_SCREENSHOT=1, KOO_FRAMES: the last frame is saved
};
FrameHooks g_Hooks;

/// The loaded object of a content key, or null.
OBJ_tdst_GameObject* LoadedObject(uint32_t key)
{
    const uint32_t pos = BIG_FindPositionOfKey(key);
    void* p = pos == key ? nullptr : LOA_FindAddressOfPos(pos);
    return p == LOA_pv_NotFound ? nullptr : static_cast<OBJ_tdst_GameObject*>(p);
}

/// The loaded hero object, or null (older demo data has none).
OBJ_tdst_GameObject* LoadedHero()
{
    return LoadedObject(hero::kHeroObjectKey);
}

void TraceHero()
{
    OBJ_tdst_GameObject* h = LoadedHero();
    AI_tdst_Instance* ai = h && h->pst_Extended ? h->pst_Extended->pst_AI : nullptr;
    if (!ai)
    {
        if (!g_Hooks.heroMissingLogged) ERR_LogPrintf("KOO_HERO_TRACE: no hero object in the loaded world\n");
        g_Hooks.heroMissingLogged = true;
        return;
    }
    const hero::Vars v(ai);
    const MATH_tdst_Vector& p = OBJ_pst_GetAbsoluteMatrix(h)->T;
    int32_t life = 0;
    Kaelor_fni_GetLife(h, &life);
    ERR_LogPrintf("hero frame %u pos %.3f %.3f %.3f state %d sub %d action %d life %d\n", g_Hooks.frame, p.x, p.y,
                  p.z, v.Get(hero::i_State), v.Get(hero::i_SubState), AI_EvalFunc_ACTGetAction_C(h), life);
}

void TraceCompanion()
{
    OBJ_tdst_GameObject* c = AI_EvalFunc_AIGetMainActor_C(1);
    const talwe::Vars v(AI_InstanceOfObject(c));
    if (!v.Valid())
    {
        if (!g_Hooks.companionMissingLogged) ERR_LogPrintf("KOO_COMPANION_TRACE: no companion in the loaded world\n");
        g_Hooks.companionMissingLogged = true;
        return;
    }
    const MATH_tdst_Vector& p = OBJ_pst_GetAbsoluteMatrix(c)->T;
    ERR_LogPrintf("companion frame %u pos %.3f %.3f %.3f state %d sub %d action %d order %d\n", g_Hooks.frame, p.x,
                  p.y, p.z, v.Get(talwe::i_State), v.Get(talwe::i_BehaviourState), AI_EvalFunc_ACTGetAction_C(c),
                  v.Get(talwe::i_CurrentOrder));
}

/// The life of a soldier's target: the hero's or another soldier's; 0
/// for none or another kind of object.
int32_t TargetLife(OBJ_tdst_GameObject* target)
{
    if (!target) return 0;
    if (hero::IsHero(target)) return hero::Vars(AI_InstanceOfObject(target)).Get(hero::i_Life);
    if (enemy::soldier::IsSoldier(target))
        return enemy::soldier::Vars(AI_InstanceOfObject(target)).Get(enemy::soldier::i_Life);
    return 0;
}

/// The content key of a loaded object (its record's key); 0 when unknown.
uint32_t ContentKeyOf(OBJ_tdst_GameObject* o)
{
    const uint32_t pos = LOA_FindPosOfAddress(o);
    const LOA_tdst_KeyTable& t = BIG_gst.st_KeyTable;
    for (int32_t i = 0; t.pst_Pairs && i < t.i_Count; ++i)
        if (t.pst_Pairs[i].ul_Value == pos) return t.pst_Pairs[i].ul_Key;
    return 0;
}

void TraceEnemies()
{
    WOR_tdst_World* world = WOR_gpst_ActiveWorld;
    if (!world) return;
    const ARR_tdst_PtrValueTable& t = world->st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = t.p_Base; t.p_Base && e < t.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        if (!enemy::soldier::IsSoldier(o)) continue;
        const enemy::soldier::Vars v(AI_InstanceOfObject(o));
        OBJ_tdst_GameObject* target = v.Object(enemy::soldier::o_Target);
        const MATH_tdst_Vector& p = OBJ_pst_GetAbsoluteMatrix(o)->T;
        ERR_LogPrintf("enemy frame %u key %08x pos %.3f %.3f %.3f beh %d class %d action %d life %d target %08x tlife %d\n",
                      g_Hooks.frame, ContentKeyOf(o), p.x, p.y, p.z, v.Get(enemy::soldier::i_Behavior),
                      v.Get(enemy::soldier::i_BehaviorClass), AI_EvalFunc_ACTGetAction_C(o),
                      v.Get(enemy::soldier::i_Life), target ? ContentKeyOf(target) : 0u, TargetLife(target));
    }
    // The actor manager's count of active enemies (its word 56), which the
    // cameras read.
    OBJ_tdst_GameObject* manager = LoadedObject(enemy::kActorManagerKey);
    if (!enemy::actors::IsManager(manager))
    {
        if (!g_Hooks.actorsMissingLogged) ERR_LogPrintf("KOO_ENEMY_TRACE: no actor manager in the loaded world\n");
        g_Hooks.actorsMissingLogged = true;
        return;
    }
    const enemy::actors::Vars v(AI_InstanceOfObject(manager));
    ERR_LogPrintf("actors frame %u active1 %d\n", g_Hooks.frame, int32_t(v.Get(enemy::actors::ai_ActiveCount, 1)));
}

/// With fixed frames, a movie the game thread plays runs on the frame clock,
/// so that a run shows the same frames whatever the machine's speed. The
/// loading screen's thread keeps the system clock: it plays while the game
/// thread loads, when the frame clock stands still.
std::thread::id g_GameThread;
uint64_t FixedFrameMovieClock()
{
    if (std::this_thread::get_id() == g_GameThread) return TIM_gull_RealTimeUs;
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

/// The variable as a positive count (at most 1000000: a trace period, a
/// number of frames); 0 otherwise.
uint32_t PositiveSetting(const char* name)
{
    const char* trace = std::getenv(name);
    if (!trace) return 0;
    char* end = nullptr;
    const long n = std::strtol(trace, &end, 10);
    return *trace && !*end && n > 0 && n <= 1000000 ? uint32_t(n) : 0;
}

/// A scripted key's release reaches the game window as a real one does,
/// with the Shift keys' state at its release.
void PostKeyUp(uint32_t virtualKey)
{
    const bool shift = INP_IsKeyDown(INP_KEY_LSHIFT) || INP_IsKeyDown(INP_KEY_RSHIFT);
    if (PC_gh_MainWindow)
        WIN_PostMessage(PC_gh_MainWindow, WIN_WM_KEYUP, virtualKey, shift ? intptr_t(WIN_KEYUP_SHIFT) : 0);
}

/// The frame's first step starts the count once a world runs; the input
/// step plays the frame's lines before the input update; the last step
/// traces the frame and moves to the next.
/// A run of n frames pumps the close in frame n + 1 and ends after drawing
/// it: its last frame is on screen when frame n + 2 starts to pump.
/// Frame n is saved at pump n + 2 and drawn after pump n + 1; what a pump
/// asks takes effect from the frame after the one drawn next.
void ChooseRaster()
{
    if (!g_Hooks.drawNear) return;
    uint64_t next = UINT64_MAX;
    if (!g_Hooks.shotsAt.empty()) next = uint64_t(g_Hooks.shotsAt.front()) + 2;
    if (g_Hooks.lastShot) next = std::min(next, uint64_t(g_Hooks.lastShot) + 2);
    GPU_SetRasterDiscard(uint64_t(g_Hooks.pumps) + g_Hooks.drawNear < next);
}

void SaveListedShot()
{
    ++g_Hooks.pumps;
    ChooseRaster();
    if (g_Hooks.shotsAt.empty() || g_Hooks.pumps != g_Hooks.shotsAt.front() + 2) return;
    if (PC_gul_ErrorCode == 0 && PC_gst_ShellHooks.pfn_SaveScreenshot)
    {
        PC_gst_ShellHooks.pfn_SaveScreenshot();
        ERR_LogPrintf("KOO_SCREENSHOT_AT: saved the last frame of a %u-frame run\n", g_Hooks.shotsAt.front());
    }
    g_Hooks.shotsAt.erase(g_Hooks.shotsAt.begin());
}

void OnFrameStep(const char* step)
{
    if (!std::strcmp(step, "ENG_PumpMessages"))
    {
        SaveListedShot();
        if (g_Hooks.counting || !WOR_gpst_ActiveWorld) return;
        g_Hooks.counting = true;
        std::vector<KOO_tdst_InputLine> lines;
        if (g_Hooks.scriptPath && KOO_ReadInputScript(g_Hooks.scriptPath, &lines))
        {
            g_Hooks.input = std::make_unique<KOO_InputPlayer>(std::move(lines), PostKeyUp);
            if (g_Hooks.pad >= 0) g_Hooks.input->UsePad(g_Hooks.pad);
        }
    }
    else if (!g_Hooks.counting)
        return;
    else if (!std::strcmp(step, "INO_FrameCallback"))
    {
        if (g_Hooks.input) g_Hooks.input->Play(g_Hooks.frame);
    }
    else if (!std::strcmp(step, "VIDEO_Update"))
    {
        // The frames a movie plays run no engine frame: its first one names it.
        if (g_Hooks.flowTrace && !g_Hooks.inMovie) ERR_LogPrintf("flow movie %s\n", VIDEO_GetFileName());
        g_Hooks.inMovie = true;
    }
    else if (!std::strcmp(step, "ENG_EngineCall"))
        g_Hooks.inMovie = false;
    else if (!std::strcmp(step, "OBJ_FlushDeferredVisuals"))
    {
        if (g_Hooks.tracePeriod && g_Hooks.frame % g_Hooks.tracePeriod == 0) TraceHero();
        if (g_Hooks.companionPeriod && g_Hooks.frame % g_Hooks.companionPeriod == 0) TraceCompanion();
        if (g_Hooks.enemyPeriod && g_Hooks.frame % g_Hooks.enemyPeriod == 0) TraceEnemies();
        ++g_Hooks.frame;
    }
}

/// Reads KOO_INPUT_SCRIPT and the traces' periods; installs the frame hooks
/// when any is set. A trace period that is not a positive number is ignored.
void InstallFrameHooks()
{
    g_Hooks.scriptPath = std::getenv("KOO_INPUT_SCRIPT");
    if (g_Hooks.scriptPath) g_Hooks.pad = KOO_AttachScriptPad(g_Hooks.scriptPath);
    g_Hooks.tracePeriod = PositiveSetting("KOO_HERO_TRACE");
    g_Hooks.companionPeriod = PositiveSetting("KOO_COMPANION_TRACE");
    g_Hooks.enemyPeriod = PositiveSetting("KOO_ENEMY_TRACE");
    if (const char* io = std::getenv("KOO_IO_TRACE")) objects::IO_SetTrace(std::strcmp(io, "1") == 0);
    if (const char* level = std::getenv("KOO_LEVEL_TRACE")) lvl::g_LevelTrace = std::strcmp(level, "1") == 0;
    if (const char* flowTrace = std::getenv("KOO_FLOW_TRACE"); flowTrace && std::strcmp(flowTrace, "1") == 0)
    {
        flow::g_FlowTrace.pfn_Change = [](uint32_t current, uint32_t requested, uint32_t checkpoint, int32_t spawn) {
            ERR_LogPrintf("flow list %08X requested %08X checkpoint %08X spawn %d\n", current, requested, checkpoint,
                          spawn);
        };
        flow::g_FlowTrace.pfn_Reload = [] { ERR_LogPrintf("flow reload\n"); };
        g_Hooks.flowTrace = true;
    }
    // Frame counts as KOO_FRAMES takes them; a list that is not rising
    // positive numbers is ignored whole.
    if (const char* shots = std::getenv("KOO_SCREENSHOT_AT"))
    {
        std::vector<uint32_t> counts;
        for (const char* at = shots; *at;)
        {
            char* end = nullptr;
            const long n = std::strtol(at, &end, 10);
            if (end == at || n <= 0 || n > 1000000 || (!counts.empty() && uint32_t(n) <= counts.back()) ||
                (*end && *end != ','))
            {
                counts.clear();
                break;
            }
            counts.push_back(uint32_t(n));
            at = *end ? end + 1 : end;
        }
        g_Hooks.shotsAt = std::move(counts);
    }
    g_Hooks.drawNear = PositiveSetting("KOO_DRAW_NEAR_SHOTS");
    if (g_Hooks.drawNear)
    {
        const char* shot = std::getenv("KOO_SCREENSHOT");
        const char* frames = std::getenv("KOO_FRAMES");
        if (shot && !std::strcmp(shot, "1") && frames) g_Hooks.lastShot = uint32_t(std::strtoul(frames, nullptr, 10));
        // A pump's choice shows a frame late: 2 still draws the saved frame.
        g_Hooks.drawNear = std::max<uint32_t>(g_Hooks.drawNear, 2);
        ChooseRaster();
    }
    if (g_Hooks.scriptPath || g_Hooks.tracePeriod || g_Hooks.companionPeriod || g_Hooks.enemyPeriod ||
        !g_Hooks.shotsAt.empty() || g_Hooks.flowTrace || g_Hooks.drawNear)
        ENG_gpfn_StepObserver = OnFrameStep;
}
}  // namespace

int main(int argc, char** argv)
{
    OS_InitProcess(argc, argv);
    if (!PC_gb_CrashReporterInstalled) return 1;
    if (const char* frames = std::getenv("KOO_FRAMES"))
    {
        const long count = std::strtol(frames, nullptr, 10);
        if (count > 0) WIN_SetCloseAfterCycles(uint32_t(count));
    }
    if (const char* size = std::getenv("KOO_VIDEO_SIZE"))
    {
        unsigned width = 0, height = 0;
        char tail = 0;
        if (std::sscanf(size, "%ux%u%c", &width, &height, &tail) == 2 && width >= 16 && width <= 4096 &&
            height >= 16 && height <= 4096)
            GameSettingsMgr::SetWindowSizeOverride(width, height);
    }
    if (const char* frame = std::getenv("KOO_FRAME_TIME_US")) TIM_gull_FixedFrameUs = std::strtoull(frame, nullptr, 10);
    if (TIM_gull_FixedFrameUs)
    {
        g_GameThread = std::this_thread::get_id();
        MOV_SetClock(&FixedFrameMovieClock);
    }
    InstallFrameHooks();
    // The system keeps the low 8 bits of an exit status; KOOError.DAT keeps the whole code.
    return int(PC_Main());
}
