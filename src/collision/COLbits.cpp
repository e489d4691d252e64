#include "collision/COLbits.h"

#include "sdk/ERRors/ERRlog.h"

uint32_t COL_BitArray_Test(const uint32_t* words, uint32_t bit, uint32_t word)
{
    return words[word] & (1u << bit);
}

void COL_BitArray_Set(uint32_t* words, uint32_t bit, uint32_t word, uint32_t value)
{
    if (value)
        words[word] |= 1u << bit;
    else
        words[word] &= ~(1u << bit);
}

uint32_t COL_PairBits_Locate(const uint32_t* words, uint32_t i, uint32_t j, uint32_t n, uint32_t* bit, uint32_t* word)
{
    ERR_X_Assert(i != j && i < n && j < n);
    uint32_t lo = i < j ? i : j;
    uint32_t hi = i < j ? j : i;
    uint32_t k = lo * (n - 1) - (lo * lo + lo) / 2 + hi - 1;
    *bit = k % 32;
    *word = k / 32;
    return COL_BitArray_Test(words, *bit, *word);
}

uint32_t COL_PairBits_Set(uint32_t* words, uint32_t i, uint32_t j, uint32_t n, uint32_t* bit, uint32_t* word,
                          uint32_t value)
{
    uint32_t previous = COL_PairBits_Locate(words, i, j, n, bit, word);
    COL_BitArray_Set(words, *bit, *word, value);
    return previous;
}
