/*
 * Two-lane vector paths for a pair of delay lines in step. One is a run feed that does every read
 * before any write; the other is a read-ahead that interpolates two adjacent frames in one vector.
 * ReadTwoFrames loads overlapping slot pairs so lane k takes taps k … k + 3. Each path first
 * checks that its taps lie unwrapped in the ring, and otherwise reads frame by frame.
 */
#include "engine/waveguide.h"

#include <cmath>
#include <cstring>

namespace {

using Lanes = double __attribute__((vector_size(16)));

// Two frames' reads from consecutive taps, a frame a lane: lane k reads between taps[k + 1]
// and taps[k + 2] at fraction[k].
Lanes ReadTwoFrames(const double* taps, Lanes fraction) {
  // memcpy loads taps[k] and taps[k + 1] into lanes 0 and 1 whatever the pointer's alignment.
  auto load = [taps](int32_t k) {
    Lanes v;
    std::memcpy(&v, taps + k, sizeof v);
    return v;
  };
  // Five slots, taps[0] … taps[4], are read, so all five must lie in the ring.
  return cwaveguide::Interpolate(load(0), load(1), load(2), load(3), fraction);
}

void Store(double* at, Lanes v) {
  std::memcpy(at, &v, sizeof v);
}

}  // namespace

bool cwaveguide::FeedRunReadsFirst(cwaveguide& left, cwaveguide& right, double* inOutLeft,
                                   double* inOutRight, int32_t frames) {
  constexpr int32_t kMaxFrames = 64;
  const int32_t at = left.writeIndex;
  const double delay = left.delay;
  // A delay above frames + 2 keeps the highest tap of the last frame below the run's first write,
  // so no read sees a value the run writes. The ceil(delay) + 1 + frames slots from the lowest tap
  // to the last write must also fit the ring.
  if (frames > kMaxFrames || !(delay > frames + 2.0) ||
      std::ceil(delay) + 1.0 + frames > left.ringSize_) {
    return false;
  }
  const ReadAt first = ReadPosition(at, delay);
  const ReadAt last = ReadPosition((at + frames - 1) & kIndexMask, delay);
  // Rounding keeps the fraction where the position stays within one power of two; a read
  // that wraps round the ring or its line takes the frame-by-frame way.
  const int32_t start = (first.i - 1) & left.ringMask_;
  // Example: at = 100, delay = 10.5, frames = 4 gives first.i = 89 and last.i = 92 at fraction
  // 0.5. Then start = 88, and taps 88 … 94 (frames + 3 slots) lie unwrapped.
  if (last.f != first.f || last.i - first.i != frames - 1 || start + frames + 3 > left.ringSize_) {
    return false;
  }
  double readsLeft[kMaxFrames];
  double readsRight[kMaxFrames];
  ReadLanes(left.ring_.get() + start, first.f, readsLeft, frames);
  ReadLanes(right.ring_.get() + start, first.f, readsRight, frames);
  double* const ringLeft = left.ring_.get();
  double* const ringRight = right.ring_.get();
  const int32_t mask = left.ringMask_;
  int32_t write = at;
  for (int32_t j = 0; j < frames; ++j) {
    // Same rule as Write; inOutLeft[j] still holds the input here and only becomes the output
    // below.
    ringLeft[write & mask] = readsLeft[j] * left.feedback + inOutLeft[j];
    ringRight[write & mask] = readsRight[j] * right.feedback + inOutRight[j];
    write = (write + 1) & kIndexMask;
    inOutLeft[j] = readsLeft[j];
    inOutRight[j] = readsRight[j];
  }
  left.writeIndex = write;
  right.writeIndex = write;
  return true;
}

void cwaveguide::ReadLanes(const double* taps, double fraction, double* reads, int32_t frames) {
  constexpr int32_t kLanes = sizeof(Lanes) / sizeof(double);
  const Lanes lanesFraction = Lanes{} + fraction;
  int32_t j = 0;
  for (; j + kLanes <= frames; j += kLanes)
    Store(reads + j, ReadTwoFrames(taps + j, lanesFraction));
  for (; j < frames; ++j)
    reads[j] = Interpolate(taps[j], taps[j + 1], taps[j + 2], taps[j + 3], fraction);
}

void cwaveguide::ReadAheadPair(const cwaveguide& left, const cwaveguide& right,
                               const double* delays, double* outLeft, double* outRight,
                               int32_t frames) {
  if (!InStep(left, right)) {
    left.ReadAhead(delays, outLeft, frames);
    right.ReadAhead(delays, outRight, frames);
    return;
  }
  auto readFrame = [&](int32_t j) {
    const Pair y = ReadPair(left, right, (left.writeIndex + j) & kIndexMask, delays[j]);
    outLeft[j] = y[0];
    outRight[j] = y[1];
  };
  // The vector path skips the silencing of near taps, so such lines read every frame through
  // ReadPair.
  if (left.silenceAhead) {
    for (int32_t j = 0; j < frames; ++j)
      readFrame(j);
    return;
  }
  const double* const ringLeft = left.ring_.get();
  const double* const ringRight = right.ring_.get();
  int32_t j = 0;
  for (; j + 2 <= frames; j += 2) {
    const ReadAt first = ReadPosition((left.writeIndex + j) & kIndexMask, delays[j]);
    const ReadAt second = ReadPosition((left.writeIndex + j + 1) & kIndexMask, delays[j + 1]);
    // Example: first.i = 50 gives slot 49; lane 0 takes taps 49 … 52 and lane 1 takes 50 … 53.
    const int32_t slot = (first.i - 1) & left.ringMask_;
    // Taps i - 1 … i + 2 of both frames without a wrap among them.
    if (second.i != first.i + 1 || slot + 5 > left.ringSize_) {
      readFrame(j);
      readFrame(j + 1);
      continue;
    }
    const Pair fraction = {first.f, second.f};
    Store(outLeft + j, ReadTwoFrames(ringLeft + slot, fraction));
    Store(outRight + j, ReadTwoFrames(ringRight + slot, fraction));
  }
  for (; j < frames; ++j)
    readFrame(j);
}
