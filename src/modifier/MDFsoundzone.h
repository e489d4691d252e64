#pragma once
// Sound zones (modifier type 15): a box or sphere fixed to the object that
// starts its "enter" sounds when the listener or the hero comes in and its
// "exit" sounds once both have left the exit zone; in directional mode the
// hero's side of the object picks the list. Entries of kinds 0, 3, 4 and 5
// set a music slot's event instead of playing a sound.

#include <cstdint>

#include "modifier/MDFmodifier.h"

struct MATH_tdst_Matrix;

constexpr uint8_t MDF_C_SoundZoneBox = 1;     ///< {upper corner, lower corner}, local frame
constexpr uint8_t MDF_C_SoundZoneSphere = 2;  ///< {centre, radius}, local frame

struct MDF_tdst_SoundZoneShape
{
    uint8_t uc_Shape;  ///< MDF_C_SoundZoneBox or MDF_C_SoundZoneSphere; 0 none
    float* pf_Data;    ///< 6 floats (box) or 4 (sphere); owned
};

constexpr uint32_t MDF_Cul_SoundZoneInside = 0x1;
constexpr uint32_t MDF_Cul_SoundZoneNoPosition = 0x8;
constexpr uint32_t MDF_Cul_SoundZoneDirectional = 0x10;
constexpr uint32_t MDF_Cul_SoundZoneFront = 0x20;
constexpr uint32_t MDF_Cul_SoundZoneBack = 0x40;

struct MDF_tdst_SoundZone
{
    uint32_t ul_Flags;
    uint32_t ul_EnterCount;
    int32_t* pl_EnterKinds;
    uint32_t* pul_EnterEvents;
    uint32_t ul_ExitCount;
    int32_t* pl_ExitKinds;
    uint32_t* pul_ExitEvents;
    MDF_tdst_SoundZoneShape st_Zone;
    /// The exit zone: &st_Zone when leaving uses the enter zone, else owned.
    MDF_tdst_SoundZoneShape* pst_ExitZone;
};

bool MDF_SoundZone_PlayEnter(OBJ_tdst_GameObject* object, MDF_tdst_SoundZone* zone);
bool MDF_SoundZone_PlayExit(OBJ_tdst_GameObject* object, MDF_tdst_SoundZone* zone);
/// The AI's forced exit: the data's flags before the change.
uint32_t MDF_SoundZone_ForceExit(MDF_tdst_Modifier* modifier);
/// The AI's retrigger: a zone holding the listener (inside, not
/// directional) starts its enter sounds again; the directional sides are
/// cleared. The data's flags before the change.
uint32_t MDF_SoundZone_Retrigger(MDF_tdst_Modifier* modifier);
bool MDF_SoundZone_IsInside(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* matrix,
                            const MDF_tdst_SoundZoneShape* zone);
/// 0 outside, 32 in front of the object, 64 behind it.
uint32_t MDF_SoundZone_GetSide(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* matrix,
                               const MDF_tdst_SoundZoneShape* zone, const MATH_tdst_Vector* facing);
void MDF_SoundZone_GetCentre(const MDF_tdst_SoundZoneShape* zone, MATH_tdst_Vector* out);

extern const MDF_tdst_Desc MDF_gst_Desc_SoundZone;
