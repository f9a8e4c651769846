// The early reflections' loops for AVX against the baseline ones: the same bits for every
// run, whether it wraps round the ring, ends part way into a vector or keeps its reads.
#include "engine/early_reflection_runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#if defined(HALVERN_AVX_RUNS)

namespace {

constexpr int32_t kRing = 123;  // no power of two

// Both sides' planes of a ring filled with noise, and sums to add into.
struct Line {
  explicit Line(unsigned seed) : storage(8 * kRing) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (double& v : storage)
      v = noise(random);
    double* plane = storage.data();
    for (er::Plane& side : sides) {
      for (double** part : {&side.x, &side.quadratic, &side.cubic, &side.linear}) {
        *part = plane;
        plane += kRing;
      }
    }
    for (std::vector<double>* v : {&left, &right, &firstLeft, &firstRight})
      v->assign(64, 0.25);
  }
  er::RunSums Sums() { return {left.data(), right.data(), firstLeft.data(), firstRight.data()}; }
  bool SameBits(const Line& other) const {
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
      return std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    return same(storage, other.storage) && same(left, other.left) && same(right, other.right) &&
           same(firstLeft, other.firstLeft) && same(firstRight, other.firstRight);
  }

  std::vector<double> storage;
  er::Plane sides[2] = {};
  std::vector<double> left, right, firstLeft, firstRight;
};

TEST(EarlyReflectionRuns, AvxGivesTheBaselineBits) {
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP() << "the processor has no AVX";
  struct Case {
    int32_t slot;
    int32_t frames;
  };
  // A run clear of the wrap, one that wraps part way into a vector, one ending part way
  // into a vector, a single frame at the ring's end and a run wrapping after a few vectors.
  const Case cases[] = {{5, 64}, {kRing - 6, 40}, {17, 63}, {kRing - 1, 1}, {kRing - 30, 61}};
  for (const Case& c : cases) {
    for (bool keepReads : {false, true}) {
      SCOPED_TRACE(testing::Message() << "slot " << c.slot << ", " << c.frames << " frames");
      Line baseline(7), avx(7);
      const er::TapRun run = {c.slot, c.frames, 0.3712, 0.61};
      using Baseline = er::Loops<er::TwoLanes>;
      using Avx = er::Loops<er::FourLanes>;
      Baseline::AddTapRun(baseline.sides, kRing, run, baseline.Sums(), keepReads);
      Avx::AddTapRun(avx.sides, kRing, run, avx.Sums(), keepReads);
      Baseline::AddRepeatedTap(baseline.Sums(), c.frames, 0.47);
      Avx::AddRepeatedTap(avx.Sums(), c.frames, 0.47);
      Baseline::DeriveRun(baseline.sides, kRing, c.slot, c.frames);
      Avx::DeriveRun(avx.sides, kRing, c.slot, c.frames);
      EXPECT_TRUE(baseline.SameBits(avx));
    }
  }
}

}  // namespace

#endif
