#pragma once
// Types shared by the whole sound engine.
//
// SndReal is the engine's 16.16 fixed-point number (65,536 = 1.0): distances,
// positions, velocities, pitch factors, seconds and decibel levels (0 dB full,
// -96 dB silence and floor). -1.0 stands for "default" in several records.

#include <cstdint>

typedef int32_t SndReal;

#define SND_C_RealOne 65536
#define SND_C_MinusOne (-65536)
#define SND_C_Silence (-6291456)  // -96 dB

inline SndReal SND_RealFromFloat(double value)
{
    return SndReal(value * 65536.0);
}
inline double SND_RealToDouble(SndReal value)
{
    return double(value) / 65536.0;
}

/// Distance law parameters. In an argument record -2.0 stands for the
/// default record's value, -1.0 for "none".
struct SND_tdst_RollOff
{
    SndReal r_DistSatur;     // up to here the level is 0 dB
    SndReal r_DistClamp;     // distances beyond count as it (-1 none)
    SndReal r_TransitLinear; // from here the level fades linearly (-1 none)
    SndReal r_DistInaudible; // silence from here (-1 none)
};

struct SND_tdst_Vector
{
    SndReal x, y, z;
};

/// Output format of the renderer and of every node of the mixing chain.
struct SndFormat
{
    uint32_t ul_Kind;  // 1 PCM, 0 invalid
    uint16_t uw_Bits;
    uint16_t uw_Channels;
    uint32_t ul_Rate;
};

/// Bit 0: not positional; bit 1: moves with the listener (no doppler);
/// bit 2: carries its own roll-off.
enum : uint32_t
{
    SND_C_SndParNotPositional = 1,
    SND_C_SndParWithListener = 2,
    SND_C_SndParOwnRollOff = 4,
};

struct SND_tdst_MicroLink
{
    void* p_Micro;  // renderer-side microphone node
    uint32_t ul_Enabled;
};

/// Play parameters of a voice.
struct SndPar
{
    SndReal r_Pitch;
    SndReal r_Volume;  // dB
    uint32_t ul_Pan;   // 0..128, 64 centre
    SND_tdst_Vector st_Position;
    SND_tdst_Vector st_Velocity;
    uint32_t ul_Flags;
    uint32_t ul_NbMicroLinks;  // 0..2
    SND_tdst_MicroLink ast_Links[2];
    SND_tdst_RollOff st_RollOff;
    uint32_t ul_SwitchFlag;  // the two switch values are set
    int32_t al_Switch[2];    // read by switch resources
};

/// Parameters a voice applies: pitch, volume and one spatialisation form.
struct PrivSndPar
{
    SndReal r_Pitch;
    SndReal r_Volume;
    uint32_t ul_Kind;  // 0 pan, 1 pan and Dolby, 2 angle
    uint8_t uc_Pan;
    uint8_t uc_Dolby;
    int32_t l_Angle;  // whole degrees 0..359 (kind 2)
};
