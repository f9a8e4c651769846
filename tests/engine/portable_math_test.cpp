// The engine's own transcendental functions: close to the C library's, and the same bits
// on every platform.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>

#include "engine/portable_math.h"
#include "engine/portable_math_lanes.h"

namespace {

// Distance in representable doubles.
int64_t Ulps(double a, double b) {
  auto ordered = [](double v) {
    const auto bits = std::bit_cast<int64_t>(v);
    return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
  };
  return std::llabs(ordered(a) - ordered(b));
}

struct Sweep {
  const char* name;
  std::function<double(double)> mine;
  std::function<double(double)> library;
  double from;
  double to;
  int64_t maxUlps;
};

// Ours is within about an ulp of the exact result, and so is Linux's C library; the one
// the Windows build links is several ulps off near zeros of sin and cos, and far more
// for phases beyond a few hundred, so the sweeps stay where it is a fair reference.
TEST(PortableMath, StaysWithinAFewUlpsOfTheCLibrary) {
  const Sweep sweeps[] = {
      {"Exp", pmath::Exp, [](double x) { return std::exp(x); }, -745.0, 709.0, 2},
      {"Exp", pmath::Exp, [](double x) { return std::exp(x); }, -3.0, 3.0, 2},
      {"Log", pmath::Log, [](double x) { return std::log(x); }, 1e-6, 4.0, 2},
      {"Log10", pmath::Log10, [](double x) { return std::log10(x); }, 1e-3, 1.0, 3},
      {"Sin", pmath::Sin, [](double x) { return std::sin(x); }, -20.0, 20.0, 4},
      {"Cos", pmath::Cos, [](double x) { return std::cos(x); }, -20.0, 20.0, 4},
  };
  constexpr int kSteps = 200000;
  for (const Sweep& s : sweeps) {
    for (int i = 0; i <= kSteps; ++i) {
      const double x = s.from + (s.to - s.from) * i / kSteps;
      const double mine = s.mine(x);
      const double library = s.library(x);
      // Near a zero of sin or cos an ulp is tiny; there an absolute bound says more.
      if (std::fabs(mine - library) <= 0x1p-60) continue;
      ASSERT_LE(Ulps(mine, library), s.maxUlps) << s.name << "(" << x << ")";
    }
  }
  for (double base : {2.0, 10.0}) {
    for (int i = 0; i <= kSteps; ++i) {
      const double x = -20.0 + 25.0 * i / kSteps;
      const double expected = std::pow(base, x);
      ASSERT_NEAR(pmath::Pow(base, x), expected, expected * 1e-13) << base << "^" << x;
    }
  }
}

TEST(PortableMath, SpecialValuesFollowTheCLibrary) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(pmath::Exp(0.0), 1.0);
  EXPECT_EQ(pmath::Exp(-kInf), 0.0);
  EXPECT_EQ(pmath::Exp(kInf), kInf);
  EXPECT_EQ(pmath::Exp(800.0), kInf);
  EXPECT_EQ(pmath::Exp(-800.0), 0.0);
  EXPECT_TRUE(std::isnan(pmath::Exp(kNan)));
  EXPECT_EQ(pmath::Log(1.0), 0.0);
  EXPECT_EQ(pmath::Log(0.0), -kInf);
  EXPECT_EQ(pmath::Log(kInf), kInf);
  EXPECT_TRUE(std::isnan(pmath::Log(-1.0)));
  EXPECT_EQ(pmath::Log10(1000.0), 3.0);
  EXPECT_EQ(pmath::Log10(0.0), -kInf);
  EXPECT_EQ(pmath::Pow(10.0, 0.0), 1.0);
  EXPECT_EQ(pmath::Pow(2.0, 1.0), 2.0);
  EXPECT_EQ(pmath::Sin(0.0), 0.0);
  EXPECT_TRUE(std::signbit(pmath::Sin(-0.0)));
  EXPECT_EQ(pmath::Cos(0.0), 1.0);
  EXPECT_TRUE(std::isnan(pmath::Sin(kInf)));
  EXPECT_TRUE(std::isnan(pmath::Cos(kNan)));
}

// A digest of results over the engine's ranges, recorded on Linux: any platform whose
// arithmetic differs shows up here before it shows up in the output digests.
TEST(PortableMath, GivesTheSameBitsOnEveryPlatform) {
  uint64_t hash = 0xcbf29ce484222325;
  auto add = [&hash](double value) {
    hash = (hash ^ std::bit_cast<uint64_t>(value)) * 0x100000001b3;
  };
  for (int i = 0; i < 100000; ++i) {
    const double x = i * 0.001;
    add(pmath::Sin(x * 7.0));
    add(pmath::Cos(x));
    add(pmath::Exp(-x * 3.0));
    add(pmath::Log(x + 1e-6));
    add(pmath::Log10(x + 1e-3));
    add(pmath::Pow(10.0, -x * 0.2));
    add(pmath::Pow(2.0, x * 0.01));
  }
  EXPECT_EQ(hash, 0xd165046391bafe12u) << "0x" << std::hex << hash;
}

// The sine in lanes gives each lane the scalar sine's bits: lanes in one quadrant, lanes
// across a quadrant boundary, lanes across the LFO's wrap back to 0, tiny and negative ones.
template <class V>
void ExpectSineLanesGiveTheScalarBits() {
  constexpr int kLanes = sizeof(V) / sizeof(double);
  auto expectLanes = [](double first, double step) {
    V x;
    for (int k = 0; k < kLanes; ++k)
      x[k] = first + k * step;
    const V sine = pmath::lanes::Sin(x);
    for (int k = 0; k < kLanes; ++k) {
      ASSERT_EQ(std::bit_cast<uint64_t>(sine[k]), std::bit_cast<uint64_t>(pmath::Sin(x[k])))
          << "sin(" << x[k] << ")";
    }
  };
  for (int i = 0; i < 40000; ++i)
    expectLanes(-10.0 + i * 0.00137, 0.0013);
  const double halfPi = 1.57079632679489661923;
  for (int quadrant = -9; quadrant <= 9; ++quadrant) {
    const double boundary = (quadrant + 0.5) * halfPi;
    expectLanes(boundary - 2e-15, 1e-15);
    expectLanes(boundary - 0.5, 0.3);
  }
  expectLanes(6.2, -0.9);  // the wrap: falling back through every quadrant
  expectLanes(-1e-8, 3e-9);
  expectLanes(0x1p-27, -0x1p-28);
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> phase(-0x1p20, 0x1p20);
  for (int i = 0; i < 20000; ++i)
    expectLanes(phase(random), 1.0);
}

TEST(PortableMath, SineLanesGiveTheScalarBits) {
  ExpectSineLanesGiveTheScalarBits<double __attribute__((vector_size(16)))>();
}

}  // namespace
