#pragma once
// Engine-core services the main loop calls whose modules are not built yet:
// the world set and its table, worlds' views and reinitialisation, the list
// load's reattach request, the dynamic loader's bodies, full-screen video,
// the network walk, the object module's start-up hooks and the animation
// step. The world record itself and the object record are
// the real ones.

#include <cstdint>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/MATHs/MATHmatrix.h"

struct AI_tdst_Instance;

/// One view of a world; a world's pst_Views points at ul_NbViews of them.
struct WOR_tdst_View
{
    MATH_tdst_Matrix st_Matrix;
    MATH_tdst_Matrix st_Matrix2;
    OBJ_tdst_GameObject* pst_CameraObject;
    uint8_t uc_Flags;  ///< bit 0 in use; bit 1 set by every reinitialisation
    void* pst_Display;
    float f_ViewValue;
    float af_Viewport[4];
    void (*pfn_Update)(WOR_tdst_View* view);
};

/// The world table and the global AI instance.
struct WOR_tdst_AllWorlds
{
    void* pst_GlobalAI;                ///< AI_tdst_Instance, or null
    ARR_tdst_PtrValueTable st_Worlds;  ///< {world, flags}; bit 0 active
    uint8_t uc_PendingChange;          ///< 255 nothing, 254 restart the world set
};
constexpr uint32_t WOR_Cul_WorldActive = 1;

extern WOR_tdst_AllWorlds WOR_gst_AllWorlds;
/// The world shown by the display, or null.
extern WOR_tdst_World* WOR_gpst_ActiveWorld;
/// Grows by one at every world-list load and by two at every engine reset.
extern uint32_t WOR_gul_LoadGeneration;
/// Forces the next display callback to attach the active world again.
extern int WOR_gb_ReattachDisplay;

/// Zeroes the world set and creates the world table.
void WOR_AllWorlds_Init();
/// Closes the super world, clears the active world, pending change 254, frees
/// the world table.
void WOR_AllWorlds_Close();
/// Restarts the world set with a new super world and the global AI instance
/// of key (none for 0xFFFFFFFF).
void WOR_LoadGlobalAI(uint32_t key);
/// Resets the world and its objects; answers the sound fade's result (0 for
/// a null world).
int WOR_World_Reinit(WOR_tdst_World* world, int mode);

/// The animation step of the world's animated objects.
void OBJ_World_AnimationStep(WOR_tdst_World* world);
/// The object module's start-up hooks: the three collision query distances
/// and the AI library's constant.
void OBJ_InitQueryConstants();
void OBJ_InitAIConstant();

extern int VIDEO_gb_Playing;
void VIDEO_Update();
void VIDEO_Pause();
void VIDEO_Resume();

/// The network walk's visited-object table.
void ENG_NetworkWalk_Init(uint32_t capacity);
void ENG_NetworkWalk_Close();
