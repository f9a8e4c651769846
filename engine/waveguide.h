#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

// Ring delay line read at a fractional distance behind the write position with four-point
// cubic (Catmull-Rom) interpolation. Positions count modulo kRingSize whatever the ring
// holds, so a smaller ring reads exactly what a full one would for every distance it
// holds; the owner sizes it (Resize, never while processing) to the longest it can ask for.
class cwaveguide {
 public:
  static constexpr int kRingSize = 65536;

  cwaveguide() : cwaveguide(kRingSize) {}
  // A ring of a power of two no larger than kRingSize; 0 leaves the line without one until
  // Resize gives it one.
  explicit cwaveguide(int32_t ringSize) { Resize(ringSize); }
  virtual ~cwaveguide() = default;

  // Allocates a cleared ring of that size; false when there is no memory for it.
  bool Resize(int32_t ringSize) {
    if (ringSize == ringSize_) {
      Clear();
      return true;
    }
    ring_.reset();
    ringSize_ = 0;
    ringMask_ = 0;
    if (ringSize <= 0) return true;
    ring_.reset(new (std::nothrow) double[ringSize]());
    if (!ring_) return false;
    ringSize_ = ringSize;
    ringMask_ = ringSize - 1;
    writeIndex = 0;
    return true;
  }
  int32_t RingSize() const { return ringSize_; }

  void Clear() {
    for (int32_t i = 0; i < ringSize_; ++i)
      ring_[i] = 0.0;
    writeIndex = 0;
  }

  // Limits the delay to what a full ring holds, so Feed can never read outside it whatever
  // the sample rate; a NaN request becomes 0.
  static double ClampDelay(double samples) {
    constexpr double kLongest = kRingSize;
    return samples >= 0.0 ? (samples <= kLongest ? samples : kLongest) : 0.0;
  }
  void SetDelay(double samples) { delay = ClampDelay(samples); }

  // Reads before it writes: a whole delay d returns the input of d calls earlier, and a delay
  // of 0 returns the sample written a full ring ago.
  double Feed(double x) {
    const double y = Read(writeIndex, delay);
    Write(x, y);
    return y;
  }

  // Feed in two halves for a run of frames whose reads all come before its writes: frame
  // j's read at delays[j] into out[j], then each frame's Write in turn. Gives Feed's
  // results as long as no read of frame j reaches back less than j frames, i.e. to a slot
  // a frame before it in the run writes.
  void ReadAhead(const double* delays, double* out, int32_t frames) const {
    for (int32_t j = 0; j < frames; ++j)
      out[j] = Read((writeIndex + j) & kIndexMask, delays[j]);
  }
  // What Feed writes after reading y.
  void Write(double x, double y) {
    ring_[writeIndex & ringMask_] = y * feedback + x;
    writeIndex = (writeIndex + 1) & kIndexMask;
  }

  // Write for a run of frames of two lines that write in step, frame j's input x[j] after
  // its read y[j], with the lines' state held in locals for the run.
  static void WriteRunPair(cwaveguide& left, cwaveguide& right, const double* xLeft,
                           const double* xRight, const double* yLeft, const double* yRight,
                           int32_t frames) {
    if (!InStep(left, right)) {
      for (int32_t j = 0; j < frames; ++j) {
        left.Write(xLeft[j], yLeft[j]);
        right.Write(xRight[j], yRight[j]);
      }
      return;
    }
    double* const ringLeft = left.ring_.get();
    double* const ringRight = right.ring_.get();
    const int32_t mask = left.ringMask_;
    const double feedbackLeft = left.feedback;
    const double feedbackRight = right.feedback;
    int32_t at = left.writeIndex;
    for (int32_t j = 0; j < frames; ++j) {
      ringLeft[at & mask] = yLeft[j] * feedbackLeft + xLeft[j];
      ringRight[at & mask] = yRight[j] * feedbackRight + xRight[j];
      at = (at + 1) & kIndexMask;
    }
    left.writeIndex = at;
    right.writeIndex = at;
  }

  // ReadAhead for two lines that write in step (same write position, ring and rule, as the
  // left and right lines of a stereo pair are), both at delays[j], in one pass; lines out of
  // step are read one after the other.
  // Two frames whose reads lie one slot apart go as the two lanes of a vector per line.
  static void ReadAheadPair(const cwaveguide& left, const cwaveguide& right, const double* delays,
                            double* outLeft, double* outRight, int32_t frames);

  // Feeds two lines that read at the same place (same delay, same write position and rule,
  // as the left and right lines of a stereo pair are) in one pass. Each lane does exactly the
  // arithmetic of Feed, so the results are the same bit for bit; lines out of step are
  // fed one after the other.
  [[gnu::always_inline]] static void FeedPair(cwaveguide& left, cwaveguide& right,
                                              double& inOutLeft, double& inOutRight) {
    if (!InStep(left, right) || left.delay != right.delay) {
      inOutLeft = left.Feed(inOutLeft);
      inOutRight = right.Feed(inOutRight);
      return;
    }
    const Pair y = ReadPair(left, right, left.writeIndex, left.delay);
    const Pair written = y * Pair{left.feedback, right.feedback} + Pair{inOutLeft, inOutRight};
    left.ring_[left.writeIndex & left.ringMask_] = written[0];
    right.ring_[right.writeIndex & right.ringMask_] = written[1];
    left.writeIndex = (left.writeIndex + 1) & kIndexMask;
    right.writeIndex = left.writeIndex;
    inOutLeft = y[0];
    inOutRight = y[1];
  }

  // FeedPair over a run of frames, in place, with the lines' state held in locals for the
  // run: frame by frame the same arithmetic, so the same results bit for bit.
  static void FeedRunPair(cwaveguide& left, cwaveguide& right, double* inOutLeft,
                          double* inOutRight, int32_t frames) {
    if (!InStep(left, right) || left.delay != right.delay) {
      for (int32_t j = 0; j < frames; ++j)
        FeedPair(left, right, inOutLeft[j], inOutRight[j]);
      return;
    }
    if (left.silenceAhead && left.delay <= 2.0) {
      FeedRunInStep<true>(left, right, inOutLeft, inOutRight, frames);
    } else if (!FeedRunReadsFirst(left, right, inOutLeft, inOutRight, frames)) {
      FeedRunInStep<false>(left, right, inOutLeft, inOutRight, frames);
    }
  }

  // Where a line whose write position is `writeIndex` (modulo kRingSize) reads at `delay`:
  // taps i - 1 … i + 2 at fraction f.
  struct ReadAt {
    int32_t i;
    double f;
  };
  static ReadAt ReadPosition(int32_t writeIndex, double delay) {
    double r = static_cast<double>(writeIndex) - delay;
    if (r < 0.0) r += static_cast<double>(kRingSize);
    // r is never negative here (the delay is at most the ring), so truncation is the floor.
    const int32_t i = static_cast<int32_t>(r);
    return {i, r - static_cast<double>(i)};
  }

  // What a read between taps b and c takes from the four samples alone; a line read by many
  // taps can work these out once per sample.
  template <class T>
  struct CubicParts {
    T quadratic;
    T cubic;
    T linear;
  };
  template <class T>
  [[gnu::always_inline]] static CubicParts<T> PartsOf(T a, T b, T c, T d) {
    return {a - 2.5 * b + 2.0 * c - 0.5 * d, 0.5 * (d - a) + 1.5 * (b - c), 0.5 * (c - a)};
  }
  template <class T>
  [[gnu::always_inline]] static T Evaluate(const CubicParts<T>& parts, T b, T f) {
    return ((parts.quadratic + parts.cubic * f) * f + parts.linear) * f + b;
  }
  // Four-point, third-order Hermite (Catmull-Rom), in exactly this nesting.
  template <class T>
  static T Interpolate(T a, T b, T c, T d, T f) {
    return Evaluate(PartsOf(a, b, c, d), b, f);
  }

  static constexpr int32_t kIndexMask = kRingSize - 1;

  // How many frames ago the sample at `position` was written, for a line about to write at
  // `writeIndex`: 1 for the newest, kRingSize for the slot about to be overwritten.
  static int32_t Age(int32_t writeIndex, int32_t position) {
    return ((writeIndex - position - 1) & kIndexMask) + 1;
  }

  double delay = 0.0;
  double feedback = 0.0;
  // Off, a delay of 2 or less reads past the newest sample into the slots about to be
  // overwritten, which hold what was written a full ring ago. On, the line reads silence
  // there: it never plays back what it has not been fed since.
  bool silenceAhead = false;

 private:
  using Pair = double __attribute__((vector_size(16)));
  static_assert((kRingSize & kIndexMask) == 0, "the index wrap relies on a power-of-two ring");

  double Tap(int32_t i) const { return ring_[i & ringMask_]; }

  // The interpolated read at `delay` of a line about to write at `at`.
  [[gnu::always_inline]] double Read(int32_t at, double delay) const {
    const ReadAt r = ReadPosition(at, delay);
    double taps[4] = {Tap(r.i - 1), Tap(r.i), Tap(r.i + 1), Tap(r.i + 2)};
    if (silenceAhead && delay <= 2.0) SilenceAhead(at, r.i, taps);
    return Interpolate(taps[0], taps[1], taps[2], taps[3], r.f);
  }

  static bool InStep(const cwaveguide& left, const cwaveguide& right) {
    return left.writeIndex == right.writeIndex && left.ringMask_ == right.ringMask_ &&
           left.silenceAhead == right.silenceAhead;
  }
  // Read for both lines of a pair in step, as one two-lane computation.
  [[gnu::always_inline]] static Pair ReadPair(const cwaveguide& left, const cwaveguide& right,
                                              int32_t at, double delay) {
    const ReadAt r = ReadPosition(at, delay);
    auto tap = [&](int32_t i) { return Pair{left.Tap(i), right.Tap(i)}; };
    Pair taps[4] = {tap(r.i - 1), tap(r.i), tap(r.i + 1), tap(r.i + 2)};
    if (left.silenceAhead && delay <= 2.0) SilenceAhead(at, r.i, taps);
    return Interpolate(taps[0], taps[1], taps[2], taps[3], Pair{r.f, r.f});
  }

  // FeedRunInStep for a run whose reads can all come first: none reaches a slot the run
  // writes, and each moves on one slot from the one before at the same fraction. The reads
  // then go two frames to a vector, a frame a lane; false, with nothing done, otherwise.
  static bool FeedRunReadsFirst(cwaveguide& left, cwaveguide& right, double* inOutLeft,
                                double* inOutRight, int32_t frames);
  // reads[j] = the interpolated read between taps[j + 1] and taps[j + 2] at the fraction.
  static void ReadLanes(const double* taps, double fraction, double* reads, int32_t frames);

  template <bool kSilenceAhead>
  static void FeedRunInStep(cwaveguide& left, cwaveguide& right, double* inOutLeft,
                            double* inOutRight, int32_t frames) {
    double* const ringLeft = left.ring_.get();
    double* const ringRight = right.ring_.get();
    const int32_t mask = left.ringMask_;
    const double delay = left.delay;
    const Pair feedback = {left.feedback, right.feedback};
    int32_t at = left.writeIndex;
    for (int32_t j = 0; j < frames; ++j) {
      const ReadAt r = ReadPosition(at, delay);
      Pair taps[4];
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t i = (r.i + k - 1) & mask;
        taps[k] = Pair{ringLeft[i], ringRight[i]};
      }
      if (kSilenceAhead) SilenceAhead(at, r.i, taps);
      const Pair y = Interpolate(taps[0], taps[1], taps[2], taps[3], Pair{r.f, r.f});
      const Pair written = y * feedback + Pair{inOutLeft[j], inOutRight[j]};
      ringLeft[at & mask] = written[0];
      ringRight[at & mask] = written[1];
      at = (at + 1) & kIndexMask;
      inOutLeft[j] = y[0];
      inOutRight[j] = y[1];
    }
    left.writeIndex = at;
    right.writeIndex = at;
  }

  // Taps i - 1 … i + 2 of a read at a delay of 2 or less: only the newest three samples are
  // behind the write position.
  template <class T>
  static void SilenceAhead(int32_t writeIndex, int32_t i, T (&taps)[4]) {
    for (int32_t k = 0; k < 4; ++k) {
      if (Age(writeIndex, i + k - 1) > 3) taps[k] = T{};
    }
  }

  std::unique_ptr<double[]> ring_;
  int32_t ringSize_ = 0;
  int32_t ringMask_ = 0;
  int32_t writeIndex = 0;
};
