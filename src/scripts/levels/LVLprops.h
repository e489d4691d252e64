#pragma once
// The small prop models of the levels: an object that holds two objects on
// its bones, a switchable object, a spark bone, particle pins that jump to
// the hero, the growing and fading flash, the short-lived fade object, and
// the sector procedure that lets go of all of a sector's actors. Registered
// functions run for the current object.

#include <cstddef>
#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace lvl
{
/// The variable buffer of model `Bone_Holder` (its AI arrays with their
/// dimension words).
struct BoneHolderVars
{
    uint32_t l_HeldDim;
    uint32_t ao_Held[2];  ///< the held objects (0: none)
    uint32_t l_SideDim;
    MATH_tdst_Vector av_HeldSide[2];  ///< x axis of each held object
    uint32_t l_SightDim;
    MATH_tdst_Vector av_HeldSight[2];
    uint32_t l_UpDim;
    MATH_tdst_Vector av_HeldUp[2];
    uint32_t l_BoneDim;
    int32_t ai_HeldBone[2];  ///< the holder's bone for each held object (0: none)
};
static_assert(offsetof(BoneHolderVars, ao_Held) == 4);
static_assert(offsetof(BoneHolderVars, av_HeldSide) == 16);
static_assert(offsetof(BoneHolderVars, av_HeldSight) == 44);
static_assert(offsetof(BoneHolderVars, av_HeldUp) == 72);
static_assert(offsetof(BoneHolderVars, ai_HeldBone) == 100);
static_assert(sizeof(BoneHolderVars) == 108);

/// The variable buffer of model `Toggle_Object`. The message words are
/// trigger words: the id in the low half and, when the high half is not 0,
/// the value 3 the message must carry.
struct ToggleObjectVars
{
    uint32_t ul_OnMessage;
    int32_t i_OnModifiersOff;  ///< disable flag given to its modifiers when switched on
    int32_t b_OffActive;       ///< active when switched off
    int32_t b_StartOff;
    int32_t b_OnActive;  ///< active when switched on
    int32_t i_OffModifiersOff;
    uint32_t ul_OffMessage;
    int32_t i_ModifierType;  ///< type of the modifiers it switches
};
static_assert(offsetof(ToggleObjectVars, ul_OffMessage) == 24);
static_assert(sizeof(ToggleObjectVars) == 32);

/// The variable buffer of model `Spark_Bone`.
struct SparkBoneVars
{
    uint32_t o_SparkBone;  ///< the bone object, found by its start
    uint32_t l_BoneDim;
    int32_t ai_Bone[3];  ///< further bones whose type-23 modifiers go off (0: none)
    uint32_t pad_20;
    int32_t i_SparkBoneIndex;
};
static_assert(offsetof(SparkBoneVars, ai_Bone) == 8);
static_assert(offsetof(SparkBoneVars, i_SparkBoneIndex) == 24);
static_assert(sizeof(SparkBoneVars) == 28);

/// The variable buffer of model `Particle_Pins`.
struct ParticlePinsVars
{
    uint32_t l_PinsDim;
    uint32_t ao_Pins[4];  ///< particle generators (0: none)
};
static_assert(offsetof(ParticlePinsVars, ao_Pins) == 4);
static_assert(sizeof(ParticlePinsVars) == 20);

constexpr int32_t kFlashScaleKeys = 5, kFlashFadeKeys = 3;

/// The variable buffer of model `Flash_Effect`; its key tables are written
/// by its start.
struct FlashEffectVars
{
    int32_t i_FadeKey;   ///< current glow key
    int32_t i_ScaleKey;  ///< current scale key
    int32_t b_ScaleDone;
    float f_DoneTime;  ///< AI time when both animations ended
    int32_t b_FadeDone;
    float f_Age;         ///< seconds since the spawn
    uint32_t o_Second;   ///< the second spawned object
    uint32_t o_Shell;    ///< the spawned object that scales and glows
    uint32_t l_FadeValueDim;
    int32_t ai_FadeValue[kFlashFadeKeys];
    uint32_t pad_48[2];
    uint32_t l_ScaleKeyDim;
    MATH_tdst_Vector av_ScaleKey[kFlashScaleKeys];
    uint32_t l_ScaleTimeDim;
    float af_ScaleTime[kFlashScaleKeys];
    uint32_t l_FadeTimeDim;
    float af_FadeTime[kFlashFadeKeys];
};
static_assert(offsetof(FlashEffectVars, o_Shell) == 28);
static_assert(offsetof(FlashEffectVars, ai_FadeValue) == 36);
static_assert(offsetof(FlashEffectVars, av_ScaleKey) == 60);
static_assert(offsetof(FlashEffectVars, af_ScaleTime) == 124);
static_assert(offsetof(FlashEffectVars, af_FadeTime) == 148);
static_assert(sizeof(FlashEffectVars) == 160);

/// The variable buffer of model `Fade_Object`.
struct FadeObjectVars
{
    float f_Life;
    float f_Grow;
};
static_assert(sizeof(FadeObjectVars) == 8);

/// The words of a sector (model Sector, 0x6c00016d) that letting go of all
/// its actors touches: two counters cleared, the actor count and the three
/// actor lists (the list at 196 is the four attack slots).
namespace sector_actors
{
constexpr uint32_t kClearedA = 176, kClearedB = 220, kCount = 212;
constexpr uint32_t kListA = 136, kListAEntries = 10;
constexpr uint32_t kSlots = 196, kSlotEntries = 4;
constexpr uint32_t kListB = 232, kListBEntries = 20;
/// The buffer reaches the end of the last list.
constexpr uint32_t kBufferSize = kListB + 4 * kListBEntries;
}  // namespace sector_actors

constexpr uint32_t kBoneHolderMainKey = 0x3200e5aau;
constexpr uint32_t kToggleObjectMainKey = 0x32005821u, kToggleObjectEnableKey = 0x32005824u,
                   kToggleObjectInitKey = 0x32005825u;
constexpr uint32_t kSparkBoneMainKey = 0x32003797u, kSparkBoneInitKey = 0x3200379au;
constexpr uint32_t kParticlePinsMainKey = 0x330012d0u, kParticlePinsEnableKey = 0x330012d3u,
                   kParticlePinsOffKey = 0x330012d4u;
constexpr uint32_t kFlashInitKey = 0x33000d3fu, kFlashSpawnKey = 0x33000d44u, kFlashExpireKey = 0x33000d46u,
                   kFlashAnimateKey = 0x33000d4fu;
constexpr uint32_t kFadeInitKey = 0x330008b1u, kFadeGrowKey = 0x330008b3u, kFadeFadeKey = 0x330008b7u;
/// The flash's two spawned templates: the shell, then the second object.
constexpr uint32_t kFlashShellTemplate = 0x2e004efcu, kFlashSecondTemplate = 0x2e004efdu;
}  // namespace lvl

int Bone_Holder_Main();
int Toggle_Object_Main();
int Toggle_Object_Init();
int Spark_Bone_Main();
int Spark_Bone_Init();
int Particle_Pins_Main();
int Particle_Pins_Off();
int Flash_Effect_Init();
int Flash_Effect_Spawn();
int Flash_Effect_Expire();
int Flash_Effect_Animate();
int Fade_Object_Init();
int Fade_Object_Grow();
int Fade_Object_Fade();

/// Switches the toggle object on or off: its modifiers of its type get the
/// state's disable flag, it becomes active or inactive by the state's flag,
/// and an object with a collision set gets all or none of its collision
/// objects active. Nothing for an object without the model's variables.
void Toggle_Object_fnv_SwitchOn(OBJ_tdst_GameObject* object);
void Toggle_Object_fnv_SwitchOff(OBJ_tdst_GameObject* object);
/// Multiplies the five scale keys of a flash object by the factor; nothing
/// for an object without the flash's variables.
void Flash_Effect_fnv_ScaleKeys(OBJ_tdst_GameObject* object, float factor);
/// Clears the sector's two counters, then lets go of every actor of its
/// three lists (Sector_fnb_RemoveActor) and clears their entries. The count
/// is bounded by each list's entries.
void Sector_fnv_RemoveAllActors(OBJ_tdst_GameObject* sector);
