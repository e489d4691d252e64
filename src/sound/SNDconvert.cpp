/*
 * Turns a source's fixed-point position and play parameters into the volume, pan, Dolby, angle and
 * pitch a voice applies. Microphones form one doubly linked list in creation order, and the
 * conversion measures distance, direction and doppler from its head, so creating and destroying
 * nodes decides which microphone counts. Pan and angle lookups share tables built once on first
 * use. A microphone has to exist before a positional source is converted, otherwise neutral values
 * come out.
 */
#include "sound/SNDconvert.h"

#include "sound/SNDerror.h"
#include "sound/SNDmaths.h"

#include <cmath>
#include <cstdio>
#include <new>

struct SND_tdst_MicroNode
{
    SND_tdst_MicroPlacement st_Placement;
    uint32_t ul_Inactive;
    SND_tdst_MicroNode* p_Next;
    SND_tdst_MicroNode* p_Previous;
};

namespace
{
SND_tdst_MicroNode* s_Head = nullptr;
SND_tdst_MicroNode* s_Tail = nullptr;
uint32_t s_Count = 0;
// Never cleared once set, so repeated conversions without a microphone report the error a single
// time.
bool s_NoMicroWarned = false;

struct Tables
{
    int32_t pan[129];
    float tangent[91];
    float angle[91];
    Tables()
    {
        pan[0] = -10000;
        pan[64] = 0;
        pan[128] = 10000;
        for (int i = 1; i < 64; ++i)
        {
            // The curve is 20 * log10(i / 64) in hundredths of a decibel, mirrored with the
            // opposite sign about the centre: 32 gives -602 and 96 gives 602.
            pan[i] = int32_t(std::lround(2000.0 * std::log10(i / 64.0)));
            pan[128 - i] = -pan[i];
        }
        for (int i = 0; i <= 90; ++i)
        {
            // Fractions of a turn, rounded to four decimals: 45 degrees is 0.125, 1 degree is
            // 0.0028.
            angle[i] = float(std::round(i / 360.0 * 10000.0) / 10000.0);
            // The tangent has no finite value at 90 degrees; a huge number closes the table and
            // keeps it ascending for AngleEntry.
            tangent[i] = i == 90 ? 1e30f : float(std::tan(i * M_PI / 180.0));
        }
    }
};

const Tables& T()
{
    static const Tables s_Tables;
    return s_Tables;
}

bool Linked(const SndPar* par, const SND_tdst_MicroNode* micro)
{
    for (uint32_t i = 0; i < par->ul_NbMicroLinks && i < 2; ++i)
        if (par->ast_Links[i].p_Micro == micro && par->ast_Links[i].ul_Enabled) return true;
    return false;
}

SndReal VolumeAt(const SndPar* par, const SND_tdst_MicroNode* micro)
{
    const SND_tdst_Vector& s = par->st_Position;
    const SND_tdst_Vector& m = micro->st_Placement.st_Position;
    // Subtracts as unsigned because signed overflow is undefined; positions too far apart wrap
    // round instead.
    const SND_tdst_Vector r = {SndReal(uint32_t(s.x) - uint32_t(m.x)), SndReal(uint32_t(s.y) - uint32_t(m.y)),
                               SndReal(uint32_t(s.z) - uint32_t(m.z))};
    const SndReal d = SND_fn_rPseudoNormeVectorSnd(&r);
    return (par->ul_Flags & SND_C_SndParOwnRollOff) ? SND_fn_rDistanceToVolumeEx(d, &par->st_RollOff)
                                                    : SND_fn_rDistanceToVolume(d);
}

// Entry of the angle table for |e / d| (never 0 for a non-zero value).
int AngleEntry(float ratio)
{
    const float* t = T().tangent;
    if (ratio <= t[0]) return 0;
    if (ratio >= t[90]) return 90;
    // Bisects for the last tangent below the ratio. For 2.0 the range narrows through 45..67,
    // 56..67 and 61..64 to 63..64, so the entry is 63.
    int low = 0, high = 90, previous = -1;
    for (;;)
    {
        const int mid = (low + high) / 2;
        // With low and high adjacent the midpoint rounds down to low and repeats, which ends the
        // loop.
        if (mid == previous) break;
        previous = mid;
        (ratio > t[mid] ? low : high) = mid;
    }
    return low == 0 ? 1 : low;
}

void Neutral(PrivSndPar* out, uint32_t kind, uint8_t pan)
{
    out->ul_Kind = kind;
    out->uc_Pan = pan;
    out->uc_Dolby = 0;
    out->l_Angle = 0;
}
}  // namespace

void SND_InitMicrophoneList()
{
    while (s_Head) SND_DestroyMicrophoneNode(s_Head);
    s_Count = 0;
}

// Appends at the tail, so the oldest surviving node stays the reference microphone. Returns null
// when allocation fails; the list owns the node until it is destroyed or the list is initialised
// again.
SND_tdst_MicroNode* SND_CreateMicrophoneNode(const SND_tdst_MicroPlacement* placement)
{
    auto* node = new (std::nothrow) SND_tdst_MicroNode();
    if (!node) return nullptr;
    node->ul_Inactive = placement ? 0 : 1;
    if (placement) node->st_Placement = *placement;
    node->p_Previous = s_Tail;
    (s_Tail ? s_Tail->p_Next : s_Head) = node;
    s_Tail = node;
    ++s_Count;
    return node;
}

// Compares pointers before touching the node, so one that is not in the list changes nothing. A
// null placement leaves the old one in force.
void SND_UpdateMicrophoneNode(SND_tdst_MicroNode* node, const SND_tdst_MicroPlacement* placement)
{
    for (SND_tdst_MicroNode* n = s_Head; n; n = n->p_Next)
        if (n == node && placement)
        {
            n->st_Placement = *placement;
            n->ul_Inactive = 0;
        }
}

// Frees a node only if the list holds it. Removing the head makes the next node the reference
// microphone.
void SND_DestroyMicrophoneNode(SND_tdst_MicroNode* node)
{
    for (SND_tdst_MicroNode* n = s_Head; n; n = n->p_Next)
    {
        if (n != node) continue;
        (n->p_Previous ? n->p_Previous->p_Next : s_Head) = n->p_Next;
        (n->p_Next ? n->p_Next->p_Previous : s_Tail) = n->p_Previous;
        --s_Count;
        delete n;
        return;
    }
}

uint32_t SND_GetMicrophoneCount()
{
    return s_Count;
}

SndReal SND_fn_rGetNormeSxd(const SndPar* par)
{
    if (par->ul_Flags & SND_C_SndParNotPositional) return 0;
    SndReal best = SND_C_Silence;
    for (const SND_tdst_MicroNode* m = s_Head; m; m = m->p_Next)
    {
        if (m->ul_Inactive || !Linked(par, m)) continue;
        const SndReal v = VolumeAt(par, m);
        if (v > best) best = v;
    }
    return best;
}

float SND_GetSourceAngle(const SND_tdst_Vector* source)
{
    if (!s_Head) return 0.0f;
    const SND_tdst_MicroPlacement& p = s_Head->st_Placement;
    // The difference is taken in double, where two 32-bit positions cannot overflow.
    const float rx = float(source->x - double(p.st_Position.x)) / 65536.0f;
    const float ry = float(source->y - double(p.st_Position.y)) / 65536.0f;
    const float rz = float(source->z - double(p.st_Position.z)) / 65536.0f;
    const float d = (rx * p.st_AxisA.x + ry * p.st_AxisA.y + rz * p.st_AxisA.z) / 65536.0f;
    const float e = (rx * p.st_AxisB.x + ry * p.st_AxisB.y + rz * p.st_AxisB.z) / 65536.0f;
    if (d == 0.0f && e == 0.0f) return 0.0f;
    if (e == 0.0f) return d > 0.0f ? 0.0f : 0.5f;
    if (d == 0.0f) return e > 0.0f ? 0.25f : 0.75f;
    const float ratio = e / d;
    const float magnitude = T().angle[AngleEntry(std::fabs(ratio))];
    const float t = ratio < 0.0f ? -magnitude : magnitude;
    // The table covers a quarter turn, so the signs pick the quadrant. With d -1 and e 2 the ratio
    // is -2, the entry 63 and the magnitude 0.175, which gives 0.5 - 0.175 = 0.325 of a turn.
    if (t < 0.0f) return e <= 0.0f ? t + 1.0f : t + 0.5f;
    return e >= 0.0f ? t : t + 0.5f;
}

void SND_fn_vSndParToPrivSndPar(const SndPar* par, PrivSndPar* out, uint32_t kind)
{
    // A larger kind relies on out->ul_Kind being set beforehand, since it is read below.
    if (kind <= 2) out->ul_Kind = kind;
    if (par->ul_Flags & SND_C_SndParNotPositional)
    {
        out->r_Pitch = par->r_Pitch;
        out->r_Volume = par->r_Volume;
        Neutral(out, out->ul_Kind, uint8_t(par->ul_Pan > 128 ? 128 : par->ul_Pan));
        return;
    }
    if (!s_Head)
    {
        out->r_Pitch = SND_C_RealOne;
        out->r_Volume = 0;
        if (!s_NoMicroWarned) SND_fn_vDisplayError(8, "You should define a microphone to play a 3D Sound");
        s_NoMicroWarned = true;
        Neutral(out, out->ul_Kind, 64);
        return;
    }
    SndReal pitch = SND_C_RealOne, volume = 0;
    // Neutral values go in first because each kind fills only its own fields below.
    Neutral(out, out->ul_Kind, 64);
    const SND_tdst_MicroNode* m = s_Head;
    if (!m->ul_Inactive && Linked(par, m))
    {
        const SND_tdst_MicroPlacement& p = m->st_Placement;
        volume = VolumeAt(par, m);
        if (out->ul_Kind == 0 || out->ul_Kind == 1)
            out->uc_Pan = SND_fn_ucPositionToPan(&par->st_Position, &p.st_Position, &p.st_AxisA, &p.st_AxisB);
        if (out->ul_Kind == 1) out->uc_Dolby = SND_fn_ucPositionToDolby(&par->st_Position, &p.st_Position, &p.st_AxisA);
        if (out->ul_Kind == 2) out->l_Angle = int32_t(SND_GetSourceAngle(&par->st_Position) * 360.0f);
        if (!(par->ul_Flags & SND_C_SndParWithListener))
            pitch = SND_fn_rDopplerPitch(&par->st_Position, &par->st_Velocity, &p.st_Position, &p.st_Velocity);
    }
    out->r_Pitch = SND_fn_rMulRealRealSnd(pitch, par->r_Pitch);
    // Volumes are decibels, so they add where pitches multiply; the 64-bit sum cannot overflow
    // before the clamp to silence.
    const int64_t level = int64_t(volume) + par->r_Volume;
    out->r_Volume = level < SND_C_Silence ? SND_C_Silence : SndReal(level);
}

void SND_fn_vBestConvertionForSndParToPrivSndPar(const SndPar* par, PrivSndPar* out, uint32_t kind,
                                                 uint32_t channels, bool panFlag)
{
    uint32_t used = kind;
    // A non-positional source has a pan but no direction, and the angle conversion would leave it
    // at angle 0, so it falls back to pan like multichannel data.
    if (channels > 1 || (kind == 2 && (par->ul_Flags & SND_C_SndParNotPositional))) used = 0;
    SND_fn_vSndParToPrivSndPar(par, out, used);
    if (channels >= 2 && !panFlag) out->uc_Pan = 64;
}

int32_t SND_GetPanTableEntry(uint32_t pan)
{
    return T().pan[pan > 128 ? 128 : pan];
}

bool SND_CheckDSResult(int32_t result, const char* call)
{
    if (result == 0 || uint32_t(result) == 0x0878000Au) return true;
    struct Message
    {
        uint32_t code;
        const char* text;
    };
    static const Message kMessages[] = {
        {0x80004001u, "Direct Sound : Unsupported function called"},
        {0x80004002u, "Direct Sound : The requested COM interface is not available. "},
        {0x80004005u, "Direct Sound : Undetermined error"},
        {0x80040110u, "Direct Sound : Object does not support aggregation"},
        {0x8007000Eu, "Direct Sound : Out of memory"},
        {0x80070057u, "Direct Sound : Invalid parameters passed to object"},
        {0x8878000Au, "Direct Sound : Requested resources already in use"},
        {0x8878001Eu, "Direct Sound : Control requested not available"},
        {0x88780032u, "Direct Sound : Invalid call for object's current state"},
        {0x88780046u, "Direct Sound : Caller does not have required priority level"},
        {0x88780064u, "Direct Sound : Wave format not supported"},
        {0x88780078u, "Direct Sound : No sound driver available"},
        {0x88780082u, "Direct Sound : Object already initialized"},
        {0x88780096u, "Direct Sound : Buffer lost and must be restored"},
        {0x887800A0u, "Direct Sound : Another application has a higher priority level, preventing this call from "
                      "succeeding."},
        {0x887800AAu, "Direct Sound : The IDirectSound::Initialize method has not been called or has not been "
                      "called successfully before other methods were called."},
    };
    char text[1024];
    const char* message = nullptr;
    for (const Message& m : kMessages)
        if (m.code == uint32_t(result)) message = m.text;
    // A code outside the table prints as a signed decimal, so 0x80070005 appears as -2147024891.
    if (message)
        std::snprintf(text, sizeof(text), "%s\non calling\n%s", message, call ? call : "");
    else
        std::snprintf(text, sizeof(text), "Direct Sound : Undetermined error (%d)\non calling\n%s", int(result),
                      call ? call : "");
    SND_fn_vDisplayError(8, text);
    return false;
}
