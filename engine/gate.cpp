/*
 * Turns attack, release, RMS and hold times in milliseconds into per-sample values at a sample
 * rate. It also keeps the gate's threshold and resting state.
 */
#include "engine/gate.h"

#include <cmath>

#include "engine/portable_math.h"

namespace dynamics {

namespace {

// ln 10 / 20 as the gate has always used it; one digit off the filters' rounding.
constexpr double kDbToAmplitude = 0.11512925464970228;

// For example, 1 ms at 44100 Hz gives exp(-1/44.1), about 0.9776.
double SmoothingCoefficient(double timeMs, double sampleRate) {
  return pmath::Exp(-1000.0 / (timeMs * sampleRate));
}

}  // namespace

EnvelopeDetector::EnvelopeDetector(double timeMs, double sampleRate)
    : sampleRate_(sampleRate),
      timeMs_(timeMs),
      coefficient_(SmoothingCoefficient(timeMs, sampleRate)) {}

void EnvelopeDetector::SetTimeMs(double ms) {
  timeMs_ = ms;
  RecomputeCoefficient();
}

void EnvelopeDetector::SetSampleRate(double hz) {
  sampleRate_ = hz;
  RecomputeCoefficient();
}

// Both setters come through here, so the coefficient always matches the current time and rate.
void EnvelopeDetector::RecomputeCoefficient() {
  coefficient_ = SmoothingCoefficient(timeMs_, sampleRate_);
}

AttackReleaseEnvelope::AttackReleaseEnvelope(double attackMs, double releaseMs, double sampleRate)
    : attack_(attackMs, sampleRate), release_(releaseMs, sampleRate) {}

void AttackReleaseEnvelope::SetSampleRate(double hz) {
  attack_.SetSampleRate(hz);
  release_.SetSampleRate(hz);
}

Gate::Gate(double attackMs, double releaseMs, double sampleRate)
    : AttackReleaseEnvelope(attackMs, releaseMs, sampleRate) {}

void Gate::SetThresholdDb(double db) {
  thresholdDb_ = db;
  // exp(db·ln10/20), so -20 dB gives 0.1.
  linearThreshold_ = pmath::Exp(db * kDbToAmplitude);
}

// Unlike ClearRuntimeState, this also forgets the hold settings.
void Gate::ResetRuntime() {
  ClearRuntimeState();
  holdMs_ = 0.0;
  holdLength_ = 0;
}

void Gate::ClearRuntimeState() {
  envelope_ = kRestingLevel;
  holdCounter_ = 0;
}

void Gate::SetHold(double ms, int32_t lengthSamples) {
  // The counter restarts only when the hold time changes, not when only the length does.
  if (ms != holdMs_) holdCounter_ = 0;
  holdMs_ = ms;
  holdLength_ = lengthSamples;
}

RmsGate::RmsGate() : Gate(1.0, 100.0, 44100.0), rms_(5.0, 44100.0) {}

void RmsGate::SetSampleRate(double hz) {
  Gate::SetSampleRate(hz);
  rms_.SetSampleRate(hz);
}

void RmsGate::ClearRuntimeState() {
  Gate::ClearRuntimeState();
  meanSquare_ = kRestingLevel;
}

void RmsGate::SetHoldMs(double ms) {
  // Truncated to whole samples: 10 ms at 44100 Hz gives 441.
  SetHold(ms, static_cast<int32_t>(std::trunc(rms_.SampleRate() * ms * 0.001)));
}

}  // namespace dynamics
