#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

constexpr int kCombCount = 10;
constexpr int kAllpassCount = 6;
constexpr int kCombCapacity = 8192;
// The right filter of each pair is this many samples longer than the left one.
constexpr int kStereoSpread = 23;

// Left filter of a pair at 44.1 kHz; spread sets how far the slow trim modulation swings.
struct FilterTuning {
  int32_t nominalLength;
  double spread;
};

constexpr std::array<FilterTuning, kCombCount> kCombTuning{{
    {1116, 2},
    {1188, 3},
    {1277, 5},
    {1356, 7},
    {1422, 11},
    {1491, 7},
    {1557, 5},
    {1617, 3},
    {1685, 2},
    {1748, 5},
}};

constexpr std::array<FilterTuning, kAllpassCount> kAllpassTuning{{
    {556, 2},
    {441, 3},
    {341, 5},
    {225, 7},
    {180, 11},
    {153, 13},
}};

// Samples of all twelve allpass buffers laid back to back, left and right of every pair.
constexpr int kAllpassStorage = [] {
  int total = 0;
  for (const FilterTuning& tuning : kAllpassTuning) {
    total += 2 * tuning.nominalLength + kStereoSpread;
  }
  return total;
}();

// Active filter pairs, wet scale and output compensation for densities 1 to 6. The
// compensation is exp(exponent); the exponents are kept exactly as tuned.
struct DensityTuning {
  int32_t combCount;
  int32_t allpassCount;
  double wetScale;
  double compensationExponent;
};

constexpr int kMinDensity = 1;
constexpr int kMaxDensity = 6;

constexpr std::array<DensityTuning, kMaxDensity> kDensityTable{{
    {5, 1, 18.0, 0.08059047825479158},
    {6, 2, 15.0, -0.13815510557964272},
    {7, 3, 12.0, -0.3799265403440175},
    {8, 4, 3.0, 0.12664218011467251},
    {9, 5, 3.0, -0.08059047825479158},
    {10, 6, 1.5, -0.05756462732485114},
}};

// Row of the density table for an applied density, 1 to 6.
constexpr const DensityTuning& DensityTuningFor(int density) {
  return kDensityTable[density - kMinDensity];
}

// Buffer, position and trim shared by the comb and the allpass: the loop end is pulled in by a
// few samples, set from a slow sine each time the position comes close to it, which keeps the
// comb lengths from lining up.
struct TrimmedLoop {
  // A left and a right value as the two lanes of one vector.
  using Pair = double __attribute__((vector_size(16)));

  // Sizes the loop for the sample rate; position, trim and filter state keep their values.
  void Setup(double* storage, int32_t nominalLength, double spread, double sampleRate);
  // The buffer a filter of that nominal length needs at the rate.
  static int32_t LengthAt(int32_t nominalLength, double sampleRate);

  // What a step moves besides the audio, so a run of steps can be taken back and replayed
  // without it.
  struct Place {
    int32_t position;
    int32_t lfoCount;
    int32_t lengthTrim;
    int32_t loopEnd;
  };
  Place SavePlace() const { return {position, lfoCount, lengthTrim, loopEnd_}; }
  void RestorePlace(const Place& place) {
    position = place.position;
    lfoCount = place.lfoCount;
    lengthTrim = place.lengthTrim;
    loopEnd_ = place.loopEnd;
  }
  // Moves on as `frames` steps would, leaving the buffer alone.
  void Skip(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
      UpdateTrim();
      AdvancePosition();
    }
  }

  // The moving part of a filter held in locals for a run of steps: a loop over several
  // filters then keeps their positions in registers, not in the filters. A free step is one
  // where neither the trim nor the wrap falls, so it need not look for them.
  struct Cursor {
    static Cursor Of(TrimmedLoop& loop) {
      return {&loop, loop.buffer, loop.position, loop.trimFrom_, loop.loopEnd_};
    }
    // Free steps from here on.
    int32_t FreeSteps() const {
      const int32_t limit = std::min(trimFrom, loopEnd - 1);
      return limit > position ? limit - position : 0;
    }
    // The slot this step reads and writes; the trim moves first, as in a filter's step.
    template <bool kFree>
    [[gnu::always_inline]] double* Slot() {
      if (!kFree && position >= trimFrom) [[unlikely]] {
        loop->RetuneTrim();
        loopEnd = loop->loopEnd_;
      }
      return buffer + position;
    }
    template <bool kFree>
    [[gnu::always_inline]] void Advance() {
      position += 1;
      if (!kFree && position >= loopEnd) position = 0;
    }
    void Leave() const { loop->position = position; }

    TrimmedLoop* loop;
    double* buffer;
    int32_t position;
    int32_t trimFrom;
    int32_t loopEnd;
  };

  // Steps a group of filters through `frames` frames, step<kFree>(j) for frame j: runs of
  // free steps for all of them, the frames between one at a time with every look.
  template <std::size_t kGroup, class Step>
  [[gnu::always_inline]] static void RunFrames(const std::array<Cursor, kGroup>& cursors,
                                               int32_t frames, Step step) {
    for (int32_t j = 0; j < frames;) {
      int32_t free = frames - j;
      for (const Cursor& cursor : cursors)
        free = std::min(free, cursor.FreeSteps());
      if (free == 0) {
        step.template operator()<false>(j++);
        continue;
      }
      for (const int32_t end = j + free; j < end; ++j)
        step.template operator()<true>(j);
    }
  }

  double* buffer = nullptr;
  int32_t length = 0;
  int32_t position = 0;
  int32_t lfoCount = 0;
  int32_t lengthTrim = 0;
  double trimCentre = 0.0;
  double trimSwing = 0.0;
  double lfoIncrement = 0.0;

 protected:
  // trimCentre >= length - position, kept as whole numbers: the position from which it holds.
  void UpdateTrim() {
    if (position >= trimFrom_) RetuneTrim();
  }
  void AdvancePosition() {
    position += 1;
    if (position >= loopEnd_) position = 0;
  }
  // Tested on the bit pattern, so the result is the same whatever the floating-point mode:
  // a value is subnormal when its magnitude bits lie strictly between those of 0 and of
  // the smallest normal number. Under the processor's flush-to-zero and denormals-are-
  // zero modes no arithmetic makes or reads one, so there the test changes nothing and
  // the engine skips it (kSoftwareFlush false).
  template <bool kSoftwareFlush>
  static double FlushSubnormal(double v) {
    if constexpr (!kSoftwareFlush) return v;
    constexpr uint64_t kMagnitudeBits = 0x7fffffffffffffff;
    constexpr uint64_t kSmallestNormal = 0x0010000000000000;
    const uint64_t magnitude = std::bit_cast<uint64_t>(v) & kMagnitudeBits;
    return magnitude - 1 < kSmallestNormal - 1 ? 0.0 : v;
  }
  // The same for the left and right lanes of a pair.
  template <bool kSoftwareFlush>
  static Pair FlushSubnormal(Pair v) {
    if constexpr (!kSoftwareFlush) return v;
    using Bits = uint64_t __attribute__((vector_size(16)));
    constexpr uint64_t kMagnitudeBits = 0x7fffffffffffffff;
    constexpr uint64_t kSmallestNormal = 0x0010000000000000;
    const Bits magnitude = std::bit_cast<Bits>(v) & kMagnitudeBits;
    return magnitude - 1 < kSmallestNormal - 1 ? Pair{} : v;
  }

 private:
  void RetuneTrim();
  void UpdateLoopEnd() { loopEnd_ = length - lengthTrim; }

  int32_t trimFrom_ = 0;
  int32_t loopEnd_ = 0;
};

// Comb with a one-pole lowpass in its feedback path.
struct CombFilter : TrimmedLoop {
  template <bool kSoftwareFlush = true>
  double Step(double x) {
    UpdateTrim();
    const double out = FlushSubnormal<kSoftwareFlush>(buffer[position]);
    filterStore = FlushSubnormal<kSoftwareFlush>(filterStore * damp1 + out * damp2);
    buffer[position] = FlushSubnormal<kSoftwareFlush>(feedback * filterStore + x);
    AdvancePosition();
    return out;
  }

  // Runs the first `count` combs of each side over `frames` frames of `in`, adding their
  // outputs to `wet` in comb order. The left and right combs of a pair go as the two lanes
  // of one vector, each lane with its own side's arithmetic. Each comb's filter state is a
  // chain of dependent operations from frame to frame, so a few pairs go through the
  // frames together to overlap their chains.
  template <bool kSoftwareFlush>
  static void RunPairs(CombFilter* left, CombFilter* right, int32_t count, const double* inLeft,
                       const double* inRight, double* wetLeft, double* wetRight, int32_t frames);

  double feedback = 0.0;
  double filterStore = 0.0;
  double damp1 = 0.0;
  double damp2 = 0.0;

 private:
  template <int kGroup, bool kSoftwareFlush>
  static void RunGroup(CombFilter* left, CombFilter* right, const double* inLeft,
                       const double* inRight, double* wetLeft, double* wetRight, int32_t frames);
};

struct AllpassFilter : TrimmedLoop {
  template <bool kSoftwareFlush = true>
  double Step(double x) {
    UpdateTrim();
    const double delayed = FlushSubnormal<kSoftwareFlush>(buffer[position]);
    const double y = delayed - x;
    buffer[position] = FlushSubnormal<kSoftwareFlush>(delayed * feedback + x);
    AdvancePosition();
    return y;
  }

  // Runs the first `count` allpasses of each side in series over `frames` frames of its
  // signal, in place, the left and right allpasses of a pair as the lanes of one vector.
  template <bool kSoftwareFlush>
  static void RunPairs(AllpassFilter* left, AllpassFilter* right, int32_t count, double* signalLeft,
                       double* signalRight, int32_t frames);

  double feedback = 0.0;

 private:
  template <int kGroup, bool kSoftwareFlush>
  static void RunGroup(AllpassFilter* left, AllpassFilter* right, double* signalLeft,
                       double* signalRight, int32_t frames);
};

// Calls run<g>(first, g) for groups of at most four filters, as even in size as they can be.
template <class Run>
[[gnu::always_inline]] inline void ForEachGroup(int32_t count, Run run) {
  for (int32_t first = 0; first < count;) {
    const int32_t groupsLeft = (count - first + 3) / 4;
    const int32_t size = (count - first + groupsLeft - 1) / groupsLeft;
    switch (size) {
      case 1:
        run.template operator()<1>(first);
        break;
      case 2:
        run.template operator()<2>(first);
        break;
      case 3:
        run.template operator()<3>(first);
        break;
      default:
        run.template operator()<4>(first);
        break;
    }
    first += size;
  }
}

// The cursors of a group of pairs: left k at 2k, right k at 2k + 1.
template <int kGroup, class Filter>
[[gnu::always_inline]] inline std::array<TrimmedLoop::Cursor, 2 * kGroup> PairCursors(
    Filter* left, Filter* right) {
  std::array<TrimmedLoop::Cursor, 2 * kGroup> cursor;
  for (int k = 0; k < kGroup; ++k) {
    cursor[2 * k] = TrimmedLoop::Cursor::Of(left[k]);
    cursor[2 * k + 1] = TrimmedLoop::Cursor::Of(right[k]);
  }
  return cursor;
}

template <int kGroup, bool kSoftwareFlush>
void CombFilter::RunGroup(CombFilter* left, CombFilter* right, const double* inLeft,
                          const double* inRight, double* wetLeft, double* wetRight,
                          int32_t frames) {
  // Locals, which the buffer writes cannot reach.
  std::array<Cursor, 2 * kGroup> cursor = PairCursors<kGroup>(left, right);
  std::array<Pair, kGroup> store, damp1, damp2, feedback;
  for (int k = 0; k < kGroup; ++k) {
    store[k] = Pair{left[k].filterStore, right[k].filterStore};
    damp1[k] = Pair{left[k].damp1, right[k].damp1};
    damp2[k] = Pair{left[k].damp2, right[k].damp2};
    feedback[k] = Pair{left[k].feedback, right[k].feedback};
  }
  RunFrames(cursor, frames, [&]<bool kFree>(int32_t j) {
    const Pair x = {inLeft[j], inRight[j]};
    Pair sum = {wetLeft[j], wetRight[j]};
#pragma GCC unroll 4
    for (int k = 0; k < kGroup; ++k) {
      double* slotLeft = cursor[2 * k].template Slot<kFree>();
      double* slotRight = cursor[2 * k + 1].template Slot<kFree>();
      const Pair out = FlushSubnormal<kSoftwareFlush>(Pair{*slotLeft, *slotRight});
      store[k] = FlushSubnormal<kSoftwareFlush>(store[k] * damp1[k] + out * damp2[k]);
      const Pair written = FlushSubnormal<kSoftwareFlush>(feedback[k] * store[k] + x);
      *slotLeft = written[0];
      *slotRight = written[1];
      cursor[2 * k].template Advance<kFree>();
      cursor[2 * k + 1].template Advance<kFree>();
      sum += out;
    }
    wetLeft[j] = sum[0];
    wetRight[j] = sum[1];
  });
  for (int k = 0; k < kGroup; ++k) {
    cursor[2 * k].Leave();
    cursor[2 * k + 1].Leave();
    left[k].filterStore = store[k][0];
    right[k].filterStore = store[k][1];
  }
}

template <bool kSoftwareFlush>
void CombFilter::RunPairs(CombFilter* left, CombFilter* right, int32_t count, const double* inLeft,
                          const double* inRight, double* wetLeft, double* wetRight,
                          int32_t frames) {
  ForEachGroup(count, [&]<int kGroup>(int32_t first) {
    RunGroup<kGroup, kSoftwareFlush>(left + first, right + first, inLeft, inRight, wetLeft,
                                     wetRight, frames);
  });
}

template <int kGroup, bool kSoftwareFlush>
void AllpassFilter::RunGroup(AllpassFilter* left, AllpassFilter* right, double* signalLeft,
                             double* signalRight, int32_t frames) {
  std::array<Cursor, 2 * kGroup> cursor = PairCursors<kGroup>(left, right);
  std::array<Pair, kGroup> feedback;
  for (int k = 0; k < kGroup; ++k)
    feedback[k] = Pair{left[k].feedback, right[k].feedback};
  RunFrames(cursor, frames, [&]<bool kFree>(int32_t j) {
    Pair x = {signalLeft[j], signalRight[j]};
#pragma GCC unroll 4
    for (int k = 0; k < kGroup; ++k) {
      double* slotLeft = cursor[2 * k].template Slot<kFree>();
      double* slotRight = cursor[2 * k + 1].template Slot<kFree>();
      const Pair delayed = FlushSubnormal<kSoftwareFlush>(Pair{*slotLeft, *slotRight});
      const Pair written = FlushSubnormal<kSoftwareFlush>(delayed * feedback[k] + x);
      *slotLeft = written[0];
      *slotRight = written[1];
      cursor[2 * k].template Advance<kFree>();
      cursor[2 * k + 1].template Advance<kFree>();
      x = delayed - x;
    }
    signalLeft[j] = x[0];
    signalRight[j] = x[1];
  });
  for (Cursor& c : cursor)
    c.Leave();
}

template <bool kSoftwareFlush>
void AllpassFilter::RunPairs(AllpassFilter* left, AllpassFilter* right, int32_t count,
                             double* signalLeft, double* signalRight, int32_t frames) {
  ForEachGroup(count, [&]<int kGroup>(int32_t first) {
    RunGroup<kGroup, kSoftwareFlush>(left + first, right + first, signalLeft, signalRight, frames);
  });
}
