// Glow sprite (type 32) and its draw for the occlusion-query manager.

#include "modifier/MDFglow.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "modifier/MDFhooked.h"
#include "modifier/MDFmodifier.h"
#include "engine/WORld/WORworld.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "modifier/MDFfxshared.h"
#include "pc/GameSettingsMgr.h"
#include "platform/crt/CRTrand.h"

namespace
{
// Draws a camera-facing glow at its owner along one of two paths, chosen by whether occlusion
// queries are on. When they are on, GlowApply registers the key embedded in the modifier's data,
// and MDF_GlowSprite_QueryDraw later gets back from that key to the data and draws with a
// visibility ratio. When they are off, GlowDraw draws at once. Both paths build the one-vertex
// sprite on first use, refresh its position and size, and end in DrawWith, which changes the
// material and matrix stack only for the duration of the draw.
bool OcclusionOn()
{
    const GameSettingsMgr* s = PC_gpst_GameSettingsMgr;
    return s && s->GetVideoSettings().aul_Switches[6] && (s->GetCapabilities() & 0x800000u);
}

void Register(PCOQ_tdst_Key* key) { g_PCOcclusionQueryMgr.Register(key); }

// The sprite's single index pair refers to point 0, so a one-point geometry is enough and is
// shared by all glows. The display's current points are swapped for the sprite's position during
// the draw and put back afterwards, as later draws depend on them.
void DrawSprite(GEO_tdst_SpriteElement* sprite, GFX_tdst_Object* material, MATH_tdst_Vector* positions)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d) return;
    // A one-point geometry the sprite layers are drawn for, made once.
    static GEO_tdst_Geometry* s_One = GEO_Create(1, 0, 0, 0);
    s_One->dst_Point[0] = *positions;
    MATH_tdst_Vector* saved = d->pst_CurrentPoints;
    d->pst_CurrentPoints = positions;
    MAT_ApplyElementMaterial(s_One, material, sprite);
    d->pst_CurrentPoints = saved;
}

// Valid only for a key that is the st_Key member of a glow's data; the subtraction yields a
// meaningless pointer for any other key.
MDF_tdst_GlowSprite* FromKey(PCOQ_tdst_Key* key)
{
    return reinterpret_cast<MDF_tdst_GlowSprite*>(reinterpret_cast<uint8_t*>(key) -
                                                  offsetof(MDF_tdst_GlowSprite, st_Key));
}

// ul_Size is an integer field that carries the bits of a float, so the value is copied bytewise,
// not converted.
void SetSpriteSize(MDF_tdst_GlowSprite* d, float size) { std::memcpy(&d->st_Sprite.ul_Size, &size, 4); }

// Scales the three low bytes separately, truncating and clamping each to 0..255; the top byte of
// the result is 0. For example, 0x00804020 with b = 0.5 gives 0x00402010.
uint32_t ScaleColour(uint32_t c, float b)
{
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i)
    {
        float v = float((c >> (8 * i)) & 0xFF) * b;
        uint32_t u = v >= 255.0f ? 255u : (v > 0.0f ? uint32_t(v) : 0u);
        out |= u << (8 * i);
    }
    return out;
}

// Picks a value between lo and hi, given on a 0..255 scale, and returns it as a factor; the
// defaults of 255 and 255 always give 1.
float RandomBrightness(float lo, float hi) { return (lo + float(CRT_rand()) / 32767.0f * (hi - lo)) / 255.0f; }

/// The sprite drawn at the owner's matrix with the colour scaled by b.
void DrawWith(MDF_tdst_GlowSprite* d, float b)
{
    GDI_tdst_DisplayData* disp = GDI_gpst_CurrentDisplay;
    if (!disp || !d->pst_Owner || !d->pst_Owner->pst_Matrices) return;
    const bool pushed = GDI_PushMatrix(&disp->st_MatrixStack, d->pst_Owner->pst_Matrices) != 0;
    if (pushed && disp->st_Driver.pfn_SetMatrix) disp->st_Driver.pfn_SetMatrix(disp->st_MatrixStack.pst_Top);
    MAT_tdst_LayeredMaterial* lm = nullptr;
    // Only type 5 has the layered layout, so the cast must stay behind this test; other materials
    // are drawn without colour scaling.
    if (d->pst_Material && GFX_ul_Type(d->pst_Material) == 5)
        lm = reinterpret_cast<MAT_tdst_LayeredMaterial*>(d->pst_Material);
    uint32_t savedColour = 0, savedLayer = 0;
    if (lm)
    {
        savedColour = lm->ul_Colour;
        lm->ul_Colour = ScaleColour(savedColour, b);
        if (lm->pst_FirstLayer)
        {
            // The layer's animation word is left out of the sprite's draw.
            savedLayer = lm->pst_FirstLayer->ul_AnimWord;
            lm->pst_FirstLayer->ul_AnimWord = 0;
        }
    }
    MDF_gpfn_GlowDrawSprite(&d->st_Sprite, d->pst_Material, d->pst_Position);
    // The material may serve other objects too, so the colour and animation word changed above
    // must be put back before returning.
    if (lm)
    {
        lm->ul_Colour = savedColour;
        if (lm->pst_FirstLayer) lm->pst_FirstLayer->ul_AnimWord = savedLayer;
    }
    if (pushed) GDI_RestoreMatrix(&disp->st_MatrixStack);
}

void GlowCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_GlowSprite*>(MDF_AllocData(m, sizeof(MDF_tdst_GlowSprite), source));
    if (!source)
    {
        d->f_QuerySize = 0.3f;
        d->f_Size = 4.0f;
        d->f_BrightnessMin = d->f_BrightnessMax = 255.0f;
        d->f_Pull = 1.0f;
        d->ul_MaterialKey = 0xFFFFFFFFu;
    }
    m->ul_Flags = MDF_Cul_DisplayPass;
    d->ul_Enabled = 1;
    std::memset(&d->st_Sprite, 0, sizeof d->st_Sprite);
    // Cleared even when a source is given, so that each modifier makes and frees its own position
    // vector.
    d->pst_Position = nullptr;
    d->pst_Owner = owner;
}

void GlowDestroy(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_GlowSprite*>(m->p_Data);
    if (!d) return;
    // The position is a separate allocation reached only through the data block, so it has to go
    // first.
    OBJ_Free(d->pst_Position);
    MDF_FreeData(m);
}

uint32_t GlowLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_GlowSprite*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    uint32_t version = OBJ_Cursor_U32(c);
    d->f_QuerySize = OBJ_Cursor_Float(c);
    // Data up to version 2 holds an extra word here and another after the size; both are read and
    // dropped to keep the following fields aligned.
    if (version <= 2) OBJ_Cursor_U32(c);
    d->f_Size = OBJ_Cursor_Float(c);
    if (version <= 2) OBJ_Cursor_U32(c);
    d->f_Pull = OBJ_Cursor_Float(c);
    OBJ_Cursor_Vector(c, &d->st_Offset);
    d->f_BrightnessMin = OBJ_Cursor_Float(c);
    d->f_BrightnessMax = OBJ_Cursor_Float(c);
    d->ul_MaterialKey = OBJ_Cursor_U32(c);
    d->pst_Material = nullptr;
    // The queue keeps the address of pst_Material and fills it later, so the data block must not
    // move before then.
    if (!c->b_Bad) MDF_QueueGraphicRef(ctx, d->ul_MaterialKey, &d->pst_Material, 1);
    return uint32_t(c->pc - start);
}

void GlowApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_GlowSprite*>(m->p_Data);
    if (!d || !d->ul_Enabled || !MDF_gpfn_GlowOcclusionOn()) return;
    d->st_Key.f_QuerySize = d->f_QuerySize;
    d->st_Key.f_Size = d->f_Size;
    d->st_Key.f_DepthOffset = d->f_Pull;
    MDF_gpfn_GlowRegister(&d->st_Key);
}

void GlowDraw(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_GlowSprite*>(m->p_Data);
    // The opposite of the test in GlowApply, so a glow is not drawn by both paths while the
    // setting holds.
    if (!d || MDF_gpfn_GlowOcclusionOn()) return;
    MDF_GlowSprite_InitSprite(d);
    *d->pst_Position = d->st_Offset;
    SetSpriteSize(d, d->f_Size * 0.5f);
    GDI_tdst_DisplayData* disp = GDI_gpst_CurrentDisplay;
    if (disp && d->pst_Owner && d->pst_Owner->pst_Matrices)
    {
        MATH_tdst_Vector u;
        MATH_SubVector(&u, &disp->st_Camera.st_Matrix.T, &d->pst_Owner->pst_Matrices->T);
        // A camera exactly at the owner gives a zero direction, leaving the position at the plain
        // offset.
        MATH_NormalizeVectorOrZero(&u, &u);
        MATH_AddScaleVector(d->pst_Position, d->pst_Position, &u, d->f_Pull);
    }
    DrawWith(d, RandomBrightness(d->f_BrightnessMin, d->f_BrightnessMax));
}

int32_t GlowMarkTextures(MDF_tdst_Modifier* m, uint8_t* marks)
{
    auto* d = static_cast<MDF_tdst_GlowSprite*>(m->p_Data);
    if (d && d->pst_Material) MAT_MarkUsedTextures(d->pst_Material, marks);
    return 0;
}
}  // namespace

bool (*MDF_gpfn_GlowOcclusionOn)() = OcclusionOn;
void (*MDF_gpfn_GlowRegister)(PCOQ_tdst_Key*) = Register;
void (*MDF_gpfn_GlowDrawSprite)(GEO_tdst_SpriteElement*, GFX_tdst_Object*, MATH_tdst_Vector*) = DrawSprite;

void MDF_GlowSprite_InitSprite(MDF_tdst_GlowSprite* d)
{
    // The position pointer doubles as the mark that the sprite is built, so repeated calls cost
    // nothing. Callers still rewrite position and size on each draw.
    if (d->pst_Position) return;
    d->pst_Position = OBJ_New<MATH_tdst_Vector>();
    *d->pst_Position = d->st_Offset;
    d->st_Pair = GEO_tdst_IndexPair{0, 0};
    d->st_Sprite.ul_VertexCount = 1;
    d->st_Sprite.ul_MaterialId = 0;
    d->st_Sprite.dst_Pairs = &d->st_Pair;
    float one = 1.0f;
    std::memcpy(&d->st_Sprite.ul_Ratio, &one, 4);
    SetSpriteSize(d, d->f_Size * 0.5f);
}

float MDF_GlowSprite_GetSpriteSize(const MDF_tdst_GlowSprite* d)
{
    float f;
    std::memcpy(&f, &d->st_Sprite.ul_Size, 4);
    return f;
}

void MDF_GlowSprite_QueryDraw(PCOQ_tdst_Key* key, float ratio)
{
    if (!key) return;
    MDF_tdst_GlowSprite* d = FromKey(key);
    MDF_GlowSprite_InitSprite(d);
    *d->pst_Position = d->st_Offset;
    SetSpriteSize(d, key->f_CurrentSize);
    // Raises the brightness range by half, capped at 255: a range of 100 to 200 becomes 150 to
    // 255. The clamped ratio then fades the result, down to black at 0.
    float lo = std::min(d->f_BrightnessMin * 1.5f, 255.0f), hi = std::min(d->f_BrightnessMax * 1.5f, 255.0f);
    DrawWith(d, RandomBrightness(lo, hi) * std::clamp(ratio, 0.0f, 1.0f));
}

const MDF_tdst_Desc MDF_gst_Desc_GlowSprite = {32, GlowCreate, GlowDestroy, GlowApply, GlowDraw,
                                               GlowLoad, nullptr, GlowMarkTextures};
