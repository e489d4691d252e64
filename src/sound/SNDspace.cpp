// Vectors, the distance law and roll-off, doppler, pan and Dolby surround.

#include "sound/SNDmaths.h"
#include "sound/SNDerror.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Turns 16.16 fixed-point positions, distances and speeds into decibel levels, pitch ratios, pans
// and surround coefficients. A distance passes the roll-off limits and then a table lookup; a
// position is reduced to an approximate length and a projection on an axis, which give a pan that
// the left and right split looks up. The tables are built on first use; the default roll-off and
// the doppler setting are shared state. The marker here, -2.0, asks for a default value.
constexpr SndReal kDefault = -2 * SND_C_RealOne;

SND_tdst_RollOff s_DefaultRollOff = {SND_C_RealOne / 2, SND_C_MinusOne, SND_C_MinusOne, SND_C_MinusOne};
int32_t s_DopplerF = 0;  // 300 / doppler factor; 0 = off

// Each distance table covers a factor of 10^0.6 in r, or 12 dB, so the four reach from r = 1 to
// about 251. The surround tables step by half a degree from 45 degrees: index 0 gives 0.707 on
// both sides, 90 the right alone, 180 gives -0.707 and 0.707.
struct SpaceTables
{
    double from[5];             // r at the start of each distance table
    SndReal distance[4][128];   // -20 log10(r) at each step start
    SndReal panLaw[129];
    float lt[360], rt[360];

    SpaceTables()
    {
        for (int k = 0; k <= 4; ++k) from[k] = std::pow(10.0, 0.6 * k);
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 128; ++j)
            {
                const double r = from[k] + j * (from[k + 1] - from[k]) / 128.0;
                distance[k][j] = SndReal(std::lround(-20.0 * std::log10(r) * 65536.0));
            }
        panLaw[0] = -100 * SND_C_RealOne;
        for (int j = 1; j < 64; ++j) panLaw[j] = SndReal(std::lround(20.0 * std::log10(j / 64.0) * 65536.0));
        for (int j = 64; j <= 128; ++j) panLaw[j] = 0;
        for (int a = 0; a < 360; ++a)
        {
            const double radians = (45.0 + a / 2.0) * M_PI / 180.0;
            lt[a] = float(std::cos(radians));
            rt[a] = float(std::sin(radians));
        }
    }
};

const SpaceTables& S()
{
    static const SpaceTables s_Tables;
    return s_Tables;
}

SndReal Floor96(int64_t level)
{
    return level < SND_C_Silence ? SND_C_Silence : SndReal(level);
}

SND_tdst_Vector Sub(const SND_tdst_Vector* a, const SND_tdst_Vector* b)
{
    return {SndReal(uint32_t(a->x) - uint32_t(b->x)), SndReal(uint32_t(a->y) - uint32_t(b->y)),
            SndReal(uint32_t(a->z) - uint32_t(b->z))};
}

// Folds the angle into 0 to 359 and a sign, since 360 more only negates both coefficients: -90
// becomes 630, then index 270 negated.
int32_t DolbyIndex(int32_t angle, bool* negate)
{
    angle %= 720;
    if (angle < 0) angle += 720;
    *negate = angle >= 360;
    return *negate ? angle - 360 : angle;
}
}  // namespace

// Gives the squared length, without a root. 3.0 is 768 after the shift, and 768 * 768 is 9.0. The
// sum fits while the length stays below about 181.
SndReal SND_fn_rNormeVectorSnd(const SND_tdst_Vector* v)
{
    const int64_t x = v->x >> 8, y = v->y >> 8, z = v->z >> 8;
    return SndReal(uint32_t(x * x + y * y + z * z));
}

SndReal SND_fn_rPseudoNormeVectorSnd(const SND_tdst_Vector* v)
{
    return SND_fn_rPseudoNormeRealSnd(v->x, v->y, v->z);
}

// Estimates the length as the larger part plus half the smaller, first for x and y, then with z:
// (3, 4, 0) gives 5.5 where the true length is 5.
SndReal SND_fn_rPseudoNormeRealSnd(SndReal x, SndReal y, SndReal z)
{
    const int64_t a = std::llabs(int64_t(x)), b = std::llabs(int64_t(y)), c = std::llabs(int64_t(z));
    const int64_t m = std::max(a, b) + (std::min(a, b) >> 1);
    return SndReal(uint32_t(std::max(m, c) + (std::min(m, c) >> 1)));
}

SndReal SND_fn_rScalaireVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v)
{
    return SndReal(uint32_t(SND_fn_rMulRealRealSnd(u->z, v->z)) + uint32_t(SND_fn_rMulRealRealSnd(u->y, v->y)) +
                   uint32_t(SND_fn_rMulRealRealSnd(u->x, v->x)));
}

SndReal SND_fn_rPseudoScalaireNormeVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v)
{
    return SndReal(uint32_t(SND_fn_rMulRealRealQuickSnd(u->z, v->z)) +
                   uint32_t(SND_fn_rMulRealRealQuickSnd(u->y, v->y)) +
                   uint32_t(SND_fn_rMulRealRealQuickSnd(u->x, v->x)));
}

// Built in a local first, so out may be the same vector as u or v.
void SND_fn_vProduitVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v, SND_tdst_Vector* out)
{
    const SND_tdst_Vector r = {
        SndReal(uint32_t(SND_fn_rMulRealRealSnd(u->y, v->z)) - uint32_t(SND_fn_rMulRealRealSnd(u->z, v->y))),
        SndReal(uint32_t(SND_fn_rMulRealRealSnd(u->z, v->x)) - uint32_t(SND_fn_rMulRealRealSnd(u->x, v->z))),
        SndReal(uint32_t(SND_fn_rMulRealRealSnd(u->x, v->y)) - uint32_t(SND_fn_rMulRealRealSnd(u->y, v->x)))};
    *out = r;
}

// Default markers become fixed values, not the defaults now in force, so the stored record never
// holds a marker. A clamp nearer than the saturation distance is turned off.
void SND_fn_vSetDefaultRollOff(const SND_tdst_RollOff* record)
{
    if (!record) return;
    SND_tdst_RollOff r = *record;
    if (r.r_DistSatur == kDefault) r.r_DistSatur = SND_C_RealOne / 2;
    if (r.r_DistClamp == kDefault || (r.r_DistClamp != SND_C_MinusOne && r.r_DistClamp < r.r_DistSatur))
        r.r_DistClamp = SND_C_MinusOne;
    if (r.r_TransitLinear == kDefault) r.r_TransitLinear = SND_C_MinusOne;
    if (r.r_DistInaudible == kDefault) r.r_DistInaudible = SND_C_MinusOne;
    s_DefaultRollOff = r;
}

void SND_fn_vGetDefaultRollOff(SND_tdst_RollOff* record)
{
    if (record) *record = s_DefaultRollOff;
}

// Level at r = distance / distSatur. With 1.0 and 0.5, r is 2, which falls in step 42 of the first
// table and gives about -5.9 dB, as a step holds the level of its start.
SndReal DistanceLaw(SndReal distance, SndReal distSatur)
{
    if (distSatur <= 0)
    {
        SND_fn_vDisplayError(30, "\nDistSatur must be greater than 0.\n)");
        return SND_C_Silence;
    }
    const double r = SND_RealToDouble(SND_fn_rDivRealRealSnd(distance, distSatur));
    const SpaceTables& t = S();
    if (r <= 1.0) return 0;
    // Past the tables the level falls in a straight line, which joins them near -48 dB. Returning
    // here also guarantees that the search below ends.
    if (r >= t.from[4]) return Floor96(std::llround((-0.0347595 * r - 39.26689) * 65536.0));
    int k = 0;
    while (r >= t.from[k + 1]) ++k;
    int index = int(128.0 * (r - t.from[k]) / (t.from[k + 1] - t.from[k]));
    if (index > 127) index = 127;
    return Floor96(t.distance[k][index]);
}

SndReal SND_fn_rDistanceToVolume(SndReal distance)
{
    return SND_fn_rDistanceToVolumeEx(distance, nullptr);
}

SndReal SND_fn_rDistanceToVolumeEx(SndReal d, const SND_tdst_RollOff* record)
{
    SND_tdst_RollOff r = record ? *record : s_DefaultRollOff;
    const SND_tdst_RollOff& def = s_DefaultRollOff;
    if (r.r_DistSatur == kDefault) r.r_DistSatur = def.r_DistSatur;
    if (r.r_DistClamp == kDefault) r.r_DistClamp = def.r_DistClamp;
    if (r.r_TransitLinear == kDefault) r.r_TransitLinear = def.r_TransitLinear;
    if (r.r_DistInaudible == kDefault) r.r_DistInaudible = def.r_DistInaudible;
    if (r.r_DistClamp != SND_C_MinusOne && d > r.r_DistClamp) d = r.r_DistClamp;
    if (d < r.r_DistSatur) return 0;
    if (r.r_TransitLinear == SND_C_MinusOne || r.r_DistInaudible == SND_C_MinusOne || d < r.r_TransitLinear)
        return DistanceLaw(d, r.r_DistSatur);
    // Must come before the division: a distance that gets past it lies between the two limits, so
    // their difference is above zero.
    if (d >= r.r_DistInaudible) return SND_C_Silence;
    const SndReal g0 = DecibelToGainScaled(DistanceLaw(r.r_TransitLinear, r.r_DistSatur), 8) << 9;
    // Gain, not decibels, falls in a straight line: with limits 10 and 30, a distance of 20 leaves
    // half the gain of the transition point.
    const SndReal t = SND_fn_rDivRealRealSnd(d - r.r_TransitLinear, r.r_DistInaudible - r.r_TransitLinear);
    return GetFadeCurveLevel(SND_fn_rMulRealRealSnd(SND_C_RealOne - t, g0), 0);
}

// Keeps a whole number, so the factor read back can differ: 7 is stored as 42 and reads as about
// 7.14. A factor above 300 truncates to 0, which is off.
void SND_fn_vSetDopplerFactor(SndReal factor)
{
    s_DopplerF = factor == 0 ? 0 : SND_fn_rDivRealRealSnd(300 * SND_C_RealOne, factor) >> 16;
}

SndReal SND_fn_rGetDopplerFactor()
{
    return s_DopplerF == 0 ? 0 : SND_fn_rDivRealRealSnd(300 * SND_C_RealOne, s_DopplerF * SND_C_RealOne);
}

// Compares the speeds along the line from microphone to source with the stored speed, all
// multiplied by the distance to avoid normalising. With 300 stored and a source receding at 30,
// the pitch is 270 / 300 = 0.9.
SndReal SND_fn_rDopplerPitch(const SND_tdst_Vector* source, const SND_tdst_Vector* sourceVelocity,
                             const SND_tdst_Vector* micro, const SND_tdst_Vector* microVelocity)
{
    if (s_DopplerF == 0 || !source || !sourceVelocity || !micro || !microVelocity) return SND_C_RealOne;
    SND_tdst_Vector d = Sub(source, micro);
    d.x >>= 8;
    d.y >>= 8;
    d.z >>= 8;
    const SndReal n = SND_fn_rPseudoNormeVectorSnd(&d);
    if (n == 0 || n > 4194304) return SND_C_RealOne;
    const int64_t c = int64_t(s_DopplerF) * n;
    const int64_t vs = SND_fn_rScalaireVectorSnd(sourceVelocity, &d);
    const int64_t vm = SND_fn_rScalaireVectorSnd(microVelocity, &d);
    // Keeps both differences below above zero; speeds this high give no shift.
    if (vs >= c || vm >= c) return SND_C_RealOne;
    const double pitch = double(c - vs) / double(c - vm) * 65536.0;
    return pitch >= 2147483647.0 ? INT32_MAX : SndReal(pitch);
}

// Projects the offset on the side axis, which must have length 1. With n = 1.0 and s = 0.5, half
// is 512 and v is 128 * 128 / 512 + 64 = 96.
uint8_t SND_fn_ucPositionToPan(const SND_tdst_Vector* source, const SND_tdst_Vector* micro,
                               const SND_tdst_Vector*, const SND_tdst_Vector* sideAxis)
{
    const SND_tdst_Vector d = Sub(source, micro);
    const int64_t n = SND_fn_rPseudoNormeVectorSnd(&d);
    const int64_t s = SND_fn_rPseudoScalaireNormeVectorSnd(&d, sideAxis);
    const int64_t half = 2 * n / 256;
    if (half == 0) return 64;
    if (s <= -n) return 0;
    if (s >= n) return 128;
    const int64_t v = (s / 256) * 128 / half + 64;
    return uint8_t(v < 0 ? 0 : v > 128 ? 128 : v);
}

uint8_t SND_fn_ucPositionToDolby(const SND_tdst_Vector* source, const SND_tdst_Vector* micro,
                                 const SND_tdst_Vector* frontAxis)
{
    const SND_tdst_Vector d = Sub(source, micro);
    const int64_t n = SND_fn_rPseudoNormeVectorSnd(&d);
    const int64_t s = SND_fn_rPseudoScalaireNormeVectorSnd(&d, frontAxis);
    const int64_t half = 2 * n / 256;
    if (half == 0) return 64;
    if (s <= -n) return 128;
    if (s >= n) return 0;
    const int64_t v = 64 - (s / 256) * 128 / half;
    return uint8_t(v < 0 ? 0 : v > 128 ? 128 : v);
}

// Only the side turned away from is lowered: pan 96 leaves the right at level and takes 6.02 dB
// off the left.
void SND_fn_vVolPanToVolLR(SndReal level, uint8_t pan, SndReal, SndReal* left, SndReal* right)
{
    if (!left || !right) return;
    if (pan > 128) pan = 128;
    *right = Floor96(int64_t(level) + S().panLaw[pan]);
    *left = Floor96(int64_t(level) + S().panLaw[128 - pan]);
}

float SND_fn_fGetDolbyLtCoef(int32_t angle)
{
    bool negate = false;
    const int32_t i = DolbyIndex(angle, &negate);
    return negate ? -S().lt[i] : S().lt[i];
}

float SND_fn_fGetDolbyRtCoef(int32_t angle)
{
    bool negate = false;
    const int32_t i = DolbyIndex(angle, &negate);
    return negate ? -S().rt[i] : S().rt[i];
}

// Picks the nearer of the two coefficient angles, 360 apart, that mean the same direction, so the
// signs do not flip as a sound circles: from 350, an angle of 10 gives 370. The single corrections
// suffice for a current of 0 to 719 and an angle of 0 to 359.
int32_t SND_fn_lSoundAngleToDolbyAngle(int32_t current, int32_t angle)
{
    int32_t d = angle - current % 360;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    int32_t result = current + d;
    if (result < 0) result += 720;
    if (result >= 720) result -= 720;
    return result;
}
