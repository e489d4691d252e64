// Texture-list entries the materials call; placeholders until the texture
// list lands (this file then goes).

#include "gfx/pending/GFXpending.h"

// not built yet: no texture list, so no texture index.
int16_t TEX_List_AddTexture(uint32_t, uint32_t, int32_t)
{
    return -1;
}
// not built yet
TEX_tdst_Texture* TEX_List_RetainTexture(int32_t)
{
    return nullptr;
}
void TEX_List_RemoveTexture(int32_t) {}  // not built yet
