#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/early_reflection_runs.h"
#include "engine/waveguide.h"

// The early reflections: up to eight taps per side, all read from one delay line per side
// that is written once a frame. Each tap sounds exactly as if it had a line of its own
// that was cleared when the tap came into use: it hears only what was written since then
// (its "heard since" position), and it reads at positions counted from its own start, which
// is what fixes the interpolation fraction bit for bit.
class EarlyReflections {
 public:
  static constexpr int kTaps = 8;

  EarlyReflections();

  // Never while processing: a cleared ring of `ringSize` frames (at least kMaxRun + 1, at
  // most cwaveguide::kRingSize); false when there is no memory for it.
  bool Resize(int32_t ringSize);
  // The ring for taps of up to `longestDelay` samples: just long enough for every tap to
  // read a run's frames after its writes.
  static int32_t RingFor(double longestDelay);
  int32_t RingSize() const { return ringSize_; }

  // Every tap starts again from silence.
  void Clear();
  // Taps first … end - 1 come into use now and start from silence.
  void StartTaps(int32_t first, int32_t end);

  void SetTap(int32_t tap, double delaySamples, double gain);
  double TapDelay(int32_t tap) const { return taps_[tap].delay; }
  double TapGain(int32_t tap) const { return taps_[tap].gain; }

  // One frame through the first `count` taps (at least one): writes the inputs and adds each
  // tap's reflection, three quarters to its own side and a quarter to the other, to left and
  // right in tap order.
  void Step(double& left, double& right, int32_t count);

  static constexpr int32_t kMaxRun = 64;
  // Up to kMaxRun frames in place, as that many Steps give them. Where no read reaches a
  // slot the run overwrites, the run's inputs go in first and each tap then reads all its
  // frames in one pass; otherwise frame by frame.
  void Run(double* left, double* right, int32_t frames, int32_t count);

 private:
  using Pair = double __attribute__((vector_size(16)));

  struct Tap {
    double delay = 0.0;
    double gain = 0.0;
    int64_t heardSince = 0;  // frame count of the line when the tap came into use
    // How far back a read reaches, in frames: ceil(delay) + 1 beyond two samples. A shorter
    // delay would reach round the ring into slots about to be overwritten, which hold audio
    // of a full ring ago; it reads the newest three frames and silence beyond them instead.
    int32_t reach = 3;
    // Once it has heard this many frames, everything the tap reads is its own; never for a
    // delay of two samples or less, which always needs the look for silence.
    int64_t fullyHeardAfter = std::numeric_limits<int64_t>::max();
  };

  // The samples of frames slot - 1 … slot + 2, both sides each.
  [[gnu::always_inline]] void LoadFour(int32_t slot, Pair (&taps)[4]) const;
  // The ring's slot of a frame.
  int32_t SlotOf(int64_t frame) const;
  [[gnu::always_inline]] void WriteSamples(int32_t slot, double left, double right);
  // Whether the tap has heard all its reads reach, so that they read the parts: a delay
  // that reaches round the ring would take them from samples since overwritten.
  bool ReadsParts(const Tap& tap, int64_t heard) const {
    return heard >= tap.fullyHeardAfter && tap.reach <= ringSize_;
  }
  // The tap's read in the frame that writes frame number `written`; kHeard when the tap
  // reads the parts.
  template <bool kHeard = false>
  [[gnu::always_inline]] Pair Read(const Tap& tap, int64_t written) const;
  // A read added to frame f of the sums.
  static void AddRead(const er::RunSums& sums, int32_t f, Pair y, double gain, bool keepRead);
  // Frames from … to - 1 of a run whose first frame writes frame number `first`, for a tap
  // that reads the parts.
  void AddHeard(const Tap& tap, int64_t first, int32_t from, int32_t to, const er::RunSums& sums,
                bool keepReads) const;
  bool RepeatsFirstTap(int32_t j) const {
    return j == 1 && taps_[1].delay == taps_[0].delay && taps_[1].heardSince == taps_[0].heardSince;
  }
  // Whether writing `frames` frames ahead of the first `count` taps' reads leaves them
  // reading what they would frame by frame.
  bool ReadsClearOfRun(int32_t frames, int32_t count) const;

  // Left and right each in planes of their own, so that a lane of a vector is a frame.
  std::unique_ptr<double[]> storage_;
  er::Plane sides_[2] = {};
  er::AddTapRunFn addTapRun_;
  er::AddRepeatedTapFn addRepeatedTap_;
  er::DeriveRunFn deriveRun_;
  int32_t ringSize_ = 0;
  int64_t written_ = 0;  // frames written since the last Clear
  std::array<Tap, kTaps> taps_{};
};
