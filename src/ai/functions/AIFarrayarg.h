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

/// Takes the array reference off the value stack. Its elements must be of
/// type row and lie in the variables of instance (the function instance
/// before the call reset it), of the running instance or in the local stack;
/// anything else is fatal, naming the function id.
AI_tdst_ArrayArg AI_TakeArrayArg(int16_t row, uint16_t id, const AI_tdst_Instance* instance);
