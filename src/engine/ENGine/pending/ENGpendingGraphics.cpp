// Graphics-library services; placeholders until the library lands.

#include "engine/ENGine/pending/ENGpendingGraphics.h"

GDI_tdst_DisplayData* GDI_gpst_MainDisplay = nullptr;

void GFX_Init() {}   // not built yet
void GFX_Close() {}  // not built yet

// not built yet: a zeroed record so that the frame's display steps run.
GDI_tdst_DisplayData* GDI_CreateDisplayData()
{
    return new GDI_tdst_DisplayData{};
}

// not built yet
void GDI_DestroyDisplayData(GDI_tdst_DisplayData* display)
{
    delete display;
}

// not built yet
int GDI_InstallPCDriver(GDI_tdst_DisplayData*)
{
    return 1;
}

// not built yet
uint32_t GDI_DriverOpen(GDI_tdst_DisplayData*)
{
    return 0;
}

void GDI_DriverReserved(GDI_tdst_DisplayData*, uint32_t) {}  // not built yet

// not built yet: records the window only.
int GDI_ReattachWindow(GDI_tdst_DisplayData* display, uintptr_t window)
{
    display->h_Wnd = window;
    return 1;
}

// not built yet
int GDI_DetachWindow(GDI_tdst_DisplayData* display)
{
    display->h_Wnd = 0;
    return 0;
}

// not built yet
int GDI_AttachWorld(GDI_tdst_DisplayData* display, WOR_tdst_World* world)
{
    if (!display) return 0;
    display->pst_World = world;
    return 1;
}

void GDI_BeginDisplay(GDI_tdst_DisplayData*) {}                     // not built yet
void GDI_EndDisplay(GDI_tdst_DisplayData*) {}                       // not built yet
void WOR_DisplayPass(GDI_tdst_DisplayData*, WOR_tdst_World*) {}     // not built yet
void TEX_Proc_Update(GDI_tdst_DisplayData*) {}                      // not built yet
void TEX_Anim_Update() {}                                           // not built yet
