// The dynamic loader. World lists load on a second thread while the game goes
// on, but the two threads never run at once: the main thread gives the loader
// a turn (RunSlice once per frame, Flush to run it to completion) and waits;
// the loader works until its one-millisecond slice is used and, at the next
// yield point, hands control back and waits in turn. Nothing of the engine is
// locked; the strict alternation is the protection.
//
// A load keeps the super world equal to the wanted list: ManageList expands
// the list and compares it with the state map (per world: 0 read, 1 merged,
// 3 to purge), PurgeLoadedWorlds takes out the worlds no list wants any more,
// LoadWorlds reads the missing ones and MergeLoadedWorlds merges them. The
// main thread moves the game to the new list with SwitchToList.
//
// The loader thread holds the key tables' critical section across the yields
// of a resolution pass, so a resolution started on the main thread while a
// load is under way would wait for ever; the main side therefore flushes the
// loader before it resolves (LOA_Resolve).

#include "engine/DynamicLoading/cLoader.h"

#include <cstdio>
#include <vector>

#include "ai/AIload.h"
#include "engine/ENGine/ENGmain.h"
#include "gfx/GDIdisplay.h"
#include "gfx/TEXproc.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "platform/os/OStime.h"
#include "render/PCRenderVideo.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"

cLoader* cLoader_gpst_Loader;
uint32_t cLoader_gul_StreamHandOvers;
uint32_t cLoader_gul_YieldHandOvers;
void (*cLoader_gpfn_YieldWatch)(const char*, int32_t);

namespace
{
constexpr uint64_t kCompactionPeriodUs = 60000000;
constexpr int kRead = 0, kMerged = 1, kPurge = 3;

uint64_t (*s_pfn_Counter)() = nullptr;
uint64_t s_ull_Frequency = 0;
uint64_t s_ull_SliceLength;
uint64_t s_ull_Deadline;

uint64_t Now()
{
    return s_pfn_Counter ? s_pfn_Counter() : OS_QueryPerformanceCounter();
}

void BeginTimeSlice()
{
    s_ull_Deadline = Now() + s_ull_SliceLength;
}

bool InContainer(uint32_t key)
{
    return LOA_KeyTable_Search(&BIG_gst.st_KeyTable, key) != LOA_C_NotFound;
}

WOR_tdst_World* LoadedWorld(uint32_t key)
{
    if (!InContainer(key)) return nullptr;
    void* w = LOA_FindAddressOfPos(BIG_FindPositionOfKey(key));
    return w == LOA_pv_NotFound ? nullptr : static_cast<WOR_tdst_World*>(w);
}

void SwitchOff(uint32_t key)
{
    if (WOR_tdst_World* w = LoadedWorld(key)) OBJ_World_Leave(w);
}

[[noreturn]] void ImpossibleState(int line, const char* text)
{
    ERR_ReportFatal(1, "cLoader", line, "state", text, nullptr, 1);
}
}  // namespace

// ---------------------------------------------------------------- hand-over

void cLoaderThread::Create(void (*start)(void*), uint32_t, uint32_t, void* param)
{
    m_Thread = std::thread(start, param);
    m_ThreadId = m_Thread.get_id();
}

void cLoaderThread::YieldToMain()
{
    // Nor does the device stay with the loader while the main thread runs.
    PCRender_ReleaseDeviceThread();
    m_MainSema.Release(1);
    m_LoaderSema.Wait();
}

void cLoaderThread::RunLoader()
{
    // The loader's turn may put textures into the renderer: the device goes
    // with it (its GL context stays with the thread that last used it).
    PCRender_ReleaseDeviceThread();
    m_LoaderSema.Release(1);
    m_MainSema.Wait();
}

bool cLoaderThread::IsLoaderThread() const
{
    return std::this_thread::get_id() == m_ThreadId;
}

int cLoaderThread::ExitIfLoaderThread()
{
    if (!IsLoaderThread()) return 0;
    PCRender_ReleaseDeviceThread();
    m_MainSema.Release(1);
    return 1;
}

void cLoaderThread::Join()
{
    if (m_Thread.joinable()) m_Thread.join();
}

// ---------------------------------------------------------------- main side

void cLoader_SetCounter(uint64_t (*read)(), uint64_t frequency)
{
    s_pfn_Counter = read;
    s_ull_Frequency = read ? frequency : 0;
}

cLoader* cLoader::GetInstance()
{
    return cLoader_gpst_Loader;
}

bool cLoader::IsIdle() const
{
    return i_Idle != 0;
}

bool cLoader::IsLoaderThread() const
{
    return pst_Thread && pst_Thread->IsLoaderThread();
}

int cLoader::StateOf(uint32_t worldKey) const
{
    auto it = st_StateMap.find(worldKey);
    return it == st_StateMap.end() ? -1 : it->second;
}

void WOR_StartLoader(WOR_tdst_World* super)
{
    cLoader_gpst_Loader = new cLoader{};
    cLoader_gpst_Loader->Start(nullptr, super);
}

void WOR_StopLoader()
{
    cLoader* loader = cLoader_gpst_Loader;
    if (!loader) return;
    while (!loader->IsIdle()) loader->RunSlice();
    loader->Stop();
    delete loader;
    cLoader_gpst_Loader = nullptr;
}

void cLoader::Start(int* readyCounter, WOR_tdst_World* super)
{
    st_ToLoad.clear();
    st_StateMap.clear();
    ul_CurrentKey = ul_RequestedKey = ul_LoadedKey = 0;
    pi_StreamReady = readyCounter;
    pst_SuperWorld = super;
    pst_SetA = new std::set<uint32_t>;
    pst_SetB = new std::set<uint32_t>;
    i_Enabled = 1;
    i_Flushing = 0;
    i_Slicing = 1;
    i_ExitRequest = 0;
    i_YieldSwitch = i_NestedYieldSwitch = i_NextYieldSwitch = 1;
    uint64_t frequency = s_pfn_Counter ? s_ull_Frequency : OS_QueryPerformanceFrequency();
    s_ull_SliceLength = frequency / 1000;
    i_Idle = 1;
    pst_Thread = new cLoaderThread;
    pst_Thread->Create(&cLoader::ThreadLoop, 0, 0, this);
}

void cLoader::RunSlice()
{
    if (i_Idle && ul_RequestedKey == ul_CurrentKey) return;
    pst_Thread->RunLoader();
}

void cLoader::Flush()
{
    // Loops while a request is still to start too: the thread's first turn
    // only wakes it, so "idle" alone could end the flush before the load ran.
    i_Flushing = 1;
    do
    {
        if (!i_Idle || ul_RequestedKey != ul_CurrentKey) pst_Thread->RunLoader();
    } while (!i_Idle || (i_Enabled && ul_RequestedKey != ul_CurrentKey));
    i_Flushing = 0;
}

void cLoader::RegisterMerged(uint32_t worldKey)
{
    st_StateMap[worldKey] = kMerged;
    pst_SetA->insert(worldKey);
}

void cLoader::ClearKeySets()
{
    pst_SetA->clear();
    pst_SetB->clear();
}

WOR_tdst_World* cLoader::LoadWorldListNow(uint32_t listKey)
{
    OBJ_SetDeferredDestruction(0);
    OBJ_FlushDeferredVisuals(true);
    Flush();
    uint32_t current = ul_CurrentKey;
    i_Slicing = 0;
    if (listKey != current)
    {
        ClearKeySets();
        ul_RequestedKey = listKey;
        i_NextYieldSwitch = 1;
        pst_Thread->RunLoader();
        Flush();
    }
    SwitchToList(listKey, listKey != ul_CurrentKey);
    OBJ_SetDeferredDestruction(1);
    i_Slicing = 1;
    return LoadedWorld(ul_MainWorldKey);
}

void cLoader::SwitchToList(uint32_t listKey, int keepOld)
{
    if (!i_Idle)
    {
        TIM_gb_KeepFrameTime = 1;
        Flush();
    }
    if (listKey != ul_LoadedKey)
    {
        TIM_gb_KeepFrameTime = 1;
        ul_RequestedKey = listKey;
        Flush();
    }
    std::swap(pst_SetA, pst_SetB);
    for (uint32_t key : *pst_SetB)
    {
        if (pst_SetA->count(key)) continue;
        if (keepOld)
            SwitchOff(key);
        else if (st_StateMap.count(key))
            st_StateMap[key] = kPurge;
    }
    if (!keepOld)
    {
        pst_SetB->clear();
        PurgeLoadedWorlds(false);
    }
    for (uint32_t key : *pst_SetA)
        if (WOR_tdst_World* w = LoadedWorld(key)) OBJ_World_MarkLive(w);
    WOR_ListLoad_Finish(pst_SuperWorld);
}

void cLoader::Stop()
{
    i_Enabled = 0;
    Flush();
    i_ExitRequest = 1;
    pst_Thread->RunLoader();
    i_Slicing = 0;
    pst_Thread->ReleaseLoader();
    pst_Thread->Join();
    delete pst_Thread;
    pst_Thread = nullptr;
    delete pst_SetA;
    delete pst_SetB;
    pst_SetA = pst_SetB = nullptr;
    PurgeLoadedWorlds(true);
    st_StateMap.clear();
    st_ToLoad.clear();
}

// ---------------------------------------------------------------- loader side

void cLoader::Yield(const char* stepName, int32_t step, uint32_t)
{
    cLoader* l = cLoader_gpst_Loader;
    if (!l || !l->IsLoaderThread() || !l->i_Slicing || l->i_Flushing) return;
    if (cLoader_gpfn_YieldWatch) cLoader_gpfn_YieldWatch(stepName, step);
    if (Now() <= s_ull_Deadline) return;
    cLoader_gul_YieldHandOvers++;
    l->pst_Thread->YieldToMain();
    BeginTimeSlice();
}

void cLoader::YieldUntilReady()
{
    if (i_Slicing && IsLoaderThread())
    {
        while (!i_Flushing && pi_StreamReady && *pi_StreamReady < 1)
        {
            cLoader_gul_StreamHandOvers++;
            pst_Thread->YieldToMain();
            BeginTimeSlice();
        }
    }
    BeginTimeSlice();
}

void cLoader::ThreadLoop(void* param)
{
    auto* l = static_cast<cLoader*>(param);
    l->pst_Thread->WaitForTurn();
    for (;;)
    {
        l->pst_Thread->YieldToMain();
        if (l->i_ExitRequest && l->pst_Thread->ExitIfLoaderThread()) return;
        if (!l->i_Enabled || l->ul_RequestedKey == l->ul_CurrentKey) continue;
        l->LoadWOL();
        l->i_Idle = 1;
        l->i_Flushing = 0;
        ARR_CompactAllTables();
        ENG_gull_NextCompaction = TIM_gull_TimeUs + kCompactionPeriodUs;
    }
}

void cLoader::LoadWOL()
{
    cLoader_gul_StreamHandOvers = cLoader_gul_YieldHandOvers = 0;
    ul_CurrentKey = ul_RequestedKey;
    i_YieldSwitch = i_NextYieldSwitch;
    i_Idle = 0;
    BeginTimeSlice();
    ManageList();
    Yield("LoadWOL", 1, 0);
    PurgeLoadedWorlds(false);
    Yield("LoadWOL", 2, 0);
    LoadWorlds();
    Yield("LoadWOL", 3, 0);
    MergeLoadedWorlds();
}

const std::set<uint32_t>& cLoader::ListInUse() const
{
    return i_Slicing ? *pst_SetA : *pst_SetB;
}

void cLoader::ManageList()
{
    pst_SetB->clear();
    if (const WOR_tdst_ListRecord* record = WOR_FindWorldListInTable(ul_CurrentKey))
    {
        pst_SetB->insert(record->pul_Keys, record->pul_Keys + record->ul_Count);
        ul_MainWorldKey = record->ul_Count ? record->pul_Keys[record->ul_Count - 1] : 0xFFFFFFFFu;
    }
    else
    {
        LOA_SetFetchAnyFile(1);
        BIG_SpeedMode_Start(ul_CurrentKey, 0);
        YieldUntilReady();
        std::vector<uint32_t> keys;
        ul_MainWorldKey = WOR_ExpandWorldList(ul_CurrentKey, &keys, 0);
        pst_SetB->insert(keys.begin(), keys.end());
        Yield("ManageList", 0, 0);
        BIG_SpeedMode_Stop();
        LOA_SetFetchAnyFile(0);
    }
    Yield("ManageList", 1, 0);
    st_ToLoad.clear();
    WalkStates();
}

void cLoader::WalkStates()
{
    const std::set<uint32_t>& inUse = ListInUse();
    auto b = pst_SetB->begin();
    auto m = st_StateMap.begin();
    while (b != pst_SetB->end() && m != st_StateMap.end())
    {
        if (*b == m->first)
        {
            if (m->second == kPurge) m->second = kMerged;
            ++b, ++m;
        }
        else if (m->first < *b)
        {
            if (m->second == kRead) ImpossibleState(437, "This case is not supported yet");
            if (m->second == kPurge) ImpossibleState(460, "Doh!!!! Pas suppose de passer ici...");
            if (!inUse.count(m->first))
            {
                m->second = kPurge;
                SwitchOff(m->first);
            }
            ++m;
        }
        else
            st_ToLoad.insert(*b++);
    }
    st_ToLoad.insert(b, pst_SetB->end());
    for (; m != st_StateMap.end(); ++m)
        if (!inUse.count(m->first))
        {
            m->second = kPurge;
            SwitchOff(m->first);
        }
}

void cLoader::PurgeLoadedWorlds(bool all)
{
    std::vector<std::pair<uint32_t, WOR_tdst_World*>> victims;
    for (auto& [key, state] : st_StateMap)
    {
        if (!all && state != kPurge) continue;
        WOR_tdst_World* w = LoadedWorld(key);
        victims.push_back({key, w});
        if (!w) continue;
        WOR_RemoveWorld(pst_SuperWorld, w);
        Yield("PurgeLoadedWorlds", 1, 0);
    }
    // Four frames pass before the worlds are freed. Only the loader thread
    // hands over; on the main thread this would wait on itself.
    if (i_Slicing && !i_Flushing && IsLoaderThread())
    {
        for (int i = 0; i < 4; ++i) pst_Thread->YieldToMain();
        BeginTimeSlice();
    }
    for (auto& [key, w] : victims)
    {
        if (w)
        {
            Yield("PurgeLoadedWorlds", 1, 0);
            WOR_World_Free(w);
            LOA_UnregisterAddress(w);
            Yield("PurgeLoadedWorlds", 2, 0);
        }
        st_StateMap.erase(key);
    }
    // Without slicing, the run-time copies of the purged worlds' objects go too.
    if (!i_Slicing && pst_SuperWorld) WOR_World_RemoveDuplicates(pst_SuperWorld);
    // And the dynamic functions that only the purged worlds held.
    AI_FreeUnheldDynAIFunctions();
}

void cLoader::LoadWorlds()
{
    Yield("LoadWorlds", 0, 0);
    for (uint32_t key : st_ToLoad)
    {
        if (!InContainer(key) || LoadedWorld(key)) continue;
        BIG_SpeedMode_Start(key, 0);
        YieldUntilReady();
        WOR_tdst_World* w = WOR_LoadWorldForMerge(key);
        Yield("LoadWorlds", 1, 0);
        if (w && GDI_gpst_CurrentDisplay) GDI_LoadWorldTextures(GDI_gpst_CurrentDisplay, w);
        BIG_SpeedMode_Stop();
        Yield("LoadWorlds", 2, 0);
        if (w) st_StateMap[key] = kRead;
    }
    if (WOR_tdst_World* main = LoadedWorld(ul_MainWorldKey))
    {
        WOR_gul_TextBankKey = main->ul_TextBankKey;
        TEXT_LoadWorldBank(WOR_gul_TextBankKey);
    }
}

void cLoader::MergeLoadedWorlds()
{
    for (auto& [key, state] : st_StateMap)
    {
        if (state == kRead)
            if (WOR_tdst_World* w = LoadedWorld(key))
            {
                MergeWorld(pst_SuperWorld, w);
                Yield("MergeLoadedWorlds", 1, 0);
                state = kMerged;
            }
        if (!i_Slicing && state == kMerged) pst_SetA->insert(key);
    }
    ul_LoadedKey = ul_CurrentKey;
    i_Flushing = 1;
    OBJ_World_ResolveLoadedObjects(pst_SuperWorld);
    AI_ResolveDynAINodes();
    pst_SuperWorld->b_CollisionTableChanged = 1;
    WOR_gul_LoadGeneration++;
}
