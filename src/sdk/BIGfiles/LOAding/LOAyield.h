#pragma once
// What the container and the loader take from the engine core above them:
// the engine's dynamic-loading and quit flags, and the dynamic loader with its
// yield point. The engine core defines the flags (ENGflags.cpp) and the
// dynamic loader's bodies (engine/DynamicLoading/cLoader.cpp).

#include <cstdint>
#include <map>
#include <set>

/// Dynamic loading switched on (start-up sets it). Selects the speed mode and
/// the yield points of the container and the loader.
extern int ENG_gb_DynamicLoading;
/// Quit request of the main loop; BIG_FreeReadBuffers frees only while it is set.
extern int ENG_gb_Quit;

struct WOR_tdst_World;
class cLoaderThread;

/// Loads world lists on a second thread that never runs at the same time as
/// the main thread: the two hand control to each other, and the loader gives
/// it back at yield points once its one-millisecond slice is used.
class cLoader
{
public:
    /// Yield point between units of work that may run long on the loader
    /// thread. stepName and step identify the call site only. On the loader
    /// thread, with slicing on and flushing off, hands control to the main
    /// thread once the slice is used; elsewhere does nothing.
    static void Yield(const char* stepName, int32_t step, uint32_t word);
    /// The dynamic loader, or null while none exists.
    static cLoader* GetInstance();
    /// Runs the loader until no load is under way or requested.
    void Flush();
    /// True while no load is under way.
    bool IsIdle() const;

    /// Sets every field up and starts the thread (which waits for its first turn).
    void Start(int* readyCounter, WOR_tdst_World* super);
    /// One turn of the loader when a load runs or is requested.
    void RunSlice();
    /// Loads the list at once (no slicing) and switches to it; answers its
    /// main world, or null when the container lacks it.
    WOR_tdst_World* LoadWorldListNow(uint32_t listKey);
    /// Moves the game to the list once the loader has it; keepOld leaves the
    /// previous list's worlds loaded with their unshared objects switched off.
    void SwitchToList(uint32_t listKey, int keepOld);
    /// A world merged by the list load on the main thread.
    void RegisterMerged(uint32_t worldKey);
    void ClearKeySets();
    /// Ends the thread and frees every world the loader holds.
    void Stop();
    /// Before a streamed read: hands over while the stream is not ready.
    void YieldUntilReady();
    /// True on the loader thread.
    bool IsLoaderThread() const;
    /// Map state of a world: 0 read, 1 merged, 3 to purge; -1 absent.
    int StateOf(uint32_t worldKey) const;

    uint32_t ul_CurrentKey;
    uint32_t ul_LoadedKey;
    uint32_t ul_RequestedKey;
    uint32_t ul_MainWorldKey;
    int* pi_StreamReady;  ///< null: every read is ready
    std::set<uint32_t> st_ToLoad;
    std::set<uint32_t>* pst_SetA;  ///< worlds of the list in use
    std::set<uint32_t>* pst_SetB;  ///< wanted worlds of the list being loaded
    WOR_tdst_World* pst_SuperWorld;
    cLoaderThread* pst_Thread;
    int i_Idle;
    int i_Slicing;
    int i_Flushing;
    int i_ExitRequest;
    int i_Enabled;
    int i_YieldSwitch;
    int i_NestedYieldSwitch;
    int i_NextYieldSwitch;
    std::map<uint32_t, int> st_StateMap;

private:
    static void ThreadLoop(void* loader);
    void LoadWOL();
    void ManageList();
    void WalkStates();
    void PurgeLoadedWorlds(bool all);
    void LoadWorlds();
    void MergeLoadedWorlds();
    const std::set<uint32_t>& ListInUse() const;
};
