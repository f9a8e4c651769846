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

  // Runs a side's combs over `frames` frames of `in`, adding their outputs to `wet` in comb
  // order. Each comb's filter state is a chain of dependent operations from frame to frame,
  // so a few combs go through the frames together to overlap their chains.
  template <bool kSoftwareFlush>
  static void RunSide(CombFilter* combs, int32_t count, const double* in, double* wet,
                      int32_t frames);

  double feedback = 0.0;
  double filterStore = 0.0;
  double damp1 = 0.0;
  double damp2 = 0.0;

 private:
  template <int kGroup, bool kSoftwareFlush>
  static void RunGroup(CombFilter* combs, const double* in, double* wet, int32_t frames);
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

  // Runs a side's allpasses in series over `frames` frames of `signal`, in place.
  template <bool kSoftwareFlush>
  static void RunSide(AllpassFilter* allpasses, int32_t count, double* signal, int32_t frames);

  double feedback = 0.0;

 private:
  template <int kGroup, bool kSoftwareFlush>
  static void RunGroup(AllpassFilter* allpasses, double* signal, int32_t frames);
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

template <int kGroup, bool kSoftwareFlush>
void CombFilter::RunGroup(CombFilter* combs, const double* in, double* wet, int32_t frames) {
  // Locals, which the buffer writes cannot reach.
  std::array<Cursor, kGroup> cursor;
  std::array<double, kGroup> store, damp1, damp2, feedback;
  for (int k = 0; k < kGroup; ++k) {
    cursor[k] = Cursor::Of(combs[k]);
    store[k] = combs[k].filterStore;
    damp1[k] = combs[k].damp1;
    damp2[k] = combs[k].damp2;
    feedback[k] = combs[k].feedback;
  }
  RunFrames(cursor, frames, [&]<bool kFree>(int32_t j) {
    const double x = in[j];
    double sum = wet[j];
#pragma GCC unroll 4
    for (int k = 0; k < kGroup; ++k) {
      double* slot = cursor[k].template Slot<kFree>();
      const double out = FlushSubnormal<kSoftwareFlush>(*slot);
      store[k] = FlushSubnormal<kSoftwareFlush>(store[k] * damp1[k] + out * damp2[k]);
      *slot = FlushSubnormal<kSoftwareFlush>(feedback[k] * store[k] + x);
      cursor[k].template Advance<kFree>();
      sum += out;
    }
    wet[j] = sum;
  });
  for (int k = 0; k < kGroup; ++k) {
    cursor[k].Leave();
    combs[k].filterStore = store[k];
  }
}

template <bool kSoftwareFlush>
void CombFilter::RunSide(CombFilter* combs, int32_t count, const double* in, double* wet,
                         int32_t frames) {
  ForEachGroup(count, [&]<int kGroup>(int32_t first) {
    RunGroup<kGroup, kSoftwareFlush>(combs + first, in, wet, frames);
  });
}

template <int kGroup, bool kSoftwareFlush>
void AllpassFilter::RunGroup(AllpassFilter* allpasses, double* signal, int32_t frames) {
  std::array<Cursor, kGroup> cursor;
  std::array<double, kGroup> feedback;
  for (int k = 0; k < kGroup; ++k) {
    cursor[k] = Cursor::Of(allpasses[k]);
    feedback[k] = allpasses[k].feedback;
  }
  RunFrames(cursor, frames, [&]<bool kFree>(int32_t j) {
    double x = signal[j];
#pragma GCC unroll 4
    for (int k = 0; k < kGroup; ++k) {
      double* slot = cursor[k].template Slot<kFree>();
      const double delayed = FlushSubnormal<kSoftwareFlush>(*slot);
      *slot = FlushSubnormal<kSoftwareFlush>(delayed * feedback[k] + x);
      cursor[k].template Advance<kFree>();
      x = delayed - x;
    }
    signal[j] = x;
  });
  for (int k = 0; k < kGroup; ++k)
    cursor[k].Leave();
}

template <bool kSoftwareFlush>
void AllpassFilter::RunSide(AllpassFilter* allpasses, int32_t count, double* signal,
                            int32_t frames) {
  ForEachGroup(count, [&]<int kGroup>(int32_t first) {
    RunGroup<kGroup, kSoftwareFlush>(allpasses + first, signal, frames);
  });
}
