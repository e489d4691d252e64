#pragma once
// Array arguments of the library functions: a whole one-dimensional array
// variable passed by reference (its storage starts with its dimension word).
// The element count is the dimension word, bounded by the variable storage
// the array lies in, so a broken dimension word never reaches past it.

#include <cstdint>

struct AI_tdst_Instance;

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
/// type row and lie in the variables of instance (the function instance
/// before the call reset it), of the running instance or in the local stack;
/// anything else is fatal (AI_FatalArgument). When local is not null it
/// tells whether the array lies in the local stack.
AI_tdst_ArrayArg AI_TakeArrayArg(int16_t row, uint16_t id, const AI_tdst_Instance* instance, bool* local = nullptr);
