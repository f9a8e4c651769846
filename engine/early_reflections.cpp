#include "engine/early_reflections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

template struct er::Loops<er::TwoLanes>;

EarlyReflections::EarlyReflections()
    : addTapRun_(er::Loops<er::TwoLanes>::AddTapRun),
      addRepeatedTap_(er::Loops<er::TwoLanes>::AddRepeatedTap),
      deriveRun_(er::Loops<er::TwoLanes>::DeriveRun) {
#if defined(HALVERN_AVX_RUNS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx")) {
    addTapRun_ = er::Loops<er::FourLanes>::AddTapRun;
    addRepeatedTap_ = er::Loops<er::FourLanes>::AddRepeatedTap;
    deriveRun_ = er::Loops<er::FourLanes>::DeriveRun;
  }
#endif
}

bool EarlyReflections::Resize(int32_t ringSize) {
  if (ringSize != ringSize_) {
    storage_.reset();
    sides_[0] = sides_[1] = {};
    ringSize_ = 0;
    // Per side: the samples and the three parts of a read.
    storage_.reset(new (std::nothrow) double[8 * static_cast<std::size_t>(ringSize)]);
    if (!storage_) return false;
    ringSize_ = ringSize;
    double* plane = storage_.get();
    for (er::Plane& side : sides_) {
      for (double** part : {&side.x, &side.quadratic, &side.cubic, &side.linear}) {
        *part = plane;
        plane += ringSize;
      }
    }
  }
  Clear();
  return true;
}

int32_t EarlyReflections::RingFor(double longestDelay) {
  constexpr double kFull = cwaveguide::kRingSize;
  // A read reaches ceil(delay) + 1 frames back, and a run writes kMaxRun ahead of it.
  const double needed =
      std::ceil(std::min(cwaveguide::ClampDelay(longestDelay), kFull)) + 1.0 + kMaxRun;
  return static_cast<int32_t>(std::min(needed, kFull));
}

void EarlyReflections::Clear() {
  // Silence is its own parts.
  std::fill_n(storage_.get(), 8 * static_cast<std::size_t>(ringSize_), 0.0);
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
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t at = er::Wrap(slot + k - 1, ringSize_);
    taps[k] = Pair{sides_[0].x[at], sides_[1].x[at]};
  }
}

int32_t EarlyReflections::SlotOf(int64_t frame) const {
  const int64_t slot = frame % ringSize_;
  return static_cast<int32_t>(slot < 0 ? slot + ringSize_ : slot);
}

[[gnu::always_inline]] inline void EarlyReflections::WriteSamples(int32_t slot, double left,
                                                                  double right) {
  sides_[0].x[slot] = left;
  sides_[1].x[slot] = right;
}

template <bool kHeard>
[[gnu::always_inline]] inline EarlyReflections::Pair EarlyReflections::Read(const Tap& tap,
                                                                            int64_t written) const {
  constexpr int32_t kIndexMask = cwaveguide::kIndexMask;
  const int64_t heard = written - tap.heardSince;
  // The write position the tap's own line would have: it started at 0 when the tap did.
  const int32_t own = static_cast<int32_t>(heard & kIndexMask);
  const cwaveguide::ReadAt at = cwaveguide::ReadPosition(own, tap.delay);
  // Position p of the tap's own line holds the frame written Age(own, p) frames ago.
  const int32_t slot = SlotOf(written - cwaveguide::Age(own, at.i));
  if (kHeard || ReadsParts(tap, heard)) {
    return Pair{er::ReadPlane(sides_[0], slot, at.f), er::ReadPlane(sides_[1], slot, at.f)};
  }
  Pair taps[4];
  LoadFour(slot, taps);
  // What the tap did not hear is the silence its own line held.
  const int64_t newest = std::min<int64_t>(heard, tap.reach);
  for (int32_t k = 0; k < 4; ++k) {
    if (cwaveguide::Age(own, at.i + k - 1) > newest) taps[k] = Pair{0.0, 0.0};
  }
  return cwaveguide::Interpolate(taps[0], taps[1], taps[2], taps[3], Pair{at.f, at.f});
}

void EarlyReflections::AddRead(const er::RunSums& sums, int32_t f, Pair y, double gain,
                               bool keepRead) {
  if (keepRead) {
    sums.firstLeft[f] = y[0];
    sums.firstRight[f] = y[1];
  }
  er::Reflect(y[0], y[1], gain, sums.left[f], sums.right[f]);
}

void EarlyReflections::AddHeard(const Tap& tap, int64_t first, int32_t from, int32_t to,
                                const er::RunSums& sums, bool keepReads) const {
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
      AddRead(sums, f, Read<true>(tap, first + f), tap.gain, keepReads);
    return;
  }
  const int32_t own =
      static_cast<int32_t>((first + from - tap.heardSince) & cwaveguide::kIndexMask);
  const er::TapRun run = {SlotOf(first + from - cwaveguide::Age(own, a.i)), to - from, a.f,
                          tap.gain};
  const er::RunSums tail = {sums.left + from, sums.right + from, sums.firstLeft + from,
                            sums.firstRight + from};
  addTapRun_(sides_, ringSize_, run, tail, keepReads);
}

void EarlyReflections::Step(double& left, double& right, int32_t count) {
  const Pair y0 = Read(taps_[0], written_);
  double sumLeft = 0.0;
  double sumRight = 0.0;
  for (int32_t j = 0; j < count; ++j) {
    // Tap 1 repeats tap 0 whenever both started together.
    const Pair y = j == 0 || RepeatsFirstTap(j) ? y0 : Read(taps_[j], written_);
    er::Reflect(y[0], y[1], taps_[j].gain, sumLeft, sumRight);
  }
  WriteSamples(SlotOf(written_), left, right);
  // The frame two back now has the samples its parts are made of.
  for (const er::Plane& side : sides_)
    er::DeriveFrames<double>(side, ringSize_, SlotOf(written_ - 2));
  ++written_;
  left += sumLeft;
  right += sumRight;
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
  const int32_t firstSlot = SlotOf(first);
  for (int32_t f = 0; f < frames; ++f)
    WriteSamples(er::Wrap(firstSlot + f, ringSize_), left[f], right[f]);
  deriveRun_(sides_, ringSize_, er::Wrap(firstSlot - 2, ringSize_), frames);
  // Each frame's sums still add the taps in order.
  double sumLeft[kMaxRun];
  double sumRight[kMaxRun];
  double firstLeft[kMaxRun];
  double firstRight[kMaxRun];
  std::fill_n(sumLeft, frames, 0.0);
  std::fill_n(sumRight, frames, 0.0);
  const er::RunSums sums = {sumLeft, sumRight, firstLeft, firstRight};
  for (int32_t j = 0; j < count; ++j) {
    const Tap& tap = taps_[j];
    if (RepeatsFirstTap(j)) {
      addRepeatedTap_(sums, frames, tap.gain);
      continue;
    }
    // The frames before `heardFrom` may read what the tap has not heard.
    const int64_t heardFrom = tap.fullyHeardAfter - (first - tap.heardSince);
    const int32_t checked = static_cast<int32_t>(std::clamp<int64_t>(heardFrom, 0, frames));
    const bool keepReads = j == 0;
    for (int32_t f = 0; f < checked; ++f)
      AddRead(sums, f, Read(tap, first + f), tap.gain, keepReads);
    AddHeard(tap, first, checked, frames, sums, keepReads);
  }
  written_ = first + frames;
  for (int32_t f = 0; f < frames; ++f) {
    left[f] += sumLeft[f];
    right[f] += sumRight[f];
  }
}
