/*
 * Keeps one bit per pair of slots in caller-owned words: a pair is first turned into a word and
 * bit index, then the plain bit functions test or change it. Separately, shifts the root positions
 * an animated object holds in its matrices and players.
 */
#include "collision/COLbits.h"

#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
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

// The order of i and j does not matter. With n = 10, the pair {7, 4} gives lo = 4 and hi = 7, so k
// = 36 - 10 + 6 = 32, which is bit 0 of word 1. The answer is a masked word, so a set bit 5 reads
// as 32, not 1.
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

namespace
{
/// Players byte of the animation record: the secondary player is active.
constexpr uint8_t kSecondaryActive = 0x10;
}  // namespace

bool ANI_IsSecondaryActionPlaying(const ANI_tdst_Anim* anim)
{
    return anim && (anim->uc_Players & kSecondaryActive) && anim->pst_SecondaryPlayer &&
           anim->pst_SecondaryPlayer->w_Action >= 0;
}

int ANI_OffsetRoots(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v, uint32_t which)
{
    // The base's pointer holds either a visual or animation data, so the identity flag must be
    // tested before the cast.
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !object->pst_Base) return 0;
    ANI_tdst_Anim* anim = static_cast<ANI_tdst_Anim*>(object->pst_Base->p_VisualOrAnim);
    if (!anim) return 0;
    if (which & 0x1)
        if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(object)) MATH_AddVector(&extra->T, &extra->T, v);
    if ((which & 0x2) && ANI_IsSecondaryActionPlaying(anim))
    {
        // The test above has already ruled out a null secondary player.
        MATH_tdst_Vector* t = &anim->pst_SecondaryPlayer->st_Matrix.T;
        MATH_AddVector(t, t, v);
        // The main player's two root positions: its own reference and the
        // blend-out player's.
        for (int i = 0; i < 2; ++i)
            if (ANI_tdst_ActionPlayer* p = anim->apst_Players[i]) MATH_AddVector(&p->st_Matrix.T, &p->st_Matrix.T, v);
    }
    return 0;
}
