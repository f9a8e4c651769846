#pragma once

// The engine's transcendental functions, written out in plain double arithmetic so that
// every platform computes the same bits: the C libraries differ in the last bit (and some
// use the x87 unit), which a recursive filter carries into every later sample.
// Exp, Log, Sin and Cos are within one unit in the last place of the exact result, Log10
// within two, Pow within about 1e-14 relative; special values follow the C library.
namespace pmath {

double Exp(double x);
double Log(double x);
double Log10(double x);
// base^exponent for a positive base, as exp(exponent × log(base)).
double Pow(double base, double exponent);
double Sin(double x);
double Cos(double x);

}  // namespace pmath
