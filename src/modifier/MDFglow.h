#pragma once
// Glow sprite (modifier type 32): a flickering camera-facing sprite at an
// offset from the object, pulled towards the camera, with a random
// brightness between two limits each frame. With occlusion queries the
// renderer's query manager measures its visibility and draws it instead.

#include "gfx/GEOobject.h"
#include "modifier/MDFmodifier.h"
#include "render/PCOcclusionQueryMgr.h"

struct MDF_tdst_GlowSprite
{
    uint32_t ul_Enabled;
    float f_QuerySize;
    float f_Size;
    MATH_tdst_Vector st_Offset;
    float f_BrightnessMin, f_BrightnessMax;
    float f_Pull;
    GFX_tdst_Object* pst_Material;
    uint32_t ul_MaterialKey;
    GEO_tdst_SpriteElement st_Sprite;  ///< set up on first draw
    GEO_tdst_IndexPair st_Pair;
    MATH_tdst_Vector* pst_Position;    ///< one position, allocated on first draw
    PCOQ_tdst_Key st_Key;              ///< what the query manager reads and writes
    OBJ_tdst_GameObject* pst_Owner;
};

void MDF_GlowSprite_InitSprite(MDF_tdst_GlowSprite* data);
/// The glow sprite's draw for the occlusion-query manager, brightness scaled by ratio.
void MDF_GlowSprite_QueryDraw(PCOQ_tdst_Key* key, float ratio);
/// The sprite size the element carries.
float MDF_GlowSprite_GetSpriteSize(const MDF_tdst_GlowSprite* data);
/// Occlusion queries in use: video option 6 and capability bit 23.
extern bool (*MDF_gpfn_GlowOcclusionOn)();
/// Registration with the query manager; tests replace it.
extern void (*MDF_gpfn_GlowRegister)(PCOQ_tdst_Key* key);
/// Draws the sprite element with the material at the position; tests replace it.
extern void (*MDF_gpfn_GlowDrawSprite)(GEO_tdst_SpriteElement* sprite, GFX_tdst_Object* material,
                                       MATH_tdst_Vector* positions);

extern const MDF_tdst_Desc MDF_gst_Desc_GlowSprite;
