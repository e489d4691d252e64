#pragma once
// A display with the recording driver, the graphic types installed, one
// effect list and a visible owner object at the origin; the work geometry
// and the list are released after each test.

#include <gtest/gtest.h>

#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/FXcommon.h"
#include "gfx/FXmanager.h"
#include "gfx/FXtypes.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "pc/TIMframe.h"
#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHinit.h"

class EffectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MATH_Init();
        InstallGraphicTypes();
        GDI_gpst_CurrentDisplay = rd.display;
        MATH_SetIdentityMatrix(&rd.display->st_Camera.st_Matrix);
        MATH_SetIdentityMatrix(&rd.display->st_Camera.st_InverseMatrix);
        owner = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        owner->uc_LOD = 1;
        TIM_gf_FrameTime = 0.02f;
        savedRunning = ENG_gb_Running;
        ENG_gb_Running = 1;
        CRT_srand(1);
    }
    void TearDown() override
    {
        FX_DestroyAll(&list, 0);
        FX_Close();
        OBJ_GameObject_Remove(owner, false);
        ENG_gb_Running = savedRunning;
        GDI_gpst_CurrentDisplay = nullptr;
    }
    /// A visible effect of type in the list, owned by the owner object.
    int32_t Make(int32_t type)
    {
        const int32_t id = FX_CreateEffect(&list, type, owner);
        if (id >= 0) FX_SetEffectFlag(list, id, 0, true);
        return id;
    }
    FX_tdst_Effect* Node(int32_t id) { return FX_FindEffect(&list, id); }
    template <class T>
    T* Data(int32_t id)
    {
        return static_cast<T*>(Node(id)->p_Data);
    }
    /// One frame of the object pass; answers the number of DrawElement calls.
    size_t Frame()
    {
        rd.driver.Clear();
        FX_RenderList(&list, 0);
        return rd.driver.Count("DrawElement");
    }
    GEO_tdst_Geometry* Work() { return FX_gst_Work.pst_WorkGeometry; }

    RecordedDisplay rd;
    FX_tdst_Effect* list = nullptr;
    OBJ_tdst_GameObject* owner = nullptr;
    int savedRunning = 0;
};
