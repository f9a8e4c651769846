/*
 * Computes and applies the coefficients of one second-order filter shared by a stereo pair. Design
 * turns cosine, sine, alpha and gain into raw coefficients for each filter type, and
 * ComputeCoefficients divides them by a0. Each setter stores a target and calls Advance. Advance
 * steps the three smoothers once and recomputes only when Q, frequency, gain or rate has moved
 * past a tolerance, or when force_ is set. ProcessRun steps frame by frame while a glide is under
 * way, then finishes the run with fixed coefficients.
 */
#include "engine/stereo_biquad.h"

#include <cmath>

#include "engine/portable_math.h"

namespace {

// exp(dB × ln 10 / 40) is the cookbook's A, 10^(dB / 40); exp(dB × ln 10 / 20) is the
// amplitude gain. Both literals are kept exactly as the tuned filters were computed with.
constexpr double kDbToShelfAmplitude = 0.057564627324851146;
constexpr double kDbToAmplitude = 0.11512925464970229;
constexpr double kTwoPi = 6.283185307179586;

struct RawCoefficients {
  double b0, b1, b2, a0, a1, a2;
};

// Every type but the two shelves and Peaking shares the low-pass denominator, so only the
// numerator differs between them.
RawCoefficients Design(BiquadType type, double c, double s, double alpha, double gainDb) {
  const double lowPassA0 = 1.0 + alpha;
  const double lowPassA1 = -2.0 * c;
  const double lowPassA2 = 1.0 - alpha;
  switch (type) {
    case BiquadType::LowPass:
      return {(1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, lowPassA0, lowPassA1, lowPassA2};
    case BiquadType::HighPass:
      return {(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, lowPassA0, lowPassA1, lowPassA2};
    case BiquadType::BandPassSkirt:
      return {s / 2.0, 0.0, -s / 2.0, lowPassA0, lowPassA1, lowPassA2};
    case BiquadType::BandPassPeak:
      return {alpha, 0.0, -alpha, lowPassA0, lowPassA1, lowPassA2};
    case BiquadType::Notch:
      return {1.0, -2.0 * c, 1.0, lowPassA0, lowPassA1, lowPassA2};
    case BiquadType::AllPass:
      return {1.0 - alpha, -2.0 * c, 1.0 + alpha, lowPassA0, lowPassA1, lowPassA2};
    case BiquadType::LowShelf: {
      const double A = pmath::Exp(gainDb * kDbToShelfAmplitude);
      const double q = 2.0 * std::sqrt(A) * alpha;
      return {A * ((A + 1.0) - (A - 1.0) * c + q), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
              A * ((A + 1.0) - (A - 1.0) * c - q), (A + 1.0) + (A - 1.0) * c + q,
              -2.0 * ((A - 1.0) + (A + 1.0) * c),  (A + 1.0) + (A - 1.0) * c - q};
    }
    case BiquadType::HighShelf: {
      const double A = pmath::Exp(gainDb * kDbToShelfAmplitude);
      const double q = 2.0 * std::sqrt(A) * alpha;
      return {A * ((A + 1.0) + (A - 1.0) * c + q), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
              A * ((A + 1.0) + (A - 1.0) * c - q), (A + 1.0) - (A - 1.0) * c + q,
              2.0 * ((A - 1.0) - (A + 1.0) * c),   (A + 1.0) - (A - 1.0) * c - q};
    }
    case BiquadType::Peaking:
    default: {  // values outside the enumeration compute as Peaking
      const double A = pmath::Exp(gainDb * kDbToShelfAmplitude);
      return {1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A,
              1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A};
    }
  }
}

}  // namespace

StereoBiquad::StereoBiquad() {
  // The smoothers settle on the default targets before the first coefficients are computed from
  // those same values.
  ClearState();
  ComputeCoefficients();
}

void StereoBiquad::SetFrequency(double hz) {
  targetFrequency_ = hz;
  Advance();
}

void StereoBiquad::SetGainDb(double db) {
  targetGain_ = db;
  Advance();
}

void StereoBiquad::SetSlope(double slope) {
  if (slope <= 0.0) slope = 0.1;
  // The square root of the cookbook's A, not A itself.
  double aRoot = 1.0;
  switch (type_) {
    case BiquadType::LowPass:
    case BiquadType::HighPass:
      break;
    case BiquadType::BandPassSkirt:
    case BiquadType::BandPassPeak:
    case BiquadType::Notch:
    case BiquadType::AllPass:
      aRoot = std::sqrt(pmath::Exp(targetGain_ * kDbToAmplitude));
      break;
    case BiquadType::Peaking:
    case BiquadType::LowShelf:
    case BiquadType::HighShelf:
    default:  // values outside the enumeration count as Peaking
      aRoot = std::sqrt(pmath::Exp(targetGain_ * kDbToShelfAmplitude));
      break;
  }
  // With slope 1 the first term vanishes whatever aRoot is: Q = 1 / sqrt(2), about 0.7071.
  targetQ_ = 1.0 / std::sqrt((1.0 / aRoot + aRoot) * (1.0 / slope - 1.0) + 2.0);
  Advance();
}

void StereoBiquad::SetSampleRate(int32_t rate) {
  sampleRate_ = rate;
  Advance();
}

void StereoBiquad::SetType(BiquadType type) {
  type_ = type;
  ComputeCoefficients();
}

void StereoBiquad::ProcessRun(double* left, double* right, int32_t frames) {
  int32_t j = 0;
  // ProcessStereo advances the smoothers each frame, and this loop stops at the first frame where
  // all three have settled.
  for (; j < frames && Gliding(); ++j)
    ProcessStereo(left[j], right[j]);
  if (j == frames) return;
  Memory memory = memory_;
  for (; j < frames; ++j) {
    const Pair y = memory.Process(Pair{left[j], right[j]}, coefficients_);
    left[j] = y[0];
    right[j] = y[1];
  }
  // Without this write-back the next call would start again from the memories this run began with.
  memory_ = memory;
}

void StereoBiquad::Advance() {
  currentQ_ = q_.Step(targetQ_);
  currentFrequency_ = frequency_.Step(targetFrequency_);
  currentGain_ = gain_.Step(targetGain_);

  // Q and gain use an absolute tolerance, and frequency uses one relative to itself: at 1000 Hz,
  // drifts up to 0.1 Hz keep the old coefficients. The computed values change only on a recompute,
  // so small steps add up until they pass the tolerance.
  const bool unchanged =
      std::fabs(currentQ_ - computedQ_) <= 1e-4 &&
      std::fabs(currentFrequency_ - computedFrequency_) <= currentFrequency_ * 1e-4 &&
      std::fabs(currentGain_ - computedGain_) <= 1e-4 && sampleRate_ == computedSampleRate_;
  if (!force_ && unchanged) return;

  ComputeCoefficients();
  computedQ_ = currentQ_;
  computedFrequency_ = currentFrequency_;
  computedGain_ = currentGain_;
  computedSampleRate_ = sampleRate_;
  force_ = false;
}

void StereoBiquad::ComputeCoefficients() {
  // For example, 1000 Hz at 44100 gives w0 of about 0.1425 radians.
  const double w0 = currentFrequency_ * kTwoPi / static_cast<double>(sampleRate_);
  const double c = pmath::Cos(w0);
  const double s = pmath::Sin(w0);
  const double alpha = s / (2.0 * currentQ_);
  const RawCoefficients raw = Design(type_, c, s, alpha, currentGain_);
  // Dividing by a0 once lets Memory::Process use five coefficients with an implied a0 of 1.
  const double scale = 1.0 / raw.a0;
  coefficients_ = {raw.b0 * scale, raw.b1 * scale, raw.b2 * scale, raw.a1 * scale, raw.a2 * scale};
}

void StereoBiquad::ClearState() {
  ClearMemories();
  currentQ_ = targetQ_;
  currentFrequency_ = targetFrequency_;
  currentGain_ = targetGain_;
  q_.Settle(targetQ_);
  frequency_.Settle(targetFrequency_);
  gain_.Settle(targetGain_);
  computedQ_ = targetQ_;
  computedFrequency_ = targetFrequency_;
  computedGain_ = targetGain_;
  computedSampleRate_ = sampleRate_;
  // ClearState does not recompute the coefficients itself. force_ makes the next Advance recompute
  // them even though the values it compares now match.
  force_ = true;
}

void StereoBiquad::ClearMemories() {
  memory_ = Memory{};
}
