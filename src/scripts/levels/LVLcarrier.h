#pragma once
// The carrier mechanism: one scripted sequence. An animated object plays
// its action 0, then 1; four carriers each take an object along their
// first event track and set it down before their second; a frame of nine
// line effects meets at a centre object, 2 s after the beam time. The
// sequence ends when carrier 3 is done. Its factory record (the owner's
// key) keeps the object's state across a reload. Registered functions run
// for the current object; procedures take the mechanism first.

#include <cstddef>
#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace lvl
{
constexpr int32_t kCarrierBeams = 9, kCarriers = 4, kCarrierColumns = 4;
/// The columns of a carrier's row.
enum CarrierColumn : int32_t
{
    kCarrierMover = 0,    ///< the object that moves along the tracks
    kCarrierCarried = 1,  ///< the object it carries
    kCarrierLayered = 2,  ///< the object whose material layer goes off
    kCarrierSender = 3,   ///< the object whose messages it recognises
};

/// The variable buffer of model `Carrier_Mechanism`.
struct CarrierVars
{
    uint32_t l_BeamEffectDim;
    int32_t ai_BeamEffect[kCarrierBeams];  ///< the nine line effects' ids
    uint32_t pad_40;
    float f_BeamTime;  ///< the beams come 2 s after this AI time (content's)
    uint32_t pad_48;
    int32_t b_NoMessages;  ///< the init does not start the message loop
    uint32_t pad_56;
    int32_t b_BeamsShown;
    uint32_t pad_64[10];
    uint32_t l_CarrierStateDim;
    int32_t ai_CarrierState[kCarriers];  ///< 0 not started, 1 first track, 2 second track
    uint32_t pad_124[7];
    uint32_t l_CarriersRows, l_CarriersColumns;
    uint32_t ao_Carriers[kCarriers * kCarrierColumns];  ///< (column k, row c) at k + 4c
    uint32_t pad_224[19];
    int32_t k_OwnerKey;  ///< the factory record's key; -1: none
    uint32_t pad_304;
    int32_t i_ActionState;  ///< 0 not started, 1 action 1 running, 3 done
    int32_t i_TrackSet;     ///< below 4: tracks 0 and 1; else 2 and 3
    uint32_t pad_316;
    uint32_t o_BeamCentre;
    uint32_t o_Animated;
};
static_assert(offsetof(CarrierVars, ai_BeamEffect) == 4);
static_assert(offsetof(CarrierVars, f_BeamTime) == 44);
static_assert(offsetof(CarrierVars, b_NoMessages) == 52);
static_assert(offsetof(CarrierVars, b_BeamsShown) == 60);
static_assert(offsetof(CarrierVars, ai_CarrierState) == 108);
static_assert(offsetof(CarrierVars, l_CarriersRows) == 152);
static_assert(offsetof(CarrierVars, ao_Carriers) == 160);
static_assert(offsetof(CarrierVars, ao_Carriers) + 4 * (0 + 4 * 3) == 208);
static_assert(offsetof(CarrierVars, k_OwnerKey) == 300);
static_assert(offsetof(CarrierVars, i_ActionState) == 308);
static_assert(offsetof(CarrierVars, i_TrackSet) == 312);
static_assert(offsetof(CarrierVars, o_BeamCentre) == 320);
static_assert(offsetof(CarrierVars, o_Animated) == 324);
static_assert(sizeof(CarrierVars) == 328);

constexpr uint32_t kCarrierMessagesKey = 0x32002a6cu, kCarrierInitKey = 0x32002a6du, kCarrierStartKey = 0x32002a6eu,
                   kCarrierSequenceKey = 0x32002a6fu;
/// The object whose graphic gives the beams their material.
constexpr uint32_t kCarrierBeamMaterialObject = 0x32002e5du;
}  // namespace lvl

int Carrier_Mechanism_Messages();
int Carrier_Mechanism_Init();
int Carrier_Mechanism_Start();
int Carrier_Mechanism_Sequence();

/// Once, 2 s after the beam time: the nine beams around the centre object
/// and the carriers' layer switched off.
void Carrier_Mechanism_fnv_ShowBeams(OBJ_tdst_GameObject* mechanism);
/// A line effect of type 1 from, to, of the width; out := its id.
void Carrier_Mechanism_fnv_CreateBeam(OBJ_tdst_GameObject* mechanism, const MATH_tdst_Vector* from,
                                      const MATH_tdst_Vector* to, float width, int32_t* out);
/// One step of the animated object's actions.
void Carrier_Mechanism_fnv_StepAction(OBJ_tdst_GameObject* mechanism);
/// One step of carrier c; out := whether it is done.
void Carrier_Mechanism_fnv_StepCarrier(OBJ_tdst_GameObject* mechanism, int32_t carrier, int32_t* out);
/// Binds the factory record of the owner's key (said so when there is none).
void Carrier_Mechanism_fnv_CheckOwnerKey(OBJ_tdst_GameObject* mechanism);
