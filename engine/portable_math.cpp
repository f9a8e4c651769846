// The polynomial approximations and argument reductions follow fdlibm, in double
// arithmetic only: no extended precision, no fused multiply-add (the build turns
// contraction off), and otherwise only ldexp, frexp and fmod, which are exact.
//
// Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
// Developed at SunPro, a Sun Microsystems, Inc. business.
// Permission to use, copy, modify, and distribute this software is freely granted,
// provided that this notice is preserved.
#include "engine/portable_math.h"

#include <cmath>
#include <limits>

namespace pmath {

namespace {

constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

// nearbyint in the default rounding mode for |x| <= 2^51, without a library call (the
// baseline x86-64 instruction set has no rounding instruction): adding 1.5 · 2^52 leaves no
// fraction bits, so the sum is rounded to a whole number, ties to even. Only the sign of a
// zero result differs, and every caller multiplies it into a sum with a non-zero term.
double RoundToWhole(double x) {
  constexpr double kShift = 0x1.8p52;
  return (x + kShift) - kShift;
}

// log(1 + f) - f for sqrt(2)/2 - 1 < f < sqrt(2) - 1, and the pieces Log needs.
double LogOfMantissa(double m, int k) {
  constexpr double kLg1 = 6.666666666666735130e-01;
  constexpr double kLg2 = 3.999999999940941908e-01;
  constexpr double kLg3 = 2.857142874366239149e-01;
  constexpr double kLg4 = 2.222219843214978396e-01;
  constexpr double kLg5 = 1.818357216161805012e-01;
  constexpr double kLg6 = 1.531383769920937332e-01;
  constexpr double kLg7 = 1.479819860511658591e-01;
  const double f = m - 1.0;
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (kLg2 + w * (kLg4 + w * kLg6));
  const double t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
  const double r = t2 + t1;
  const double hfsq = 0.5 * f * f;
  const double dk = k;
  return dk * kLn2Hi - ((hfsq - (s * (hfsq + r) + dk * kLn2Lo)) - f);
}

// x = m · 2^k with sqrt(2)/2 <= m < sqrt(2); false for zero, negative or non-finite x.
bool Split(double x, double& m, int& k) {
  if (!(x > 0.0) || !std::isfinite(x)) return false;
  m = std::frexp(x, &k);  // 0.5 <= m < 1
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    k -= 1;
  }
  return true;
}

double LogSpecial(double x) {
  if (std::isnan(x) || x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  return x;  // +inf
}

// sin and cos on [-pi/4, pi/4]; y is the tail of the reduced argument.
[[gnu::always_inline]] inline double KernelSin(double x, double y) {
  constexpr double kS1 = -1.66666666666666324348e-01;
  constexpr double kS2 = 8.33333333332248946124e-03;
  constexpr double kS3 = -1.98412698298579493134e-04;
  constexpr double kS4 = 2.75573137070700676789e-06;
  constexpr double kS5 = -2.50507602534068634195e-08;
  constexpr double kS6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double v = z * x;
  const double r = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
  return x - ((z * (0.5 * y - v * r) - y) - v * kS1);
}

[[gnu::always_inline]] inline double KernelCos(double x, double y) {
  constexpr double kC1 = 4.16666666666666019037e-02;
  constexpr double kC2 = -1.38888888888741095749e-03;
  constexpr double kC3 = 2.48015872894767294178e-05;
  constexpr double kC4 = -2.75573143513906633035e-07;
  constexpr double kC5 = 2.08757232129817482790e-09;
  constexpr double kC6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double r = z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6)))));
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// x = n·pi/2 + (y0 + y1) with |y0 + y1| <= pi/4, pi/2 in three parts so that the
// reduction is exact while n has at most 20 bits. Larger phases are first taken modulo
// the double nearest 2·pi (an exact remainder), which keeps them deterministic, with a
// phase error of about 2e-16 of their size.
[[gnu::always_inline]] inline int ReduceHalfPi(double x, double& y0, double& y1) {
  constexpr double kTwoPi = 6.28318530717958647692e+00;
  if (std::fabs(x) > 0x1p20) x = std::fmod(x, kTwoPi);
  constexpr double kInvHalfPi = 6.36619772367581382433e-01;
  constexpr double kHalfPi1 = 1.57079632673412561417e+00;
  constexpr double kHalfPi1Tail = 6.07710050650619224932e-11;
  constexpr double kHalfPi2 = 6.07710050630396597660e-11;
  constexpr double kHalfPi2Tail = 2.02226624879595063154e-21;
  constexpr double kHalfPi3 = 2.02226624871116645580e-21;
  constexpr double kHalfPi3Tail = 8.47842766036889956997e-32;
  const double n = RoundToWhole(x * kInvHalfPi);
  double r = x - n * kHalfPi1;
  double w = n * kHalfPi1Tail;
  double t = r;
  w = n * kHalfPi2;
  r = t - w;
  w = n * kHalfPi2Tail - ((t - r) - w);
  t = r;
  w = n * kHalfPi3;
  r = t - w;
  w = n * kHalfPi3Tail - ((t - r) - w);
  y0 = r - w;
  y1 = (r - y0) - w;
  return static_cast<int>(static_cast<long long>(n) & 3);
}

}  // namespace

double Exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.782712893383973096) return std::numeric_limits<double>::infinity();
  if (x < -745.13321910194110842) return 0.0;
  if (std::fabs(x) < 0x1p-28) return 1.0 + x;
  constexpr double kP1 = 1.66666666666666019037e-01;
  constexpr double kP2 = -2.77777777770155933842e-03;
  constexpr double kP3 = 6.61375632143793436117e-05;
  constexpr double kP4 = -1.65339022054652515390e-06;
  constexpr double kP5 = 4.13813679705723846039e-08;
  const double n = RoundToWhole(x * kInvLn2);
  const double hi = x - n * kLn2Hi;
  const double lo = n * kLn2Lo;
  const double r = hi - lo;
  const double t = r * r;
  const double c = r - t * (kP1 + t * (kP2 + t * (kP3 + t * (kP4 + t * kP5))));
  const double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
  return std::ldexp(y, static_cast<int>(n));
}

double Log(double x) {
  double m;
  int k;
  if (!Split(x, m, k)) return LogSpecial(x);
  return LogOfMantissa(m, k);
}

double Log10(double x) {
  constexpr double kInvLn10 = 4.34294481903251816668e-01;
  constexpr double kLog10Of2Hi = 3.01029995663611771306e-01;
  constexpr double kLog10Of2Lo = 3.69423907715893078616e-13;
  double m;
  int k;
  if (!Split(x, m, k)) return LogSpecial(x);
  const double dk = k;
  return dk * kLog10Of2Hi + (dk * kLog10Of2Lo + kInvLn10 * LogOfMantissa(m, 0));
}

double Pow(double base, double exponent) {
  if (exponent == 0.0) return 1.0;
  return Exp(exponent * Log(base));
}

double Sin(double x) {
  if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(x) < 0x1p-27) return x;
  double y0, y1;
  switch (ReduceHalfPi(x, y0, y1)) {
    case 0:
      return KernelSin(y0, y1);
    case 1:
      return KernelCos(y0, y1);
    case 2:
      return -KernelSin(y0, y1);
    default:
      return -KernelCos(y0, y1);
  }
}

double Cos(double x) {
  if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
  double y0, y1;
  switch (ReduceHalfPi(x, y0, y1)) {
    case 0:
      return KernelCos(y0, y1);
    case 1:
      return -KernelSin(y0, y1);
    case 2:
      return -KernelCos(y0, y1);
    default:
      return KernelSin(y0, y1);
  }
}

}  // namespace pmath
