#pragma once
// Array arguments of the library functions. The script passes an array as a
// reference to its first element (a one-dimensional array variable, of an
// instance or of the local stack); the array's dimension word lies just
// before that element. Every function that takes an array reads it here:
// the element count is the dimension word, bounded by the variable storage
// the array lies in, so that neither a broken dimension word nor a reference
// that is no array reaches past the storage, and no function writes over
// the dimension word.

#include <cstdint>

struct AI_tdst_Instance;
struct AI_tdst_Node;

constexpr uint32_t AI_Cul_MaxArrayArg = 1024;  ///< elements a function fills at most

struct AI_tdst_ArrayArg
{
    uint8_t* puc_Elements;  ///< first element
    uint32_t ul_Count;      ///< elements that may be read and written
};

/// The fatal report of a bad argument: "AI function 0x%04X: what (function
/// key 0x%08X)", naming the running function's content key.
[[noreturn]] void AI_FatalArgument(uint16_t id, const char* what);

/// Takes the array reference off the value stack. Its elements must be of
/// type row, and it and the dimension word before it must lie in the
/// variables of instance (the function instance before the call reset it),
/// of the function or the running instance, or in the local stack; anything
/// else is fatal (AI_FatalArgument). When local is not null it tells
/// whether the array lies in the local stack.
AI_tdst_ArrayArg AI_TakeArrayArg(int16_t row, uint16_t id, const AI_tdst_Instance* instance, bool* local = nullptr);

/// The library function whose arguments the handler adapters (AIhandler.h)
/// are taking: its node and the function instance before they reset it.
struct AI_tdst_ArgContext
{
    const AI_tdst_Node* pst_Node;
    const AI_tdst_Instance* pst_Instance;
};
extern AI_tdst_ArgContext AI_gst_ArgContext;
/// AI_TakeArrayArg for the adapters: the id and instance of the context.
AI_tdst_ArrayArg AI_TakeContextArrayArg(int16_t row);
