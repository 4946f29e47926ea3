#pragma once

#include "platform/core/BaseCL.h"
#include "platform/core/Currency.h"

#include <cstdint>

class Variant;

// Helpers on integers and variants.
class TInteger : public TBaseCL
{
    ORVANTA_CLASS(TInteger)
public:
    // The nearest integer for X >= 0, a fraction of exactly one half rounding up. For a
    // negative X the integer part toward zero (-2.7 gives -2): callers pass amounts and
    // counts, and rely on that. Raises EIntOverflow when X is not a number or does not
    // fit.
    static int64_t Round(double X);
    // The variant as an integer; ADefaultValue for Null, for an empty text and whenever
    // the conversion fails.
    static int VarToIntDef(const Variant &AValue, int ADefaultValue);
    // True when the low eight bits of VarToIntDef(AValue, 0 or 1) are not all zero; so
    // 256 gives false and -1 (True) gives true.
    static bool VarToBoolDef(const Variant &AValue, bool ADefaultValue);
    // Adds N to X and returns the value X had before; raises EIntOverflow when the sum
    // leaves the 32-bit range (X is then unchanged).
    static int IncR(int &X, int N = 1);
    // Despite its name: Value, but at most AMax (the smaller of the two).
    static int Max(int Value, int AMax);
    // 0 for a negative value, else the value.
    static int NegAsZero(int AValue);
};

// Helpers on amounts and floating values.
class TFloat : public TBaseCL
{
    ORVANTA_CLASS(TFloat)
public:
    // The amount rounded to ADecimales decimals, halves away from zero: 2.345 gives 2.35,
    // -2.345 gives -2.35. Four or more decimals leave the amount as it is; a negative
    // count rounds to tens, hundreds, ...
    static Currency Round(Currency AValue, int ADecimales);
    // The variant as a double; ADefaultValue for Null and whenever the conversion fails.
    static double VarToFloatDef(const Variant &AValue, double ADefaultValue);
};
