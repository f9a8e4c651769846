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

#include "engine/portable_math_lanes.h"

namespace pmath {

namespace {

constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

using lanes::KernelCos;
using lanes::KernelSin;
using lanes::RoundToWhole;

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

// x = n·pi/2 + (y0 + y1) with |y0 + y1| <= pi/4; returns n & 3. Phases beyond 2^20 are
// first taken modulo the double nearest 2·pi (an exact remainder), which keeps them
// deterministic, with a phase error of about 2e-16 of their size.
[[gnu::always_inline]] inline int ReduceHalfPi(double x, double& y0, double& y1) {
  constexpr double kTwoPi = 6.28318530717958647692e+00;
  if (std::fabs(x) > 0x1p20) x = std::fmod(x, kTwoPi);
  const double n = lanes::ReduceHalfPi(x, y0, y1);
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
