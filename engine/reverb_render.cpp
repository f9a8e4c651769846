#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/float_mode.h"
#include "engine/portable_math.h"
#include "engine/portable_math_lanes.h"
#include "engine/reverb_engine.h"

namespace {

constexpr double kSmallestNormalFloat = 1.1754943508222875e-38;  // 2^-126
constexpr double kOutputLfoPeriodSeconds = 31.41592653589793;
constexpr double kGateOnThresholdDb = -89.9;  // -90 dB switches the gate off
// RenderBlock runs under flush-to-zero and denormals-are-zero where the processor has them.
constexpr bool kSoftwareFlush = !kHardwareFlushToZero;
// Frames rendered stage by stage: short enough to stay in the first-level cache.
constexpr int32_t kChunk = 64;
static_assert(kChunk <= EarlyReflections::kMaxRun);

// A NaN or infinity from upstream would stay in the delay lines for good; it enters
// as silence instead.
inline double Finite(double x) {
  return std::isfinite(x) ? x : 0.0;
}

// What reaches the host is finite and never below the smallest normal 32-bit float.
inline double Clean(double v) {
  if (!std::isfinite(v)) return 0.0;
  if (v != 0.0 && std::fabs(v) < kSmallestNormalFloat) return 0.0;
  return v;
}

// The output delay of each frame from its LFO counter, two frames to a vector: the sines of
// a chunk are independent, so they need not wait on each other's division and polynomials.
// Every lane does the arithmetic of one frame alone.
void OutputLfoDelays(const int32_t* counters, int32_t frames, double divisor, double rate,
                     double* delays) {
  using Lanes = double __attribute__((vector_size(16)));
  using CounterLanes = int32_t __attribute__((vector_size(8)));
  constexpr int32_t kLanes = sizeof(Lanes) / sizeof(double);
  constexpr double kLongest = cwaveguide::kRingSize;
  // 100 frames plus up to 0.006 × rate, on the sine.
  auto delay = [rate](auto sine) { return (sine * 0.003 + 0.003) * rate + 100.0; };
  int32_t f = 0;
  for (; f + kLanes <= frames; f += kLanes) {
    CounterLanes counter;
    std::memcpy(&counter, counters + f, sizeof counter);
    const Lanes d = delay(pmath::lanes::Sin(__builtin_convertvector(counter, Lanes) / divisor));
    // cwaveguide::ClampDelay, lane by lane.
    const Lanes clamped = d >= 0.0 ? (d <= kLongest ? d : Lanes{} + kLongest) : Lanes{};
    std::memcpy(delays + f, &clamped, sizeof clamped);
  }
  for (; f < frames; ++f)
    delays[f] = cwaveguide::ClampDelay(delay(pmath::Sin(counters[f] / divisor)));
}

}  // namespace

int64_t ReverbEngine::OutputLfoWrapAt(double sampleRate) {
  // Correctly rounded division never decreases as the counter grows, so the first counter
  // that passes the test is found by walking from an estimate.
  auto passes = [&](int64_t counter) {
    return static_cast<double>(counter) / sampleRate > kOutputLfoPeriodSeconds;
  };
  int64_t counter = static_cast<int64_t>(kOutputLfoPeriodSeconds * sampleRate);
  while (counter > 0 && passes(counter - 1))
    --counter;
  while (!passes(counter))
    ++counter;
  return counter;
}

void ReverbEngine::RenderBlock(const double* const* inputs, double* const* outputs,
                               const ChannelLayout& layout, int32_t frames) {
  ScopedFlushToZero ftz;
  if (preparedRate_ == 0.0) return;
  if (pending_.TakeChanged()) ApplySettings();
  if (layout.outputs <= 0 || !outputs) return;
  if (layout.inputs <= 0 || !inputs) {
    // Nothing to reverberate: the outputs would otherwise carry whatever the host (or, with
    // 32-bit buffers, an earlier block) left in them.
    for (int32_t c = 0; c < layout.outputs; ++c)
      std::fill_n(outputs[c], frames, 0.0);
    return;
  }
  const Routing routing = RouteChannels(layout, active_.detector);

  const bool rightPreDelayUsed = preDelayInUse_ && routing.Stereo();
  if (rightPreDelayUsed && !preDelayRightInUse_) preDelayRight_.Clear();
  preDelayRightInUse_ = rightPreDelayUsed;

  if (routing.Stereo()) {
    RenderFrames<true>(inputs, outputs, routing, frames);
  } else {
    RenderFrames<false>(inputs, outputs, routing, frames);
  }
}

template <bool kStereo>
void ReverbEngine::RenderFrames(const double* const* inputs, double* const* outputs,
                                const Routing& routing, int32_t frames) {
  const double sr = sampleRate_;
  const bool reverse = active_.reverseOuts != 0;
  const int32_t detector = active_.detector;
  const bool gateOn = gate_.ThresholdDb() >= kGateOnThresholdDb;
  const bool erOn = active_.roomSize != 0.0 && active_.erDensity != 0 && active_.erLevel != 0.0;
  const int32_t erTaps = erOn ? active_.erDensity : 0;
  const bool hpfOn = active_.hpfHz != 0.0;
  const bool shelfOn = active_.shelfDb != 0.0;
  const double cross = active_.inputBlend * 0.5;
  const double direct = (1.0 - active_.inputBlend * 0.5) * 2.0;
  const double lfoDivisor = kStereo ? sr * 5.0 : sr;

  const double* inL = inputs[0];
  const double* inR = kStereo ? inputs[1] : nullptr;
  const double* scL = routing.sidechainCount >= 1 ? inputs[routing.sidechainFirst] : nullptr;
  const double* scR = routing.sidechainCount >= 2 ? inputs[routing.sidechainFirst + 1] : scL;
  double* outL = outputs[0];
  double* outR = routing.outputCount >= 2 ? outputs[1] : nullptr;

  for (int32_t start = 0; start < frames;) {
    int32_t end = std::min(frames, start + kChunk);
    // A density switch changes the network for the frames after it, so it ends a chunk.
    if (fadingOut_ && fadeCounter_ > 0) end = std::min(end, start + fadeCounter_);
    const int32_t n = end - start;
    const int32_t combs = combCount_;
    const int32_t allpasses = allpassCount_;

    // Where the filters stood, to replay their steps up to an overflow part way.
    std::array<TrimmedLoop::Place, 2 * kCombCount> combPlaces;
    std::array<TrimmedLoop::Place, 2 * kAllpassCount> allpassPlaces;
    for (int32_t k = 0; k < combs; ++k) {
      combPlaces[2 * k] = combsLeft_[k].SavePlace();
      combPlaces[2 * k + 1] = combsRight_[k].SavePlace();
    }
    for (int32_t k = 0; k < allpasses; ++k) {
      allpassPlaces[2 * k] = allpassesLeft_[k].SavePlace();
      allpassPlaces[2 * k + 1] = allpassesRight_[k].SavePlace();
    }
    const StereoBiquad hpfBefore = hpf_;

    // Into the network: pre-delay and blend, then the early reflections and the high-pass.
    double netL[kChunk];
    double netR[kChunk];
    for (int32_t j = 0; j < n; ++j) {
      const int32_t i = start + j;
      netL[j] = Finite(inL[i]) * inputGain_;
      if (kStereo) netR[j] = Finite(inR[i]) * inputGain_;
    }
    if (preDelayLeft_.delay != 0.0) {
      if (kStereo) {
        cwaveguide::FeedRunPair(preDelayLeft_, preDelayRight_, netL, netR, n);
      } else {
        for (int32_t j = 0; j < n; ++j)
          netL[j] = preDelayLeft_.Feed(netL[j]);
      }
    }
    for (int32_t j = 0; j < n; ++j) {
      const double pL = netL[j];
      if (kStereo) {
        const double pR = netR[j];
        netL[j] = direct * pL + cross * pR;
        netR[j] = direct * pR + cross * pL;
      } else {
        netR[j] = pL;
      }
    }
    if (erOn) earlyReflections_.Run(netL, netR, n, erTaps);
    if (hpfOn) hpf_.ProcessRun(netL, netR, n);

    // The combs and allpasses side by side over the chunk: each filter still takes its
    // frames in order, and every frame adds the combs in the same order, so the sums are
    // the same bit for bit.
    double wetL[kChunk];
    double wetR[kChunk];
    std::fill_n(wetL, n, 0.0);
    std::fill_n(wetR, n, 0.0);
    CombFilter::RunPairs<kSoftwareFlush>(combsLeft_.data(), combsRight_.data(), combs, netL, netR,
                                         wetL, wetR, n);
    AllpassFilter::RunPairs<kSoftwareFlush>(allpassesLeft_.data(), allpassesRight_.data(),
                                            allpasses, wetL, wetR, n);

    // The output LFO moves the output delay a frame ahead of each read; its sine depends on
    // nothing but the counter, so the chunk's delays come first in a loop of their own.
    double delays[kChunk + 1];
    int32_t lfoCounters[kChunk];
    delays[0] = outputDelayLeft_.delay;
    int32_t lfoCounter = outputLfoCounter_;
    for (int32_t j = 0; j < n; ++j) {
      lfoCounter += 1;
      if (lfoCounter >= outputLfoWrap_) lfoCounter = 0;
      lfoCounters[j] = lfoCounter;
    }
    OutputLfoDelays(lfoCounters, n, lfoDivisor, sr, delays + 1);
    // Past the first frame the output delay is at least 100 frames, longer than a chunk, so
    // no read reaches a slot the chunk writes.
    double delayedL[kChunk];
    double delayedR[kChunk];
    cwaveguide::ReadAheadPair(outputDelayLeft_, outputDelayRight_, delays, delayedL, delayedR, n);

    // The chunk's outputs, up to and with the first frame whose wet part overflows (its
    // index is returned, n without one). The gated, shelved wet signal is left in wet for
    // the output delay. Outside a density fade the levels stay put for the chunk; in one,
    // the fade's last frame switches the network over and sets them anew part way.
    auto outputs = [&]<bool kFading>() -> int32_t {
      const double steadyCompensation = densityCompensation_;
      const double steadyDry = dryGain_;
      const double steadyWet1 = wet1_;
      const double steadyWet2 = wet2_;
      if (!kFading) fadeGain_ = 1.0;
      for (int32_t j = 0; j < n; ++j) {
        const int32_t i = start + j;
        const double xL = Finite(inL[i]);
        const double xR = kStereo ? Finite(inR[i]) : 0.0;
        double wL = wetL[j];
        double wR = wetR[j];

        if (gateOn) {
          double power;
          if (detector == kDetectDryInput) {
            power = kStereo ? xR * xR + xL * xL : xL * xL;
          } else if (detector == kDetectWetOutput) {
            power = wR * wR + wL * wL;
          } else {
            const double sL = scL ? Finite(scL[i]) : 0.0;
            const double sR = scR ? Finite(scR[i]) : sL;
            power = sR * sR + sL * sL;
          }
          const double g = gate_.Step(power);
          wL *= g;
          wR *= g;
        }

        if (shelfOn) highShelf_.ProcessStereo(wL, wR);
        wetL[j] = wL;
        wetR[j] = wR;

        const double compensation = kFading ? densityCompensation_ : steadyCompensation;
        double oL = delayedL[j] * compensation;
        double oR = delayedR[j] * compensation;
        if (kFading) {
          const double f = NextDensityFadeGain();
          oL *= f;
          oR *= f;
        }

        // An overflow inside the network must not silence the dry signal for good: this
        // frame's wet part is dropped and the network starts again from silence.
        const bool overflow = !std::isfinite(oL) || !std::isfinite(oR);
        if (overflow) {
          oL = 0.0;
          oR = 0.0;
        }

        const double dry = kFading ? dryGain_ : steadyDry;
        const double wet1 = kFading ? wet1_ : steadyWet1;
        const double wet2 = kFading ? wet2_ : steadyWet2;
        const double dL = xL * dry;
        const double dR = (kStereo ? xR : xL) * dry;

        double yL;
        double yR;
        if (!reverse) {
          yL = (oR * wet2 + oL * wet1) + dL;
          yR = (oR * wet1 + oL * wet2) + dR;
        } else {
          yL = (oR * wet1 + oL * wet2) + dL;
          yR = (oR * wet2 + oL * wet1) + dR;
        }

        outL[i] = Clean(yL);
        if (outR) outR[i] = Clean(yR);
        if (overflow) return j;
      }
      return n;
    };
    // A fade's gain is 1 and the levels stay put unless a fade is under way; in a fade
    // the levels can change with its last frame.
    const int32_t overflowAt = fadeCounter_ > 0 ? outputs.template operator()<true>()
                                                : outputs.template operator()<false>();
    const int32_t written = std::min(overflowAt + 1, n);
    cwaveguide::WriteRunPair(outputDelayLeft_, outputDelayRight_, wetL, wetR, delayedL, delayedR,
                             written);

    int32_t next = end;
    if (overflowAt < n) {
      const int32_t j = overflowAt;
      // The frames after this one start from silence: the filters go back to where this
      // frame left them and the chunk is rendered again from the next frame.
      for (int32_t k = 0; k < combs; ++k) {
        combsLeft_[k].RestorePlace(combPlaces[2 * k]);
        combsRight_[k].RestorePlace(combPlaces[2 * k + 1]);
        combsLeft_[k].Skip(j + 1);
        combsRight_[k].Skip(j + 1);
      }
      for (int32_t k = 0; k < allpasses; ++k) {
        allpassesLeft_[k].RestorePlace(allpassPlaces[2 * k]);
        allpassesRight_[k].RestorePlace(allpassPlaces[2 * k + 1]);
        allpassesLeft_[k].Skip(j + 1);
        allpassesRight_[k].Skip(j + 1);
      }
      if (hpfOn) {
        // The high-pass glide moves a step a frame whatever the audio.
        hpf_ = hpfBefore;
        for (int32_t m = 0; m <= j; ++m) {
          double l = 0.0;
          double r = 0.0;
          hpf_.ProcessStereo(l, r);
        }
      }
      ClearNetworkState();
      next = start + j + 1;
    }
    const int32_t done = next - start;
    outputLfoCounter_ = lfoCounters[done - 1];
    outputDelayLeft_.delay = delays[done];
    outputDelayRight_.delay = delays[done];
    start = next;
  }
}
