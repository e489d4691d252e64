// Sound maths: fixed point, levels, fade curves, distance law, doppler, pan
// and Dolby angles.

#include "sound/SNDmaths.h"

#include "platform/crt/CRTrand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// SndReal is 16.16 fixed point, so 1.0 is 65536 raw and 0.5 is 32768.
constexpr double kOne = 65536.0;

double Db(SndReal level)
{
    return level / kOne;
}

// Rounds to the nearest raw step instead of truncating, so negative and positive inputs behave
// alike; -0.734375 becomes exactly -48128.
SndReal R(double value)
{
    return SndReal(std::lround(value * kOne));
}

// The product as 16-bit halves of the magnitudes, as the engine defines it.
int32_t HalvesProduct(int32_t a, int32_t b)
{
    // Negating in unsigned arithmetic keeps INT32_MIN defined: its magnitude comes out as
    // 0x80000000, where -a would overflow.
    const uint32_t ua = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
    const uint32_t ub = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
    const uint32_t alo = ua & 0xFFFF, ahi = ua >> 16, blo = ub & 0xFFFF, bhi = ub >> 16;
    // Sums wrap modulo 2^32, so bits above the result are dropped, not saturated. For -3.0 x 0.5,
    // ahi is 3 and blo 0x8000, so only ahi * blo counts: 0x18000, or 1.5, negated on the next
    // line. Because the shift works on magnitudes, small negative products round toward zero.
    uint32_t r = ((alo * blo) >> 16) + ((ahi * bhi) << 16) + alo * bhi + ahi * blo;
    if ((a < 0) != (b < 0)) r = 0u - r;
    return int32_t(r);
}

// The default roll-off is shared by the whole process, so it is saved here and put back on scope
// exit, also when a failed ASSERT returns early.
struct RollOffGuard
{
    SND_tdst_RollOff saved;
    RollOffGuard() { SND_fn_vGetDefaultRollOff(&saved); }
    ~RollOffGuard() { SND_fn_vSetDefaultRollOff(&saved); }
};
}  // namespace

TEST(SoundMaths, DecibelsToGainAtTheBreakpoints)
{
    struct Case
    {
        double db, gain, tolerance;
    };
    // A tolerance of 0.0 demands an exact zero gain: -92.53125 dB must already be fully silent,
    // not just very quiet.
    const Case cases[] = {{0.0, 1.0, 1e-4},       {-0.734375, 0.91891, 1e-4}, {-92.53125, 0.0, 0.0},
                          {-96.0, 0.0, 0.0},      {-6.02, 0.5, 2e-3},         {-20.0, 0.1, 1e-3}};
    for (const Case& c : cases)
        EXPECT_NEAR(DecibelToGain(R(c.db)) / kOne, c.gain, c.tolerance) << c.db << " dB";
    EXPECT_EQ(128, DecibelToGainScaled(0, 8));
    EXPECT_GT(DecibelToGain(R(1.0)), SND_C_RealOne) << "above 0 dB the first segment continues";
}

TEST(SoundMaths, GainBackToDecibelsAndFades)
{
    for (double db : {0.0, -3.0, -12.5, -40.0})
        EXPECT_NEAR(Db(GainToDecibel(DecibelToGain(R(db)))), db, 0.05) << db;
    EXPECT_EQ(SND_C_Silence, GainToDecibel(0));
    // A fade between equal levels is the level; a linear-gain fade halfway
    // from silence to 0 dB sits at half the gain.
    EXPECT_EQ(R(-10), FadeLevel(R(0.3), 0, R(-10), R(-10)));
    // Progress 0.5 picks entry 64 of 128, and curve 0 holds (index + 1) / 128 as gain, hence
    // 65/128 or about -5.89 dB, not exactly half.
    EXPECT_NEAR(Db(FadeLevel(R(0.5), 0, SND_C_Silence, 0)), 20 * std::log10(65.0 / 128), 0.1);
    // A falling fade reads the curve from the other end: progress 0.25 leaves 0.75, entry 96, gain
    // 97/128.
    EXPECT_NEAR(Db(FadeLevel(R(0.25), 0, 0, SND_C_Silence)), 20 * std::log10(97.0 / 128), 0.1);
    EXPECT_NEAR(Db(FadeLevel(SND_C_RealOne, 3, SND_C_Silence, 0)), 20 * std::log10(127.0 * 127 / 128 / 128), 0.01)
        << "the curve's last entry";
}

TEST(SoundMaths, FadeCurvesHoldTheirShapes)
{
    // A curve has 128 entries across 0 to 1.0, so one entry spans 65536 / 128 = 512 raw, which is
    // index << 9.
    auto gain = [](int curve, int index) {
        return DecibelToGain(GetFadeCurveLevel(SndReal(index << 9), curve)) / kOne;
    };
    struct Case
    {
        int curve;
        double g16, g32, g64, g96, g127, tolerance;
    };
    // Both curves are S-shaped and pass near half gain at entry 64; curve 9 is the steeper, lower
    // at 16 and higher at 96.
    const Case cases[] = {{8, 0.0374, 0.1278, 0.5065, 0.8787, 0.9988, 0.012},
                          {9, 0.0199, 0.0911, 0.5081, 0.9153, 0.9995, 0.015}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(gain(c.curve, 16), c.g16, c.tolerance) << c.curve;
        EXPECT_NEAR(gain(c.curve, 32), c.g32, c.tolerance) << c.curve;
        EXPECT_NEAR(gain(c.curve, 64), c.g64, c.tolerance) << c.curve;
        EXPECT_NEAR(gain(c.curve, 96), c.g96, c.tolerance) << c.curve;
        EXPECT_NEAR(gain(c.curve, 127), c.g127, c.tolerance) << c.curve;
    }
    for (int curve = 2; curve < 12; ++curve) EXPECT_EQ(SND_C_Silence, GetFadeCurveLevel(0, curve)) << curve;
    EXPECT_NEAR(gain(0, 6), 7.0 / 128, 1e-3);
    EXPECT_NEAR(Db(GetFadeCurveLevel(0, 1)), -95.25, 1e-3);
    EXPECT_EQ(GetFadeCurveLevel(SND_C_RealOne * 4, 3), GetFadeCurveLevel(127 << 9, 3)) << "past 1.0 is the last";
    // Curves are numbered 0 to 11; 12 is the first number past them and must answer silence.
    EXPECT_EQ(SND_C_Silence, GetFadeCurveLevel(R(0.5), 12));
    EXPECT_EQ(GetFadeCurveLevel(0, 0), GetFadeCurveLevel(-SND_C_RealOne, 0)) << "negative progress";
}

TEST(SoundMaths, DistanceLawAndRollOff)
{
    RollOffGuard guard;
    const SND_tdst_RollOff def = {R(1), SND_C_MinusOne, SND_C_MinusOne, SND_C_MinusOne};
    SND_fn_vSetDefaultRollOff(&def);
    struct Case
    {
        double distance, db, tolerance;
    };
    // Full level up to the saturation distance of 1, then 20 * log10(1 / distance): -6.02 dB at 2,
    // -20 dB at 10.
    const Case law[] = {{0.5, 0, 0}, {1.0, 0, 0}, {2.0, -6.02, 0.1}, {10.0, -20.0, 0.1}, {100.0, -40.0, 0.1}};
    for (const Case& c : law) EXPECT_NEAR(Db(SND_fn_rDistanceToVolume(R(c.distance))), c.db, c.tolerance) << c.distance;

    // The law holds up to 10, then the gain falls linearly to silence at 20. At 15 half of gain
    // 0.1 is left, 0.05 or 6.4 steps of 128, and entry 6 of curve 0 is 7/128.
    const SND_tdst_RollOff linear = {R(1), SND_C_MinusOne, R(10), R(20)};
    const Case transit[] = {{10.0, -20.0, 0.2}, {15.0, 20 * std::log10(7.0 / 128), 0.01}, {20.0, -96, 0}, {50.0, -96, 0}};
    for (const Case& c : transit)
        EXPECT_NEAR(Db(SND_fn_rDistanceToVolumeEx(R(c.distance), &linear)), c.db, c.tolerance) << c.distance;

    const SND_tdst_RollOff clamped = {R(1), R(4), SND_C_MinusOne, SND_C_MinusOne};
    EXPECT_EQ(SND_fn_rDistanceToVolumeEx(R(4), &clamped), SND_fn_rDistanceToVolumeEx(R(400), &clamped));
    const SND_tdst_RollOff zero = {0, SND_C_MinusOne, SND_C_MinusOne, SND_C_MinusOne};
    EXPECT_EQ(SND_C_Silence, DistanceLaw(R(3), 0));
    EXPECT_EQ(0, SND_fn_rDistanceToVolumeEx(-R(1), &zero));

    // Out-of-range values come back normalised: the negative saturation distance as 0.5, the clamp
    // of 0.1 as none because it is below that 0.5, and the -2 transit as SND_C_MinusOne.
    const SND_tdst_RollOff defaults = {-2 * SND_C_RealOne, R(0.1), -2 * SND_C_RealOne, -2 * SND_C_RealOne};
    SND_fn_vSetDefaultRollOff(&defaults);
    SND_tdst_RollOff got;
    SND_fn_vGetDefaultRollOff(&got);
    EXPECT_EQ(SND_C_RealOne / 2, got.r_DistSatur);
    EXPECT_EQ(SND_C_MinusOne, got.r_DistClamp) << "a clamp below DistSatur is none";
    EXPECT_EQ(SND_C_MinusOne, got.r_TransitLinear);
}

TEST(SoundMaths, DopplerPanAndDolby)
{
    const SND_tdst_Vector origin = {0, 0, 0}, source = {R(10), 0, 0}, towards = {R(-50), 0, 0};
    SND_fn_vSetDopplerFactor(0);
    EXPECT_EQ(SND_C_RealOne, SND_fn_rDopplerPitch(&source, &towards, &origin, &origin));
    EXPECT_EQ(0, SND_fn_rGetDopplerFactor());
    SND_fn_vSetDopplerFactor(SND_C_RealOne);
    EXPECT_EQ(SND_C_RealOne, SND_fn_rGetDopplerFactor());
    EXPECT_GT(SND_fn_rDopplerPitch(&source, &towards, &origin, &origin), SND_C_RealOne) << "approaching is higher";
    // The factor is global, so it is left at 0, which gives a pitch of exactly 1.0.
    SND_fn_vSetDopplerFactor(0);

    SndReal left = 0, right = 0;
    SND_fn_vVolPanToVolLR(0, 0, 0, &left, &right);
    EXPECT_EQ(0, left);
    EXPECT_EQ(SND_C_Silence, right);
    // Pan runs from 0 (left) to 128 (right). At the centre, 64, both sides keep the full level
    // with no centre attenuation; at 32 the right side gets 32/64 of the gain, -6.02 dB.
    SND_fn_vVolPanToVolLR(R(-3), 64, 0, &left, &right);
    EXPECT_EQ(R(-3), left);
    EXPECT_EQ(R(-3), right);
    SND_fn_vVolPanToVolLR(0, 32, 0, &left, &right);
    EXPECT_NEAR(Db(right), -6.02, 0.005);

    const SND_tdst_Vector side = {0, R(1), 0}, front = {R(1), 0, 0};
    const SND_tdst_Vector onRight = {0, R(5), 0}, onLeft = {0, R(-5), 0}, ahead = {R(5), 0, 0};
    EXPECT_EQ(128, SND_fn_ucPositionToPan(&onRight, &origin, nullptr, &side));
    EXPECT_EQ(0, SND_fn_ucPositionToPan(&onLeft, &origin, nullptr, &side));
    EXPECT_EQ(64, SND_fn_ucPositionToPan(&ahead, &origin, nullptr, &side));
    EXPECT_EQ(64, SND_fn_ucPositionToPan(&origin, &origin, nullptr, &side)) << "at the listener";
    EXPECT_EQ(0, SND_fn_ucPositionToDolby(&ahead, &origin, &front));

    struct Angle
    {
        int a, b, expected;
    };
    // Dolby angles span 720 degrees: the result is b or b + 360, whichever lies nearer to a around
    // that circle. From 10, 710 is 20 away but 350 is 340 away, so 710 wins.
    const Angle angles[] = {{700, 10, 10}, {10, 350, 710}, {0, 90, 90}, {360, 0, 360}};
    for (const Angle& c : angles) EXPECT_EQ(c.expected, SND_fn_lSoundAngleToDolbyAngle(c.a, c.b)) << c.a << "," << c.b;
    EXPECT_NEAR(SND_fn_fGetDolbyLtCoef(0), std::sqrt(0.5), 1e-6);
    // The coefficient changes sign after a full turn, so 10 and 370 degrees are not
    // interchangeable.
    EXPECT_FLOAT_EQ(-SND_fn_fGetDolbyRtCoef(10), SND_fn_fGetDolbyRtCoef(370));
}

TEST(SoundMaths, FixedPointProducts)
{
    std::mt19937 random(62);
    // The full integer range makes most products overflow, so the wrapping is compared as well as
    // the ordinary results.
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 100000; ++i)
    {
        const int32_t a = any(random), b = any(random);
        ASSERT_EQ(HalvesProduct(a, b), SND_fn_rMulRealRealSnd(a, b)) << a << " x " << b;
    }
    EXPECT_EQ(R(-1.5), SND_fn_rMulRealRealSnd(R(-3), R(0.5)));
    EXPECT_EQ(R(6), SND_fn_rMulRealRealQuickSnd(R(2), R(3)));
    EXPECT_EQ(R(2.5), SND_fn_rDivRealRealSnd(R(5), R(2)));
    EXPECT_EQ(INT32_MAX, SND_fn_rDivRealRealSnd(R(5), 0)) << "no trap on zero";
    EXPECT_EQ(R(2.5), SND_fn_rDivRealRealQuickSnd(R(5), R(2)));
    // The quick division answers 0 for a zero divisor where the exact one answers INT32_MAX, so
    // the two cannot be swapped freely.
    EXPECT_EQ(0, SND_fn_rDivRealRealQuickSnd(R(5), 0));

    SND_tdst_Vector v = {R(3), R(4), 0};
    // The pseudo norm is an estimate: 4 + 3 / 2 = 5.5 where the true length is 5. It is exact
    // along a single axis.
    EXPECT_EQ(R(5.5), SND_fn_rPseudoNormeVectorSnd(&v));
    v = {0, 0, R(2)};
    EXPECT_EQ(R(2), SND_fn_rPseudoNormeVectorSnd(&v));
    const SND_tdst_Vector x = {R(1), 0, 0}, y = {0, R(1), 0};
    SND_tdst_Vector z;
    SND_fn_vProduitVectorSnd(&x, &y, &z);
    EXPECT_EQ(R(1), z.z);

    SndReal high = 0, low = 0;
    // The negative low value checks that its sign survives and does not disturb the high one.
    SND_fn_vSndRealTwinToSndReal(SND_fn_rtSndRealToSndRealTwin(R(2.5), R(-1.25)), &high, &low);
    EXPECT_EQ(R(2.5), high);
    EXPECT_EQ(R(-1.25), low);
}

TEST(SoundMaths, RandomStaysWithinItsMaximum)
{
    CRT_srand(7);
    for (int i = 0; i < 1000; ++i)
    {
        const SndReal r = GetSoundRandom(R(3));
        ASSERT_GE(r, 0);
        ASSERT_LE(r, R(3));
    }
    // Seed 1 is what C's rand starts from without a call to srand, so later tests do not inherit
    // seed 7.
    CRT_srand(1);
}
