// The shared early-reflection lines against what they replace: a line of its own per tap
// and side, cleared when the tap comes into use, while taps switch in and out at random
// block starts.
#include "engine/early_reflections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace {

// Every tap on two full lines of its own that read silence past their newest sample, fed as
// the engine fed them.
class SeparateLines {
 public:
  void Start(int first, int end) {
    for (int j = first; j < end; ++j) {
      left_[j]->Clear();
      right_[j]->Clear();
    }
  }
  void SetTap(int tap, double delay, double gain) {
    left_[tap]->SetDelay(delay);
    right_[tap]->SetDelay(delay);
    gains_[tap] = gain;
  }
  void Step(double& left, double& right, int count) {
    double aL = 0.0;
    double aR = 0.0;
    for (int j = 0; j < count; ++j) {
      double eL = left;
      double eR = right;
      cwaveguide::FeedPair(*left_[j], *right_[j], eL, eR);
      eL *= gains_[j];
      eR *= gains_[j];
      aL += eR * 0.25 + eL * 0.75;
      aR += eR * 0.75 + eL * 0.25;
    }
    left += aL;
    right += aR;
  }

 private:
  using Lines = std::array<std::unique_ptr<cwaveguide>, EarlyReflections::kTaps>;
  static Lines Make() {
    Lines lines;
    for (auto& line : lines) {
      line = std::make_unique<cwaveguide>();
      line->silenceAhead = true;
    }
    return lines;
  }
  Lines left_ = Make();
  Lines right_ = Make();
  std::array<double, EarlyReflections::kTaps> gains_{};
};

TEST(EarlyReflections, SwitchingTapsAtRandomMatchesSeparateLinesBitForBit) {
  struct Case {
    int ring;
    double shortest;
    double firstLow, firstHigh;  // the range of the first, longest tap
    double changeChance;         // of a settings change at a block start
  };
  // Delays from one sample on; taps of one to three samples held long enough to go round a
  // small ring many times, where a short delay would read what the ring held a lap ago; and
  // taps that reach nearly a whole small ring, so a run's writes come close to their reads.
  // Rings of any length: a power of two, or just what the longest tap needs.
  for (const auto& [ring, shortest, firstLow, firstHigh, changeChance] :
       {Case{8192, 1.0, 1.0, 4800.0, 0.3}, Case{256, 1.0, 1.0, 3.0, 0.02},
        Case{8192, 2.5, 8100.0, 8189.0, 0.02},
        Case{EarlyReflections::RingFor(4800.0), 1.0, 4000.0, 4800.0, 0.3},
        Case{EarlyReflections::RingFor(3.0), 1.0, 1.0, 3.0, 0.02}}) {
    SCOPED_TRACE(ring);
    std::mt19937_64 random(ring);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    EarlyReflections shared;
    ASSERT_TRUE(shared.Resize(ring));
    SeparateLines separate;
    separate.Start(0, EarlyReflections::kTaps);
    int inUse = EarlyReflections::kTaps;
    for (int64_t frame = 0; frame < 400000;) {
      // "ER Density" and "ER Level" at a block start: taps come into use, or all go.
      if (unit(random) < changeChance) {
        const int density = static_cast<int>(random() % 9);
        const bool on = density > 0 && unit(random) < 0.8;
        const int used = on ? density : 0;
        if (used > inUse) {
          shared.StartTaps(inUse, used);
          separate.Start(inUse, used);
        }
        inUse = used;
        const double first = firstLow + unit(random) * (firstHigh - firstLow);
        for (int j = 0; j < EarlyReflections::kTaps; ++j) {
          const double delay = j <= 1 ? first : shortest + unit(random) * (first - shortest);
          const double gain = unit(random);
          shared.SetTap(j, delay, gain);
          separate.SetTap(j, delay, gain);
        }
      }
      const int frames = 1 + static_cast<int>(random() % (unit(random) < 0.02 ? 100000 : 700));
      for (int i = 0; i < frames;) {
        // The shared lines take runs of frames, the separate ones a frame at a time.
        constexpr int kMaxRun = EarlyReflections::kMaxRun;
        const int run = std::min(frames - i, 1 + static_cast<int>(random() % kMaxRun));
        std::array<double, kMaxRun> sharedL, sharedR;
        for (int k = 0; k < run; ++k) {
          sharedL[k] = unit(random) - 0.5;
          sharedR[k] = unit(random) - 0.5;
        }
        const std::array<double, kMaxRun> inL = sharedL, inR = sharedR;
        i += run;
        if (inUse == 0) {
          frame += run;
          continue;
        }
        shared.Run(sharedL.data(), sharedR.data(), run, inUse);
        for (int k = 0; k < run; ++k, ++frame) {
          double separateL = inL[k], separateR = inR[k];
          separate.Step(separateL, separateR, inUse);
          ASSERT_EQ(std::bit_cast<uint64_t>(sharedL[k]), std::bit_cast<uint64_t>(separateL))
              << frame;
          ASSERT_EQ(std::bit_cast<uint64_t>(sharedR[k]), std::bit_cast<uint64_t>(separateR))
              << frame;
        }
      }
    }
  }
}

}  // namespace
