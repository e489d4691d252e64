/*
 * Turns content keys into addresses of loaded objects. References wait in a ring; a resolution
 * pass takes them in order, finds the file position of each key, reuses the object known there or
 * has the resolver build it, and stores the address through the reference's output pointer. The
 * pass runs until the ring is empty, so references queued meanwhile are served by it too. Two
 * tables, position to address and address to position, remember what is loaded, and the weak
 * handles are filled from them at the end of the pass.
 */
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

#include "platform/os/OSthread.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// A sorted array of pairs searched by bisection.
template <class K, class V>
struct SortedPairs
{
    // Ascending by key, no key twice. Both searches depend on this, so new pairs have to go in
    // through Insert.
    std::vector<std::pair<K, V>> pairs;

    typename std::vector<std::pair<K, V>>::iterator Find(K key)
    {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                                   [](const std::pair<K, V>& p, K k) { return p.first < k; });
        // The lower bound may be a larger key's pair, so equality is tested before it counts as
        // found.
        return it != pairs.end() && it->first == key ? it : pairs.end();
    }
    void Insert(K key, V value)
    {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                                   [](const std::pair<K, V>& p, K k) { return p.first < k; });
        if (it != pairs.end() && it->first == key)
            it->second = value;
        else
            pairs.insert(it, {key, value});
    }
    bool Remove(K key, V* value)
    {
        auto it = Find(key);
        if (it == pairs.end()) return false;
        *value = it->second;
        pairs.erase(it);
        return true;
    }
};

constexpr int kBuckets = 256;

// Guarded by s_Section: the ring and both tables.
OS_CriticalSection s_Section;
// Equal indices mean empty, so one slot always stays unused and at most 4999 references can wait.
LOA_tdst_PendingRef s_ast_Ring[LOA_C_RingSize];
int32_t s_i_Write = 0;
int32_t s_i_Read = 0;
// Each loaded position keeps the resolver that read it (null when registered
// from outside a resolution), so a key read as one kind of content is never
// handed to a reference that expects another kind.
struct LoadedRecord
{
    void* pv_Address;
    LOA_tdpfn_Resolve pfn_ReadBy;
};
SortedPairs<uint32_t, LoadedRecord> s_ast_PosBuckets[kBuckets];
SortedPairs<uintptr_t, uint32_t> s_st_Addresses;

// The handle slots and their manager record; used by the loading thread only.
LOA_tdst_Handle s_ast_Handles[LOA_C_HandleCount];
int32_t s_i_HandlesInUse = 0;
// Slots above this index are free; slots below it may be free too, so scans still test the count.
int32_t s_i_HandleHighest = -1;

/// The loader thread keeps the section across the yields of its own pass, so
/// the main thread taking it while a load is under way would wait for ever
/// (and would queue into the loader's ring): it lets the load finish first.
void FinishLoadBeforeMainSide()
{
    cLoader* loader = cLoader::GetInstance();
    if (loader && !loader->IsIdle() && !loader->IsLoaderThread()) loader->Flush();
}

int Bucket(uint32_t pos)
{
    // Adds the two lowest bytes modulo 256: position 0x12345 gives 0x45 + 0x23 = 0x68.
    return int(((pos >> 8) + pos) & 0xFF);
}

void ResolveEntry(const LOA_tdst_PendingRef& ref)
{
    uint32_t pos = BIG_FindPositionOfKey(ref.ul_Key);
    if (pos == BIG_C_InvalidKey)
    {
        // The output is left untouched here, so the caller must have given it a sensible value
        // beforehand.
        if (!(ref.ul_Flags & LOA_C_MustExist)) return;
        char text[100];
        std::snprintf(text, sizeof(text), "Key does not exists (%x)", ref.ul_Key);
        ERR_ReportFatal(0, __FILE__, __LINE__, "0", text, nullptr, 1);
    }
    auto& bucket = s_ast_PosBuckets[Bucket(pos)];
    auto known = bucket.Find(pos);
    void* address;
    if (known != bucket.pairs.end())
    {
        address = known->second.pv_Address;
        LOA_tdpfn_Resolve readBy = known->second.pfn_ReadBy;
        // Kinds are told apart by resolver address alone; if either side has none, the known
        // object is handed out. After a mismatch the record stays, so references of the first kind
        // still get the object.
        if (readBy && ref.pfn_Resolve && readBy != ref.pfn_Resolve)
        {
            ERR_LogPrintf("[Content error] key %08x is read as two kinds of content; the second reference gets none\n",
                          ref.ul_Key);
            address = nullptr;
        }
    }
    else if (ref.ul_Flags & LOA_C_NeverLoad)
        address = nullptr;
    else
    {
        address = ref.pfn_Resolve ? ref.pfn_Resolve(pos) : nullptr;
        // A null result, position 0 or an unregistered load is not remembered, so the next
        // reference to it runs the resolver again.
        if (!(ref.ul_Flags & LOA_C_DontRegister) && pos != 0 && address)
        {
            LOA_RegisterAddress(pos, address);
            // Registration stores a null reader, so the real one is set afterwards. The bucket is
            // searched again because the insertion may have moved its pairs, leaving the earlier
            // iterator invalid.
            bucket.Find(pos)->second.pfn_ReadBy = ref.pfn_Resolve;
        }
    }
    if (ref.ppv_Out) *ref.ppv_Out = address;
}

LOA_tdst_Handle* AcquireSlot(uint32_t key, void* object)
{
    int32_t free = -1;
    for (int32_t i = s_i_HandleHighest; i >= 0; i--)
    {
        LOA_tdst_Handle& h = s_ast_Handles[i];
        if (h.i_RefCount == 0)
        {
            // The scan goes on after a free slot, since a match may lie lower. With slots 0 and 2
            // taken and 1 free, a new key gets slot 1.
            if (free < 0) free = i;
            continue;
        }
        if (object ? h.pv_Object == object : h.ul_Key == key)
        {
            h.i_RefCount++;
            return &h;
        }
    }
    if (free < 0)
    {
        if (s_i_HandleHighest + 1 >= LOA_C_HandleCount)
        {
            ERR_DebugPrintf("Too Many Handles, Cannot Allocate");
            return nullptr;
        }
        free = ++s_i_HandleHighest;
    }
    // A handle made from an object carries no key, so the fill at the end of a pass skips it.
    s_ast_Handles[free] = LOA_tdst_Handle{1, object, object ? BIG_C_InvalidKey : key};
    s_i_HandlesInUse++;
    return &s_ast_Handles[free];
}
}  // namespace

void LOA_InitAddressTables()
{
    OS_Lock lock(s_Section);
    for (auto& bucket : s_ast_PosBuckets)
    {
        bucket.pairs.clear();
        bucket.pairs.reserve(40);
    }
    s_st_Addresses.pairs.clear();
    s_st_Addresses.pairs.reserve(10000);
    s_i_Write = s_i_Read = 0;
}

void LOA_ClearAddressTables()
{
    OS_Lock lock(s_Section);
    // Swapping with an empty vector gives the storage back; clear() alone would keep the capacity.
    for (auto& bucket : s_ast_PosBuckets) decltype(bucket.pairs)().swap(bucket.pairs);
    std::vector<std::pair<uintptr_t, uint32_t>>().swap(s_st_Addresses.pairs);
    s_i_Write = s_i_Read = 0;
}

void LOA_AddPendingRef(uint32_t key, void** out, LOA_tdpfn_Resolve resolver, uint32_t flags)
{
    // Done before taking the section: waiting for the load while holding it would block the
    // loader, which needs it.
    FinishLoadBeforeMainSide();
    OS_Lock lock(s_Section);
    if (key == 0 || key == BIG_C_InvalidKey)
    {
        if (out) *out = nullptr;
        return;
    }
    // With write at 4999, next wraps to 0; if read is 0 as well, the ring is full.
    int32_t next = (s_i_Write + 1) % LOA_C_RingSize;
    if (next == s_i_Read)
    {
        char detail[32];
        std::snprintf(detail, sizeof(detail), "key %08x", key);
        ERR_ReportFatal(0, __FILE__, __LINE__, "next != read", "Too many pending references", detail, 1);
    }
    s_ast_Ring[s_i_Write] = LOA_tdst_PendingRef{key, out, resolver, flags};
    s_i_Write = next;
}

void LOA_Resolve()
{
    FinishLoadBeforeMainSide();
    OS_Lock lock(s_Section);
    while (s_i_Read != s_i_Write)
    {
        LOA_tdst_PendingRef ref = s_ast_Ring[s_i_Read];
        ResolveEntry(ref);
        // Advanced only after the entry is done: LOA_GetResolvingKey reads this slot while the
        // resolver runs, and until then no new reference can overwrite it.
        s_i_Read = (s_i_Read + 1) % LOA_C_RingSize;
        if (ENG_gb_DynamicLoading) cLoader::Yield("LOA_Resolve", 0, ref.ul_Key);
    }
    LOA_Handle_ResolveAll();
    BIG_FreeReadBuffers();
}

uint32_t LOA_GetResolvingKey()
{
    // Meaningful only during a resolution; with an empty ring the slot holds a leftover or its
    // initial zero.
    return s_ast_Ring[s_i_Read].ul_Key;
}

int32_t LOA_GetPendingCount()
{
    OS_Lock lock(s_Section);
    // Adding the size keeps a wrapped difference positive: write 2 and read 4998 give 4. The entry
    // being resolved is counted.
    return (s_i_Write - s_i_Read + LOA_C_RingSize) % LOA_C_RingSize;
}

void LOA_RegisterAddress(uint32_t pos, void* address)
{
    s_ast_PosBuckets[Bucket(pos)].Insert(pos, LoadedRecord{address, nullptr});
    s_st_Addresses.Insert(reinterpret_cast<uintptr_t>(address), pos);
}

void LOA_UnregisterAddress(void* address)
{
    uint32_t pos = 0;
    if (!s_st_Addresses.Remove(reinterpret_cast<uintptr_t>(address), &pos) || pos == 0) return;
    LoadedRecord dropped;
    s_ast_PosBuckets[Bucket(pos)].Remove(pos, &dropped);
}

void* LOA_FindAddressOfPos(uint32_t pos)
{
    auto& bucket = s_ast_PosBuckets[Bucket(pos)];
    auto it = bucket.Find(pos);
    // A separate marker, because null could itself be a registered address.
    return it == bucket.pairs.end() ? LOA_pv_NotFound : it->second.pv_Address;
}

uint32_t LOA_FindPosOfAddress(void* address)
{
    auto it = s_st_Addresses.Find(reinterpret_cast<uintptr_t>(address));
    return it == s_st_Addresses.pairs.end() ? LOA_C_NotFound : it->second;
}

LOA_tdst_Handle* LOA_Handle_AcquireKey(uint32_t key)
{
    return AcquireSlot(key, nullptr);
}

LOA_tdst_Handle* LOA_Handle_AcquireObject(void* object)
{
    return AcquireSlot(BIG_C_InvalidKey, object);
}

int32_t LOA_Handle_Release(LOA_tdst_Handle* handle)
{
    if (!handle) return -1;
    // The handle must point into the slot array, as its index is a pointer difference.
    int32_t index = int32_t(handle - s_ast_Handles);
    if (handle->i_RefCount <= 0) return index;
    if (--handle->i_RefCount > 0) return index;
    handle->i_RefCount = 0;
    handle->pv_Object = nullptr;
    handle->ul_Key = BIG_C_InvalidKey;
    s_i_HandlesInUse--;
    // Steps down by one only: releasing slot 1 and then 2 leaves the mark at 1, a free slot that
    // the next acquisition can take.
    if (index == s_i_HandleHighest) s_i_HandleHighest--;
    return index;
}

int32_t LOA_Handle_InUseCount()
{
    return s_i_HandlesInUse;
}

void LOA_InitKeyTable()
{
    // Handles still held lose their count, object and key.
    for (LOA_tdst_Handle& h : s_ast_Handles) h = LOA_tdst_Handle{0, nullptr, BIG_C_InvalidKey};
    s_i_HandlesInUse = 0;
    s_i_HandleHighest = -1;
}

void LOA_Handle_ForgetObject(void* object)
{
    // A handle with a key is filled again by the next pass if the object's position is still
    // registered, so the object has to be unregistered as well.
    for (auto& h : s_ast_Handles)
        if (h.pv_Object == object) h.pv_Object = nullptr;
}

void LOA_Handle_GetObject(LOA_tdst_Handle* handle, void** object)
{
    *object = handle ? handle->pv_Object : nullptr;
}

uint32_t LOA_Handle_GetKey(LOA_tdst_Handle* handle)
{
    return handle ? handle->ul_Key : BIG_C_InvalidKey;
}

void LOA_Handle_ResolveAll()
{
    for (int32_t i = 0; i <= s_i_HandleHighest; i++)
    {
        LOA_tdst_Handle& h = s_ast_Handles[i];
        // Free slots and handles made from an object have no key. A key not loaded yet leaves its
        // handle null, to be tried again in the next pass.
        if (h.ul_Key == BIG_C_InvalidKey || h.pv_Object) continue;
        void* address = LOA_FindAddressOfPos(BIG_FindPositionOfKey(h.ul_Key));
        if (address != LOA_pv_NotFound && address) h.pv_Object = address;
    }
}
