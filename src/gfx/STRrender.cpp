// Drawing text objects: one textured quad per visible character, collected
// per font into the effects' work geometry and drawn through the shared glyph
// object, one draw per font; and texts mapped onto the faces of a geometry.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pc/menu/MNU_Manager.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/VIDeo/VIDEO.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/MATmaterial.h"
#include "gfx/STRtext.h"
#include "gfx/TEXfile.h"

namespace
{

// Turns the visible characters of a text into quads in camera space and hands them to the geometry
// renderer in one call, with one element per font material. STR_Render first counts the quads per
// material so that the shared work geometry can be reserved, then walks the strings again, aligns
// them, writes their quads and notes which character got which quad. The effects then change these
// quads before the draw, and the display state saved at the start is restored. STR_SetMeshLetters
// instead writes glyph coordinates into the UVs of an existing mesh.
constexpr uint32_t kMaxMaterials = 64;

// One font material: the quads counted in the first pass, then the element they go to, which is -1
// when no quad uses the material or its font has no table.
struct MaterialDraw
{
    uint32_t glyphs;
    TEX_tdst_FontTable* table;
    int32_t element;
    uint32_t written;  ///< triangles written so far
};

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

OBJ_tdst_Visual* GlyphVisual()
{
    return VisualOf(STR_gpst_GlyphObject);
}

const TEX_tdst_Glyph& GlyphOf(const TEX_tdst_FontTable* t, uint32_t code)
{
    // The table starts at code 32 and lower codes share its first entry; code 65 reads entry 33.
    return t->ast_Glyphs[(code < 32 ? 32 : code) - 32];
}

/// Screen pixels (y up) and depth to camera space.
MATH_tdst_Vector ToCamera(const CAM_tdst_Camera& c, float x, float y, float depth)
{
    MATH_tdst_Vector out;
    const MATH_tdst_Vector p{x, y, 0.06f + 0.01f * depth};
    CAM_ScreenToView(&c, &out, &p);
    return out;
}

// Quad a owns vertices and UVs 4a to 4a + 3 in the order top left, bottom left, bottom right, top
// right; the effects rely on corners 0 and 2 being opposite. The geometry must be reserved and
// m.element valid before the call. m.written is where the next two triangles go.
void WriteQuad(uint32_t a, float x0, float yTop, float x1, float yBottom, float depth, uint32_t colour,
               const TEX_tdst_Glyph& g, MaterialDraw& m)
{
    GEO_tdst_Geometry* geo = FX_gst_Work.pst_WorkGeometry;
    const CAM_tdst_Camera& c = GDI_gpst_CurrentDisplay->st_Camera;
    MATH_tdst_Vector* p = geo->dst_Point + 4 * a;
    p[0] = ToCamera(c, x0, yTop, depth);
    p[1] = ToCamera(c, x0, yBottom, depth);
    p[2] = ToCamera(c, x1, yBottom, depth);
    p[3] = ToCamera(c, x1, yTop, depth);
    if (uint32_t* colours = GEO_pul_Colours(geo))
        for (int k = 0; k < 4; ++k) colours[4 * a + k] = colour;
    GEO_tdst_UV* uv = geo->dst_UV + 4 * a;
    uv[0] = {g.f_U0, g.f_V1};
    uv[1] = {g.f_U0, g.f_V0};
    uv[2] = {g.f_U1, g.f_V0};
    uv[3] = {g.f_U1, g.f_V1};
    GEO_tdst_Element& e = geo->dst_Element[m.element];
    const uint16_t v = uint16_t(4 * a);
    GEO_tdst_Triangle* t = e.dst_Triangle + m.written;
    t[0] = GEO_tdst_Triangle{{v, uint16_t(v + 1), uint16_t(v + 2)}, {v, uint16_t(v + 1), uint16_t(v + 2)}, 0};
    t[1] = GEO_tdst_Triangle{{v, uint16_t(v + 2), uint16_t(v + 3)}, {v, uint16_t(v + 2), uint16_t(v + 3)}, 0};
    m.written += 2;
}

// The frame is placed in fractions and the characters in pixels, so vertical alignment has to move
// both.
struct Pen
{
    float fx, fy, fz;  ///< screen fractions
    int32_t x, y;      ///< virtual pixels
};

}  // namespace

void STR_SetRenderState()
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    static MATH_tdst_Matrix identity = [] {
        MATH_tdst_Matrix m;
        MATH_SetIdentityMatrix(&m);
        return m;
    }();
    // The quads are already in camera space, so the current matrix must be the identity. It is
    // static because the camera keeps the pointer after the return.
    d->st_Camera.pst_CurrentMatrix = &identity;
    d->st_Driver.pfn_SetMatrix(&identity);
    d->ul_ObjectFlags |= 0x8;
    d->ul_CurrentDrawMask = (d->ul_CurrentDrawMask & ~(0x20u | 0x100u | 0x10000u | 0x1000000u | 0x4000u)) | 0x800u;
    if (!(d->ul_ObjectFlags & 0x800)) d->ul_ObjectFlags |= 0x200;
}

// Moves the frame both ways but the characters only vertically, since STR_AlignLine shifts them
// line by line. A box that follows the text must be refreshed first, as the frame's shift is
// computed from it. A box from 0 to 0.4 moves fx by -0.2 when centred and by -0.4 when
// right-aligned.
void STR_AlignBlock(STR_tdst_Text* t, uint32_t index, STR_tdst_String* s, Pen* pen)
{
    MATH_tdst_Vector min, max;
    STR_GetExtent(t, index, 0, -1, &min, &max);
    const float w = t->uw_ScreenWidth, h = t->uw_ScreenHeight;
    if (s->uw_Flags & STR_Cuw_FrameFollows)
    {
        s->af_FrameBox[0] = min.x / w;
        s->af_FrameBox[1] = max.x / w;
        s->af_FrameBox[2] = min.y / h;
        s->af_FrameBox[3] = max.y / h;
    }
    const float* b = s->af_FrameBox;
    if (s->uw_Flags & STR_Cuw_Frame)
    {
        const uint32_t ha = s->uw_Flags & 3, va = s->uw_Flags & 0xC;
        if (ha == 1) pen->fx -= (b[0] + b[1]) / 2;
        if (ha == 2) pen->fx -= b[1] - b[0];
        if (va == 4) pen->fy -= (b[2] + b[3]) / 2;
        if (va == 8) pen->fy -= b[3] - b[2];
    }
    if ((s->uw_Flags & 0xC) == 4) pen->y -= STR_l_Pixels((min.y + max.y) / 2);
    if ((s->uw_Flags & 0xC) == 8) pen->y -= STR_l_Pixels(max.y - min.y);
}

// A line from 0 to 100 pixels moves 50 left when centred (1) and 100 left when right-aligned (2).
// Without characters the extent comes back with left above right, and the pen stays.
void STR_AlignLine(STR_tdst_Text* t, uint32_t index, STR_tdst_String* s, int32_t firstChar, Pen* pen)
{
    const uint32_t ha = s->uw_Flags & 3;
    if (!ha) return;
    float left, right;
    STR_GetLineExtent(t, index, firstChar, &left, &right);
    if (left > right) return;
    if (ha == 1) pen->x -= STR_l_Pixels((left + right) / 2);
    if (ha == 2) pen->x += STR_l_Pixels(left - right);
}

void STR_Render(OBJ_tdst_GameObject* o)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    STR_tdst_Text* t = STR_GetObjectText(o);
    if (!d || !t || !t->dst_Chars || !STR_gpst_GlyphObject) return;
    if ((MNU_gpst_Manager && MNU_gpst_Manager->m_PageStack.GetCount() > 0) || VIDEO_gb_Playing) return;
    // An object reached twice in one frame is drawn once, which also keeps its effects from
    // advancing twice.
    if (t->l_LastDrawnFrame == int32_t(d->ul_FrameCounter)) return;
    t->l_LastDrawnFrame = int32_t(d->ul_FrameCounter);
    t->uw_ScreenWidth = uint16_t(std::clamp(d->l_ScreenWidth, 0, 0xFFFF));
    t->uw_ScreenHeight = uint16_t(std::clamp(d->l_ScreenHeight, 0, 0xFFFF));

    const uint32_t savedFlags = d->ul_ObjectFlags, savedMask = d->ul_CurrentDrawMask;
    const MATH_tdst_Matrix* savedMatrix = d->st_Camera.pst_CurrentMatrix;
    STR_SetRenderState();

    OBJ_tdst_Visual* glyph = GlyphVisual();
    OBJ_tdst_Visual* own = VisualOf(o);
    glyph->pst_Material = own ? own->pst_Material : nullptr;
    // The cached table is known by its font number only, so it must go when the glyph object takes
    // over another material.
    t->w_CurrentFont = -1;
    t->pst_FontTable = nullptr;

    uint32_t m = 1;
    if (glyph->pst_Material && GFX_ul_Type(glyph->pst_Material) == GFX_C_Type_MultiMaterial)
    {
        const int32_t n = reinterpret_cast<MAT_tdst_MultiMaterial*>(glyph->pst_Material)->l_NumberOfSubMaterials;
        // Font numbers wrap round the sub-materials: font 5 with 3 of them uses number 2.
        m = uint32_t(std::clamp<int32_t>(n, 1, kMaxMaterials));
    }
    MaterialDraw mats[kMaxMaterials] = {};
    for (uint32_t i = 0; i < t->uc_SlotCount; ++i)
    {
        const STR_tdst_String& s = t->dst_Strings[i];
        if (s.uw_Flags & STR_Cuw_Hidden) continue;
        const uint32_t end = std::min<uint32_t>(s.uw_VisibleFirst + s.uw_VisibleCount, s.uw_Count);
        for (uint32_t c = s.uw_VisibleFirst; c < end; ++c)
            ++mats[((t->dst_Chars[s.uw_First + c].ul_Code >> 8) & 0xFF) % m].glyphs;
        if (s.uw_Flags & STR_Cuw_Frame) ++mats[s.uc_FrameFont % m].glyphs;
    }
    uint32_t q = 0, elements = 0;
    for (uint32_t j = 0; j < m; ++j)
    {
        mats[j].element = -1;
        if (!mats[j].glyphs) continue;
        mats[j].table = glyph->pst_Material ? TEX_Font_GetForObject(glyph->pst_Material, int32_t(j)) : nullptr;
        if (!mats[j].table) continue;
        mats[j].element = int32_t(elements++);
        q += mats[j].glyphs;
    }
    // Quad indices are 16-bit vertex indices: at most 16383 quads.
    q = std::min<uint32_t>(q, 16383);
    if (q)
    {
        FX_WorkGeometry_Reserve(4 * q, 4 * q, elements, 0, true);
        GEO_tdst_Geometry* geo = FX_gst_Work.pst_WorkGeometry;
        for (uint32_t j = 0; j < m; ++j)
            if (mats[j].element >= 0)
            {
                FX_WorkGeometry_SetElementTriangles(uint32_t(mats[j].element), 2 * mats[j].glyphs);
                geo->dst_Element[mats[j].element].l_MaterialId = int32_t(j);
            }
        if (!t->pul_GlyphQuads)
            t->pul_GlyphQuads = static_cast<uint32_t*>(OBJ_p_Alloc(std::max<uint32_t>(t->ul_CharCapacity, 1) * 4));
        // Every entry becomes 0xFFFFFFFF, the mark for a character without a quad, so the effects
        // skip what this draw leaves out.
        std::memset(t->pul_GlyphQuads, 0xFF, std::max<uint32_t>(t->ul_CharCapacity, 1) * 4);

        uint32_t a = 0;
        const float W = t->uw_ScreenWidth, H = t->uw_ScreenHeight;
        for (uint32_t i = 0; i < t->uc_SlotCount && a < q; ++i)
        {
            STR_tdst_String& s = t->dst_Strings[i];
            if (s.uw_Flags & STR_Cuw_Hidden) continue;
            STR_tdst_Char* chars = t->dst_Chars + s.uw_First;
            Pen pen{s.af_Position[0], s.af_Position[1], s.af_Position[2], STR_l_Pixels(W * s.af_Position[0]),
                    STR_l_Pixels(H * s.af_Position[1])};
            STR_AlignBlock(t, i, &s, &pen);
            STR_AlignLine(t, i, &s, 0, &pen);
            if (s.uw_Flags & STR_Cuw_Frame)
            {
                MaterialDraw& fm = mats[s.uc_FrameFont % m];
                if (!fm.table || fm.element < 0) continue;
                const float* b = s.af_FrameBox;
                const float mg = s.f_FrameMargin;
                // Text y runs downwards and screen y upwards. With pen.fy + b[2] = 0.1 and a
                // margin of 0.02, the top is 1 - 0.08 = 0.92.
                const float x0 = pen.fx + b[0] - mg, y0 = 1 - (pen.fy + b[2] - mg);
                const float x1 = pen.fx + b[1] + mg, y1 = 1 - (pen.fy + b[3] + mg);
                WriteQuad(a++, x0 * W, y0 * H, x1 * W, y1 * H, pen.fz, s.aul_FrameColours[0], GlyphOf(fm.table, s.uc_FrameGlyph),
                          fm);
            }
            const uint32_t end = std::min<uint32_t>(s.uw_VisibleFirst + s.uw_VisibleCount, s.uw_Count);
            if (s.uw_VisibleFirst >= end) continue;
            const STR_tdst_Char& firstVisible = chars[s.uw_VisibleFirst];
            // Brings the first visible character to where character 0 stands: if it was laid out
            // 40 pixels lower, dy is -40 and the text scrolls up.
            const int32_t dx = chars[0].w_X - firstVisible.w_X, dy = chars[0].w_Y - firstVisible.w_Y;
            if (s.uw_VisibleFirst)
            {
                pen.x += dx;
                pen.y += dy;
            }
            for (uint32_t ci = s.uw_VisibleFirst; ci < end && a < q; ++ci)
            {
                const STR_tdst_Char& c = chars[ci];
                MaterialDraw& md = mats[((c.ul_Code >> 8) & 0xFF) % m];
                if (!md.table || md.element < 0) continue;
                // An x of 0 marks the start of a line. Each new line is aligned from the string's
                // own position again, so dx has to be added again too.
                if (c.w_X == 0 && ci != s.uw_VisibleFirst && (s.uw_Flags & 3))
                {
                    pen.x = STR_l_Pixels(W * s.af_Position[0]);
                    STR_AlignLine(t, i, &s, int32_t(ci), &pen);
                    if (s.uw_VisibleFirst) pen.x += dx;
                }
                const uint32_t fl = c.ul_Code;
                // Flags in the top byte of the code shift a character by half or all of its size,
                // left by hs and up by vs.
                const float hs = (fl & 0x1000000) ? c.w_W / 2 : (fl & 0x4000000) ? c.w_W : 0;
                const float vs = (fl & 0x2000000) ? c.w_H / 2 : (fl & 0x8000000) ? c.w_H : 0;
                const float x = float(pen.x) - hs + float(c.w_X);
                const float half = W / 2;
                // Squeezes x towards the middle of the screen: with W = 640, x = 120 becomes 320 -
                // 200 * 0.65 = 190, and a width of 20 becomes 13. Vertically only the height
                // shrinks; the top stays.
                const float x0 = std::trunc(half - (half - x) * 0.65f);
                const float x1 = x0 + std::trunc(0.65f * float(c.w_W));
                const float yTop = H - float(pen.y) - float(c.w_Y) + vs;
                const float yBottom = std::trunc(yTop - 0.65f * float(c.w_H));
                t->pul_GlyphQuads[s.uw_First + ci] = a;
                WriteQuad(a++, x0, yTop, x1, yBottom, pen.fz, c.ul_Colour, GlyphOf(md.table, fl & 0xFF), md);
            }
        }
        // Must come after the last quad and before the draw. Inside this branch, effects stand
        // still while the text has no quad to draw.
        STR_UpdateTextEffects(t);
        glyph->pst_GO = &geo->st_Header;
        if (GFX_gast_ObjectTypes[GFX_C_Type_Geometry].pfn_Render)
            GFX_gast_ObjectTypes[GFX_C_Type_Geometry].pfn_Render(STR_gpst_GlyphObject);
        glyph->pst_GO = nullptr;
    }
    d->ul_ObjectFlags = savedFlags;
    d->ul_CurrentDrawMask = savedMask;
    d->st_Camera.pst_CurrentMatrix = savedMatrix;
    if (savedMatrix) d->st_Driver.pfn_SetMatrix(savedMatrix);
}

// Two faces carry one letter, so the mesh takes at most faces / 2 letters, and never more than
// 256; a negative limit sets no further bound. Only element 0 and the UVs its faces use are
// changed.
void STR_SetMeshLetters(OBJ_tdst_GameObject* o, const char* src, int32_t limit)
{
    OBJ_tdst_Visual* v = VisualOf(o);
    if (!v || !v->pst_GO || GFX_ul_Type(v->pst_GO) != GFX_C_Type_Geometry || !STR_gpst_GlyphObject) return;
    auto* g = reinterpret_cast<GEO_tdst_Geometry*>(v->pst_GO);
    if (g->l_NbElements <= 0 || !g->dst_Element || !g->dst_UV) return;
    GEO_tdst_Element& e = g->dst_Element[0];
    const uint32_t faces = uint32_t(std::max(e.l_NbTriangles, 0));
    STR_tdst_Text scratch{};
    scratch.uw_ScreenWidth = GDI_gpst_CurrentDisplay ? uint16_t(GDI_gpst_CurrentDisplay->l_ScreenWidth) : 640;
    scratch.uw_ScreenHeight = GDI_gpst_CurrentDisplay ? uint16_t(GDI_gpst_CurrentDisplay->l_ScreenHeight) : 480;
    const uint32_t n = std::min<uint32_t>(STR_CountChars(&scratch, src), faces / 2);
    STR_tdst_Char chars[256];
    const uint32_t kept = std::min<uint32_t>(n, 256);
    STR_FormatChars(&scratch, chars, src, kept, 0.05f, 0.05f, 0xFFFFFFFF);
    OBJ_tdst_Visual* glyph = GlyphVisual();
    glyph->pst_Material = v->pst_Material;
    scratch.w_CurrentFont = -1;
    if (!STR_GetFontTable(&scratch, 0)) return;
    uint32_t letters = kept;
    if (limit >= 0) letters = std::min<uint32_t>(letters, uint32_t(limit));
    // The element has a single material, so the first letter's font picks it for all letters.
    if (letters) e.l_MaterialId = int32_t((chars[0].ul_Code >> 8) & 0xFF);
    auto setUV = [&](uint32_t face, int corner, float u, float vv) {
        const uint16_t idx = e.dst_Triangle[face].auw_UV[corner];
        if (idx < g->l_NbUVs) g->dst_UV[idx] = GEO_tdst_UV{u, vv};
    };
    for (uint32_t i = 0; i < letters; ++i)
    {
        const TEX_tdst_FontTable* f = STR_GetFontTable(&scratch, int32_t((chars[i].ul_Code >> 8) & 0xFF));
        if (!f) continue;
        const TEX_tdst_Glyph& gl = GlyphOf(f, chars[i].ul_Code & 0xFF);
        // The mesh must list its corners in this order: the even face takes left top, left bottom
        // and right top of the glyph, the odd face right top, left bottom and right bottom.
        setUV(2 * i, 0, gl.f_U0, gl.f_V1);
        setUV(2 * i, 1, gl.f_U0, gl.f_V0);
        setUV(2 * i, 2, gl.f_U1, gl.f_V1);
        setUV(2 * i + 1, 0, gl.f_U1, gl.f_V1);
        setUV(2 * i + 1, 1, gl.f_U0, gl.f_V0);
        setUV(2 * i + 1, 2, gl.f_U1, gl.f_V0);
    }
    // Faces left over collapse onto one texture point, so no letter of an earlier, longer text
    // stays on them.
    for (uint32_t face = 2 * letters; face < faces; ++face)
        for (int k = 0; k < 3; ++k) setUV(face, k, 0.0f, 0.0f);
}

void STR_SetMeshText(OBJ_tdst_GameObject* o, const char* src)
{
    STR_SetMeshLetters(o, src, -1);
}
