/*
 * Stands in for a renderer by turning each driver slot into a plain function that formats its
 * arguments as text. The slots have no object to write to, so they reach the current recorder
 * through one file-wide pointer, which the recorder's constructor sets and its destructor clears.
 * Log adds the text line and the pointer argument together, and the slot then answers with the
 * recorder's configured result or zero. A recorder must therefore exist before a display that uses
 * these slots is driven.
 */
#include "gfx/support/RecordingDriver.h"

#include <cstdarg>
#include <cstdio>

#include "gfx/GDIdisplay.h"

namespace
{

RecordingDriver* g_Recorder = nullptr;

void Log(uintptr_t pointer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Adds one entry to calls and one to pointers, so the same index in both describes the same call.
// Text beyond 255 characters is cut off.
void Log(uintptr_t pointer, const char* format, ...)
{
    if (!g_Recorder) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_Recorder->calls.emplace_back(line);
    g_Recorder->pointers.push_back(pointer);
}

uintptr_t P(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

uint32_t Open()
{
    Log(0, "Open()");
    return g_Recorder ? g_Recorder->openResult : 0;
}
void Reserved(uint32_t v)
{
    Log(0, "Reserved(%u)", v);
}
int32_t Init(uintptr_t window, GDI_tdst_DisplayData* d)
{
    Log(P(d), "Init(%#llx)", static_cast<unsigned long long>(window));
    return g_Recorder ? g_Recorder->initResult : 0;
}
int32_t Close(GDI_tdst_DisplayData* d)
{
    Log(P(d), "Close()");
    return g_Recorder ? g_Recorder->closeResult : 0;
}
int32_t Readapt(uintptr_t window, GDI_tdst_DisplayData* d)
{
    Log(P(d), "Readapt(%#llx)", static_cast<unsigned long long>(window));
    return g_Recorder ? g_Recorder->readaptResult : 0;
}
int32_t Clear(uint32_t flags, uint32_t colour)
{
    // The # flag adds 0x only to nonzero values: 0xFF prints as 0x000000ff, but a colour of 0
    // prints as ten zeros.
    Log(0, "Clear(%u, %#010x)", flags, colour);
    return 0;
}
void DrawRectangle(float x, float y, float w, float h, uint32_t colour, uint32_t blend)
{
    Log(0, "DrawRectangle(%g, %g, %g, %g, %#010x, %u)", x, y, w, h, colour, blend);
}
void Flip()
{
    Log(0, "Flip()");
}
int32_t SetMatrix(const MATH_tdst_Matrix* m)
{
    Log(P(m), "SetMatrix()");
    return 0;
}
void SetView(CAM_tdst_Camera* c)
{
    Log(P(c), "SetView()");
}
int32_t DrawElement(GEO_tdst_Element* e, MATH_tdst_Vector*, GEO_tdst_UV*, int32_t count)
{
    // Only the element's address and the count are kept; the point and UV arrays are ignored.
    Log(P(e), "DrawElement(%d)", count);
    return 0;
}
uintptr_t Request(uint32_t id, uintptr_t data)
{
    Log(data, "Request(%u)", id);
    // The fog record lives only for the call: keep a copy.
    if (id == 1 && g_Recorder)
        g_Recorder->fogs.push_back(data ? *reinterpret_cast<const GDI_tdst_FogParams*>(data) : GDI_tdst_FogParams{});
    return 0;
}
void SetTextureBlend(int32_t texture, uint32_t blend, uint32_t value)
{
    Log(0, "SetTextureBlend(%d, %#x, %#x)", texture, blend, value);
}
int32_t DrawSprites(GEO_tdst_SpriteElement* e, MATH_tdst_Vector*, int32_t count)
{
    Log(P(e), "DrawSprites(%d)", count);
    return 0;
}
int32_t ReserveTextures(GDI_tdst_DisplayData* d, int32_t textures, int32_t palettes)
{
    Log(P(d), "ReserveTextures(%d, %d)", textures, palettes);
    return 0;
}
int32_t LoadTexture(GDI_tdst_DisplayData* d, TEX_tdst_Texture*, TEX_tdst_FileDesc*)
{
    Log(P(d), "LoadTexture()");
    return 0;
}
int32_t LoadTextureDirect(GDI_tdst_DisplayData* d, TEX_tdst_Texture*, TEX_tdst_FileDesc*)
{
    Log(P(d), "LoadTextureDirect()");
    return 0;
}
int32_t LoadPalette(GDI_tdst_DisplayData* d, TEX_tdst_Palette*, int32_t index)
{
    Log(P(d), "LoadPalette(%d)", index);
    return 0;
}
void SetTexturePalette(GDI_tdst_DisplayData* d, int32_t texture, int32_t link, int32_t palette, int32_t source)
{
    Log(P(d), "SetTexturePalette(%d, %d, %d, %d)", texture, link, palette, source);
}
void Reserved2()
{
    Log(0, "Reserved2()");
}
void UnloadTexture(GDI_tdst_DisplayData* d, int32_t texture)
{
    Log(P(d), "UnloadTexture(%d)", texture);
}
void UnloadPalette(GDI_tdst_DisplayData* d, int32_t palette)
{
    Log(P(d), "UnloadPalette(%d)", palette);
}
void SetRenderTarget(int32_t texture)
{
    Log(0, "SetRenderTarget(%d)", texture);
}
int32_t SetMatrix2(const MATH_tdst_Matrix* m)
{
    Log(P(m), "SetMatrix2()");
    return 0;
}

// The list expands to one function address per slot, so the list sets the order and each name in
// it needs a function above with the matching signature.
const GDI_tdst_Driver kSlots = {
#define GDI_DRIVER_SLOT_RECORD(index, Name, result, args) &Name,
    GDI_DRIVER_SLOTS(GDI_DRIVER_SLOT_RECORD)
#undef GDI_DRIVER_SLOT_RECORD
};

}  // namespace

RecordingDriver::RecordingDriver()
{
    g_Recorder = this;
}

RecordingDriver::~RecordingDriver()
{
    // A recorder made later has already taken the pointer over, and destroying the older one must
    // not disconnect it.
    if (g_Recorder == this) g_Recorder = nullptr;
}

const GDI_tdst_Driver& RecordingDriver::Slots()
{
    return kSlots;
}

size_t RecordingDriver::Count(const std::string& name) const
{
    size_t n = 0;
    // A plain prefix test: "SetMatrix" also counts SetMatrix2 lines, while "SetMatrix(" does not.
    for (const std::string& c : calls) n += c.rfind(name, 0) == 0;
    return n;
}

RecordedDisplay::RecordedDisplay() : display(GDI_CreateDisplayData())
{
    // The driver member is declared before display, so the recorder is already current here.
    GDI_InstallDriver(display, &RecordingDriver::Slots(), GDI_Cul_DriverVersion);
}

RecordedDisplay::~RecordedDisplay()
{
    // Members are destroyed after this body, so slot calls made while the display goes away still
    // find the recorder.
    GDI_DestroyDisplayData(display);
}
