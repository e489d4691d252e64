// The PC driver's 24 slots as the graphics library's driver table holds them,
// and the slot routines that read the display data: view, matrix, requests
// and fog, lights, palettes.

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/TEXprepare.h"
#include "gfx/TEXproc.h"
#include "gfx/pending/GFXpending.h"
#include "platform/window/WINwindow.h"
#include "render/PCBufferMgr.h"
#include "render/PCDriver.h"
#include "render/PCElement.h"
#include "render/PCGfxServices.h"
#include "render/PCRender.h"
#include "render/PCStream.h"
#include "render/PCRenderDisplay.h"
#include "render/PCRenderLock.h"
#include "render/PCRenderSettings.h"
#include "render/PCScatter.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "render/PCView.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

// Nothing to prepare here: the device is created later, by the init slot.
uint32_t PCDRV_l_Open()
{
    return 0;
}

void PCDRV_v_Reserved(uint32_t) {}
void PCDRV_v_Reserved2() {}

// The result is the code of PCDRV_l_Init cast to a signed value, so the failure 0x80004005 reaches
// the library as a negative number.
int32_t PCDRV_l_InitSlot(uintptr_t window, GDI_tdst_DisplayData* display)
{
    // Set before the device exists and left set if creation fails. The element, sprite and view
    // slots read this pointer instead of taking a display argument.
    GDI_gpst_CurrentDisplay = display;
    // The device goes on the window's own surface; a window without one
    // (headless runs) gets a hidden window of the device's.
    void* native = window ? WIN_GetNativeWindow((WIN_tdh_Window)window) : nullptr;
    return (int32_t)PCDRV_l_Init(native, display);
}

int32_t PCDRV_l_CloseSlot(GDI_tdst_DisplayData*)
{
    return (int32_t)PCDRV_l_Close();
}

// Accepts the call and reports 0 without touching the device or the display.
int32_t PCDRV_l_Readapt(uintptr_t, GDI_tdst_DisplayData*)
{
    return 0;
}

int32_t PCDRV_l_ClearSlot(uint32_t flags, uint32_t colour)
{
    return (int32_t)PCDRV_l_Clear(flags, colour);
}

// Width and height are fractions of the back buffer here, not pixels, as PCDRV_l_DrawRectangle
// multiplies them by its size. The slot has no result, so that routine's return value is dropped.
void PCDRV_v_DrawRectangleSlot(float x, float y, float width, float height, uint32_t colour, uint32_t blend)
{
    PCDRV_l_DrawRectangle(x, y, width, height, colour, blend);
}

// Gathers the draw in two steps, first the vertex arrays and then the index side, and hands both
// records to the element drawing. The records hold pointers into the display's and geometry's own
// arrays, so those must stay in place until the draw returns.
int32_t PCDRV_l_DrawElement(GEO_tdst_Element* element, MATH_tdst_Vector* points, GEO_tdst_UV* uvs, int32_t pointCount)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!element || !d) return 0;
    PCR_tdst_ElementInputs in;
    PCDRV_FillInputs(d, points, uvs, pointCount, &in);
    PCR_tdst_ElementData e;
    PCDRV_FillElement(d, element, &e);
    return (int32_t)PCDRV_l_DrawElementData(e, in);
}

// Sprites pass no UV array, so FillInputs reports a UV count of 0. A list without pairs draws
// nothing and returns 0.
int32_t PCDRV_l_DrawSprites(GEO_tdst_SpriteElement* sprites, MATH_tdst_Vector* points, int32_t pointCount)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!sprites || !d || !sprites->dst_Pairs) return 0;
    PCR_tdst_ElementInputs in;
    PCDRV_FillInputs(d, points, nullptr, pointCount, &in);
    // Each pair is read as one word: its point index in the low half, and the
    // whole word as the sprite's size factor.
    static_assert(sizeof(GEO_tdst_IndexPair) == sizeof(uint32_t));
    PCR_tdst_SpriteList list;
    list.ul_Count = sprites->ul_VertexCount;
    list.pul_Entries = reinterpret_cast<const uint32_t*>(sprites->dst_Pairs);
    // Both fields are declared as integers but carry the bits of a float, so the bits are copied
    // rather than converted: 0x3F800000 becomes 1.0, where a cast would give about a billion.
    memcpy(&list.f_Size, &sprites->ul_Size, 4);
    memcpy(&list.f_Ratio, &sprites->ul_Ratio, 4);
    // The view's first two axes in the object's space: the first two columns
    // of the object-to-view matrix.
    const MATH_tdst_Matrix* m = d->st_Camera.pst_CurrentMatrix ? d->st_Camera.pst_CurrentMatrix
                                                                : d->st_MatrixStack.pst_Top;
    // With neither a current matrix nor a stack top, object and view axes are taken as the same.
    float axisX[3] = {1, 0, 0}, axisY[3] = {0, 1, 0};
    if (m)
    {
        // A point's view x is p.x * I.x + p.y * J.x + p.z * K.x, so it grows along (I.x, J.x, K.x)
        // in object space; the second axis follows in the same way from the y members. Nothing is
        // normalised here, so a scale in the matrix stays in the axes.
        axisX[0] = m->I.x, axisX[1] = m->J.x, axisX[2] = m->K.x;
        axisY[0] = m->I.y, axisY[1] = m->J.y, axisY[2] = m->K.y;
    }
    return (int32_t)PCDRV_l_DrawSpritesData(list, in, axisX, axisY);
}

int32_t PCDRV_l_ReserveTextures(GDI_tdst_DisplayData*, int32_t, int32_t)
{
    return 0;
}

// Returns 0 on each path, also when the texture is refused, so the caller cannot tell from the
// result whether a slot was filled. The lock is held until the function returns, which covers the
// widening as well as the load.
int32_t PCDRV_l_LoadTexture(GDI_tdst_DisplayData* display, TEX_tdst_Texture* texture, TEX_tdst_FileDesc* descriptor)
{
    if (!texture || !descriptor || texture->w_Index < 0) return 0;
    // Texture slots are filled by the loading side, also while the loading
    // screen's thread draws: under the renderer's lock.
    PCRenderLock lock;
    PCTextureDescriptor pc;
    PCDRV_FillTextureDescriptor(descriptor, &pc);
    // Pixels kept at 24 bits are packed three bytes a texel; the slots take
    // words: they are widened first (colour order as the preparation's).
    std::vector<uint8_t> widened;
    if (pc.uc_BitsPerPixel == 24 && pc.puc_Data)
    {
        // Counted in 64 bits: two 16-bit sizes multiplied, summed over the levels and then taken
        // times 3 or 4 can pass 32 bits.
        uint64_t texels = 0;
        // The mip count excludes the base level, hence the 1 added. A size of 8 by 4 with 3 mips
        // gives 32 + 8 + 2 + 1 = 43 texels, so 129 packed bytes are needed and 172 are allocated
        // for the widened pixels.
        uint32_t levels = (pc.uc_Flags & 0x8) ? pc.uc_MipCount + 1u : 1u;
        for (uint32_t l = 0, w = pc.uw_Width, h = pc.uw_Height; l < levels; l++)
        {
            texels += (uint64_t)w * h;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        // Data too short for its declared levels is refused before the copy, which would otherwise
        // read past its end; the texture slot is left as it was.
        if (texels * 3 > pc.ul_DataSize) return 0;
        widened.resize(texels * 4);
        // The packed texels go to the start of a buffer already sized for four bytes each, and are
        // then expanded in place.
        memcpy(widened.data(), pc.puc_Data, texels * 3);
        const bool redFirst = display && (display->st_TexSettings.ul_Flags & TEX_Cul_SetRedFirst);
        TEX_Expand24To32(widened.data(), (uint32_t)texels, redFirst);
        // The descriptor now points into the local vector, which therefore has to outlive the
        // LoadTexture call below.
        pc.puc_Data = widened.data();
        pc.ul_DataSize = widened.size();
    }
    g_PCTextureMgr.LoadTexture((uint32_t)texture->w_Index, &pc);
    return 0;
}

int32_t PCDRV_l_LoadTextureDirect(GDI_tdst_DisplayData*, TEX_tdst_Texture*, TEX_tdst_FileDesc*)
{
    return 0;
}

// A negative index or a palette without colours is ignored and still answered with 0. The entry
// borrows the palette's colour array, and of the flags it passes on just the 16-colour and alpha
// bits.
int32_t PCDRV_l_LoadPalette(GDI_tdst_DisplayData*, TEX_tdst_Palette* palette, int32_t index)
{
    if (!palette || index < 0) return 0;
    if (!palette->pul_Colors) return 0;
    PCPaletteEntry entry;
    entry.pul_Colours = palette->pul_Colors;
    entry.uc_Flags = palette->uc_Flags & (TEX_Cuc_Pal16 | TEX_Cuc_PalAlpha);
    PCRenderLock lock;
    g_PCTextureMgr.LoadPalette((uint32_t)index, entry);
    return 0;
}

void PCDRV_v_SetTexturePalette(GDI_tdst_DisplayData*, int32_t texture, int32_t, int32_t palette, int32_t copySource)
{
    PCRenderLock lock;
    // A source of -1 means no copy. The copy runs before the palette is set, so the palette asked
    // for is the last thing applied to the texture.
    if (copySource != -1) g_PCTextureMgr.CopyTexture((uint32_t)copySource, (uint32_t)texture);
    g_PCTextureMgr.SetTexturePalette((uint32_t)texture, (uint32_t)palette);
}

void PCDRV_v_UnloadTexture(GDI_tdst_DisplayData*, int32_t texture)
{
    PCRenderLock lock;
    g_PCTextureMgr.UnloadTexture((uint32_t)texture);
}

void PCDRV_v_UnloadPalette(GDI_tdst_DisplayData*, int32_t palette)
{
    PCRenderLock lock;
    g_PCTextureMgr.UnloadPalette((uint32_t)palette);
}

// Passes no clear, so selecting a shadow texture through this slot leaves its present contents in
// place.
void PCDRV_v_SetRenderTargetSlot(int32_t texture)
{
    PCDRV_v_SetRenderTarget(texture, 0);
}

uintptr_t PCDRV_l_RequestSlot(uint32_t id, uintptr_t data)
{
    return PCDRV_l_Request(id, data);
}

// The entries are matched to the library's slots by position alone, counted from 0, so the order
// must not change. Swapping two of the same signature, such as the texture and palette unloads in
// slots 20 and 21, would still compile.
const GDI_tdst_Driver c_PCDriver = {
    PCDRV_l_Open,
    PCDRV_v_Reserved,
    PCDRV_l_InitSlot,
    PCDRV_l_CloseSlot,
    PCDRV_l_Readapt,
    PCDRV_l_ClearSlot,
    PCDRV_v_DrawRectangleSlot,
    PCDRV_v_Flip,
    PCDRV_l_SetMatrix,
    PCDRV_v_SetView,
    PCDRV_l_DrawElement,
    PCDRV_l_RequestSlot,
    PCDRV_v_SetTextureBlend,
    PCDRV_l_DrawSprites,
    PCDRV_l_ReserveTextures,
    PCDRV_l_LoadTexture,
    PCDRV_l_LoadTextureDirect,
    PCDRV_l_LoadPalette,
    PCDRV_v_SetTexturePalette,
    PCDRV_v_Reserved2,
    PCDRV_v_UnloadTexture,
    PCDRV_v_UnloadPalette,
    PCDRV_v_SetRenderTargetSlot,
    PCDRV_l_SetMatrix,
};

} // namespace

namespace
{

// The result may be null, so users of it test it before they read the geometry.
GEO_tdst_Geometry* CurrentGeometry(GDI_tdst_DisplayData* d)
{
    return GEO_pst_FromObject(d->pst_CurrentGraphicObject);
}

// Checks the object, its visual identity flag and its base in that order, so the cast is reached
// just for an object that is marked as having a visual. The pointer is returned as found and can
// itself be null.
OBJ_tdst_Visual* CurrentVisual(GDI_tdst_DisplayData* d)
{
    OBJ_tdst_GameObject* o = d->pst_CurrentGameObject;
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

} // namespace

void PCDRV_FillInputs(GDI_tdst_DisplayData* d, MATH_tdst_Vector* points, GEO_tdst_UV* uvs, int32_t pointCount,
                      PCR_tdst_ElementInputs* in)
{
    static_assert(sizeof(MATH_tdst_Vector) == 3 * sizeof(float) && sizeof(GEO_tdst_UV) == 2 * sizeof(float));
    GEO_tdst_Geometry* g = CurrentGeometry(d);
    // Callers may pass no points to mean the geometry's own; if there is no geometry either, the
    // count below becomes 0.
    if (!points && g) points = g->dst_Point;
    in->pf_Positions = reinterpret_cast<const float*>(points);
    in->ul_PointCount = points && pointCount > 0 ? (uint32_t)pointCount : 0;
    // Normals are handed over when the geometry has at least as many points as the draw. With 8
    // geometry points and a draw of 12, reading a normal for each point would run past the array,
    // so the draw gets none.
    in->pf_Normals = g && g->dst_PointNormal && g->l_NbPoints >= pointCount
                         ? reinterpret_cast<const float*>(g->dst_PointNormal)
                         : nullptr;
    in->ul_DisplayFlags = d->ul_ObjectFlags;
    in->ul_DrawFlags = d->ul_CurrentDrawMask;
    in->pf_UVs = reinterpret_cast<const float*>(uvs);
    in->ul_UVCount = 0;
    // The colour pointers and the counts below come from the work area. Without one the UV count
    // stays at the 0 set above, even when a UV array was passed.
    if (!d->puc_WorkArea) return;
    GEO_tdst_WorkWords* w = GEO_Work(d);
    GEO_tdst_WorkArrays* a = GEO_WorkArrays(d);
    in->pul_Colours = w->pul_Colours;
    in->ul_ConstantColour = w->ul_ConstantColour;
    in->ul_ColourXor = w->ul_SecondColour;
    // How many entries the UV array holds depends on where it lives.
    if (!uvs)
        in->ul_UVCount = 0;
    else if (uvs == w->ast_QuadUVs)
        in->ul_UVCount = 4;
    else if (uvs == a->ast_GeneratedUVs || uvs == a->ast_TransformedUVs)
        in->ul_UVCount = (uint32_t)GEO_Cl_WorkPoints;
    else if (g && uvs == g->dst_UV)
        in->ul_UVCount = g->l_NbUVs > 0 ? (uint32_t)g->l_NbUVs : 0;
    else
        in->ul_UVCount = in->ul_PointCount;
    // How many colours the array holds depends on whose it is.
    const uint32_t* colours = in->pul_Colours;
    // Colours are recognised by address, as the UVs are. A visual's list keeps its length in word
    // 0 and its colours from word 1, so a first word of 24 means words 1 to 24. An array matching
    // none of these leaves the count untouched.
    if (!colours || colours == a->aul_LitColours || colours == a->aul_BaseColours)
        in->ul_ColourCount = (uint32_t)GEO_Cl_WorkPoints;
    else if (g && colours == GEO_pul_Colours(g))
        in->ul_ColourCount = GEO_ul_ColourCount(g);
    else if (OBJ_tdst_Visual* v = CurrentVisual(d); v && v->pul_Values && colours == v->pul_Values + 1)
        in->ul_ColourCount = v->pul_Values[0];
}

// Fills the record with views of the element's own arrays; no index is copied. A missing triangle
// array or a count of zero or less gives 0 triangles.
void PCDRV_FillElement(GDI_tdst_DisplayData* d, GEO_tdst_Element* element, PCR_tdst_ElementData* e)
{
    // The arrays are reread as plain 16-bit words, 8 to a triangle and 2 to a pair, so any change
    // in the size of these structures has to stop the build.
    static_assert(sizeof(GEO_tdst_Triangle) == 8 * sizeof(uint16_t) && sizeof(GEO_tdst_IndexPair) == 4);
    GEO_tdst_Geometry* g = CurrentGeometry(d);
    e->ul_Triangles = element->dst_Triangle && element->l_NbTriangles > 0 ? (uint32_t)element->l_NbTriangles : 0;
    e->puw_Triangles = reinterpret_cast<const uint16_t*>(element->dst_Triangle);
    // Strips are drawn when the geometry says its elements carry them.
    static std::vector<PCR_tdst_Strip> strips;
    GEO_tdst_StripSet* set = element->pst_Strips;
    if (set && g && (g->ul_Flags & GEO_Cul_Flag_Strips) && set->dst_Strips)
    {
        // The table is shared between calls and grows but does not shrink. The pointer stored in
        // the record below therefore holds until the next call, which may overwrite or move the
        // table.
        if (strips.size() < set->ul_StripCount) strips.resize(set->ul_StripCount);
        for (uint32_t s = 0; s < set->ul_StripCount; s++)
            strips[s] = {set->dst_Strips[s].ul_VertexCount,
                         reinterpret_cast<const uint16_t*>(set->dst_Strips[s].pst_Pairs)};
        e->ul_StripFlags = 1;
        e->ul_StripCount = set->ul_StripCount;
        e->pst_Strips = strips.data();
    }
    // A prebuilt index list draws over the geometry's prebuilt vertex buffer
    // only while that is the bound stream (else the work area is used).
    e->pst_Prebuilt = nullptr;
    // Light map passes and deformed points are left out, as are elements or geometries without
    // prebuilt buffers.
    if (element->pst_IndexBuffer && g && g->pst_VertexBuffer &&
        !(d->ul_ObjectFlags & (GDI_Cul_OF_LightMapPass | GDI_Cul_OF_DeformedPoints)))
    {
        PCVertexBuffer* vb = PCR_GetGeoVertexBuffer(g->pst_VertexBuffer);
        // Both the buffer and the vertex format have to match what is bound, since the prebuilt
        // indices refer to vertices of that one buffer.
        if (vb && g_PCStream.GetFirstBuffer() == vb && g_PCStream.GetCurrentType() == g->ul_VertexFormat)
            e->pst_Prebuilt = PCR_GetGeoIndexList(element->pst_IndexBuffer);
    }
}

// The pixel pointer is borrowed from the file record, which must stay alive while the descriptor
// is used. Pixels at 24 bits come out marked ARGB8888, which is why PCDRV_l_LoadTexture widens
// them to four bytes.
void PCDRV_FillTextureDescriptor(TEX_tdst_FileDesc* f, PCTextureDescriptor* pc)
{
    pc->uw_Width = f->uw_Width;
    pc->uw_Height = f->uw_Height;
    pc->uc_BitsPerPixel = f->uc_Bits;
    pc->puc_Data = f->puc_Pixels;
    pc->ul_DataSize = f->ul_PixelBytes;
    pc->uc_Flags = (f->uw_TrailerFlags & TEX_Cuw_TrMipmapped) ? 0x8 : 0;
    // Clamped because the field has 8 bits: a count of 300 becomes 255, where a plain cast would
    // wrap it to 44.
    pc->uc_MipCount = (uint8_t)(f->ul_MipCount > 255 ? 255 : f->ul_MipCount);
    switch (f->uc_Format)
    {
    case TEX_FMT_DXT1:
    case TEX_FMT_DXT3:
    case TEX_FMT_DXT5: pc->uc_Format = f->uc_Format; break;
    default:
        // The preparation leaves the pixels at 4, 8 or 32 bits whatever the
        // file's code: the layout follows the depth.
        pc->uc_Format = f->uc_Bits == 4 ? TEX_FMT_P4 : f->uc_Bits == 8 ? TEX_FMT_P8 : TEX_FMT_ARGB8888;
        break;
    }
}

// Takes no lock itself; PCDRV_l_Request already holds it around this call. With no palette at the
// index, or one without colours, the slot keeps what it had.
void PCDRV_UploadListPalette(int32_t index)
{
    TEX_tdst_Palette* palette = TEX_List_GetPalette(index);
    if (!palette || !palette->pul_Colors) return;
    PCPaletteEntry entry;
    entry.pul_Colours = palette->pul_Colors;
    entry.uc_Flags = palette->uc_Flags & (TEX_Cuc_Pal16 | TEX_Cuc_PalAlpha);
    g_PCTextureMgr.LoadPalette((uint32_t)index, entry);
}

// The driver table has static storage, so its address remains valid for as long as the display
// refers to it. The result is 1 whatever happens.
int32_t GDI_InstallPCDriver(GDI_tdst_DisplayData* display)
{
    GDI_InstallDriver(display, &c_PCDriver, GDI_Cul_DriverVersion);
    return 1;
}

int32_t PCDRV_l_SetMatrix(const MATH_tdst_Matrix* matrix)
{
    GPU_Matrix m;
    PCR_EngineMatrixTo4x4(matrix, &m);
    g_PCVertexShaderState.SetWorldView(m);
    return 0;
}

void PCDRV_v_SetView(CAM_tdst_Camera* camera)
{
    GDI_tdst_DisplayData* display = GDI_gpst_CurrentDisplay;
    // Without a camera or display the viewport and projection of the previous view stay in force.
    if (!camera || !display) return;
    const CAM_tdst_ViewSettings& vs = display->st_ViewSettings;
    // Filled by position, so the order must follow the record's fields. The two zeros are
    // placeholders in the input, not camera values.
    PCR_tdst_ViewInput in = {PCR_GetScreenWidth(), PCR_GetScreenHeight(), vs.ul_FitFlags, vs.f_Scale,
                             camera->f_Zoom, vs.f_FreeAspect, vs.l_AspectMode, camera->f_ViewportFractionX,
                             camera->f_ViewportFractionY, 0.0f, 0.0f, camera->f_FieldOfVision, camera->f_NearPlane,
                             camera->f_FarPlane};
    GPU_Viewport vp;
    GPU_Matrix projection;
    PCR_ComputeView(&in, &vp, &projection);
    // The record goes to PCR_ComputeView by address and its fractions are written back to the
    // camera afterwards, so a later call starts from the values left here.
    camera->f_ViewportFractionX = in.f_WidthFraction;
    camera->f_ViewportFractionY = in.f_HeightFraction;
    g_PCRender.SetViewport(&vp, true);
    g_PCVertexShaderState.SetProjection(projection);
}

void PCDRV_v_SetFog(const GDI_tdst_FogParams* fog)
{
    // Fog needs a record with bit 0 set, the pixel fog capability and video option 8 together; if
    // one is missing it is switched off in both state objects, so that the two stay in step.
    bool on = fog && (fog->ul_Flags & 1) && (PCR_GetCaps() & PCR_CAPS_PIXELFOG) && PCR_IsVideoOptionOn(8);
    if (on)
    {
        // The colour goes straight to the device with red and blue exchanged, 0x00102030 becoming
        // 0x00302010. With no device it is skipped, while the state objects are still updated.
        if (GPU_Device* device = g_PCRender.GetDevice())
            device->SetRenderState(GPU_RS_FOGCOLOR, PCR_SwapRB(fog->ul_Colour));
        g_PCTextureStageState.SetFogEnable(true);
        g_PCVertexShaderState.SetFog(true, fog->f_Start, fog->f_End, fog->f_Density);
    }
    else
    {
        g_PCTextureStageState.SetFogEnable(false);
        g_PCVertexShaderState.SetFog(false, 0.0f, 0.0f, 0.0f);
    }
}

// Request 12: a procedural texture's new pixels, sized by its record.
static void PCDRV_v_TakeProceduralPixels(const TEX_tdst_ProcPixels* pixels)
{
    if (!pixels || pixels->l_Texture < 0) return;
    // Width and height come from the registered record, not from the message, so pixels for a
    // texture without a record are ignored.
    const TEX_tdst_Procedural* record = TEX_Proc_Find(int16_t(pixels->l_Texture));
    if (!record) return;
    g_PCTextureMgr.TakePixels(uint32_t(pixels->l_Texture), pixels->pul_Pixels, record->uw_Width, record->uw_Height);
}

// Request 34: the renderer's pixel buffer of the procedural texture with the key.
static void PCDRV_v_GiveProceduralBuffer(TEX_tdst_ProcBuffer* buffer)
{
    if (!buffer) return;
    const TEX_tdst_Procedural* record = TEX_Proc_FindKey(buffer->ul_Key);
    // The pointer is written in both cases: a key with no record, or a record with no texture yet,
    // gives null instead of whatever the caller's field held before.
    buffer->pul_Pixels = record && record->w_Texture >= 0
                             ? g_PCTextureMgr.DirectBuffer(uint32_t(record->w_Texture), record->uw_Width, record->uw_Height)
                             : nullptr;
}

// The meaning of data depends on the id: a pointer to a record for 1, 12 and 34, but the palette
// index itself for 22. As the result is 0 throughout, request 34 answers through the record it was
// given.
uintptr_t PCDRV_l_Request(uint32_t id, uintptr_t data)
{
    switch (id)
    {
    case 1: PCDRV_v_SetFog(reinterpret_cast<const GDI_tdst_FogParams*>(data)); break;
    case 12:
    case 22:
    case 34:
    {
        // The texture slots' requests, made by the loading side too.
        PCRenderLock lock;
        // The three ids share one block so that a single lock covers each of them and ends with
        // the block.
        if (id == 12)
            PCDRV_v_TakeProceduralPixels(reinterpret_cast<const TEX_tdst_ProcPixels*>(data));
        else if (id == 22)
            PCDRV_UploadListPalette((int32_t)data);
        else
            PCDRV_v_GiveProceduralBuffer(reinterpret_cast<TEX_tdst_ProcBuffer*>(data));
        break;
    }
    case 18: PCDRV_v_ScatterBegin(); break;
    case 19: PCDRV_v_ScatterSprite(data); break;
    case 20: PCDRV_v_ScatterEnd(); break;
    case 27: PCDRV_v_ReadDepth(data); break;
    case 31:
    case 32:
    case 35: break;
    default: ERR_DebugPrintf("\nWARNING: PCDRV_l_Request(): Unsupported request id (0x%08x)\n", id); break;
    }
    return 0;
}

void PCDRV_v_AddLight(uint32_t kind, const PCR_tdst_Light& light)
{
    // The counter is both the next free slot and the number of lights so far: at 3 the light takes
    // slot 3 and the counter becomes 4, after which further lights return early. It is not reset
    // here.
    uint32_t slot = g_PCVertexShaderState.GetLightCounter();
    if (slot >= 4) return;
    g_PCVertexShaderState.SetLight(0, kind, slot, light);
    g_PCVertexShaderState.SetLightCounter(slot + 1);
}

// The depth-sorted lists start from the screen-space shader state.
void GDI_ResetVertexShaderState()
{
    g_PCVertexShaderState.Set2DMode();
}
