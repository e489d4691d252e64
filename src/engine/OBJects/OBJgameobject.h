#pragma once
// Game object record, its optional sub-records and its lifetime.

#include <cstdint>

#include "engine/OBJects/OBJsubrecords.h"
#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_BV;
struct WOR_tdst_World;

// Identity flags: a set bit means the sub-record exists.
constexpr uint32_t OBJ_C_IdentityFlag_Bone = 0x00000001;
constexpr uint32_t OBJ_C_IdentityFlag_Anims = 0x00000002;
constexpr uint32_t OBJ_C_IdentityFlag_Dyna = 0x00000004;
constexpr uint32_t OBJ_C_IdentityFlag_SharedMatrix = 0x00000008;
constexpr uint32_t OBJ_C_IdentityFlag_Lights = 0x00000010;
constexpr uint32_t OBJ_C_IdentityFlag_AI = 0x00000020;
constexpr uint32_t OBJ_C_IdentityFlag_DesignStruct = 0x00000040;
constexpr uint32_t OBJ_C_IdentityFlag_UnitBV = 0x00000080;
constexpr uint32_t OBJ_C_IdentityFlag_ColMap = 0x00000100;
constexpr uint32_t OBJ_C_IdentityFlag_ZDM = 0x00000200;
constexpr uint32_t OBJ_C_IdentityFlag_ZDE = 0x00000400;
constexpr uint32_t OBJ_C_IdentityFlag_AdditionalAnim = 0x00000800;
constexpr uint32_t OBJ_C_IdentityFlag_BaseObject = 0x00001000;
constexpr uint32_t OBJ_C_IdentityFlag_ExtendedObject = 0x00002000;
constexpr uint32_t OBJ_C_IdentityFlag_Visu = 0x00004000;
constexpr uint32_t OBJ_C_IdentityFlag_Msg = 0x00008000;
constexpr uint32_t OBJ_C_IdentityFlag_HasInitialPos = 0x00010000;
constexpr uint32_t OBJ_C_IdentityFlag_Generated = 0x00020000;
constexpr uint32_t OBJ_C_IdentityFlag_Links = 0x00040000;
constexpr uint32_t OBJ_C_IdentityFlag_OBBox = 0x00080000;
constexpr uint32_t OBJ_C_IdentityFlag_AddMatArePointer = 0x01000000;
constexpr uint32_t OBJ_C_IdentityFlag_AddMatrix = 0x00200000;
constexpr uint32_t OBJ_C_IdentityFlag_Hierarchy = 0x00400000;
constexpr uint32_t OBJ_C_IdentityFlag_Group = 0x00800000;
constexpr uint32_t OBJ_C_IdentityFlag_Events = 0x02000000;
constexpr uint32_t OBJ_C_IdentityFlag_ExtraMatrix = 0x04000000;
constexpr uint32_t OBJ_C_IdentityFlag_FileWord = 0x08000000;
constexpr uint32_t OBJ_C_IdentityFlag_EightChannels = 0x10000000;
constexpr uint32_t OBJ_C_IdentityFlag_Params = 0x20000000;
constexpr uint32_t OBJ_C_IdentityFlag_ThirdTable = 0x40000000;

// Control flags.
constexpr uint32_t OBJ_C_ControlFlag_Active = 0x00000001;
constexpr uint32_t OBJ_C_ControlFlag_Linked = 0x00000002;
constexpr uint32_t OBJ_C_ControlFlag_Hidden = 0x00000004;
constexpr uint32_t OBJ_C_ControlFlag_ReportBuffer = 0x00000020;
constexpr uint32_t OBJ_C_ControlFlag_Father = 0x00000040;
constexpr uint32_t OBJ_C_ControlFlag_HasCobs = 0x00000080;
constexpr uint32_t OBJ_C_ControlFlag_DuplicateHidden = 0x00020000;
constexpr uint32_t OBJ_C_ControlFlag_Live = 0x00040000;
constexpr uint32_t OBJ_C_ControlFlag_WantsReport = 0x00100000;
constexpr uint32_t OBJ_C_ControlFlag_NoDisplay = 0x00200000;
constexpr uint32_t OBJ_C_ControlFlag_AIDisabled = 0x00400000;
constexpr uint32_t OBJ_C_ControlFlag_BVFrozen = 0x02000000;
constexpr uint32_t OBJ_C_ControlFlag_AIInactive = 0x04000000;
constexpr uint32_t OBJ_C_ControlFlag_NeverTakenOut = 0x08000000;  ///< a script never takes it out of the active tables
constexpr uint32_t OBJ_C_ControlFlag_AlwaysShown = 0x10000000;
constexpr uint32_t OBJ_C_ControlFlag_BoneHidden = 0x20000000;
constexpr uint32_t OBJ_C_ControlFlag_PoseKeepsGlobal = 0x80000000;

// State byte (uc_StateFlags). Its low bits share their values with the low
// bits of the control word but mean other things: read both through the
// named accessors below, never by value.
constexpr uint8_t OBJ_C_StateFlag_InitEventsDone = 0x01;  ///< the AI received its start events 5 and 4
constexpr uint8_t OBJ_C_StateFlag_Resolved = 0x02;        ///< loaded references resolved
constexpr uint8_t OBJ_C_StateFlag_FixedUp = 0x04;         ///< went through the post-load fix-up
constexpr uint8_t OBJ_C_StateFlag_KeptHidden = 0x08;      ///< hidden by the visibility pass whatever else holds
constexpr uint8_t OBJ_C_StateFlag_WindKind1 = 0x10;       ///< from the file: a wind sub-structure of kind 1
constexpr uint8_t OBJ_C_StateFlag_WindKind2 = 0x20;       ///< from the file: a wind sub-structure of kind 2

/// Object attached to a father.
struct OBJ_tdst_Hierarchy
{
    OBJ_tdst_GameObject* pst_InitialFather;  ///< father named by the file; not owned
    OBJ_tdst_GameObject* pst_Father;         ///< current father, null when detached; not owned
    MATH_tdst_Matrix st_LocalMatrix;         ///< matrix relative to the father
};

/// An additional matrix given as a reference to another object's matrix.
struct OBJ_tdst_MatrixRef
{
    MATH_tdst_Matrix* pst_Matrix;     ///< resolved matrix, null until resolved
    OBJ_tdst_GameObject* pst_Object;  ///< not owned
    int32_t l_Index;                  ///< -1: the global matrix
};

/// Additional matrices (identity 0x200000): matrices, or references with 0x1000000.
struct OBJ_tdst_AddMatrices
{
    int32_t l_Count;
    void* p_Entries;  ///< l_Count matrices or references; owned
};

struct OBJ_tdst_BaseData
{
    void* p_VisualOrAnim;  ///< OBJ_tdst_Visual (0x4000) or ANI_tdst_Anim (0x2)
    DYN_tdst_Dynamics* pst_Dynamics;
    OBJ_tdst_Hierarchy* pst_Hierarchy;
    OBJ_tdst_AddMatrices* pst_AddMatrices;
    void* pst_OverlayMaterial;  ///< not owned
};

/// One link of a network.
struct OBJ_tdst_Link
{
    uint16_t uw_State;
    uint16_t uw_InitialState;
    float f_Length;
    OBJ_tdst_GameObject* pst_Target;
    uint8_t uc_Flag;
    uint8_t uc_InitialFlag;
    uint16_t uw_Value;
};

/// The object's links in one network.
struct OBJ_tdst_LinkList
{
    void* p_NetworkKey;  ///< the network record
    OBJ_tdst_Link* pst_Links;
    uint32_t ul_Count;
};

/// Link-list table (identity 0x40000).
struct OBJ_tdst_LinkTable
{
    OBJ_tdst_LinkList* pst_Lists;
    uint32_t ul_Count;
};

struct OBJ_tdst_ScriptData
{
    uint32_t ul_Flags;
    uint32_t aul_Words1[4];
    MATH_tdst_Vector ast_Vectors[2];
    uint32_t aul_Words2[11];  ///< record words 11..21
};
static_assert(sizeof(OBJ_tdst_ScriptData) == 88, "script data is 88 bytes");

struct OBJ_tdst_ParamRecord
{
    uint32_t ul_Key;
    uint32_t aul_Words[2];
    float af_Floats[2];
    uint32_t ul_Last;
};

/// Wind sub-structure: an object with virtual operations.
struct OBJ_tdst_SubStructure
{
    virtual ~OBJ_tdst_SubStructure() = default;
    virtual void Reset() = 0;
};

struct OBJ_tdst_Extended
{
    COL_tdst_ObjectCollision* pst_Collision;
    AI_tdst_Instance* pst_AI;
    OBJ_tdst_ScriptData* pst_ScriptData;
    GRP_tdst_Group* pst_Group;  ///< not owned
    void* pst_Light;
    AI_tdst_MessageBox* p_MessageBox;
    OBJ_tdst_LinkTable* pst_Links;
    MDF_tdst_Modifier* pst_Modifiers;
    EVE_tdst_ObjectTracks* pst_Events;
    OBJ_tdst_ParamRecord* pst_Params;
    uint16_t uw_Mask;
    uint16_t uw_InitialMask;
    uint8_t uc_Byte44;  ///< priority in the AI table; 127 when created
    uint8_t uc_Byte45;
    uint16_t uw_RecordFlags;
    uint32_t ul_Value48;
    uint32_t ul_Value52;
    int16_t w_AIList;
    int16_t w_AIListIndex;
    float f_TimeFactor;  ///< factor of the object's event step; 1.0 when created
    OBJ_tdst_SubStructure* pst_SubStructure;
    uint32_t ul_Reserved;
};

/// Content keys an object file names whose readers belong to subsystems
/// outside the engine core (graphics, animation, AI, event tracks, links,
/// collision); the object reader keeps them here so each of those readers can
/// take its key over. 0 or 0xFFFFFFFF: none.
struct OBJ_tdst_ContentKeys
{
    uint32_t ul_GraphicObject;
    uint32_t ul_Material;
    uint32_t ul_LightMap;
    uint32_t ul_ColourBlock;
    uint32_t aul_AnimWords[3];  ///< the three words of the animation block
    uint32_t ul_ActionKit;
    uint32_t ul_Group;
    uint32_t ul_AI;
    uint32_t ul_Events;
    uint32_t ul_Links;
    uint32_t ul_Light;
    uint32_t ul_ZoneSet;
    uint32_t ul_CollisionSet;
};

struct OBJ_tdst_GameObject
{
    uint32_t ul_IdentityFlags;
    uint32_t ul_ControlFlags;
    uint8_t uc_StateFlags;
    uint8_t uc_DisplayLevel;
    int16_t w_SweepSlot;
    MATH_tdst_Matrix* pst_Matrices;  ///< global, [initial], [extra]
    OBJ_tdst_BV* pst_BV;
    OBJ_tdst_BaseData* pst_Base;
    OBJ_tdst_Extended* pst_Extended;
    uint8_t uc_LOD;
    uint8_t uc_Byte29;
    uint8_t uc_TypeFlags;
    uint8_t uc_PassStamps;
    int32_t l_WorldCount;
    WOR_tdst_World* pst_World;  ///< owner world; not owned
    OBJ_tdst_ContentKeys st_Keys;
};

// Deferred destruction of visuals.
constexpr uint32_t OBJ_Cul_DeferredRingSize = 512;
struct OBJ_tdst_DeferredVisual
{
    OBJ_tdst_Visual* pst_Visual;
    uint32_t ul_Stamp;
};
extern uint32_t OBJ_gb_DeferDestruction;
extern uint8_t OBJ_gb_Deferring;
extern OBJ_tdst_DeferredVisual OBJ_gast_DeferredVisuals[OBJ_Cul_DeferredRingSize];
extern uint32_t OBJ_gul_DeferredHead;
extern uint32_t OBJ_gul_DeferredTail;
/// Display frame counter the deferred ring compares with; the display pass
/// advances it.
extern uint32_t OBJ_gul_DisplayFrame;
extern OBJ_tdst_GameObject* OBJ_gpst_Resetting;
extern OBJ_tdst_GameObject* OBJ_gpst_LastLoaded;

/// A new object with the sub-records identityFlags call for (only the implied
/// base bit of 0x1000000 is added).
OBJ_tdst_GameObject* OBJ_GameObject_Create(uint32_t identityFlags);
/// A run-time copy of source (identity plus 0x20000). position, when given,
/// replaces the translations. With postLoad and a world the copy goes through
/// the post-load fix-up in that world (it joins the world's object table and,
/// unless a bone, is activated and linked); otherwise it is in no world.
OBJ_tdst_GameObject* OBJ_GameObject_Duplicate(WOR_tdst_World* world, OBJ_tdst_GameObject* source, bool postLoad,
                                              bool copyHidden, const MATH_tdst_Vector* position);
/// Destroys the object and everything it owns.
void OBJ_GameObject_Remove(OBJ_tdst_GameObject* object, bool fromLoader);
/// Creates and frees sub-records so that they match newFlags. oldFlags
/// 0xFFFFFFFF means the present flags. Returns the bounding-volume recompute's
/// result when the volume changed size, else 0; 0 for a null object.
int OBJ_ChangeIdentityFlags(OBJ_tdst_GameObject* object, uint32_t newFlags, uint32_t oldFlags);
void OBJ_CreateExtendedData(OBJ_tdst_GameObject* object);
void OBJ_AllocExtendedData(OBJ_tdst_GameObject* object);
/// Drops the additional matrices and allocates count zeroed entries.
void OBJ_SetAddMatrixCount(OBJ_tdst_GameObject* object, int32_t count, bool asReferences);
void* OBJ_GetGraphicObject(OBJ_tdst_GameObject* object);
bool OBJ_HasFather(OBJ_tdst_GameObject* object);
void OBJ_ResetObject(OBJ_tdst_GameObject* object);
void OBJ_SetDeferredDestruction(uint32_t on);
void OBJ_FlushDeferredVisuals(bool force);
void OBJ_FreeVisual(OBJ_tdst_Visual* visual);
/// Gives the object a collision-report buffer (and the records it hangs on)
/// and sets control bit 0x20, which tells the buffer is there.
void OBJ_CreateReportBuffer(OBJ_tdst_GameObject* object);

/// Number of matrices the identity flags give an object (1 to 3).
inline uint32_t OBJ_ul_MatrixCount(uint32_t identity)
{
    return 1u + ((identity & OBJ_C_IdentityFlag_HasInitialPos) ? 1u : 0u) +
           ((identity & OBJ_C_IdentityFlag_ExtraMatrix) ? 1u : 0u);
}
inline bool OBJ_b_TestIdentityFlag(const OBJ_tdst_GameObject* o, uint32_t f) { return (o->ul_IdentityFlags & f) != 0; }
inline bool OBJ_b_TestControlFlag(const OBJ_tdst_GameObject* o, uint32_t f) { return (o->ul_ControlFlags & f) != 0; }

// The low byte of the control word (the status flags), one accessor a bit.
/// In its world's active-object tables (set by world activation).
inline bool OBJ_b_IsActive(const OBJ_tdst_GameObject* o) { return o->ul_ControlFlags & OBJ_C_ControlFlag_Active; }
/// In its world's display tables (set by world linking).
inline bool OBJ_b_IsLinked(const OBJ_tdst_GameObject* o) { return o->ul_ControlFlags & OBJ_C_ControlFlag_Linked; }
/// Not shown this frame (set by the visibility pass).
inline bool OBJ_b_IsHiddenThisFrame(const OBJ_tdst_GameObject* o)
{
    return o->ul_ControlFlags & OBJ_C_ControlFlag_Hidden;
}
/// The collision record holds a report buffer; such an object keeps an
/// overlap list in the broad phase.
inline bool OBJ_b_HasReportBuffer(const OBJ_tdst_GameObject* o)
{
    return o->ul_ControlFlags & OBJ_C_ControlFlag_ReportBuffer;
}
/// Father of attached objects.
inline bool OBJ_b_IsFather(const OBJ_tdst_GameObject* o) { return o->ul_ControlFlags & OBJ_C_ControlFlag_Father; }
/// Has collision objects and is listed in the broad phase once it has a slot.
inline bool OBJ_b_HasCobs(const OBJ_tdst_GameObject* o) { return o->ul_ControlFlags & OBJ_C_ControlFlag_HasCobs; }

// The state byte, one accessor a bit.
inline bool OBJ_b_InitEventsDone(const OBJ_tdst_GameObject* o)
{
    return o->uc_StateFlags & OBJ_C_StateFlag_InitEventsDone;
}
inline bool OBJ_b_IsResolved(const OBJ_tdst_GameObject* o) { return o->uc_StateFlags & OBJ_C_StateFlag_Resolved; }
inline bool OBJ_b_IsFixedUp(const OBJ_tdst_GameObject* o) { return o->uc_StateFlags & OBJ_C_StateFlag_FixedUp; }
inline bool OBJ_b_IsKeptHidden(const OBJ_tdst_GameObject* o) { return o->uc_StateFlags & OBJ_C_StateFlag_KeptHidden; }
inline bool OBJ_b_AsksWindKind1(const OBJ_tdst_GameObject* o) { return o->uc_StateFlags & OBJ_C_StateFlag_WindKind1; }
inline bool OBJ_b_AsksWindKind2(const OBJ_tdst_GameObject* o) { return o->uc_StateFlags & OBJ_C_StateFlag_WindKind2; }
inline MATH_tdst_Matrix* OBJ_pst_GetAbsoluteMatrix(OBJ_tdst_GameObject* o) { return o->pst_Matrices; }
