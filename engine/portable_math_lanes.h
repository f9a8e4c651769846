#pragma once

// Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
// Developed at SunPro, a Sun Microsystems, Inc. business.
// Permission to use, copy, modify, and distribute this software is freely granted,
// provided that this notice is preserved.
//
// The sine's argument reduction and kernels for any lane width: T is a double or a vector of
// doubles, and every lane does exactly the arithmetic of the scalar function.
namespace pmath::lanes {

// nearbyint in the default rounding mode for |x| <= 2^51, without a library call (the
// baseline x86-64 instruction set has no rounding instruction): adding 1.5 · 2^52 leaves no
// fraction bits, so the sum is rounded to a whole number, ties to even. Only the sign of a
// zero result differs, and every caller multiplies it into a sum with a non-zero term.
template <class T>
[[gnu::always_inline]] inline T RoundToWhole(T x) {
  constexpr double kShift = 0x1.8p52;
  return (x + kShift) - kShift;
}

// sin and cos on [-pi/4, pi/4]; y is the tail of the reduced argument.
template <class T>
[[gnu::always_inline]] inline T KernelSin(T x, T y) {
  constexpr double kS1 = -1.66666666666666324348e-01;
  constexpr double kS2 = 8.33333333332248946124e-03;
  constexpr double kS3 = -1.98412698298579493134e-04;
  constexpr double kS4 = 2.75573137070700676789e-06;
  constexpr double kS5 = -2.50507602534068634195e-08;
  constexpr double kS6 = 1.58969099521155010221e-10;
  const T z = x * x;
  const T v = z * x;
  const T r = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
  return x - ((z * (0.5 * y - v * r) - y) - v * kS1);
}

template <class T>
[[gnu::always_inline]] inline T KernelCos(T x, T y) {
  constexpr double kC1 = 4.16666666666666019037e-02;
  constexpr double kC2 = -1.38888888888741095749e-03;
  constexpr double kC3 = 2.48015872894767294178e-05;
  constexpr double kC4 = -2.75573143513906633035e-07;
  constexpr double kC5 = 2.08757232129817482790e-09;
  constexpr double kC6 = -1.13596475577881948265e-11;
  const T z = x * x;
  const T r = z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6)))));
  const T hz = 0.5 * z;
  const T w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// x = n·pi/2 + (y0 + y1) with |y0 + y1| <= pi/4 for |x| <= 2^20, pi/2 in three parts so that
// the reduction is exact while n has at most 20 bits; returns n.
template <class T>
[[gnu::always_inline]] inline T ReduceHalfPi(T x, T& y0, T& y1) {
  constexpr double kInvHalfPi = 6.36619772367581382433e-01;
  constexpr double kHalfPi1 = 1.57079632673412561417e+00;
  constexpr double kHalfPi2 = 6.07710050630396597660e-11;
  constexpr double kHalfPi2Tail = 2.02226624879595063154e-21;
  constexpr double kHalfPi3 = 2.02226624871116645580e-21;
  constexpr double kHalfPi3Tail = 8.47842766036889956997e-32;
  const T n = RoundToWhole(x * kInvHalfPi);
  T r = x - n * kHalfPi1;
  T t = r;
  T w = n * kHalfPi2;
  r = t - w;
  w = n * kHalfPi2Tail - ((t - r) - w);
  t = r;
  w = n * kHalfPi3;
  r = t - w;
  w = n * kHalfPi3Tail - ((t - r) - w);
  y0 = r - w;
  y1 = (r - y0) - w;
  return n;
}

// pmath::Sin of each lane, for lanes with |x| <= 2^20.
template <class V>
[[gnu::always_inline]] inline V Sin(V x) {
  V y0;
  V y1;
  const V n = ReduceHalfPi(x, y0, y1);
  // n & 3 without integer lanes: n - 4·round((n - 1.5) / 4) is exact for every whole n.
  const V quadrant = n - 4.0 * RoundToWhole((n - 1.5) * 0.25);
  V sine;
  // Neighbouring phases nearly always share a quadrant, and then one kernel serves them all.
  const auto sameQuadrant = quadrant == quadrant[0];
  bool shared = true;
  for (int k = 0; k < static_cast<int>(sizeof(V) / sizeof(double)); ++k)
    shared &= sameQuadrant[k] != 0;
  if (shared) {
    const double q = quadrant[0];
    const V kernel = q == 0.0 || q == 2.0 ? KernelSin(y0, y1) : KernelCos(y0, y1);
    sine = q >= 2.0 ? -kernel : kernel;
  } else {
    const V s = KernelSin(y0, y1);
    const V c = KernelCos(y0, y1);
    sine = quadrant == 0.0 ? s : quadrant == 1.0 ? c : quadrant == 2.0 ? -s : -c;
  }
  return (x < 0x1p-27) & (x > -0x1p-27) ? x : sine;
}

}  // namespace pmath::lanes
