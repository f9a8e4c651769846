#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/waveguide.h"

// The inner loops of the early reflections, written once for any vector width: a lane is a
// frame, and left and right are separate planes, so each lane does exactly the arithmetic
// of a frame taken alone. Compiled for the baseline processor and, where the build offers
// it, for AVX; both give the same bits.
namespace er {

// One side of the shared line: each frame's sample and the parts of a read from it.
struct Plane {
  double* x;
  double* quadratic;
  double* cubic;
  double* linear;
};

// A slot a few frames either side of one in a ring of `size` frames, wrapped round it.
[[gnu::always_inline]] inline int32_t Wrap(int32_t slot, int32_t size) {
  return slot < 0 ? slot + size : slot >= size ? slot - size : slot;
}

// A tap's read over a run of frames that moves on one slot a frame at one fraction.
struct TapRun {
  int32_t slot;  // of the first frame's read
  int32_t frames;
  double fraction;
  double gain;
};

// Sums of a run's reflections, left and right; `firstLeft`/`firstRight` keep the first tap's
// reads for the tap that repeats it.
struct RunSums {
  double* left;
  double* right;
  double* firstLeft;
  double* firstRight;
};

using AddTapRunFn = void (*)(const Plane (&sides)[2], int32_t size, const TapRun& run,
                             const RunSums& sums, bool keepReads);
using AddRepeatedTapFn = void (*)(const RunSums& sums, int32_t frames, double gain);
using DeriveRunFn = void (*)(const Plane (&sides)[2], int32_t size, int32_t first, int32_t frames);

// What a tap adds to the sums: three quarters of its own side's reflection and a quarter of
// the other side's.
template <class V>
[[gnu::always_inline]] inline void Reflect(V left, V right, double gain, V& sumLeft, V& sumRight) {
  const V l = left * gain;
  const V r = right * gain;
  sumLeft += r * 0.25 + l * 0.75;
  sumRight += r * 0.75 + l * 0.25;
}

template <class V>
[[gnu::always_inline]] inline V Load(const double* at) {
  V v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

template <class V>
[[gnu::always_inline]] inline void Store(double* at, V v) {
  std::memcpy(at, &v, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline V ReadPlane(const Plane& side, int32_t slot, V fraction) {
  const cwaveguide::CubicParts<V> parts = {Load<V>(side.quadratic + slot),
                                           Load<V>(side.cubic + slot), Load<V>(side.linear + slot)};
  return cwaveguide::Evaluate(parts, Load<V>(side.x + slot), fraction);
}

// Frames f … f + lanes - 1 of a tap's run, read from slot on.
template <class V, bool kKeepReads>
[[gnu::always_inline]] inline void AddTapFrames(const Plane (&sides)[2], int32_t slot, int32_t f,
                                                V fraction, double gain, const RunSums& sums) {
  const V left = ReadPlane(sides[0], slot, fraction);
  const V right = ReadPlane(sides[1], slot, fraction);
  if (kKeepReads) {
    Store(sums.firstLeft + f, left);
    Store(sums.firstRight + f, right);
  }
  V sumLeft = Load<V>(sums.left + f);
  V sumRight = Load<V>(sums.right + f);
  Reflect(left, right, gain, sumLeft, sumRight);
  Store(sums.left + f, sumLeft);
  Store(sums.right + f, sumRight);
}

// Frames from … to - 1 of a tap's run, read from slots slot … on without a wrap among them.
template <class V, bool kKeepReads>
[[gnu::always_inline]] inline void AddTapPiece(const Plane (&sides)[2], int32_t slot, int32_t from,
                                               int32_t to, double fraction, double gain,
                                               const RunSums& sums) {
  constexpr int32_t kLanes = sizeof(V) / sizeof(double);
  const V lanesFraction = V{} + fraction;
  int32_t f = from;
  for (; f + kLanes <= to; f += kLanes, slot += kLanes)
    AddTapFrames<V, kKeepReads>(sides, slot, f, lanesFraction, gain, sums);
  for (; f < to; ++f, ++slot)
    AddTapFrames<double, kKeepReads>(sides, slot, f, fraction, gain, sums);
}

template <class V, bool kKeepReads>
[[gnu::always_inline]] inline void AddTapRun(const Plane (&planes)[2], int32_t size,
                                             const TapRun& run, const RunSums& runSums) {
  // Copies, so that the stores to the sums cannot be taken to change them.
  const Plane sides[2] = {planes[0], planes[1]};
  const RunSums sums = runSums;
  const int32_t first = run.slot;
  // Up to the end of the ring, then on from its start.
  const int32_t beforeWrap = std::min(run.frames, size - first);
  AddTapPiece<V, kKeepReads>(sides, first, 0, beforeWrap, run.fraction, run.gain, sums);
  AddTapPiece<V, kKeepReads>(sides, 0, beforeWrap, run.frames, run.fraction, run.gain, sums);
}

template <class V>
[[gnu::always_inline]] inline void AddTapRun(const Plane (&planes)[2], int32_t size,
                                             const TapRun& run, const RunSums& sums,
                                             bool keepReads) {
  if (keepReads) {
    AddTapRun<V, true>(planes, size, run, sums);
  } else {
    AddTapRun<V, false>(planes, size, run, sums);
  }
}

// The parts of reads from frames slot … slot + lanes - 1 of a side.
template <class V>
[[gnu::always_inline]] inline void DeriveFrames(const Plane& side, int32_t size, int32_t slot) {
  const auto x = [&](int32_t k) {
    if constexpr (sizeof(V) == sizeof(double)) {
      return side.x[Wrap(slot + k, size)];
    } else {
      return Load<V>(side.x + slot + k);
    }
  };
  const cwaveguide::CubicParts<V> parts = cwaveguide::PartsOf(x(-1), x(0), x(1), x(2));
  Store(side.quadratic + slot, parts.quadratic);
  Store(side.cubic + slot, parts.cubic);
  Store(side.linear + slot, parts.linear);
}

// The parts of reads from `frames` frames from slot `first` on, both
// sides, once the two frames after the last are written.
template <class V>
[[gnu::always_inline]] inline void DeriveRun(const Plane (&planes)[2], int32_t size, int32_t first,
                                             int32_t frames) {
  constexpr int32_t kLanes = sizeof(V) / sizeof(double);
  const Plane sides[2] = {planes[0], planes[1]};
  int32_t f = 0;
  while (f < frames) {
    const int32_t slot = Wrap(first + f, size);
    // The lanes and the frame before and two after them without a wrap among them.
    if (f + kLanes <= frames && slot >= 1 && slot + kLanes + 1 < size) {
      for (const Plane& side : sides)
        DeriveFrames<V>(side, size, slot);
      f += kLanes;
    } else {
      for (const Plane& side : sides)
        DeriveFrames<double>(side, size, slot);
      f += 1;
    }
  }
}

// The first tap's reads again, for a tap that repeats it.
template <class V>
[[gnu::always_inline]] inline void AddRepeatedFrames(const RunSums& sums, int32_t f, double gain) {
  V sumLeft = Load<V>(sums.left + f);
  V sumRight = Load<V>(sums.right + f);
  Reflect(Load<V>(sums.firstLeft + f), Load<V>(sums.firstRight + f), gain, sumLeft, sumRight);
  Store(sums.left + f, sumLeft);
  Store(sums.right + f, sumRight);
}

template <class V>
[[gnu::always_inline]] inline void AddRepeatedTap(const RunSums& sums, int32_t frames,
                                                  double gain) {
  constexpr int32_t kLanes = sizeof(V) / sizeof(double);
  int32_t f = 0;
  for (; f + kLanes <= frames; f += kLanes)
    AddRepeatedFrames<V>(sums, f, gain);
  for (; f < frames; ++f)
    AddRepeatedFrames<double>(sums, f, gain);
}

// The loops at one width of vector, built for the instructions of that width: two lanes
// with the rest of the engine, and four (AVX) where the build has them, in a file of its
// own. The early reflections take the widest the processor runs.
template <class V>
struct Loops {
  static void AddTapRun(const Plane (&sides)[2], int32_t size, const TapRun& run,
                        const RunSums& sums, bool keepReads);
  static void AddRepeatedTap(const RunSums& sums, int32_t frames, double gain);
  static void DeriveRun(const Plane (&sides)[2], int32_t size, int32_t first, int32_t frames);
};

template <class V>
void Loops<V>::AddTapRun(const Plane (&sides)[2], int32_t size, const TapRun& run,
                         const RunSums& sums, bool keepReads) {
  er::AddTapRun<V>(sides, size, run, sums, keepReads);
}

template <class V>
void Loops<V>::AddRepeatedTap(const RunSums& sums, int32_t frames, double gain) {
  er::AddRepeatedTap<V>(sums, frames, gain);
}

template <class V>
void Loops<V>::DeriveRun(const Plane (&sides)[2], int32_t size, int32_t first, int32_t frames) {
  er::DeriveRun<V>(sides, size, first, frames);
}

using TwoLanes = double __attribute__((vector_size(16)));
using FourLanes = double __attribute__((vector_size(32)));
extern template struct Loops<TwoLanes>;
#if defined(HALVERN_AVX_RUNS)
extern template struct Loops<FourLanes>;
#endif

}  // namespace er
