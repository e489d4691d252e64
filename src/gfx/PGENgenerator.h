#pragma once
// Particle generators (graphic-object type 11): the read-only generator
// record with its versioned loader, the static particle pool, the emitter
// lists that game objects hold in their visuals, emission, the fixed-step
// simulation and the drawing of sprites and instances.

#include <cstdint>

#include "gfx/GFXobject.h"
#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct LOA_tdst_Handle;
struct GEO_tdst_Geometry;

// Generator flags (ul_Flags).
constexpr uint32_t PGEN_Cul_DepthSorted = 0x1;
constexpr uint32_t PGEN_Cul_FadeWholeColour = 0x2;
constexpr uint32_t PGEN_Cul_Square = 0x4;
constexpr uint32_t PGEN_Cul_FadeOutC = 0x8;
constexpr uint32_t PGEN_Cul_ShrinkC = 0x10;
constexpr uint32_t PGEN_Cul_GrowC = 0x20;
constexpr uint32_t PGEN_Cul_Active = 0x40;
constexpr uint32_t PGEN_Cul_Frozen = 0x80;
constexpr uint32_t PGEN_Cul_FadeInA = 0x100;
constexpr uint32_t PGEN_Cul_GrowA = 0x200;
constexpr uint32_t PGEN_Cul_Floor = 0x400;
constexpr uint32_t PGEN_Cul_Ceiling = 0x800;
constexpr uint32_t PGEN_Cul_Rotation = 0x1000;
constexpr uint32_t PGEN_Cul_Friction = 0x2000;
constexpr uint32_t PGEN_Cul_Budget = 0x10000;
constexpr uint32_t PGEN_Cul_NoEmission = 0x40000;
constexpr uint32_t PGEN_Cul_AxesFirstThird = 0x80000;
constexpr uint32_t PGEN_Cul_BoneAttached = 0x100000;
constexpr uint32_t PGEN_Cul_SpreadMotion = 0x200000;
constexpr uint32_t PGEN_Cul_NoUpdate = 0x400000;
constexpr uint32_t PGEN_Cul_TriangleAttached = 0x800000;
constexpr uint32_t PGEN_Cul_AlongNormals = 0x1000000;
constexpr uint32_t PGEN_Cul_MotionModes = 0x2000000;
constexpr uint32_t PGEN_Cul_AxesSecondThird = 0x4000000;
constexpr uint32_t PGEN_Cul_AxesFirstSecond = 0x8000000;
constexpr uint32_t PGEN_Cul_Instances = 0x10000000;
constexpr uint32_t PGEN_Cul_FloorKills = 0x20000000;
constexpr uint32_t PGEN_Cul_CeilingKills = 0x40000000;
constexpr uint32_t PGEN_Cul_OffsetByHeight = 0x80000000;

// Particle flags.
constexpr uint32_t PGEN_Cul_PhaseMask = 0x3;
constexpr uint32_t PGEN_Cul_PhaseB = 0;
constexpr uint32_t PGEN_Cul_PhaseA = 1;
constexpr uint32_t PGEN_Cul_PhaseC = 2;
constexpr uint32_t PGEN_Cul_Captured = 0x4;
constexpr uint32_t PGEN_Cul_Placed = 0x8;  ///< emitted by PGEN_EmitParticle: never moved
constexpr uint32_t PGEN_Cul_FrameBackwards = 0x8000;
constexpr uint32_t PGEN_Cul_OnTriangle = 0x10000000;
constexpr uint32_t PGEN_Cul_OnBone = 0x20000000;

/// One particle: 48 bytes.
struct PGEN_tdst_Particle
{
    uint32_t ul_Flags;  ///< phase, frame (bits 8..14), frame ticks (bits 16..23), attach bits
    MATH_tdst_Vector st_Pos;
    /// Velocity of a free particle. Attached particles keep their attachment
    /// here instead (see PGEN_tdst_Attach), vortex particles their radius per
    /// radian, angle and height, and placed particles their orientation.
    MATH_tdst_Vector st_Speed;
    uint32_t ul_Rotation;  ///< bits 16..31 angle (65536ths of a turn), 0..14 spin, 15 spin backwards
    float f_InvDuration;
    float f_TimeLeft;
    float f_Width;
    float f_Height;
};
static_assert(sizeof(PGEN_tdst_Particle) == 48);

/// The velocity slots of an attached particle.
union PGEN_tdst_Attach
{
    struct
    {
        int16_t aw_Offset[3];  ///< local offset in the bone frame x 32767
        uint8_t uc_Bone;
    } st_Bone;
    struct
    {
        uint8_t uc_Element;
        uint8_t auc_Weights[3];  ///< / 255
        uint16_t uw_Triangle;
        float f_Speed;  ///< speed along the normal
    } st_Triangle;
};
static_assert(sizeof(PGEN_tdst_Attach) <= sizeof(MATH_tdst_Vector));

struct PGEN_tdst_Emitter
{
    MATH_tdst_Matrix st_Frame;  ///< emission frame; flags word 0: the object's own matrix
    int32_t l_Id;
    float f_Remainder;  ///< emission remainder
    int32_t l_Budget;
    MATH_tdst_Matrix st_LocalFrame;  ///< relative to the followed object
    LOA_tdst_Handle* pst_Followed;  ///< or null
    MATH_tdst_Vector st_PrevPos;
    uint8_t uc_Flags;  ///< bit 0: previous position valid
    uint16_t uw_Count;
    PGEN_tdst_Particle* pst_Particles;  ///< a run of pool chunks, or null
    uint32_t* pul_Angles;               ///< instance mode: two angle words a particle, or null
    float f_UpdateRemainder;
};

struct PGEN_tdst_EmitterList
{
    PGEN_tdst_Emitter* pst_Emitters;
    int32_t l_Count;
    int32_t l_ParticleCapacity;
    int32_t l_EmitterCapacity;
    int32_t l_Generation;
    int32_t l_LastDrawnFrame;
};

struct PGEN_tdst_Generator
{
    GFX_tdst_Object st_Header;
    uint32_t ul_ParticleCapacity;
    int32_t l_RestartCount;
    int32_t l_EmitterCapacity;
    uint32_t ul_Flags;
    uint32_t ul_Flags2;
    uint8_t uc_Shape;
    uint8_t uc_VelocityMode;
    uint8_t uc_MotionMode;
    void* p_ShapeObject;  ///< game object (graphic object for versions 9 to 11), or null
    OBJ_tdst_GameObject* pst_InstanceObject;
    OBJ_tdst_GameObject* pst_TargetObject;
    OBJ_tdst_GameObject* apst_SubGenerators[3];  ///< phase C, death 1, death 2
    uint16_t auw_SubCounts[3];
    float f_AxisOffset;
    float af_ShapeSize[3];
    float f_SpeedMin, f_SpeedMax;
    float f_Angle1, f_Angle2;
    float f_WidthMin, f_WidthMax;
    float f_HeightMin, f_HeightMax;
    float f_LifeBMin, f_LifeBMax;
    float f_LifeCMin, f_LifeCMax;
    float f_LifeAMin, f_LifeAMax;
    float f_Growth;
    MATH_tdst_Vector st_Gravity;
    float f_Friction;
    float f_FloorHeight, f_FloorBounce;
    float f_CeilingHeight, f_CeilingBounce;
    float f_AngleMin, f_AngleMax, f_SpinMin, f_SpinMax;
    float af_MoreAngles[8];  ///< second angle min, max, spin min, max; then the third's
    float f_Rate;
    uint32_t ul_ColourBStart, ul_ColourBEnd, ul_ColourAStart, ul_ColourCEnd;
    uint8_t uc_Columns, uc_Rows, uc_FramePeriod;
    uint8_t uc_ShapeIsGraphic;  ///< versions 9 to 11 name a graphic object, not a game object
    uint8_t uc_Pad;
    uint8_t uc_CameraAxis1, uc_CameraAxis2;
    MATH_tdst_Matrix st_MotionFrame;
    float af_Motion[5];  ///< time scale, sigma / radial speed, rho, beta, capture radius squared
    float f_AttractorScale;
    MATH_tdst_Vector st_AttractorCentre;
    uint32_t ul_SoundKey;
};

// Pool.
constexpr int32_t PGEN_Cl_ChunkCount = 320;
constexpr int32_t PGEN_Cl_ChunkSize = 32;
constexpr int32_t PGEN_Cl_MaxEmitters = 31;  ///< a full list above this refuses new emitters
/// A run of chunks for n particles, or null.
PGEN_tdst_Particle* PGEN_AllocParticles(int32_t n);
void PGEN_FreeParticles(PGEN_tdst_Particle* particles, int32_t n);
/// Free chunks in the pool.
int32_t PGEN_l_FreeChunks();

// Type row and generator records.
void PGEN_InstallType();
GFX_tdst_Object* PGEN_Load(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                           uint32_t version);
GFX_tdst_Object* PGEN_Duplicate(GFX_tdst_Object* generator);
void PGEN_Reinit(GFX_tdst_Object* generator);
void PGEN_Restart(PGEN_tdst_Generator* generator, OBJ_tdst_GameObject* object);
PGEN_tdst_Generator* PGEN_GetObjectGenerator(OBJ_tdst_GameObject* object);
/// The emitter list of an object with a generator, or null.
PGEN_tdst_EmitterList* PGEN_GetObjectEmitters(OBJ_tdst_GameObject* object);
/// Object whose list PGEN_Reinit rebuilds (set by its callers around the call).
extern OBJ_tdst_GameObject* PGEN_gpst_CurrentOwner;

// Emitter lists.
PGEN_tdst_EmitterList* PGEN_CreateEmitterList(OBJ_tdst_Visual* visual);
void PGEN_ResetEmitters(PGEN_tdst_Generator* generator, PGEN_tdst_EmitterList* list);
int32_t PGEN_AddEmitter(PGEN_tdst_Generator* generator, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                        const MATH_tdst_Vector* I, const MATH_tdst_Vector* J, const MATH_tdst_Vector* K,
                        OBJ_tdst_GameObject* followed);
void PGEN_RemoveEmitter(PGEN_tdst_EmitterList* list, int32_t id);
void PGEN_RemoveDeadEmitters(PGEN_tdst_Generator* generator, PGEN_tdst_EmitterList* list);
/// Frees all particles, handles and the array (the list record stays).
void PGEN_FreeEmitters(PGEN_tdst_EmitterList* list);
/// PGEN_FreeEmitters and the list record itself.
void PGEN_DeleteEmitterList(PGEN_tdst_EmitterList* list);
int32_t PGEN_GetEmitterCounter();
/// Back to the starting id (2); for a new game and tests.
void PGEN_ResetEmitterCounter();

// Emission.
void PGEN_Emit(OBJ_tdst_GameObject* object, PGEN_tdst_Generator* generator, PGEN_tdst_EmitterList* list, float dt,
               int32_t forced, bool displayVertices);
void PGEN_EmitParticle(PGEN_tdst_Generator* generator, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                       const MATH_tdst_Vector* I, const MATH_tdst_Vector* J, const MATH_tdst_Vector* K,
                       uint32_t extraFlags);
void PGEN_SetRadialVelocity(PGEN_tdst_EmitterList* list, const MATH_tdst_Vector* point, float strength, float falloff,
                            float randomness);
void PGEN_SetBoneFrame(const MATH_tdst_Matrix* matrix, int32_t bone);

// Simulation and drawing.
/// One frame of simulation; true when the generator has finished.
bool PGEN_Update(OBJ_tdst_GameObject* object, PGEN_tdst_Generator* generator, PGEN_tdst_EmitterList* list, float dt,
                 bool displayVertices);
void PGEN_Render(OBJ_tdst_GameObject* object);
void PGEN_DrawSprites(OBJ_tdst_GameObject* object);
void PGEN_DrawInstances(OBJ_tdst_GameObject* object);
void PGEN_SpriteAxes(OBJ_tdst_GameObject* object, PGEN_tdst_Generator* generator, PGEN_tdst_Emitter* emitter,
                     MATH_tdst_Vector* A, MATH_tdst_Vector* B);
void PGEN_ReleaseAttached(PGEN_tdst_Generator* generator, PGEN_tdst_EmitterList* list, bool displayVertices);
/// The colour of a particle in its phase.
uint32_t PGEN_ul_ParticleColour(const PGEN_tdst_Generator* generator, const PGEN_tdst_Particle* particle);
/// The particle's width and height after the phase size rules.
void PGEN_ParticleSize(const PGEN_tdst_Generator* generator, const PGEN_tdst_Particle* particle, float* width,
                       float* height);
/// The work geometry the last PGEN_DrawSprites filled (4 points, 2
/// triangles a particle).
GEO_tdst_Geometry* PGEN_pst_SpriteGeometry();
/// Floor hits that killed a particle, over all generators (every 10th sounds).
extern uint32_t PGEN_gul_FloorHits;
