#pragma once
// Records that game objects carry for subsystems that arrive later
// animation, dynamics, collision, event tracks, modifiers, AI). Only the
// fields the object code creates, copies, frees or reads are declared here;
// each subsystem takes its record over, with its behaviour, when it lands.

#include <cstdint>

#include "collision/COLstruct.h"
#include "gfx/GFXobject.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;

/// A group of objects (a skeleton lists its bones in bone order); shared and
/// reference-counted (GRP_ operations of the animation module).
struct GRP_tdst_Group
{
    OBJ_tdst_GameObject** ppst_Objects;  ///< not owned by the members
    int32_t l_Count;
    int32_t l_Capacity = 0;  ///< entries allocated (grown by a tenth)
    uint32_t ul_Word = 0;
    int32_t l_NbRefs = 0;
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

struct EVE_tdst_TrackList;
/// Event-track record (identity 0x2000000): the object's own track list.
struct EVE_tdst_ObjectTracks
{
    EVE_tdst_TrackList* pst_List;  ///< owned (its list data is shared), or null
    float f_TimeFactor;            ///< factor of the event step; 1.0 when created
    uint16_t uw_ExtraFlags;        ///< 0x0004: tracks play only while the display marker is set
    uint8_t uc_DisplayMarker;      ///< set by the display pass when the object was shown
    uint8_t uc_Spare;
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
