#pragma once
// Shared by the AI loaders: the bounded cursor over a file's bytes and the
// record allocation. Not a public interface.

#include <cstddef>
#include <cstdint>
#include <vector>

struct AI_tdst_Function;
struct AI_tdst_Model;
struct AI_tdst_Vars;

namespace ai_load
{
/// Ends in the fatal report naming the container, the key and what is wrong.
[[noreturn]] void Corrupt(uint32_t key, const char* what);
/// The fatal report with a fixed text (and the key as detail when not 0).
[[noreturn]] void Fatal(const char* text, uint32_t key = 0);

/// A load cursor that knows where its file ends; every read is checked.
struct Cursor
{
    const uint8_t* pc;
    const uint8_t* end;
    uint32_t key;

    uint64_t Left() const { return uint64_t(end - pc); }
    void Need(uint64_t n, const char* what) const;
    uint32_t U32();
    uint16_t U16();
    uint64_t U64();
    void Skip(uint64_t n, const char* what);
};

/// The functions a model reaches that its function array does not list: its
/// variables' initial tracks and event procedures, one entry per mention.
/// A prepared model holds a reference on each, as on its array's.
std::vector<AI_tdst_Function*> UnlistedFunctions(const AI_tdst_Model* model);

/// Takes (hold) or drops (release) a reference on each function that the
/// variables name as initial tracks or event procedures; a function whose
/// last reference goes is freed.
void HoldVarsFunctions(const AI_tdst_Vars* vars);
void ReleaseVarsFunctions(const AI_tdst_Vars* vars);
/// Drops one reference on the function; frees it when that was the last.
void ReleaseFunction(AI_tdst_Function* function);

/// Dimension words before a variable's elements (none for a scalar).
inline uint32_t DimensionWords(uint32_t elementWord)
{
    return elementWord == 1 ? 0 : elementWord >> 30;
}

/// A zeroed block from the engine's allocator (MEM_Free frees it).
void* Zeroed(size_t size);
template <typename T>
T* New(size_t count = 1)
{
    return static_cast<T*>(Zeroed(sizeof(T) * count));
}
}  // namespace ai_load
