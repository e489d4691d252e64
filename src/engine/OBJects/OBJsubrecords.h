#pragma once
// Records that game objects carry for subsystems that arrive later
// animation, dynamics, collision, event tracks, modifiers). Only the
// fields the object code creates, copies, frees or reads are declared here;
// each subsystem takes its record over, with its behaviour, when it lands.

#include <cstdint>

#include "ai/AIstruct.h"
#include "collision/COLstruct.h"
#include "collision/DYNdynamics.h"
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
    /// A group read from a group record: its object table, whose objects it
    /// copies once the loader has resolved them (one reference held from then).
    GRP_tdst_Group* pst_Table = nullptr;
    uint8_t b_TableAdopted = 0;
};

struct ANI_tdst_ActionPlayer;
struct ANI_tdst_BoneMap;
struct ACT_tdst_Action;
struct ACT_tdst_ActionKit;

/// Animation data (identity 0x2).
struct ANI_tdst_Anim
{
    GRP_tdst_Group* pst_Skeleton;  ///< skeleton group, or null; not owned
    ANI_tdst_ActionPlayer* apst_Players[4];  ///< main, blend-out, two spare; owned by the animation module
    void* pst_Extra;               ///< extra record (identity 0x800); owned
    uint8_t uc_Flags;              ///< 0x1 the players' pose is on the bones, 0x2 posed this frame, 0x4 set up
    uint8_t uc_Flags2;             ///< low four bits: secondary players
    uint8_t uc_SkipByte;           ///< set: the next pose saves no chain poses and sends no AI event 3

    // Action state, kept by the animation module.
    uint8_t uc_Players = 0;            ///< 0x01 main active, 0x02 blending out, 0x10 secondary active
    uint8_t uc_LookCounter = 0;
    uint8_t uc_DeferredAction = 0;     ///< 255: a change waits for the animation step; else a frequency
    uint8_t uc_FlagByte = 0x08;        ///< 0x10: a reset sets 0x08 again
    ANI_tdst_BoneMap* pst_DefaultBoneMap = nullptr;
    ANI_tdst_BoneMap* pst_CurrentBoneMap = nullptr;
    ANI_tdst_ActionPlayer* pst_SecondaryPlayer = nullptr;
    ACT_tdst_Action* pst_CurrentAction = nullptr;
    ACT_tdst_ActionKit* pst_ActionKit = nullptr;  ///< shared, one reference held
    int16_t w_TransitionAction = -1;   ///< transition in progress, -1 none
    uint8_t uc_TransitionFlags = 0;
    uint8_t uc_TransitionBlend = 0;
    uint16_t uw_CurrentAction = 0xFFFF;
    uint8_t uc_CurrentItem = 255;
    uint8_t uc_RepetitionsLeft = 255;
    uint16_t uw_PendingAction = 0xFFFF;
    uint16_t uw_PendingFrame = 0;      ///< frames at 60 per second; 0 none
    float f_DeferredTime = 0.0f;
    uint8_t uc_BlendFlags = 0;         ///< 0x01 AI event 3 sent; 0x02 blend set up under a secondary action
    uint8_t uc_BoneVisualFlags = 0;    ///< 0x01 a bone shows a geometry or level-of-detail object (OBJ_RefreshSkeletonFlag)
    GRP_tdst_Group* pst_TemplateSkeleton = nullptr;  ///< the skeleton read from the content (shared)
    void* pst_MainTrackList = nullptr;               ///< list data the main player plays without a kit
    LIGHT_tdst_LightSet* pst_LightSet = nullptr;      ///< the lights fading on the object; owned
    GRP_tdst_Group* pst_SavedSkeleton = nullptr;     ///< its own bone group while another object's is borrowed
    float af_LookTurn[3] = {};  ///< the look control's last turns: bone 0 yaw and pitch, bone 1 yaw
    OBJ_tdst_Target st_Target = {};
};
constexpr uint32_t ANI_Cul_ExtraSize = 32;

struct EVE_tdst_TrackList;
/// Event-track record (identity 0x2000000): the object's own track list.
struct EVE_tdst_ObjectTracks
{
    EVE_tdst_TrackList* pst_List;  ///< owned (its list data is shared), or null
    uint16_t uw_ExtraFlags;        ///< 0x0004: tracks play only while the display marker is set
    uint8_t uc_DisplayMarker;      ///< set by the display pass when the object was shown
    uint8_t uc_Spare;
};

struct MDF_tdst_Desc;

/// One modifier attached to a game object; its owner's list holds it. The
/// type's row gives its operations, the data block belongs to the type.
struct MDF_tdst_Modifier
{
    MDF_tdst_Desc* pst_Desc;       ///< row of the type table; null only for a bare record
    uint32_t ul_Flags;             ///< MDF_Cul_* pass and state bits
    void* p_Data;                  ///< the type's data block; owned
    MDF_tdst_Modifier* pst_Next;
    MDF_tdst_Modifier* pst_Prev;
    OBJ_tdst_GameObject* pst_Owner;
    GRP_tdst_Group* pst_Group;     ///< where object numbers resolve; null: the owner's group
};
constexpr uint32_t MDF_Cul_DisplayPass = 0x1000000;
constexpr uint32_t MDF_Cul_Disabled = 0x2000000;
constexpr uint32_t MDF_Cul_HookedStep = 0x4000000;
constexpr uint32_t MDF_Cul_EnginePass = 0x8000000;
constexpr uint32_t MDF_Cul_Frozen = 0x10000000;
/// A modifier with any of these bits belongs to a pass of its own.
constexpr uint32_t MDF_Cul_OwnPassMask = 0xF000000;
constexpr uint32_t MDF_Cul_ClassPre = MDF_Cul_HookedStep;
constexpr uint32_t MDF_Cul_ClassB = MDF_Cul_EnginePass;

/// The two main actors of the AI; a removed object leaves its slot.
extern OBJ_tdst_GameObject* AI_gpst_MainActors[2];
