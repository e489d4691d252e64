// Banks, bank requests and bank sets.

#include "sound/SNDbankprivate.h"

#include "sound/SNDerror.h"
#include "sound/SNDframe.h"
#include "sound/SNDmemory.h"
#include "sound/SNDproject.h"
#include "sound/SNDresource.h"
#include "sound/SNDthread.h"

#include <cstring>
#include <list>
#include <vector>

// Keeps the records of sound banks and bank sets and drives their loading and unloading through
// two queues. A set request changes the set's state and joins the set queue;
// ProcessBankSetRequests nets that queue into one delta per bank, and ApplyEntry turns a delta
// into a bank request and a new reference count. StepBankRequests serves the bank queue from its
// head by polling the loader or the unloader. StepBankSets runs it first and then moves the listed
// sets on, once their banks have arrived or gone. InitBanks has to come before UpdateBankLoading,
// which does nothing until then.
struct SND_tdst_BankSetEntry
{
    // Holds at most 10 characters and then zero bytes, as SetBankSets fills it.
    char sz_Bank[12];
    // Non-null while the set still waits for this bank: CheckBankSetLoaded clears p_Load once the
    // bank is in, CheckBankSetUnloaded clears p_Unload once it is gone.
    SND_tdst_Bank* p_Load;
    SND_tdst_Bank* p_Unload;
};

// p_Entries points into the same allocation, behind the array of sets, so entries are not freed on
// their own.
struct SND_tdst_BankSet
{
    char sz_Name[36];
    int32_t l_State;
    SND_tdst_BankSetEntry* p_Entries;
    uint32_t ul_Count;
};

namespace
{
// The bank pointer stays valid while queued, because bank records are freed in CloseBanks and
// nowhere else in this file.
struct Request
{
    int32_t l_Kind;  // 0 load, 1 unload
    SND_tdst_Bank* p_Bank;
};
struct SetRequest
{
    int32_t l_Kind;
    SND_tdst_BankSet* p_Set;
};

bool s_Initialised = false;
// 1 while no sets are stored, 2 after SetBankSets has stored some; it selects which queue
// UpdateBankLoading drives.
uint32_t s_Mode = 1;
std::vector<SND_tdst_Bank*> s_Banks;
std::list<Request> s_Requests;
std::list<SetRequest> s_SetRequests;
// Sets whose requests were applied and which StepBankSets still has to bring to their final state.
std::list<SND_tdst_BankSet*> s_Transition;
SND_tdst_BankSet* s_Sets = nullptr;
uint32_t s_SetCount = 0;

// Holds the sound thread's critical section for a scope. It is entered again while held, for
// example by StepBankRequests inside StepBankSets, so the section must admit nested entry by the
// same thread.
struct SoundLock
{
    SoundLock() { SND_fn_vEnterCriticalSectionThreadSnd(); }
    ~SoundLock() { SND_fn_vQuitCriticalSectionThreadSnd(); }
    SoundLock(const SoundLock&) = delete;
    SoundLock& operator=(const SoundLock&) = delete;
};

// With create set, an unknown name gets a new zeroed record in the not-loaded state; the record
// then stays in s_Banks until CloseBanks, even after its bank is unloaded. Null means the name is
// unknown (create false) or memory ran out.
SND_tdst_Bank* FindOrCreateBank(const char* name, bool create)
{
    for (SND_tdst_Bank* bank : s_Banks)
        if (SND_fn_lStriCmp(bank->sz_Name, name) == 0) return bank;
    if (!create) return nullptr;
    auto* bank = static_cast<SND_tdst_Bank*>(SND_fn_pvMallocSnd_Real(sizeof(SND_tdst_Bank), 0));
    if (!bank)
    {
        SND_fn_vDisplayError(10, "Problem while Allocating memory.");
        return nullptr;
    }
    std::memset(bank, 0, sizeof(*bank));
    // Ten characters is also the length SetBankSets leaves in an entry's name, so both sides
    // compare equal.
    std::strncpy(bank->sz_Name, name, 10);
    // The not-loaded state is 8, so the zero fill alone would leave a value that is no state.
    bank->l_State = SND_C_BankNotLoaded;
    s_Banks.push_back(bank);
    return bank;
}

void RemoveBankRequests(int32_t kind, SND_tdst_Bank* bank, bool onlyFirst)
{
    for (auto it = s_Requests.begin(); it != s_Requests.end();)
    {
        if (it->l_Kind != kind || it->p_Bank != bank)
        {
            ++it;
            continue;
        }
        it = s_Requests.erase(it);
        if (onlyFirst) return;
    }
}

void Warn(const char* text)
{
    SND_fn_vDisplayError(8, text);
}

// Decides by state whether a load needs file work. A queued unload is simply cancelled, since the
// data is still in memory; a running unload is left to finish and the load is queued behind it.
// Null means that nothing was requested.
SND_tdst_Bank* RequestBankLoad(const char* name)
{
    SND_tdst_Bank* bank = FindOrCreateBank(name, true);
    if (!bank)
    {
        Warn("Bank not found.");
        return nullptr;
    }
    switch (bank->l_State)
    {
    case SND_C_BankFailed:
    case SND_C_BankNotLoaded:
        s_Requests.push_back({0, bank});
        bank->l_State = SND_C_BankLoadQueued;
        return bank;
    case SND_C_BankUnloadQueued:
        RemoveBankRequests(1, bank, false);
        bank->l_State = SND_C_BankLoaded;
        return bank;
    case SND_C_BankUnloading:
        s_Requests.push_back({0, bank});
        // When the unload ends, StepBankUnload turns this state into load queued, which matches
        // the request just added.
        bank->l_State = SND_C_BankReloadQueued;
        return bank;
    default: Warn("Warning: Bank is already loaded or is being loaded."); return nullptr;
    }
}

bool StepBankLoad(SND_tdst_Bank* bank);

// The mirror of RequestBankLoad: a load that has not started is taken out of the queue, a running
// one is aborted, and a loaded bank gets an unload request. The bank must already have a record;
// none is created here.
SND_tdst_Bank* RequestBankUnload(const char* name)
{
    SND_tdst_Bank* bank = FindOrCreateBank(name, false);
    if (!bank)
    {
        Warn("Invalid bank");
        return nullptr;
    }
    switch (bank->l_State)
    {
    case SND_C_BankLoadQueued:
        RemoveBankRequests(0, bank, false);
        bank->l_State = SND_C_BankNotLoaded;
        return bank;
    case SND_C_BankLoading:
        // The loader still holds the bank, so its work can be undone. The load request stays
        // queued on purpose: StepBankLoad goes on serving it until the cleanup ends and then sets
        // the bank to not loaded.
        if (SND_BankLoaderBank())
        {
            SND_BankLoaderAbort();
            bank->l_State = SND_C_BankUnloading;
            return bank;
        }
        // Here the loader has finished but nobody has collected the result. This call collects it
        // and marks the bank loaded, after which an ordinary unload can be queued.
        StepBankLoad(bank);
        RemoveBankRequests(0, bank, false);
        s_Requests.push_back({1, bank});
        bank->l_State = SND_C_BankUnloadQueued;
        return bank;
    case SND_C_BankLoaded:
        s_Requests.push_back({1, bank});
        bank->l_State = SND_C_BankUnloadQueued;
        return bank;
    // A failed load has already given its content back, so forgetting the failure is enough.
    case SND_C_BankFailed: bank->l_State = SND_C_BankNotLoaded; return bank;
    case SND_C_BankReloadQueued:
        RemoveBankRequests(0, bank, true);
        bank->l_State = SND_C_BankUnloading;
        return bank;
    default: Warn("Warning: Bank is already unloaded or is being unloaded."); return nullptr;
    }
}

// True when the request is finished.
bool StepBankLoad(SND_tdst_Bank* bank)
{
    // Reading the status also collects a final result: 2 or 3 is reported once and leaves the
    // loader idle for the next request.
    switch (SND_BankLoaderStatus())
    {
    case 0:
        SND_BankLoaderStart(bank);
        bank->l_State = SND_C_BankLoading;
        SND_BankLoaderStep();
        return false;
    case 1: SND_BankLoaderStep(); return false;
    case 2:
        // A load can end without data for three reasons, told apart by the state that requests
        // have set meanwhile: a real failure, an abort, or an abort followed by a new load
        // request, which is still in the queue.
        if (bank->l_State == SND_C_BankLoading) bank->l_State = SND_C_BankFailed;
        else if (bank->l_State == SND_C_BankUnloading) bank->l_State = SND_C_BankNotLoaded;
        else if (bank->l_State == SND_C_BankReloadQueued) bank->l_State = SND_C_BankLoadQueued;
        return true;
    default:
        bank->l_State = SND_C_BankLoaded;
        bank->ul_Loaded = 1;
        return true;
    }
}

bool StepBankUnload(SND_tdst_Bank* bank)
{
    switch (SND_BankUnloaderStatus())
    {
    case 0:
        SND_BankUnloaderStart(bank);
        bank->l_State = SND_C_BankUnloading;
        SND_BankUnloaderStep();
        return false;
    case 1: SND_BankUnloaderStep(); return false;
    default:
        bank->ul_Loaded = 0;
        // A load requested during the unload has left the reload state, and its request now
        // becomes an ordinary queued load.
        if (bank->l_State == SND_C_BankUnloading) bank->l_State = SND_C_BankNotLoaded;
        else if (bank->l_State == SND_C_BankReloadQueued) bank->l_State = SND_C_BankLoadQueued;
        return true;
    }
}

// Serves requests strictly in order. A finished request lets the loop start the next one within
// the same call; an unfinished one ends the call after a single step, so the work is spread over
// many updates.
void StepBankRequests()
{
    SoundLock lock;
    while (!s_Requests.empty())
    {
        // A copy, because the step can change the list and the entry is compared with it
        // afterwards.
        const Request head = s_Requests.front();
        const bool finished = head.l_Kind == 0 ? StepBankLoad(head.p_Bank) : StepBankUnload(head.p_Bank);
        if (!finished) return;
        // The step may have changed the queue (an abort): drop the served node only.
        for (auto it = s_Requests.begin(); it != s_Requests.end(); ++it)
            if (it->l_Kind == head.l_Kind && it->p_Bank == head.p_Bank)
            {
                s_Requests.erase(it);
                break;
            }
    }
}

// Returns 1 failed, 2 in progress, 3 loaded, and 0 with a warning for a null bank or a state that
// belongs to no load. The numbers differ from GetBankUnloadStatus, where 1 means in progress.
int32_t GetBankLoadStatus(const SND_tdst_Bank* bank)
{
    if (!bank) return Warn("Invalid sound bank handle."), 0;
    switch (bank->l_State)
    {
    case SND_C_BankLoadQueued: case SND_C_BankLoading: case SND_C_BankReloadQueued: return 2;
    case SND_C_BankLoaded: return 3;
    case SND_C_BankFailed: return 1;
    default: Warn("Invalid load status."); return 0;
    }
}

// Returns 1 in progress, 2 unloaded, and 0 with a warning for a null bank or another state, a
// loaded or failed bank among them.
int32_t GetBankUnloadStatus(const SND_tdst_Bank* bank)
{
    if (!bank) return Warn("Invalid sound bank handle."), 0;
    switch (bank->l_State)
    {
    case SND_C_BankUnloadQueued: case SND_C_BankUnloading: return 1;
    case SND_C_BankNotLoaded: return 2;
    default: Warn("Invalid load status."); return 0;
    }
}

// Gives back one reference per entry. With two banks counted 2 and 1, the first drops to 1 and
// stays loaded for its other holder, while the second gets an unload request and drops to 0.
void ReleaseSetBanks(SND_tdst_BankSet* set)
{
    for (uint32_t i = 0; i < set->ul_Count; ++i)
    {
        SND_tdst_BankSetEntry& entry = set->p_Entries[i];
        SND_tdst_Bank* bank = FindOrCreateBank(entry.sz_Bank, false);
        if (!bank || bank->ul_RefCount == 0) continue;
        // Tested before the count goes down: 1 means that this set is the last holder.
        if (bank->ul_RefCount == 1)
        {
            entry.p_Unload = RequestBankUnload(entry.sz_Bank);
            if (!entry.p_Unload) Warn("Error while unloading a bank of a BankSet.");
        }
        --bank->ul_RefCount;
    }
}

// Looks only at entries with p_Load set, so a bank that was already loaded for another set does
// not hold this one back.
bool CheckBankSetLoaded(SND_tdst_BankSet* set)
{
    bool inProgress = false;
    for (uint32_t i = 0; i < set->ul_Count; ++i)
    {
        SND_tdst_BankSetEntry& entry = set->p_Entries[i];
        if (!entry.p_Load) continue;
        const int32_t status = GetBankLoadStatus(entry.p_Load);
        if (status == 3) entry.p_Load = nullptr;
        else if (status == 2) inProgress = true;
        else
        {
            // A failed or invalid bank: the set gives back every bank it took.
            entry.p_Load = nullptr;
            set->l_State = SND_C_SetUnloading;
            ReleaseSetBanks(set);
            return !inProgress;
        }
    }
    if (inProgress) return false;
    set->l_State = SND_C_SetLoaded;
    return true;
}

// Stops at the first bank still unloading; entries cleared before that are not polled again on the
// next call.
bool CheckBankSetUnloaded(SND_tdst_BankSet* set)
{
    for (uint32_t i = 0; i < set->ul_Count; ++i)
    {
        SND_tdst_BankSetEntry& entry = set->p_Entries[i];
        if (!entry.p_Unload) continue;
        const int32_t status = GetBankUnloadStatus(entry.p_Unload);
        if (status == 1) return false;
        if (status == 2) entry.p_Unload = nullptr;
    }
    set->l_State = SND_C_SetUnloaded;
    return true;
}

void StepBankSets()
{
    SoundLock lock;
    // Banks are stepped before sets are checked, so a bank that finishes now can complete its set
    // in the same call.
    StepBankRequests();
    for (auto it = s_Transition.begin(); it != s_Transition.end();)
    {
        SND_tdst_BankSet* set = *it;
        bool finished = false;
        if (set->l_State == SND_C_SetLoading) finished = CheckBankSetLoaded(set);
        else if (set->l_State == SND_C_SetUnloading) finished = CheckBankSetUnloaded(set);
        it = finished ? s_Transition.erase(it) : std::next(it);
    }
}

// Mode 0 applies the whole queue at once, including requests left there by mode 1. Mode 1 only
// queues, so that an unload and a load can be netted together by one later ProcessBankSetRequests.
SND_tdst_BankSet* QueueSetRequest(SND_tdst_BankSet* set, int32_t kind, int32_t mode)
{
    if (mode != 0 && mode != 1) return nullptr;
    s_SetRequests.push_back({kind, set});
    if (mode == 0) ProcessBankSetRequests();
    return set;
}

// Netting pass: every queued request's deltas; false when a bank record
// cannot be had (the queue stays).
bool SumDeltas()
{
    // Example: unloading a set of banks A and B and loading a set of B and C gives A -1, B 0 and C
    // +1, so B is not touched.
    for (const SetRequest& request : s_SetRequests)
        for (uint32_t i = 0; i < request.p_Set->ul_Count; ++i)
        {
            // Creates missing records, which is why ApplyEntry can look banks up without creating
            // them.
            SND_tdst_Bank* bank = FindOrCreateBank(request.p_Set->p_Entries[i].sz_Bank, true);
            if (!bank)
            {
                Warn("Error while loading a bank of a BankSet.");
                return false;
            }
            bank->l_Delta += request.l_Kind == 0 ? 1 : -1;
        }
    return true;
}

// Undoes the deltas of a netting pass that stopped.
void ClearDeltas()
{
    for (SND_tdst_Bank* bank : s_Banks) bank->l_Delta = 0;
}

// Applies the bank's whole delta at the first entry that names it and then zeroes the delta, so
// later entries naming the same bank return early.
void ApplyEntry(SND_tdst_BankSetEntry& entry)
{
    SND_tdst_Bank* bank = FindOrCreateBank(entry.sz_Bank, false);
    if (!bank || bank->l_Delta == 0) return;
    int32_t delta = bank->l_Delta;
    // Keeps the unsigned count from going below zero: a count of 1 with a delta of -3 is applied
    // as -1 and ends at 0.
    if (delta < 0 && -delta > int32_t(bank->ul_RefCount)) delta = -int32_t(bank->ul_RefCount);
    if (int32_t(bank->ul_RefCount) < delta)
    {
        entry.p_Load = RequestBankLoad(entry.sz_Bank);
        entry.p_Unload = nullptr;
        if (!entry.p_Load) Warn("Error while loading a bank of a BankSet.");
    }
    else if (int32_t(bank->ul_RefCount) + delta == 0)
    {
        entry.p_Unload = RequestBankUnload(entry.sz_Bank);
        // The opposite wait is dropped, so the entry waits for the newest request alone.
        entry.p_Load = nullptr;
        if (!entry.p_Unload) Warn("Error while unloading a bank of a BankSet.");
    }
    bank->ul_RefCount = uint32_t(int32_t(bank->ul_RefCount) + delta);
    bank->l_Delta = 0;
}
}  // namespace

bool SetBankSets(const uint8_t* block, uint64_t blockSize, uint32_t offset, uint32_t count, const char* file)
{
    SoundLock lock;
    // Old sets go first, which also returns the mode to 1; a project with no sets therefore stays
    // in single-bank mode.
    FreeBankSets();
    if (count == 0) return true;
    uint64_t entries = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A record holds the name in bytes 0 to 35, the block offset of its entries at 40 and
        // their number at 44.
        const uint8_t* record = block + offset + uint64_t(i) * SND_C_BankSetBytes;
        const uint32_t at = SND_RecordWord(record, 40), n = SND_RecordWord(record, 44);
        // The sum is 64-bit, so a large offset or count cannot wrap round and pass. All records
        // are checked before anything is allocated.
        if (n != 0 && uint64_t(at) + uint64_t(n) * SND_C_BankSetEntryBytes > blockSize)
        {
            SND_fn_vDisplayErrorFormat(13, "ERROR: %s: bank set %u entries (offset %u, %u entries) lie outside the "
                                       "SndToc block.", file, i, at, n);
            return false;
        }
        entries += n;
    }
    const uint64_t bytes = count * uint64_t(sizeof(SND_tdst_BankSet)) + entries * sizeof(SND_tdst_BankSetEntry);
    // The allocator is given a 32-bit size, so a larger total must not reach the cast below.
    if (bytes > 0xFFFFFFFFu) return false;
    s_Sets = static_cast<SND_tdst_BankSet*>(SND_fn_pvMallocSnd_Real(uint32_t(bytes), 0));
    if (!s_Sets) return true;
    // The entries of all sets follow the last set in one block. Both types contain pointers, so
    // the end of the set array is suitably aligned for an entry.
    auto* entry = reinterpret_cast<SND_tdst_BankSetEntry*>(s_Sets + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* record = block + offset + uint64_t(i) * SND_C_BankSetBytes;
        SND_tdst_BankSet& set = s_Sets[i];
        std::memcpy(set.sz_Name, record, 36);
        // Ends the name even when the record fills all 36 bytes.
        set.sz_Name[35] = 0;
        set.l_State = SND_C_SetUnloaded;
        set.ul_Count = SND_RecordWord(record, 44);
        set.p_Entries = set.ul_Count ? entry : nullptr;
        const uint8_t* source = block + SND_RecordWord(record, 40);
        for (uint32_t e = 0; e < set.ul_Count; ++e, ++entry)
        {
            std::memcpy(entry->sz_Bank, source + e * SND_C_BankSetEntryBytes, 12);
            entry->sz_Bank[10] = entry->sz_Bank[11] = 0;
            entry->p_Load = entry->p_Unload = nullptr;
        }
    }
    s_SetCount = count;
    s_Mode = 2;
    return true;
}

// The two lists hold pointers into the set block and are emptied before it is freed. Set pointers
// handed out by the request functions become invalid here as well; bank reference counts are left
// as they are.
void FreeBankSets()
{
    SoundLock lock;
    s_SetRequests.clear();
    s_Transition.clear();
    SND_fn_vFreeSnd(s_Sets);
    s_Sets = nullptr;
    s_SetCount = 0;
    s_Mode = 1;
}

bool InitBanks()
{
    s_Banks.clear();
    s_Requests.clear();
    s_Initialised = true;
    if (SND_CreateBankLoaders()) return true;
    SND_fn_vDisplayError(10, "Problem while Allocating memory.");
    s_Initialised = false;
    return false;
}

// Brings the loader and unloader to rest, unloads what is still loaded and frees the bank records.
// The result is false when not initialised or when a bank did not reach the unloaded state.
bool CloseBanks()
{
    if (!s_Initialised)
    {
        SND_fn_vDisplayError(8, "ERROR: Cannot unload project, project has not been initialized yet.");
        return false;
    }
    SoundLock lock;
    bool ok = true;
    // A running load is undone and a running unload finished first. The
    // bank of the load is told how it ended: a load that completed before
    // anyone asked leaves a loaded bank, unloaded below with the others.
    if (SND_BankLoaderBank()) SND_BankLoaderAbort();
    for (SND_tdst_Bank* bank : s_Banks)
        if (bank->l_State == SND_C_BankLoading)
            while (!StepBankLoad(bank))
            {
            }
    while (SND_BankLoaderStatus() == 1) SND_BankLoaderStep();
    while (SND_BankUnloaderStatus() == 1) SND_BankUnloaderStep();
    // Drops loads that never started, so the loop below serves just the unloads it queues itself.
    s_Requests.clear();
    for (SND_tdst_Bank* bank : s_Banks)
    {
        if (bank->ul_Loaded)
        {
            if (bank->l_State == SND_C_BankLoaded) bank->l_State = SND_C_BankUnloadQueued;
            s_Requests.push_back({1, bank});
            while (GetBankUnloadStatus(bank) == 1) StepBankRequests();
            // One failure makes the result false, but the remaining banks are still unloaded and
            // freed.
            ok = ok && GetBankUnloadStatus(bank) == 2;
        }
        // Unloading keeps the event table, so it has to be released here, before the record that
        // points to it.
        SND_FreeBankEvents(bank);
        SND_fn_vFreeSnd(bank);
    }
    s_Banks.clear();
    s_Requests.clear();
    FreeBankSets();
    // Comes after the unload loop, which still needs the unloader.
    SND_DestroyBankLoaders();
    s_Initialised = false;
    return ok;
}

SND_tdst_BankSet* SND_FindBankSet(const char* name)
{
    for (uint32_t i = 0; name && i < s_SetCount; ++i)
        if (SND_fn_lStriCmp(s_Sets[i].sz_Name, name) == 0) return &s_Sets[i];
    return nullptr;
}

// The state changes at request time, before any bank is touched, so a second request is refused
// and the load status reads 2 at once. A set that is unloading may be requested again.
SND_tdst_BankSet* RequestBankSetLoad(const char* name, int32_t mode)
{
    SoundLock lock;
    SND_tdst_BankSet* set = SND_FindBankSet(name);
    if (!set) return Warn("BankSet not found."), nullptr;
    if (set->l_State == SND_C_SetLoading || set->l_State == SND_C_SetLoaded)
        return Warn("Warning: BankSet already loaded or is being loaded."), nullptr;
    if (set->l_State != SND_C_SetFailed && set->l_State != SND_C_SetUnloading && set->l_State != SND_C_SetUnloaded)
        return nullptr;
    set->l_State = SND_C_SetLoading;
    return QueueSetRequest(set, 0, mode);
}

// Accepted for a set that is still loading, too; netting then cancels whatever has not been
// applied yet.
SND_tdst_BankSet* RequestBankSetUnload(const char* name, int32_t mode)
{
    SoundLock lock;
    SND_tdst_BankSet* set = SND_FindBankSet(name);
    if (!set) return Warn("BankSet not found."), nullptr;
    if (set->l_State == SND_C_SetUnloading || set->l_State == SND_C_SetUnloaded)
        return Warn("BankSet not loaded."), nullptr;
    if (set->l_State != SND_C_SetLoading && set->l_State != SND_C_SetLoaded && set->l_State != SND_C_SetFailed)
        return nullptr;
    set->l_State = SND_C_SetUnloading;
    return QueueSetRequest(set, 1, mode);
}

void ProcessBankSetRequests()
{
    if (s_Mode != 2 || s_SetRequests.empty()) return;
    if (!SumDeltas())
    {
        // The requests stay queued and are summed again next time, so leftover deltas would be
        // counted twice.
        ClearDeltas();
        return;
    }
    while (!s_SetRequests.empty())
    {
        const SetRequest request = s_SetRequests.front();
        s_SetRequests.pop_front();
        for (uint32_t i = 0; i < request.p_Set->ul_Count; ++i) ApplyEntry(request.p_Set->p_Entries[i]);
        bool listed = false;
        // A set loaded and unloaded before processing has two requests in the queue, but it must
        // be listed once. A set needing no file work is listed too, because StepBankSets is what
        // gives it its final state.
        for (SND_tdst_BankSet* set : s_Transition) listed = listed || set == request.p_Set;
        if (!listed) s_Transition.push_back(request.p_Set);
    }
}

void UpdateBankLoading()
{
    if (!s_Initialised) return;
    if (s_Mode == 1)
        StepBankRequests();
    else
        StepBankSets();
}

bool IsBankLoadingBusy()
{
    SoundLock lock;
    // Set requests still waiting for ProcessBankSetRequests do not count as busy.
    return s_Mode == 1 ? !s_Requests.empty() : !s_Transition.empty();
}

// Uses the same numbers as GetBankLoadStatus: 1 failed, 2 loading, 3 loaded, 0 otherwise.
int32_t GetBankSetLoadStatus(SND_tdst_BankSet* set)
{
    SoundLock lock;
    if (!set) return Warn("Invalid sound bank handle."), 0;
    if (set->l_State == SND_C_SetLoading) return 2;
    if (set->l_State == SND_C_SetLoaded) return 3;
    if (set->l_State == SND_C_SetFailed) return 1;
    SND_fn_vDisplayErrorFormat(8, "Invalid load status for BankSet %s.", set->sz_Name);
    return 0;
}

int32_t GetBankSetUnloadStatus(SND_tdst_BankSet* set)
{
    SoundLock lock;
    if (!set) return Warn("Invalid sound bank handle."), 0;
    if (set->l_State == SND_C_SetUnloading) return 1;
    if (set->l_State == SND_C_SetUnloaded) return 2;
    Warn("Invalid load status.");
    return 0;
}

// Blocks the caller and runs the steps itself, without waiting for UpdateBankLoading. A refused
// request gives a null set, whose status 0 ends the wait with false.
bool LoadBankSetAndWait(const char* name)
{
    SND_tdst_BankSet* set = RequestBankSetLoad(name, 0);
    int32_t status = GetBankSetLoadStatus(set);
    while (status == 2)
    {
        StepBankSets();
        status = GetBankSetLoadStatus(set);
    }
    return status == 3;
}

bool UnloadBankSetAndWait(const char* name)
{
    SND_tdst_BankSet* set = RequestBankSetUnload(name, 0);
    int32_t status = GetBankSetUnloadStatus(set);
    while (status == 1)
    {
        StepBankSets();
        status = GetBankSetUnloadStatus(set);
    }
    return status == 2;
}

uint8_t* FindLoadedEvent(uint32_t editorId)
{
    for (SND_tdst_Bank* bank : s_Banks)
    {
        // The event table outlives an unload, so ul_Loaded decides, not the presence of the table.
        if (!bank->ul_Loaded || !bank->p_Events) continue;
        for (uint32_t i = 0; i < bank->ul_EventCount; ++i)
            if (SND_RecordWord(bank->p_Events + SND_C_EventBytes * i, 0) == editorId)
                return bank->p_Events + SND_C_EventBytes * i;
    }
    return nullptr;
}

SND_tdst_BinRes* FindLoadedResource(uint32_t editorId)
{
    for (SND_tdst_Bank* bank : s_Banks)
    {
        if (!bank->ul_Loaded) continue;
        for (uint32_t i = 0; i < bank->ul_ResCount; ++i)
            if (bank->p_Res[i].ul_EditorId == editorId) return &bank->p_Res[i];
    }
    return nullptr;
}

// Reaches into the bank the loader is working on. The event count is set when the table is
// allocated, before its records have been read.
uint8_t* GetLoadingBankEvent(int32_t index)
{
    SND_tdst_Bank* bank = SND_BankLoaderBank();
    if (!bank || index < 0 || uint32_t(index) >= bank->ul_EventCount || !bank->p_Events) return nullptr;
    return bank->p_Events + SND_C_EventBytes * uint32_t(index);
}

SND_tdst_BinRes* GetLoadingBankResource(int32_t index)
{
    SND_tdst_Bank* bank = SND_BankLoaderBank();
    // No test of p_Res is needed: StageResources sets the count after the array exists, and
    // FreeBankContent resets both.
    if (!bank || index < 0 || uint32_t(index) >= bank->ul_ResCount) return nullptr;
    return &bank->p_Res[index];
}

int32_t SND_GetBankSetState(const SND_tdst_BankSet* set)
{
    return set ? set->l_State : SND_C_SetInvalid;
}

SND_tdst_Bank* SND_FindBank(const char* name)
{
    return name ? FindOrCreateBank(name, false) : nullptr;
}

int32_t SND_GetBankState(const SND_tdst_Bank* bank)
{
    // 0 is none of the bank states, which start at 1.
    return bank ? bank->l_State : 0;
}

uint32_t SND_GetBankRefCount(const SND_tdst_Bank* bank)
{
    return bank ? bank->ul_RefCount : 0;
}

uint32_t SND_GetBankMode()
{
    return s_Mode;
}

const uint8_t* SND_GetBankSubBlock(const SND_tdst_Bank* bank, uint32_t index, uint32_t* size)
{
    if (!bank || index >= bank->ul_SubBlockCount || !bank->p_SubBlocks) return nullptr;
    // The size is also given for a sub-block whose data was freed after loading, in which case the
    // result is null. On the early return above it is left unset.
    if (size) *size = bank->p_SubBlocks[index].ul_Size;
    return bank->p_SubBlocks[index].p_Data;
}
