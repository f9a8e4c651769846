/*
 * Exercises a stereo biquad whose frequency glides toward its target by one step per setter call
 * or processed frame. Each step keeps 0.99 of the current state and adds 0.01 of the target.
 * MakeSettled builds filters with no glide left, so their coefficients can be checked against
 * fixed reference designs. The other tests watch the glide, the Q derived from slope and gain,
 * when coefficients are recomputed, and how the two channels share coefficients but keep separate
 * memories; frame-by-frame and run processing must agree bit for bit.
 */
#include "engine/stereo_biquad.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Coefficients = StereoBiquad::Coefficients;

// Configured in the engine's order (Q derived from the slope at 0 dB, gain set afterwards),
// then jumped straight to the targets instead of gliding there.
StereoBiquad MakeSettled(BiquadType type, double hz, double gainDb, double slope,
                         int32_t rate = 44100) {
  StereoBiquad filter;
  filter.SetType(type);
  filter.SetFrequency(hz);
  filter.SetGainDb(0.0);
  filter.SetSlope(slope);
  filter.SetGainDb(gainDb);
  filter.SetSampleRate(rate);
  // Comes after every setter because setters advance the glide; ClearState is what puts the filter
  // on its targets before the coefficients are computed.
  filter.ClearState();
  filter.ComputeCoefficients();
  return filter;
}

void ExpectNear(const Coefficients& actual, const Coefficients& expected, double tolerance) {
  EXPECT_NEAR(actual.b0, expected.b0, tolerance);
  EXPECT_NEAR(actual.b1, expected.b1, tolerance);
  EXPECT_NEAR(actual.b2, expected.b2, tolerance);
  EXPECT_NEAR(actual.a1, expected.a1, tolerance);
  EXPECT_NEAR(actual.a2, expected.a2, tolerance);
}

// Exact equality of all five fields, for checks that need identical coefficients rather than close
// ones; a NaN field would make two otherwise equal sets compare unequal.
bool operator==(const Coefficients& x, const Coefficients& y) {
  return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

TEST(StereoBiquadTest, CoefficientsMatchReferenceDesigns) {
  const struct {
    const char* name;
    BiquadType type;
    double hz, gainDb, slope;
    Coefficients expected;
  } cases[] = {
      {"high-pass 1 kHz",
       BiquadType::HighPass,
       1000.0,
       0.0,
       1.0,
       {0.9041522, -1.8083044, 0.9041522, -1.7990964, 0.8175124}},
      {"high shelf 12 kHz 0 dB",
       BiquadType::HighShelf,
       12000.0,
       0.0,
       0.2,
       {1.0, 0.1079288, -0.2205487, 0.1079288, -0.2205487}},
      {"high shelf 12 kHz -6 dB",
       BiquadType::HighShelf,
       12000.0,
       -6.0,
       0.2,
       {0.7212537, 0.1739341, -0.1458982, -0.0258258, -0.2248846}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tolerance matches the seven decimal places the reference values are given to, at the
    // default rate of 44100.
    ExpectNear(MakeSettled(c.type, c.hz, c.gainDb, c.slope).coefficients(), c.expected, 1e-7);
  }

  // A flat shelf must be an exact identity, not merely close to one.
  const Coefficients flat = MakeSettled(BiquadType::HighShelf, 12000.0, 0.0, 0.2).coefficients();
  EXPECT_EQ(flat.b0, 1.0);
  // With b0 at 1 and the numerator equal to the denominator, the transfer function is exactly 1,
  // e.g. b1 = a1 = 0.1079288 in the table above.
  EXPECT_EQ(flat.b1, flat.a1);
  EXPECT_EQ(flat.b2, flat.a2);
}

TEST(StereoBiquadTest, TypesOutsideTheEnumerationComputeAsPeaking) {
  const StereoBiquad peaking = MakeSettled(BiquadType::Peaking, 3000.0, 6.0, 0.5);
  // Integers treated as outside BiquadType; both the coefficients and the target Q must equal the
  // peaking filter's exactly.
  for (const int32_t value : {-1, 9, 42}) {
    SCOPED_TRACE(value);
    const StereoBiquad unknown = MakeSettled(static_cast<BiquadType>(value), 3000.0, 6.0, 0.5);
    EXPECT_TRUE(unknown.coefficients() == peaking.coefficients());
    EXPECT_EQ(unknown.TargetQ(), peaking.TargetQ());
  }
}

TEST(StereoBiquadTest, SetSlopeDerivesQFromTheTargetGain) {
  // Square root of the cookbook's A: 10^(dB/80) for peaking and shelves, 10^(dB/40) for the
  // band kinds, 1 for low- and high-pass. Slopes of 0 and below count as 0.1.
  const struct {
    BiquadType type;
    double gainDb, slope, aRoot, effectiveSlope;
  } cases[] = {
      {BiquadType::HighPass, 6.0, 1.0, 1.0, 1.0},
      {BiquadType::LowPass, -9.0, 0.5, 1.0, 0.5},
      {BiquadType::HighShelf, 0.0, 0.2, 1.0, 0.2},
      {BiquadType::HighShelf, 6.0, 0.5, std::pow(10.0, 6.0 / 80.0), 0.5},
      {BiquadType::LowShelf, -12.0, 0.7, std::pow(10.0, -12.0 / 80.0), 0.7},
      {BiquadType::Peaking, 3.0, 2.0, std::pow(10.0, 3.0 / 80.0), 2.0},
      {BiquadType::Notch, 6.0, 0.5, std::pow(10.0, 6.0 / 40.0), 0.5},
      {BiquadType::BandPassPeak, -6.0, 0.5, std::pow(10.0, -6.0 / 40.0), 0.5},
      {BiquadType::HighShelf, 0.0, 0.0, 1.0, 0.1},
      {BiquadType::HighShelf, 0.0, -2.0, 1.0, 0.1},
      {BiquadType::Notch, 6.0, -0.5, std::pow(10.0, 6.0 / 40.0), 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << ", " << c.gainDb
                                    << " dB, slope " << c.slope);
    StereoBiquad filter;
    filter.SetType(c.type);
    // Gain is set before the slope here, so SetSlope must derive Q from this target gain.
    filter.SetGainDb(c.gainDb);
    filter.SetSlope(c.slope);
    // For a high-pass at slope 1, aRoot is 1 and the sum is 2 * 0 + 2, giving 1/sqrt(2); at slope
    // 0.5 it is 2 * 1 + 2 = 4, giving Q 0.5.
    const double expected =
        1.0 / std::sqrt((1.0 / c.aRoot + c.aRoot) * (1.0 / c.effectiveSlope - 1.0) + 2.0);
    EXPECT_NEAR(filter.TargetQ(), expected, 1e-12);
  }
  StereoBiquad hpf;
  hpf.SetType(BiquadType::HighPass);
  hpf.SetSlope(1.0);
  EXPECT_EQ(hpf.TargetQ(), 0.7071067811865475);
}

TEST(StereoBiquadTest, EachSetterAdvancesTheGlideByOneStep) {
  StereoBiquad filter;  // frequency state 1000
  filter.SetFrequency(12000.0);
  EXPECT_DOUBLE_EQ(filter.FrequencyState(), 1110.0);
  filter.SetGainDb(0.0);
  // The second step from 1110 gives 120 + 1098.9 = 1218.9, so a gain setter moves the frequency
  // glide too.
  EXPECT_DOUBLE_EQ(filter.FrequencyState(), 12000.0 * 0.01 + 1110.0 * 0.99);
  EXPECT_EQ(filter.CurrentFrequency(), filter.FrequencyState());
}

TEST(StereoBiquadTest, ProcessingGlidesOneStepPerFrameUntilSettled) {
  StereoBiquad filter = MakeSettled(BiquadType::HighPass, 1000.0, 0.0, 1.0);
  filter.SetFrequency(2000.0);
  double left = 0.0, right = 0.0;
  for (int frame = 1; frame <= 100; ++frame) {
    filter.ProcessStereo(left, right);
    // SetFrequency already took one step (1000 to 1010), so after frame k the gap to 2000 is 1000
    // * 0.99^(k+1); after frame 1 the state is 2000 - 980.1 = 1019.9.
    ASSERT_NEAR(filter.FrequencyState(), 2000.0 - 1000.0 * std::pow(0.99, frame + 1), 1e-9)
        << "frame " << frame;
  }
  // 3100 frames in all leave a gap of about 1000 * 0.99^3101, far below the 1e-6 tolerance.
  for (int frame = 0; frame < 3000; ++frame)
    filter.ProcessStereo(left, right);
  const double settled = filter.FrequencyState();
  EXPECT_NEAR(settled, 2000.0, 1e-6);
  filter.ProcessStereo(left, right);
  EXPECT_EQ(filter.FrequencyState(), settled);  // the glide has stopped, not crept on

  // Recomputed along the way: within the 1e-4 tolerance of a direct design at 2 kHz.
  ExpectNear(filter.coefficients(),
             MakeSettled(BiquadType::HighPass, 2000.0, 0.0, 1.0).coefficients(), 1e-4);
}

TEST(StereoBiquadTest, ARunGivesFrameByFrameResultsBitForBitAcrossTheEndOfAGlide) {
  StereoBiquad byFrame = MakeSettled(BiquadType::HighPass, 1000.0, 0.0, 1.0);
  byFrame.SetFrequency(2000.0);
  // Copied after SetFrequency, so both filters start from the same state one glide step in.
  StereoBiquad byRun = byFrame;
  // Runs of 64 over a glide that settles part way through one of them, then settled runs.
  std::vector<double> left(64), right(64);
  uint32_t seed = 1;
  for (int run = 0; run < 80; ++run) {
    for (int j = 0; j < 64; ++j) {
      // A linear congruential generator: seed >> 8 keeps 24 bits (0 to 16777215), which divided by
      // 8388608 and less 1 lies in [-1, 1). The right channel is a scaled negative copy, so the
      // two channels differ.
      seed = seed * 1664525u + 1013904223u;
      left[j] = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
      right[j] = left[j] * -0.5;
    }
    std::vector<double> runLeft = left, runRight = right;
    byRun.ProcessRun(runLeft.data(), runRight.data(), 64);
    for (int j = 0; j < 64; ++j) {
      byFrame.ProcessStereo(left[j], right[j]);
      // Compared as bit patterns, so even a last-bit or sign-of-zero difference fails.
      ASSERT_EQ(std::bit_cast<uint64_t>(runLeft[j]), std::bit_cast<uint64_t>(left[j])) << run;
      ASSERT_EQ(std::bit_cast<uint64_t>(runRight[j]), std::bit_cast<uint64_t>(right[j])) << run;
    }
  }
  EXPECT_EQ(byRun.FrequencyState(), byFrame.FrequencyState());
}

TEST(StereoBiquadTest, AdvanceRecomputesOnlyBeyondItsTolerances) {
  StereoBiquad filter = MakeSettled(BiquadType::HighPass, 1000.0, 0.0, 1.0);
  filter.Advance();  // uses up the forced recomputation
  const Coefficients before = filter.coefficients();

  filter.SetFrequency(1000.05);  // one step moves 0.0005 Hz, far inside 1e-4 relative
  // The step is too small to trigger a recomputation, so the coefficients must stay identical to
  // the last bit.
  EXPECT_TRUE(filter.coefficients() == before);

  filter.SetSampleRate(48000);  // a new rate always recomputes
  EXPECT_FALSE(filter.coefficients() == before);
}

TEST(StereoBiquadTest, ChannelsShareCoefficientsButNotMemories) {
  // A high-pass removes DC and passes the Nyquist tone with unit gain.
  StereoBiquad filter = MakeSettled(BiquadType::HighPass, 1000.0, 0.0, 1.0);
  double left = 0.0, right = 0.0;
  // Left carries DC and right alternates +1 and -1 at the Nyquist rate. After 3000 frames the
  // start-up transient has died away, leaving 0 on the left and the unchanged tone on the right.
  // If the channels shared memories, each input would leak into the other's output.
  for (int frame = 0; frame < 4000; ++frame) {
    const double nyquist = frame % 2 == 0 ? 1.0 : -1.0;
    left = 1.0;
    right = nyquist;
    filter.ProcessStereo(left, right);
    if (frame >= 3000) {
      ASSERT_NEAR(left, 0.0, 1e-9) << "frame " << frame;
      ASSERT_NEAR(right, nyquist, 1e-9) << "frame " << frame;
    }
  }
}

TEST(StereoBiquadTest, ClearMemoriesLeavesGlideAndCoefficientsAlone) {
  StereoBiquad filter = MakeSettled(BiquadType::HighShelf, 12000.0, -6.0, 0.2);
  filter.SetFrequency(6000.0);
  double left = 0.0, right = 0.0;
  for (int frame = 0; frame < 50; ++frame) {
    // Fifty frames of differing sines leave both memories non-zero while the glide toward 6000 Hz
    // is still under way.
    left = std::sin(0.3 * frame);
    right = std::cos(0.7 * frame);
    filter.ProcessStereo(left, right);
  }
  const Coefficients coefficients = filter.coefficients();
  const double frequencyState = filter.FrequencyState();

  filter.ClearMemories();
  EXPECT_TRUE(filter.coefficients() == coefficients);
  EXPECT_EQ(filter.FrequencyState(), frequencyState);
  // With memories and input all zero, every output must be exactly zero; any memory left behind
  // would show through.
  for (int frame = 0; frame < 10; ++frame) {
    left = right = 0.0;
    filter.ProcessStereo(left, right);
    ASSERT_EQ(left, 0.0);
    ASSERT_EQ(right, 0.0);
  }
}

}  // namespace
