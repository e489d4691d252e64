#pragma once
// Engine-core services the main loop calls whose modules are not built yet:
// the world set and its table, game objects, portals, the dynamic loader,
// text banks, full-screen video and the network walk. The records carry only
// the fields the loop reads.

#include <cstdint>

struct AI_tdst_Instance;

/// Identity flag of an object with AI.
#define OBJ_C_IdentityFlag_AI 0x20u

struct OBJ_tdst_GameObject
{
    uint32_t ul_IdentityFlags;
};

struct WOR_tdst_View;
typedef void (*WOR_tdpfn_ViewUpdate)(WOR_tdst_View* view);

struct WOR_tdst_View
{
    void* pst_Display;                 // display the view is attached to, or null
    WOR_tdpfn_ViewUpdate pfn_Update;   // camera placement, or null
};

/// Bit 0 of a world's flag word: the world is active.
#define WOR_C_Active 0x1u

struct WOR_tdst_World
{
    uint32_t ul_Flags;
    char sz_Name[61];
    int b_TablesChanged;               // object tables changed since the last sort
    int b_CollisionChanged;            // collision table changed since the last broad-phase build
    uint32_t ul_NbViews;
    WOR_tdst_View* dst_View;
    OBJ_tdst_GameObject** dpst_Objects;  // object table; free entries are null or marked 01
    uint32_t ul_NbObjects;
};

struct WOR_tdst_AllWorlds
{
    WOR_tdst_World** dpst_Worlds;      // world table; free entries are null or marked 01
    uint32_t ul_NbWorlds;
    uint8_t uc_PendingChange;          // 255 nothing pending, 254 restart the world set
};

extern WOR_tdst_AllWorlds WOR_gst_AllWorlds;
extern WOR_tdst_World* WOR_gpst_CurrentWorld;
extern WOR_tdst_World* WOR_gpst_ActiveWorld;
extern AI_tdst_Instance* WOR_gpst_GlobalAI;
extern int WOR_gb_ReattachDisplay;
extern uint32_t WOR_gul_LoadGeneration;
extern void* WOR_gpst_CurrentPortal;

void WOR_AllWorlds_Init();
void WOR_AllWorlds_Close();
void WOR_LoadGlobalAI(uint32_t key);
void WOR_World_Reinit(WOR_tdst_World* world, uint32_t flags);
void WOR_Table_SortByPriority(WOR_tdst_World* world);
void WOR_Table_RebuildByMask(WOR_tdst_World* world, uint32_t mask);
void WOR_Table_RebuildAttached(WOR_tdst_World* world);
void WOR_UpdatePortals(OBJ_tdst_GameObject* actor, int loaderStep);

void OBJ_World_AnimationStep(WOR_tdst_World* world);
void OBJ_World_ComputeHierarchy(WOR_tdst_World* world);
void OBJ_World_PosePass(WOR_tdst_World* world);
void OBJ_World_ComputeAllGlobalMatrices(WOR_tdst_World* world);
void OBJ_FlushDeferredVisuals(int forced);

/// The dynamic loader.
class cLoader
{
public:
    static cLoader* GetInstance();  // null while no loader exists
    void Flush();
    bool IsIdle() const;
};

void TEXT_Init();
void TEXT_Close();

extern int VIDEO_gb_Playing;
void VIDEO_Update();
void VIDEO_Pause();
void VIDEO_Resume();

/// The network walk's visited-object table.
void ENG_NetworkWalk_Init(uint32_t capacity);
void ENG_NetworkWalk_Close();
/// Collision query defaults and the engine parameter read by the AI library.
void COL_InitQueryDefaults(int a, int b, int c);
extern float OBJ_gf_EngineParam;
