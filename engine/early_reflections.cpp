#include "engine/early_reflections.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

bool EarlyReflections::Resize(int32_t ringSize) {
  if (ringSize != ringSize_) {
    ring_.reset();
    ringSize_ = 0;
    ringMask_ = 0;
    ring_.reset(new (std::nothrow) double[2 * static_cast<std::size_t>(ringSize)]);
    if (!ring_) return false;
    ringSize_ = ringSize;
    ringMask_ = ringSize - 1;
  }
  Clear();
  return true;
}

void EarlyReflections::Clear() {
  std::fill_n(ring_.get(), 2 * static_cast<std::size_t>(ringSize_), 0.0);
  written_ = 0;
  for (Tap& tap : taps_)
    tap.heardSince = 0;
}

void EarlyReflections::StartTaps(int32_t first, int32_t end) {
  for (int32_t j = first; j < end; ++j)
    taps_[j].heardSince = written_;
}

void EarlyReflections::SetTap(int32_t tap, double delaySamples, double gain) {
  Tap& t = taps_[tap];
  t.delay = cwaveguide::ClampDelay(delaySamples);
  t.gain = gain;
  const bool beyondTwo = t.delay > 2.0;
  t.reach = beyondTwo ? static_cast<int32_t>(std::ceil(t.delay)) + 1 : 3;
  t.fullyHeardAfter = beyondTwo ? t.reach : std::numeric_limits<int64_t>::max();
}

[[gnu::always_inline]] inline void EarlyReflections::LoadFour(int32_t slot, Pair (&taps)[4]) const {
  if (slot <= ringMask_ - 3) [[likely]] {
    std::memcpy(taps, &ring_[2 * slot], sizeof taps);
  } else {
    for (int32_t k = 0; k < 4; ++k)
      std::memcpy(&taps[k], &ring_[2 * ((slot + k) & ringMask_)], sizeof taps[k]);
  }
}

template <bool kHeard>
[[gnu::always_inline]] inline EarlyReflections::Pair EarlyReflections::Read(const Tap& tap,
                                                                            int64_t written) const {
  constexpr int32_t kIndexMask = cwaveguide::kIndexMask;
  const int64_t heard = written - tap.heardSince;
  // The write position the tap's own line would have: it started at 0 when the tap did.
  const int32_t own = static_cast<int32_t>(heard & kIndexMask);
  const cwaveguide::ReadAt at = cwaveguide::ReadPosition(own, tap.delay);
  // Position p of the tap's own line is slot heardSince + p of the shared one.
  const int32_t base = static_cast<int32_t>(tap.heardSince & ringMask_) + at.i;
  Pair taps[4];
  LoadFour((base - 1) & ringMask_, taps);
  if (!kHeard && heard < tap.fullyHeardAfter) {
    // What the tap did not hear is the silence its own line held.
    const int64_t newest = std::min<int64_t>(heard, tap.reach);
    for (int32_t k = 0; k < 4; ++k) {
      if (cwaveguide::Age(own, at.i + k - 1) > newest) taps[k] = Pair{0.0, 0.0};
    }
  }
  return cwaveguide::Interpolate(taps[0], taps[1], taps[2], taps[3], Pair{at.f, at.f});
}

template <class Sink>
[[gnu::always_inline]] inline void EarlyReflections::ReadHeard(const Tap& tap, int64_t first,
                                                               int32_t from, int32_t to,
                                                               Sink sink) const {
  if (from >= to) return;
  auto position = [&](int32_t f) {
    const int32_t own = static_cast<int32_t>((first + f - tap.heardSince) & cwaveguide::kIndexMask);
    return cwaveguide::ReadPosition(own, tap.delay);
  };
  // Frame by frame the read moves on by one slot with the same fraction, unless it wraps
  // round the line or crosses a power of two, where rounding may give another fraction.
  // The fraction only coarsens as the position grows, so equal fractions and slots one
  // apart at the first and last frame mean the same for every frame between.
  const cwaveguide::ReadAt a = position(from), z = position(to - 1);
  if (z.f != a.f || z.i - a.i != to - 1 - from) {
    for (int32_t f = from; f < to; ++f)
      sink(f, Read<true>(tap, first + f));
    return;
  }
  const int32_t start = static_cast<int32_t>(tap.heardSince & ringMask_) + a.i - 1;
  const Pair fraction = {a.f, a.f};
  for (int32_t f = from; f < to; ++f) {
    Pair taps[4];
    LoadFour((start + f - from) & ringMask_, taps);
    sink(f, cwaveguide::Interpolate(taps[0], taps[1], taps[2], taps[3], fraction));
  }
}

void EarlyReflections::Step(double& left, double& right, int32_t count) {
  const Pair y0 = Read(taps_[0], written_);
  Pair sum = {0.0, 0.0};
  for (int32_t j = 0; j < count; ++j) {
    // Tap 1 repeats tap 0 whenever both started together.
    const Pair y = j == 0 || RepeatsFirstTap(j) ? y0 : Read(taps_[j], written_);
    sum += Spread(taps_[j], y);
  }
  double* slot = &ring_[2 * (written_ & ringMask_)];
  slot[0] = left;
  slot[1] = right;
  ++written_;
  left += sum[0];
  right += sum[1];
}

bool EarlyReflections::ReadsClearOfRun(int32_t frames, int32_t count) const {
  // For its first frame the run's writes overwrite the slots from ringSize - frames + 1
  // frames back on; a read reaches no further back than its tap's reach.
  for (int32_t j = 0; j < count; ++j) {
    if (taps_[j].reach + frames > ringSize_) return false;
  }
  return true;
}

void EarlyReflections::Run(double* left, double* right, int32_t frames, int32_t count) {
  if (!ReadsClearOfRun(frames, count)) {
    for (int32_t f = 0; f < frames; ++f)
      Step(left[f], right[f], count);
    return;
  }
  const int64_t first = written_;
  for (int32_t f = 0; f < frames; ++f) {
    double* slot = &ring_[2 * ((first + f) & ringMask_)];
    slot[0] = left[f];
    slot[1] = right[f];
  }
  // Each frame's sum still adds the taps in order.
  Pair sums[kMaxRun];
  Pair firstTap[kMaxRun];
  std::fill_n(sums, frames, Pair{0.0, 0.0});
  for (int32_t j = 0; j < count; ++j) {
    const Tap& tap = taps_[j];
    if (RepeatsFirstTap(j)) {
      for (int32_t f = 0; f < frames; ++f)
        sums[f] += Spread(tap, firstTap[f]);
      continue;
    }
    // The frames before `heardFrom` may read what the tap has not heard.
    const int64_t heardFrom = tap.fullyHeardAfter - (first - tap.heardSince);
    const int32_t checked = static_cast<int32_t>(std::clamp<int64_t>(heardFrom, 0, frames));
    Pair* reads = j == 0 ? firstTap : nullptr;
    auto add = [&](int32_t f, Pair y) {
      if (reads) reads[f] = y;
      sums[f] += Spread(tap, y);
    };
    for (int32_t f = 0; f < checked; ++f)
      add(f, Read(tap, first + f));
    ReadHeard(tap, first, checked, frames, add);
  }
  written_ = first + frames;
  for (int32_t f = 0; f < frames; ++f) {
    left[f] += sums[f][0];
    right[f] += sums[f][1];
  }
}
