#pragma once
// Types shared by the container and the loader: the sorted key table, the
// pending references of the resolution ring and the weak handles by key.

#include <cstdint>

/// Content key or file position meaning "none".
#define BIG_C_InvalidKey 0xFFFFFFFFu
#define LOA_C_NotFound 0xFFFFFFFFu

/// One {key, value} pair of a key table.
struct LOA_tdst_KeyPair
{
    uint32_t ul_Key;
    uint32_t ul_Value;
};

/// A flat array of pairs kept in ascending unsigned key order while the
/// global sorted switch is on (appended unsorted while it is off).
struct LOA_tdst_KeyTable
{
    LOA_tdst_KeyPair* pst_Pairs;  // owned; null while the capacity is 0
    int32_t i_Count;              // pairs in use
    int32_t i_Capacity;           // pairs allocated
    int32_t i_Growth;             // pairs added when an insertion finds the array full
};

/// Reads the file at a position and builds its object; answers its address
/// (null when nothing was built).
typedef void* (*LOA_tdpfn_Resolve)(uint32_t ul_Pos);

enum : uint32_t
{
    LOA_C_MustExist = 1,     // a key the container lacks is fatal
    LOA_C_DontRegister = 4,  // the built object is not remembered by position
    LOA_C_NeverLoad = 8,     // only an object already loaded is taken (0 otherwise)
};

/// A queued reference: the loaded address of key goes to *ppv_Out.
struct LOA_tdst_PendingRef
{
    uint32_t ul_Key;
    void** ppv_Out;              // may be null
    LOA_tdpfn_Resolve pfn_Resolve;
    uint32_t ul_Flags;           // LOA_C_* bits
};

#define LOA_C_RingSize 5000
#define LOA_C_HandleCount 128

/// A weak reference by key: the object is filled in once a pass loads it.
struct LOA_tdst_Handle
{
    int32_t i_RefCount;  // 0: slot free
    void* pv_Object;     // null while not loaded
    uint32_t ul_Key;     // BIG_C_InvalidKey: none
};
