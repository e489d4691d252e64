#pragma once
// Graphics-library services the spine calls: display data, driver slots,
// world attach, begin and end of a displayed frame, texture steps. Not built yet.

#include <cstdint>

#include "engine/ENGine/pending/ENGpendingCore.h"

struct GDI_tdst_DisplayData
{
    uintptr_t h_Wnd;                   // window word: the attached window's handle
    WOR_tdst_World* pst_World;         // attached world, or null
    uint32_t ul_DriverData;            // what the driver's Open slot returned
};

extern GDI_tdst_DisplayData* GDI_gpst_MainDisplay;

void GFX_Init();
void GFX_Close();
GDI_tdst_DisplayData* GDI_CreateDisplayData();
void GDI_DestroyDisplayData(GDI_tdst_DisplayData* display);
int GDI_InstallPCDriver(GDI_tdst_DisplayData* display);
/// Driver slot 0 (Open) and slot 1 (the value Open returned, at window destruction).
uint32_t GDI_DriverOpen(GDI_tdst_DisplayData* display);
void GDI_DriverReserved(GDI_tdst_DisplayData* display, uint32_t value);
int GDI_ReattachWindow(GDI_tdst_DisplayData* display, uintptr_t window);
int GDI_DetachWindow(GDI_tdst_DisplayData* display);
int GDI_AttachWorld(GDI_tdst_DisplayData* display, WOR_tdst_World* world);
void GDI_BeginDisplay(GDI_tdst_DisplayData* display);
void GDI_EndDisplay(GDI_tdst_DisplayData* display);
/// The world display pass of the active world.
void WOR_DisplayPass(GDI_tdst_DisplayData* display, WOR_tdst_World* world);
void TEX_Proc_Update(GDI_tdst_DisplayData* display);
void TEX_Anim_Update();
