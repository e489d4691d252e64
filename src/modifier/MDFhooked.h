#pragma once
// The hooked step: modifiers flagged MDF_Cul_HookedStep run once per world
// call, their apply at its start and their unapply at its end. Four types
// live here: 36 registers its owner as a sector or portal, 35 gives its owner
// a voice bank, 16 and 8 are inert sound records. The sound zone (type 15,
// MDFsoundzone.h) runs in the same step.

#include <cstdint>

#include "modifier/MDFmodifier.h"
#include "sdk/ARRays/ARRtable.h"

/// Walk the table's used entries, calling MDF_BeginHookedStep / MDF_EndHookedStep.
void MDF_World_BeginHookedStep(ARR_tdst_PtrValueTable* table);
void MDF_World_EndHookedStep(ARR_tdst_PtrValueTable* table);
/// For an object with extended data: each hooked, enabled modifier's apply
/// (begin) or unapply when its type has one (end), in list order.
void MDF_BeginHookedStep(OBJ_tdst_GameObject* object);
void MDF_EndHookedStep(OBJ_tdst_GameObject* object);

/// The world call's names of the two steps: they walk the world's
/// class-modifier table.
void MDF_World_PreEngineStep(WOR_tdst_World* world);
void MDF_World_PostEngineStep(WOR_tdst_World* world);

/// The sound interface as the hooked types use it. The defaults call the
/// sound engine; tests install recording fakes.
struct MDF_tdst_SoundServices
{
    bool (*pfn_SoundOn)();
    /// The editor-id flag: readers keep editor ids as they are.
    bool (*pfn_KeepEditorIds)();
    uint32_t (*pfn_HandleFromEditorId)(uint32_t id);
    int (*pfn_PlayEventKeyed)(int key, OBJ_tdst_GameObject* object, int category, uint32_t event, int exitFlag);
    void (*pfn_SetMusicSlot)(int slot, uint32_t event);
    bool (*pfn_AddVoiceBank)(OBJ_tdst_GameObject* owner, uint32_t key, uint32_t count, const uint32_t* ids, int flag);
    void (*pfn_RemoveVoiceBank)(uint32_t key);
    void (*pfn_ListenerPosition)(MATH_tdst_Vector* out);
};
extern MDF_tdst_SoundServices MDF_gst_SoundServices;
void MDF_ResetSoundServices();

/// An editor id as a sound reader stores it: with sound off, the id with its
/// four top bits set; with the editor-id flag, the id; else its handle
/// (-1 becomes 0).
uint32_t MDF_StoreSoundId(uint32_t id);

/// Type 36: a sector (kind 0) or portal (kind 1) registration.
struct MDF_tdst_Portal
{
    uint32_t ul_Kind;
    uint32_t ul_FirstKey;
    uint32_t ul_SecondKey;
    uint32_t ul_Flags;  ///< 0x1: registered
};
constexpr uint32_t MDF_Cul_PortalRegistered = 0x1;

/// Type 35: a voice bank.
struct MDF_tdst_VoiceBank
{
    uint32_t ul_BankKey;
    uint32_t ul_IdCount;
    uint32_t* pul_Ids;  ///< owned
};

/// Type 16: kept as read; nothing reads it after load.
struct MDF_tdst_Type16
{
    uint32_t ul_Version;  ///< 256
    uint32_t ul_State;    ///< 0 after reinit
    uint32_t ul_Value2;
    float f_Value3;
    float f_Value4;
    uint32_t ul_Value5;
    uint32_t ul_Value6;
    uint32_t ul_Value7;
    float f_Value8;
    uint32_t ul_Value9;
    uint8_t auc_Reserved[256];
};

extern const MDF_tdst_Desc MDF_gst_Desc_Type8;
extern const MDF_tdst_Desc MDF_gst_Desc_Type16;
extern const MDF_tdst_Desc MDF_gst_Desc_VoiceBank;
extern const MDF_tdst_Desc MDF_gst_Desc_Portal;
