// 16.16 arithmetic, decibel tables and fade curves.

#include "sound/SNDmaths.h"

#include "platform/os/OStime.h"

#include "platform/crt/CRTrand.h"
#include "sound/SNDerror.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace
{
// The literal 0.734375 in BreakGain and GainToDecibel is this same step, so all three must change
// together or the two conversions stop being inverses.
constexpr int32_t kStep = 48128;  // 0.734375 dB as a real
constexpr int kCurves = 12;

// Breakpoint gains of the decibel tables: 10^(-0.734375 i / 20).
double BreakGain(int i)
{
    return std::pow(10.0, -0.734375 * i / 20.0);
}

SndReal LevelOfGain(double gain)
{
    // Tested before the logarithm, which has no finite value for a zero gain.
    if (gain <= 0.0) return SND_C_Silence;
    double db = 20.0 * std::log10(gain);
    if (db < -96.0) return SND_C_Silence;
    return SndReal(std::lround(db * 65536.0));
}

// Curves 0, 1 and 4 use i + 1 and so reach exactly 1.0 at entry 127; the others use i / 128 and
// stop just short, e.g. curve 3 ends at 0.984, about -0.14 dB. Curve 1 is a straight line in
// decibels, 0.75 dB per entry.
double CurveGain(int curve, int i)
{
    const double x = i / 128.0;
    switch (curve)
    {
    case 0: return (i + 1) / 128.0;
    case 1: return std::pow(10.0, (-96.0 + 0.75 * (i + 1)) / 20.0);
    case 2: return std::pow(x, 1.5);
    case 3: return x * x;
    case 4: return std::pow((i + 1) / 128.0, 3.0);
    case 5: return std::sqrt(x);
    case 6: return std::pow(x, 0.665);
    case 7: return std::pow(x, 0.831);
    case 8:
    case 9:
    {
        const double p = curve == 8 ? 2.0 : 2.4;
        return x < 0.5 ? 0.5 * std::pow(2.0 * x, p) : 1.0 - 0.5 * std::pow(2.0 - 2.0 * x, p);
    }
    default:
    {
        const double p = curve == 10 ? 3.0 : 5.0;
        return x < 0.5 ? 0.5 - 0.5 * std::pow(1.0 - 2.0 * x, p) : 0.5 + 0.5 * std::pow(2.0 * x - 1.0, p);
    }
    }
}

struct Tables
{
    int64_t gain24[128];  // breakpoint gains in the 2^24 scale
    double percent[128];  // the same in percent, for the inverse
    SndReal curves[kCurves][128];

    Tables()
    {
        for (int i = 0; i < 128; ++i)
        {
            gain24[i] = std::llround(BreakGain(i) * 16777216.0);
            percent[i] = 100.0 * BreakGain(i);
        }
        for (int c = 0; c < kCurves; ++c)
            for (int i = 0; i < 128; ++i)
                curves[c][i] = (i == 0 && c >= 2) ? SND_C_Silence : LevelOfGain(CurveGain(c, i));
    }
};

const Tables& T()
{
    // Built on the first call, so the pow and log10 work is done once and later lookups only read.
    static const Tables s_Tables;
    return s_Tables;
}

// Interpolates linearly between breakpoints. For -6 dB (-393216), i is 8 and the remainder 8192 of
// 48128, giving about 0.5014 in the 2^24 scale. Levels above 0 dB extend the first segment, so the
// result can exceed 1.0.
int64_t Gain24(SndReal level)
{
    // This cutoff also keeps i + 1 at 126 or less, inside the table.
    if (level <= -126 * kStep) return 0;
    const int64_t i = level > 0 ? 0 : int64_t(-int64_t(level) / kStep);
    const int64_t from = -kStep * i;
    const int64_t g0 = T().gain24[i];
    const int64_t g1 = T().gain24[i + 1];
    return g0 + (g1 - g0) * (from - level) / kStep;
}

// Converting an out-of-range double to an integer is undefined, so the limits are tested first.
int32_t ClampToInt32(double value)
{
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}
}  // namespace

SndReal SND_fn_rMulRealRealQuickSnd(SndReal a, SndReal b)
{
    // Each factor gives up its low 8 bits beforehand, so the product is already 16.16: 1.5 x 2.0
    // is 384 x 512 = 196608, or 3.0.
    return SndReal(uint32_t(int64_t(a >> 8) * int64_t(b >> 8)));
}

SndReal SND_fn_rMulRealRealSnd(SndReal a, SndReal b)
{
    // Multiplying magnitudes makes the shift truncate toward zero; shifting a negative product
    // would round down.
    const uint64_t product = uint64_t(std::llabs(int64_t(a))) * uint64_t(std::llabs(int64_t(b)));
    uint32_t result = uint32_t(product >> 16);
    if ((a < 0) != (b < 0)) result = 0u - result;
    return SndReal(result);
}

SndReal SND_fn_rDivRealRealSnd(SndReal a, SndReal b)
{
    if (b == 0) return a == 0 ? 0 : (a > 0 ? INT32_MAX : INT32_MIN);
    return ClampToInt32(double(a) / double(b) * 65536.0);
}

// The larger the dividend, the more precision is dropped, from the divisor or the quotient. 3.0 /
// 2.0 takes the middle branch: (196608 << 8) / 512 = 98304, or 1.5. A zero divisor gives 0 here,
// not a saturated value.
SndReal SND_fn_rDivRealRealQuickSnd(SndReal a, SndReal b)
{
    const int64_t absA = std::llabs(int64_t(a));
    const int64_t wa = a;
    const int64_t wb = b;
    if (absA < 32768) return b == 0 ? 0 : SndReal(uint32_t((wa << 16) / wb));
    if (absA < 8388608) return (wb >> 8) == 0 ? 0 : SndReal(uint32_t((wa << 8) / (wb >> 8)));
    if (std::llabs(wb) <= 32768) return b == 0 ? 0 : SndReal(uint32_t((wa / wb) << 16));
    return SndReal(uint32_t((wa / (wb >> 8)) << 8));
}

SndReal SND_fn_rAbsRealSnd(SndReal a)
{
    // Unsigned negation avoids signed overflow; INT32_MIN comes back unchanged, still negative.
    return a < 0 ? SndReal(0u - uint32_t(a)) : a;
}

void SND_fn_vSndRealTwinToSndReal(uint32_t twin, SndReal* high, SndReal* low)
{
    if (high) *high = SndReal((twin >> 8) & 0xFFFFFF00u);
    if (low) *low = SndReal(uint32_t(twin << 16)) >> 8;
}

uint32_t SND_fn_rtSndRealToSndRealTwin(SndReal a, SndReal b)
{
    // Each half keeps bits 8 to 23 of its value, an 8.8 number: 1.5 (0x18000) becomes 0x0180.
    return ((uint32_t(a) >> 8 & 0xFFFFu) << 16) | (uint32_t(b) >> 8 & 0xFFFFu);
}

SndReal DecibelToGain(SndReal level)
{
    return SndReal(Gain24(level) >> 8);
}

int32_t DecibelToGainScaled(SndReal level, int32_t k)
{
    const int shift = 25 - k;
    if (shift <= 0 || shift >= 63) return 0;
    return int32_t(Gain24(level) >> shift);
}

SndReal GainToDecibel(SndReal gain)
{
    const double value = double(gain) * 100.0 / 65536.0;
    const double* g = T().percent;
    if (value >= g[0]) return 0;
    if (value <= g[127]) return SND_C_Silence;
    int low = 0, high = 127;  // g[low] > value >= g[high]
    // The breakpoints fall as the index rises, so the search closes in on the segment around
    // value. A gain of 32768 (50 percent) ends at low = 8 and interpolates to about -6.03 dB.
    while (high - low > 1)
    {
        const int mid = (low + high) / 2;
        (g[mid] > value ? low : high) = mid;
    }
    const double level = -0.734375 * (low + (g[low] - value) / (g[low] - g[low + 1]));
    const SndReal out = SndReal(std::lround(level * 65536.0));
    return out < SND_C_Silence ? SND_C_Silence : out;
}

SndReal GetFadeCurveLevel(SndReal progress, int32_t curve)
{
    if (curve < 0 || curve >= kCurves) return SND_C_Silence;
    // 512 progress units share one entry, so 0.5 reads entry 64; 1.0 would give 128, past the end,
    // and is pinned to 127.
    int32_t index = progress >= SND_C_RealOne ? 127 : progress >> 9;
    if (index < 0) index = 0;
    return T().curves[curve][index];
}

// Blends linear gains, not decibels. A falling fade reads the curve backwards, with the weight
// applied to the start level. Curve 0 halfway from silence to 0 dB has weight 65/128 and returns
// about -5.9 dB.
SndReal FadeLevel(SndReal progress, int32_t curve, SndReal start, SndReal end)
{
    if (start == end) return end;
    const bool rising = start < end;
    const SndReal weight = DecibelToGain(GetFadeCurveLevel(rising ? progress : SND_C_RealOne - progress, curve));
    const SndReal ga = DecibelToGain(start);
    const SndReal gb = DecibelToGain(end);
    int64_t gain = rising ? ga + (int64_t(weight) * (gb - ga) >> 16) : gb + (int64_t(weight) * (ga - gb) >> 16);
    if (gain < 0) gain = 0;
    // Start or end levels above 0 dB convert to gains over 1.0, so the result is capped at 0 dB.
    if (gain > SND_C_RealOne) gain = SND_C_RealOne;
    return GainToDecibel(SndReal(gain));
}

void SeedSoundRandom()
{
    CRT_srand(unsigned(OS_GetTime()));
}

SndReal GetSoundRandom(SndReal maximum)
{
    // Both operands are shifted alike, so their ratio is a 16.16 fraction from 0 to 1.0 inclusive.
    // The quick multiply then ignores the low 8 bits of maximum, so a maximum below 256 yields 0.
    const SndReal unit = SND_fn_rDivRealRealSnd(CRT_rand() << 16, CRT_RAND_MAX << 16);
    return SND_fn_rMulRealRealQuickSnd(unit, maximum);
}
