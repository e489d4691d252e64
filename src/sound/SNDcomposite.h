#pragma once
// Composite resources: resources that play other resources through the
// generic play handles, so composites nest. A sequence (type 4) plays its
// entries one after the other with an optional loop; a switch (type 8) the
// entry matching a switch value of the play parameters; a random container
// (type 10) one entry drawn by weight; a MultiLayer (type 14) up to 16
// layers at once, their volume, pitch and pan driven by game parameters
// through curves. Themes (type 12) are converted and validated here and
// played by the theme list (SNDtheme).
//
// The converters read the 128-byte file record and the tables it points to
// in the bank's extra data: the file words are kept as read and the
// resources they name are resolved into tables of their own. Every table
// is checked against the extra data; a bad one is a content error naming
// the resource. Main thread, under the sound lock.

#include "sound/SNDresource.h"
#include "sound/SNDtypes.h"

#include <cstdint>

/// The built-in operations of a composite type (4, 8, 10, 12, 14); null
/// for other types.
const SND_tdst_ResourceOps* SND_CompositeOps(uint32_t type);
/// Forgets every composite voice (at resource start-up and close).
void SND_ResetCompositeVoices();

/// Deepest nesting of composites a play or a walk follows.
#define SND_C_CompositeDepth 8

struct SndCompositeEntry
{
    uint32_t ul_FileRes;       // the resource index as read
    SND_tdst_BinRes* p_Res;    // resolved; null when it names none
    int32_t l_Value;           // switch: match value; random: weight (16.16); theme: loop-group flag
    uint32_t ul_Flag;          // random: repeat flag; theme: group-end flag
    uint32_t ul_Repeat;        // theme: repeat count
    uint32_t ul_Word;          // theme: the entry's last word (not read)
};

struct SndSequenceRes
{
    uint32_t ul_LoopFlag;
    uint32_t ul_LoopStart;
    uint32_t ul_LoopEnd;
    uint32_t ul_LoopCount;  // 0: endless
    uint32_t aul_Words[2];  // file +44, +48: kept, not read
    uint32_t ul_Count;
    SndCompositeEntry* p_Entries;
};

struct SndSwitchRes
{
    uint32_t ul_Count;
    uint32_t ul_ParamIndex;  // 0 or 1
    int32_t l_Default;       // -1 none
    uint32_t ul_Reevaluate;
    SndCompositeEntry* p_Entries;
};

struct SndRandomRes
{
    uint32_t ul_Count;
    SndReal r_Silence;  // probability, 16.16
    uint32_t ul_SilenceRepeat;
    int32_t l_LastResult;  // index, -1 silence, -2 none
    int32_t l_LastDrawn;   // -2 none
    SndCompositeEntry* p_Entries;
};

struct SndCurvePoint
{
    int32_t l_Param;
    int32_t l_Result;
};

struct SndLayerCurve
{
    uint32_t ul_Target;   // 0 volume, 1 pitch, 2 pan
    uint32_t ul_ParamId;  // 0..31
    uint32_t ul_Points;
    const SndCurvePoint* p_Points;
};

struct SndLayer
{
    uint32_t ul_FileRes;
    SND_tdst_BinRes* p_Res;
    int32_t l_SwitchBit;  // -1: always on
    uint32_t ul_Invert;
    uint32_t ul_Curves;
    const SndLayerCurve* p_Curves;
};

struct SndMultiLayerRes
{
    uint32_t ul_Layers;  // at most 16 are played
    SndLayer* p_Layers;
};

/// What fn_bModifyMultiLayerParams applied.
struct SndLayerApplied
{
    uint32_t ul_Volume, ul_Pitch, ul_Pan;
    SndReal r_Volume, r_Pitch;
    int32_t l_Pan;
};

/// Applies a layer's curves to par from the parameter table (32 values,
/// then the switch mask): 1, or 0 on a bad curve (reported).
int32_t fn_bModifyMultiLayerParams(const SndLayer* layer, SndPar* par, const int32_t* table,
                                   SndLayerApplied* applied);

struct SndThemeRes
{
    uint32_t ul_StartIndex;
    uint32_t ul_PlayOnce;
    uint32_t aul_Words[2];  // file +32, +36: kept, not read
    uint32_t ul_TrackMask;
    uint32_t ul_Mode;  // 3: aligned switch
    SndReal r_Fade1, r_Fade2;
    int32_t l_Curve1, l_Curve2;
    uint32_t ul_Immediate;
    uint32_t ul_Count;
    SndCompositeEntry* p_Parts;
    uint32_t ul_HasEnd;
    SndCompositeEntry st_End;  // the transition part
};

inline const SndThemeRes* SND_ThemeOf(const SND_tdst_BinRes* res)
{
    return res && res->ul_Type == SND_C_ResTheme ? static_cast<const SndThemeRes*>(res->p_Player) : nullptr;
}
