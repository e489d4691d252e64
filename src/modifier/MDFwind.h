#pragma once
// Wind: sources (modifier type 27) listed in one global table, each a volume
// in front of its owner's plane along the owner's local Y axis with a gusting
// strength; receivers kept in the extended data of the objects that wind
// moves, asked once per frame for the object's wind vector.

#include <cstdint>

#include "engine/OBJects/OBJgameobject.h"
#include "modifier/MDFmodifier.h"
#include "sdk/ARRays/ARRtable.h"

/// A wind source's shared record: the type-27 modifier holds one reference
/// and every receiver slot that holds it one more.
struct MDF_tdst_WindSource
{
    int32_t l_RefCount;
    OBJ_tdst_GameObject* pst_Owner;
    MATH_tdst_Matrix st_Frame;        ///< inverse of the owner's unscaled matrix at the last reinit
    MATH_tdst_Vector st_Wind;         ///< world space; length = current strength
    MATH_tdst_Vector st_LocalDirection;
    float f_HalfWidth;
    float f_HalfDepth;
    float f_MinStrength;
    float f_MaxStrength;
    float f_LevelRandomness;
    float f_Bias;
    float f_Jitter;
    float f_GustFrequency;
    float f_NoiseAmplitude;
    float f_NoiseFrequency;
};

/// The receiver family kept in an object's extended data (owned there).
class MDF_tdst_WindReceiver : public OBJ_tdst_SubStructure
{
public:
    ~MDF_tdst_WindReceiver() override = default;
    virtual uint32_t GetKind() const { return 0; }
    virtual void Refresh() {}
    virtual bool GetWind(MATH_tdst_Vector*) const { return false; }
    /// The object reset's call.
    void Reset() override { Refresh(); }
};

/// Follows the wind source of one linked object.
class MDF_tdst_LinkedWindReceiver : public MDF_tdst_WindReceiver
{
public:
    ~MDF_tdst_LinkedWindReceiver() override;
    uint32_t GetKind() const override { return 1; }
    void Refresh() override;
    bool GetWind(MATH_tdst_Vector* out) const override;

    OBJ_tdst_GameObject* pst_Linked = nullptr;  ///< resolved from a content key; not owned
    MDF_tdst_WindSource* pst_Source = nullptr;  ///< one reference held
};

/// Samples the source table, one source per game-time value, holding up to two.
class MDF_tdst_SampledWindReceiver : public MDF_tdst_WindReceiver
{
public:
    ~MDF_tdst_SampledWindReceiver() override;
    uint32_t GetKind() const override { return 2; }
    void Refresh() override;
    bool GetWind(MATH_tdst_Vector* out) const override;

    float f_LastTime = 0.0f;
    MDF_tdst_WindSource* apst_Slots[2] = {nullptr, nullptr};  ///< one reference each
    uint32_t ul_TestIndex = 0;
};

void MDF_WindReceiver_Attach(MDF_tdst_SampledWindReceiver* receiver, MDF_tdst_WindSource* source);
void MDF_WindReceiver_Detach(MDF_tdst_SampledWindReceiver* receiver, MDF_tdst_WindSource* source);

/// The source table: created by engine pre-initialisation, freed at close.
void MDF_Wind_Init();
void MDF_Wind_FreeSourceTable();
ARR_tdst_PtrTable* MDF_Wind_GetSourceTable();
void MDF_Wind_AddSource(ARR_tdst_PtrTable* table, MDF_tdst_WindSource* source);
void MDF_Wind_AppendSource(ARR_tdst_PtrTable* table, MDF_tdst_WindSource* source);
void MDF_Wind_RemoveSource(ARR_tdst_PtrTable* table, MDF_tdst_WindSource* source);

/// Drops one reference of a shared block whose first word is its count; the
/// block is freed with the last.
void OBJ_ReleaseSharedData(void* block);

// Noise primitives.
int32_t MDF_Wind_Hash(int32_t k);
float MDF_Wind_Random01(int32_t k);
float MDF_Wind_SmoothNoise(int32_t i);
float MDF_Wind_Noise(float x);
float MDF_Wind_Gust(float a, float b, float c, float d);

/// True when the source reaches the object (inside its volume, nothing in
/// between); distance, when given, receives the distance from the plane.
bool MDF_Wind_IsInside(MDF_tdst_WindSource* source, OBJ_tdst_GameObject* object, float* distance);
/// The receiver's wind for the object this frame; false when none.
bool MDF_Wind_UpdateReceiver(ARR_tdst_PtrTable* table, OBJ_tdst_GameObject* object, MDF_tdst_WindReceiver* receiver,
                             MATH_tdst_Vector* out);
/// The receiver in the object's extended data, or null.
MDF_tdst_WindReceiver* MDF_Wind_GetReceiver(OBJ_tdst_GameObject* object);
struct GEO_tdst_Geometry;
/// The geometry render's call while wind sources exist, after the object is
/// drawn: it bends no point (see MDFwind.cpp).
void MDF_WindDeformPoints(OBJ_tdst_GameObject* object, GEO_tdst_Geometry* geometry);
/// The object's wind through its receiver (the modifiers' common call).
bool MDF_Wind_GetObjectWind(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);

/// The object reader's hooks: the linked receiver's 8-byte block, and the
/// sampled receiver that has no file data.
int32_t MDF_WindReceiver_LoadLinked(OBJ_tdst_GameObject* object, const uint8_t* cursor, uint32_t left, uint32_t key,
                                    std::vector<LOA_tdst_PendingRef>* refs);
void MDF_WindReceiver_CreateSampled(OBJ_tdst_GameObject* object);

void MDF_WindSource_Init(MDF_tdst_WindSource* source);
void MDF_WindSource_SetOwner(MDF_tdst_WindSource* source, OBJ_tdst_GameObject* owner);
void MDF_WindSource_Update(MDF_tdst_WindSource* source);

extern const MDF_tdst_Desc MDF_gst_Desc_WindSource;
