/*
 * Holds the reverb's setup and settings path. OnParamChange only stores values in pending_;
 * ApplySettings later loads them into active_ and pushes them to the pre-delay, filters, late
 * comb/allpass network, gate and early reflections. Prepare sizes every ring and one shared block
 * of late-network storage for a rate. ResetProcessing needs Prepare to succeed, because it carves
 * that block into filter buffers, clears everything and ends with ApplySettings. A density change
 * is not applied at once: ApplySettings starts a fade, and StepDensityFade switches the network
 * while the output is silent, then fades back in.
 */
#include "engine/reverb_engine.h"

#include <algorithm>
#include <cmath>

#include "engine/float_mode.h"
#include "engine/portable_math.h"

namespace {

constexpr double kInputGain = 0.015;

// Ten milliseconds, rounded, never under one frame: 441 at 44.1 kHz, 480 at 48 kHz.
int32_t FadeLengthFor(double sampleRate) {
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(sampleRate * 0.01)));
}

// The smallest ring that holds a read at `longest` samples: a read at delay d takes the
// samples from ceil(d) - 2 to ceil(d) + 1 frames ago.
int32_t RingHolding(double longest) {
  constexpr int32_t kFull = cwaveguide::kRingSize;
  const double needed = std::ceil(std::min(longest, static_cast<double>(kFull))) + 2.0;
  // Doubles up to the first power of two covering ceil(longest) + 2, capped at the full ring: a
  // 0.1 s read at 44.1 kHz needs 4412 and gets 8192, unless the full ring is smaller.
  int32_t size = 1;
  while (size < needed && size < kFull)
    size *= 2;
  return size;
}

// The ring a line needs when its delay stays within [shortest, longest] samples. A delay of 2
// or less reaches the slot written a full ring ago, which only a full ring holds.
int32_t RingFor(double shortest, double longest) {
  return shortest > 2.0 ? RingHolding(longest) : cwaveguide::kRingSize;
}

// Samples of every comb and allpass buffer at the rate, left and right of every pair.
int32_t LateNetworkLength(double sampleRate) {
  int32_t total = 0;
  // The total must equal what ResetProcessing's setup lambda hands out, since that lambda walks
  // lateStorage_ with no bounds check of its own; both use LengthAt with the same nominal lengths,
  // the right side kStereoSpread longer.
  for (const auto* tunings : {kCombTuning.data(), kAllpassTuning.data()}) {
    const int count = tunings == kCombTuning.data() ? kCombCount : kAllpassCount;
    for (int k = 0; k < count; ++k) {
      total += TrimmedLoop::LengthAt(tunings[k].nominalLength, sampleRate) +
               TrimmedLoop::LengthAt(tunings[k].nominalLength + kStereoSpread, sampleRate);
    }
  }
  return total;
}

}  // namespace

ReverbEngine::ReverbEngine() : pending_(EngineSettings{}.ToValues()) {
  // A pre-delay of a few hundredths of a millisecond must not replay the audio of a full ring
  // ago, over a second at the usual rates.
  preDelayLeft_.silenceAhead = true;
  preDelayRight_.silenceAhead = true;
}

void ReverbEngine::OnParamChange(const EngineSettings::Values& values) {
  ScopedFlushToZero ftz;
  pending_.Store(values);
}

bool ReverbEngine::Prepare(double sampleRate) {
  // Setting preparedRate_ to zero first means a failed resize or allocation leaves the engine
  // unprepared, and the next call retries instead of returning early.
  if (sampleRate == preparedRate_) return true;
  preparedRate_ = 0.0;
  const double sr = sampleRate;
  // The pre-delay and the early reflections read silence where a short delay reaches past
  // the newest sample.
  const int32_t preDelayRing = RingHolding(0.1 * sr);
  const int32_t erRing = EarlyReflections::RingFor(0.1 * sr);
  // The output delay starts a reset at 1.5 ms, then swings between 100 and 100 + 0.006 × rate.
  const int32_t outputRing =
      RingFor(std::min(0.0015 * sr, 100.0), std::max(0.0015 * sr, 100.0 + 0.006 * sr));
  if (!preDelayLeft_.Resize(preDelayRing) || !preDelayRight_.Resize(preDelayRing) ||
      !earlyReflections_.Resize(erRing) || !outputDelayLeft_.Resize(outputRing) ||
      !outputDelayRight_.Resize(outputRing)) {
    return false;
  }
  const int32_t late = LateNetworkLength(sr);
  if (late != lateStorageSize_) {
    // The old block is freed before the new one is requested, and the size is zeroed so that a
    // failed allocation leaves size 0 with a null pointer; the parentheses zero-fill the new
    // block.
    lateStorage_.reset();
    lateStorageSize_ = 0;
    lateStorage_.reset(new (std::nothrow) double[late]());
    if (!lateStorage_) return false;
    lateStorageSize_ = late;
  }
  preparedRate_ = sr;
  return true;
}

void ReverbEngine::ResetProcessing(double sampleRate, const EngineSettings::Values& values) {
  ScopedFlushToZero ftz;
  // On failure nothing else changes, not even sampleRate_.
  if (!Prepare(sampleRate)) return;
  sampleRate_ = sampleRate;
  const double sr = sampleRate;
  outputLfoWrap_ = OutputLfoWrapAt(sr);

  fadeLength_ = FadeLengthFor(sr);
  fadeCounter_ = 0;
  fadeGain_ = 1.0;
  fadeStep_ = 0.0;
  fadingOut_ = false;
  pendingDensity_ = 0;

  // These counts serve only until SetDensity runs, in ApplySettings or at the end of a density
  // fade.
  combCount_ = 8;
  allpassCount_ = 4;
  double* buffer = lateStorage_.get();
  // Each filter takes the next length samples of the block, in the same comb-then-allpass order
  // LateNetworkLength sums.
  auto setup = [&](TrimmedLoop& filter, int32_t nominalLength, double spread) {
    filter.Setup(buffer, nominalLength, spread, sr);
    buffer += filter.length;
  };
  for (int k = 0; k < kCombCount; ++k) {
    const FilterTuning& tuning = kCombTuning[k];
    setup(combsLeft_[k], tuning.nominalLength, tuning.spread);
    setup(combsRight_[k], tuning.nominalLength + kStereoSpread, tuning.spread);
  }
  for (int k = 0; k < kAllpassCount; ++k) {
    const FilterTuning& tuning = kAllpassTuning[k];
    setup(allpassesLeft_[k], tuning.nominalLength, tuning.spread);
    setup(allpassesRight_[k], tuning.nominalLength + kStereoSpread, tuning.spread);
    allpassesLeft_[k].feedback = 0.5;
    allpassesRight_[k].feedback = 0.5;
  }

  SetWetLevel(values[kWetLevel]);
  // A room size of 0 gives feedback 0.69, and 1 gives 0.99.
  roomFeedback_ = values[kRoomSize] * 0.3 + 0.69;
  dryGain_ = values[kDryLevel] * 2.0;
  dampAmount_ = values[kDamping] * 0.4;
  widthValue_ = values[kWidth];
  UpdateLateNetwork();

  for (cwaveguide* line : {&preDelayLeft_, &preDelayRight_}) {
    line->SetDelay(sr * 0.01);
    line->feedback = 0.0;
  }

  hpf_.SetFrequency(values[kReverbHpf]);
  hpf_.SetType(BiquadType::HighPass);
  hpf_.SetGainDb(0.0);
  hpf_.SetSlope(1.0);
  hpf_.SetSampleRate(static_cast<int32_t>(std::trunc(sr)));

  highShelf_.SetFrequency(12000.0);
  highShelf_.SetType(BiquadType::HighShelf);
  highShelf_.SetGainDb(0.0);
  highShelf_.SetSlope(0.2);
  highShelf_.SetSampleRate(static_cast<int32_t>(std::trunc(sr)));

  gate_.SetAttackMs(1.0);
  gate_.SetReleaseMs(200.0);
  gate_.SetThresholdDb(-90.0);
  // The rate comes before the window so the window coefficient uses it, and ResetRuntime then also
  // drops any hold length from an earlier rate.
  gate_.SetSampleRate(sr);
  gate_.SetWindowMs(10.0);
  gate_.ResetRuntime();

  for (int j = 0; j < kErTaps; ++j)
    earlyReflections_.SetTap(j, 0.0, 0.0);
  earlyReflections_.Clear();

  for (cwaveguide* line : {&outputDelayLeft_, &outputDelayRight_}) {
    line->Clear();
    line->SetDelay(sr * 0.0015);
    line->feedback = 0.0;
  }

  for (int side = 0; side < 2; ++side) {
    auto& combs = side == 0 ? combsLeft_ : combsRight_;
    for (CombFilter& comb : combs)
      std::fill_n(comb.buffer, comb.length, 0.0);
    auto& allpasses = side == 0 ? allpassesLeft_ : allpassesRight_;
    for (AllpassFilter& allpass : allpasses)
      std::fill_n(allpass.buffer, allpass.length, 0.0);
  }

  preDelayLeft_.Clear();
  preDelayRight_.Clear();
  outputDelayLeft_.Clear();
  outputDelayRight_.Clear();
  // Every line is clean now; only a line that falls out of use and comes back later
  // needs clearing again.
  preDelayInUse_ = true;
  preDelayRightInUse_ = true;
  erLinesInUse_ = kErTaps;

  ApplySettings();
}

void ReverbEngine::ApplySettings() {
  const double sr = sampleRate_;
  const EngineSettings pending = EngineSettings::From(pending_.Load());

  active_.preDelayMs = pending.preDelayMs;
  active_.roomSize = pending.roomSize;
  // If a fade-out is already running only the target changes; the switch then takes the latest
  // density. The step is fadeGain_ / fadeLength_, so a fade-out that starts halfway through a
  // fade-in, at gain 0.5, still reaches zero in fadeLength_ frames.
  const int32_t density = std::clamp(pending.density, kMinDensity, kMaxDensity);
  const bool densityChanged = density != active_.density;
  if (densityChanged) {
    pendingDensity_ = density;
    if (fadeLength_ <= 0) fadeLength_ = FadeLengthFor(sr);
    if (!fadingOut_) {
      fadingOut_ = true;
      fadeCounter_ = fadeLength_;
      fadeStep_ = fadeLength_ > 0 ? fadeGain_ / fadeLength_ : 0.0;
    }
  }
  active_.erDensity = pending.erDensity;
  active_.erLevel = pending.erLevel;
  active_.damping = pending.damping;
  active_.hpfHz = pending.hpfHz;
  active_.wetLevel = pending.wetLevel;
  active_.dryLevel = pending.dryLevel;
  active_.width = pending.width;
  active_.thresholdDb = pending.thresholdDb;
  active_.attackMs = pending.attackMs;
  active_.releaseMs = pending.releaseMs;
  active_.inputBlend = pending.inputBlend;
  active_.reverseOuts = pending.reverseOuts != 0;
  active_.holdMs = pending.holdMs;
  active_.detector = pending.detector;
  active_.shelfDb = pending.shelfDb;
  active_.shelfHz = pending.shelfHz;

  // Two identical passes: each filter setter also advances that filter's glide, so the
  // filters move by two (high-pass) and four (shelf) smoothing steps per application.
  for (int pass = 0; pass < 2; ++pass) {
    preDelayLeft_.SetDelay(active_.preDelayMs / 1000.0 * sr);
    preDelayRight_.SetDelay(active_.preDelayMs / 1000.0 * sr);
    hpf_.SetFrequency(active_.hpfHz);
    highShelf_.SetGainDb(active_.shelfDb);
    highShelf_.SetFrequency(active_.shelfHz);
    roomFeedback_ = active_.roomSize * 0.3 + 0.69;
    UpdateLateNetwork();
    dampAmount_ = active_.damping * 0.4;
    UpdateLateNetwork();
    // While a change is waiting, the old density stays so that the switch happens only at silence.
    if (!densityChanged) SetDensity(active_.density);
    // SetWetLevel reads densityValue_, so it must follow SetDensity.
    SetWetLevel(active_.wetLevel);
    dryGain_ = active_.dryLevel * 2.0;
    widthValue_ = active_.width;
    UpdateLateNetwork();
    UpdateLateNetwork();
    gate_.SetAttackMs(active_.attackMs);
    gate_.SetReleaseMs(active_.releaseMs);
    gate_.SetThresholdDb(active_.thresholdDb);
    gate_.SetSampleRate(sr);
    // The gate derives the hold length from its sample rate, so SetSampleRate has to come first.
    gate_.SetHoldMs(active_.holdMs);
    // The level's log is a divisor in SetUpEarlyReflections, so a zero level must not reach it.
    if (active_.roomSize != 0.0 && active_.erDensity != 0 && active_.erLevel != 0.0) {
      SetUpEarlyReflections();
    }
  }
  ClearLinesComingIntoUse();
  UpdateTail();
}

void ReverbEngine::SetUpEarlyReflections() {
  const double sr = sampleRate_;
  const int32_t n = std::clamp(active_.erDensity, 0, kErTaps);
  const double d0 = active_.roomSize * 0.1 * sr;
  earlyReflections_.SetTap(0, d0, active_.erLevel);
  const double first = earlyReflections_.TapDelay(0);
  // With this k each tap's gain is erLevel raised to its delay over d0: with erLevel 0.5, a tap at
  // half of d0 gets about 0.707.
  const double k = (d0 / sr * -3.0) / pmath::Log10(active_.erLevel);
  // Tap j + 1 uses the exponent j / n, so tap 1 repeats tap 0.
  for (int32_t j = 0; j <= n - 2; ++j) {
    // For n = 4, taps 1 to 3 sit at first, first / 2^0.25 and first / 2^0.5.
    const double octaves = pmath::Pow(2.0, static_cast<double>(j) / n);
    const double delay = cwaveguide::ClampDelay(first / octaves);
    earlyReflections_.SetTap(j + 1, delay, pmath::Pow(10.0, -(delay / sr * 3.0 / k)));
  }
}

// The slowest active comb falling 120 dB at its feedback (damping only shortens that),
// after the longest pre-delay, early reflection and output delay.
void ReverbEngine::UpdateTail() {
  const double sr = sampleRate_;
  // During a fade the waiting density counts, so the tail covers the network that is about to
  // switch in.
  const int32_t density = pendingDensity_ != 0 ? pendingDensity_ : active_.density;
  const int32_t combs = std::max(combCount_, std::clamp(density, kMinDensity, kMaxDensity) + 4);
  int32_t slowest = 0;
  for (int32_t i = 0; i < combs; ++i)
    slowest = std::max({slowest, combsLeft_[i].length, combsRight_[i].length});
  // Frames until feedback^(frames / slowest) reaches 1e-6. At 44.1 kHz with feedback 0.84 and
  // slowest 1771, that is about 79.2 × 1771 ≈ 140,300 samples.
  const double fall = slowest * pmath::Log(1e-6) / pmath::Log(roomFeedback_);
  const bool erOn = active_.roomSize != 0.0 && active_.erDensity != 0 && active_.erLevel != 0.0;
  const double longestTap = erOn ? earlyReflections_.TapDelay(0) : 0.0;
  const double outputDelay = 100.0 + 0.006 * sr;
  const double tail = std::ceil(preDelayLeft_.delay + longestTap + outputDelay + fall);
  const double cap = std::min(60.0 * sr, static_cast<double>(INT32_MAX - 1));
  // A NaN tail fails the comparison and takes the cap.
  tailSamples_ = static_cast<int32_t>(tail < cap ? tail : std::floor(cap));
}

void ReverbEngine::ClearLinesComingIntoUse() {
  const bool preDelayUsed = preDelayLeft_.delay != 0.0;
  // Clearing on the move into use keeps a pre-delay that was switched off from replaying audio it
  // held from earlier use.
  if (preDelayUsed && !preDelayInUse_) preDelayLeft_.Clear();
  preDelayInUse_ = preDelayUsed;
  if (!preDelayUsed) preDelayRightInUse_ = false;

  const bool erOn = active_.roomSize != 0.0 && active_.erDensity != 0 && active_.erLevel != 0.0;
  const int32_t erUsed = erOn ? std::clamp(active_.erDensity, 0, kErTaps) : 0;
  // Only taps newly in use restart: going from 2 to 5 taps starts those from 2 up to 5.
  if (erUsed > erLinesInUse_) earlyReflections_.StartTaps(erLinesInUse_, erUsed);
  erLinesInUse_ = erUsed;
}

void ReverbEngine::SetDensity(int32_t density) {
  const int32_t c = std::clamp(density, kMinDensity, kMaxDensity);
  active_.density = c;
  // Density 3, for example, runs 7 combs and 3 allpasses, matching its row of kDensityTable, with
  // compensation exp(-0.38) ≈ 0.684.
  allpassCount_ = c;
  combCount_ = c + 4;
  densityValue_ = c;
  densityCompensation_ = pmath::Exp(DensityTuningFor(c).compensationExponent);
}

void ReverbEngine::SetWetLevel(double wetLevel) {
  const double x = densityValue_;
  // For densities 1 to 6 this yields e = 6, 5, 4, 1, 1, 0.5, so wetScale_ is 18, 15, 12, 3, 3,
  // 1.5, the table's wetScale column.
  const double e = x > 3.0 ? 1.0 / std::max((x - 3.0) - 1.0, 1.0) : (3.0 - x) + 1.0 + 3.0;
  wetScale_ = e * 3.0;
  wetGain_ = wetScale_ * wetLevel;
  UpdateLateNetwork();
}

void ReverbEngine::UpdateLateNetwork() {
  // Width 1 gives all of wetGain_ to wet1_ and none to wet2_; width 0 gives half to each.
  wet1_ = (widthValue_ * 0.5 + 0.5) * wetGain_;
  wet2_ = (1.0 - widthValue_) * 0.5 * wetGain_;
  inputGain_ = kInputGain;
  // Only the active combs are updated, so after SetDensity raises the count a call here is needed
  // to bring the newly active combs up to date.
  for (int32_t i = 0; i < combCount_; ++i) {
    combsLeft_[i].feedback = roomFeedback_;
    combsRight_[i].feedback = roomFeedback_;
  }
  for (int32_t i = 0; i < combCount_; ++i) {
    for (CombFilter* comb : {&combsLeft_[i], &combsRight_[i]}) {
      comb->damp1 = dampAmount_;
      // The comb's lowpass mixes dampAmount_ of its previous state with the rest from the new
      // output; zero damping passes the output straight through.
      comb->damp2 = 1.0 - dampAmount_;
    }
  }
}

double ReverbEngine::StepDensityFade() {
  fadeCounter_ -= 1;
  double g;
  // With fadeLength_ 441 and starting gain 1, each frame drops 1/441, and the 441st call reaches
  // zero and switches.
  if (fadingOut_) {
    fadeGain_ -= fadeStep_;
    if (fadeCounter_ > 0) {
      g = fadeGain_;
    } else {
      // Silent now: switch the network over, then fade back in.
      fadeGain_ = 0.0;
      SetDensity(pendingDensity_);
      // SetWetLevel follows SetDensity because it rescales for the new density and runs
      // UpdateLateNetwork for the newly active combs.
      SetWetLevel(active_.wetLevel);
      pendingDensity_ = 0;
      fadingOut_ = false;
      fadeCounter_ = fadeLength_;
      fadeStep_ = fadeLength_ > 0 ? (1.0 - fadeGain_) / fadeLength_ : 1.0;
      g = fadeGain_;
    }
  } else {
    fadeGain_ += fadeStep_;
    if (fadeCounter_ > 0) {
      g = fadeGain_;
    } else {
      // After the fade-in ends, every later call lands here again and returns 1.
      fadeGain_ = 1.0;
      fadeCounter_ = 0;
      g = 1.0;
    }
  }
  // Rounding in the repeated steps can overshoot, so the gain is clamped to [0, 1].
  if (g < 0.0) {
    fadeGain_ = 0.0;
    return 0.0;
  }
  if (g > 1.0) {
    fadeGain_ = 1.0;
    return 1.0;
  }
  return g;
}

void ReverbEngine::ClearNetworkState() {
  // Clears the audio and filter memory but keeps all settings, the density fade and the gate's
  // hold length.
  for (cwaveguide* line :
       {&preDelayLeft_, &preDelayRight_, &outputDelayLeft_, &outputDelayRight_}) {
    line->Clear();
  }
  earlyReflections_.Clear();
  std::fill_n(lateStorage_.get(), lateStorageSize_, 0.0);
  for (CombFilter& comb : combsLeft_)
    comb.filterStore = 0.0;
  for (CombFilter& comb : combsRight_)
    comb.filterStore = 0.0;
  hpf_.ClearMemories();
  highShelf_.ClearMemories();
  gate_.ClearRuntimeState();
}
