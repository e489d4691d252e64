#pragma once
// Records that game objects carry for subsystems that arrive later (graphics,
// animation, dynamics, collision, event tracks, modifiers, AI). Only the
// fields the object code creates, copies, frees or reads are declared here;
// each subsystem takes its record over, with its behaviour, when it lands.

#include <cstdint>

#include "collision/COLstruct.h"
#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;

/// Reference-counted graphic object: 1 geometry, 2 light, 6 half-unit
/// volume, 8 level of detail, 11 particle generator.
struct GFX_tdst_Object
{
    uint32_t ul_Type;
    uint32_t ul_RefCount;
    uint32_t ul_LightFlags;  ///< light kind in the low four bits
    float f_LightRadius;
};
constexpr uint32_t GFX_C_Type_Light = 2;
/// A new object of the type with one reference.
GFX_tdst_Object* GFX_Object_Create(uint32_t type);
void GFX_Object_AddRef(GFX_tdst_Object* object);
/// Drops one reference; frees the object at zero. Null is ignored.
void GFX_Object_Release(GFX_tdst_Object* object);

/// What an object shows (identity 0x4000). The graphic object and material
/// are reference-counted by the graphics library; the value array is
/// count-prefixed ({u32 n, n u32}) and owned.
struct OBJ_tdst_Visual
{
    GFX_tdst_Object* pst_GO;  ///< graphic object, or null
    GFX_tdst_Object* pst_Material;      ///< material, or null
    uint32_t ul_DrawMask;     ///< display and visual mask bits
    uint32_t ul_DisplayWord;  ///< display bytes and render-list layer
    uint32_t ul_Flags;        ///< bit 0x8: reinitialised
    uint32_t* pul_Values;     ///< count-prefixed value array; owned
    void* pst_LightMap;       ///< shared light-map record, or null
    void* apst_ObjectRefs[2]; ///< game objects named by the visual
};

/// A group of objects (a skeleton lists its bones in bone order).
struct GRP_tdst_Group
{
    OBJ_tdst_GameObject** ppst_Objects;  ///< not owned by the members
    int32_t l_Count;
};

/// Animation data (identity 0x2).
struct ANI_tdst_Anim
{
    GRP_tdst_Group* pst_Skeleton;  ///< skeleton group, or null; not owned
    void* apst_Players[4];         ///< action players (main, then secondary)
    void* pst_Extra;               ///< extra record (identity 0x800); owned
    uint8_t uc_Flags;              ///< bit 0x2: posed this frame
    uint8_t uc_Flags2;             ///< low four bits: secondary players
    uint8_t uc_SkipByte;
    uint8_t uc_Applied;            ///< main player applied this frame
};
constexpr uint32_t ANI_Cul_ExtraSize = 32;

/// Dynamics (identity 0x4).
struct DYN_tdst_Dynamics
{
    uint32_t ul_Flags;
    float f_Mass;
    float f_Limit1;
    float f_Limit2;
    MATH_tdst_Vector st_Vector;
    MATH_tdst_Vector st_Position;
};

/// AI instance (identity 0x20); owned by the AI runtime.
struct AI_tdst_Instance
{
    uint32_t ul_LastWord;  ///< cleared when the object leaves a world
};

/// Event-track record (identity 0x2000000).
struct EVE_tdst_ObjectTracks
{
    void* pst_ListData;
    uint32_t ul_Word1;
    uint32_t ul_Word2;
};

/// Modifier node of an object's modifier list.
struct MDF_tdst_Modifier
{
    void* pst_Descriptor;
    uint32_t ul_Flags;  ///< 0x1000000 display pass, 0x2000000 disabled, 0x4000000 / 0x8000000 class
    void* p_Data;
    MDF_tdst_Modifier* pst_Next;
    MDF_tdst_Modifier* pst_Prev;
    OBJ_tdst_GameObject* pst_Owner;
};
constexpr uint32_t MDF_Cul_DisplayPass = 0x1000000;
constexpr uint32_t MDF_Cul_ClassPre = 0x4000000;
constexpr uint32_t MDF_Cul_ClassB = 0x8000000;

/// The two main actors of the AI; a removed object leaves its slot.
extern OBJ_tdst_GameObject* AI_gpst_MainActors[2];
