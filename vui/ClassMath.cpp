// The Math singleton: eighteen methods over single-precision numbers. Too few
// arguments give undefined; arguments past those a method takes are ignored.

#include <cmath>
#include <cstdlib>

#include "vui/VyxRand.h"
#include "vui/VyxSingletons.h"

namespace {

// The callers compare argc with the number of arguments they need before they read one through
// here.
float MathArg(int32_t i, int32_t argc) { return VyxArg(i, argc)->toFloat(); }

// One argument through the double-precision library function, rounded back.
template <double (*F)(double)>
VyxValue* MathUnary(VyxValue*, int32_t argc) {
  if (argc < 1) return gpUndefinedValue;
  // Arguments outside the function's domain are not rejected: sqrt of -1 gives a NaN, which goes
  // back to the script as a number.
  return VyxFloat::Make(static_cast<float>(F(static_cast<double>(MathArg(0, argc)))));
}

// The arguments reach F in script order, so atan2 takes y first and pow takes the base first.
template <double (*F)(double, double)>
VyxValue* MathBinary(VyxValue*, int32_t argc) {
  if (argc < 2) return gpUndefinedValue;
  return VyxFloat::Make(
      static_cast<float>(F(static_cast<double>(MathArg(0, argc)), static_cast<double>(MathArg(1, argc)))));
}

// These wrappers give each function a single double signature. The std names are overloaded, while
// the templates above need one definite function as a constant argument.
double MathSin(double x) { return std::sin(x); }
double MathCos(double x) { return std::cos(x); }
double MathTan(double x) { return std::tan(x); }
double MathAsin(double x) { return std::asin(x); }
double MathAcos(double x) { return std::acos(x); }
double MathAtan(double x) { return std::atan(x); }
double MathCeil(double x) { return std::ceil(x); }
double MathFloor(double x) { return std::floor(x); }
double MathExp(double x) { return std::exp(x); }
double MathLog(double x) { return std::log(x); }
double MathSqrt(double x) { return std::sqrt(x); }
double MathAtan2(double y, double x) { return std::atan2(y, x); }
double MathPow(double b, double e) { return std::pow(b, e); }

// Converting a float outside the int32_t range is undefined in C++, so such values are caught
// first. INT32_MAX has no exact float; the upper test uses 2147483648 instead, and the largest
// float below it, 2147483520, still converts. NaN gives the lowest integer.
int32_t MathSaturate(float r) {
  if (std::isnan(r) || r <= -2147483648.0f) return INT32_MIN;
  if (r >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// Halves go away from zero; the half is added in single precision.
VyxValue* MathRound(VyxValue*, int32_t argc) {
  if (argc < 1) return gpUndefinedValue;
  const float x = MathArg(0, argc);
  // The volatile store forces the sum to single precision even where the compiler would keep more
  // digits. So 2.5 becomes 3 and -2.5 becomes -3, while 0.49999997 plus a half rounds up to 1.0
  // and gives 1. Zero takes the second branch, and -0.5 is then cut to 0.
  volatile float r = x > 0.0f ? x + 0.5f : x - 0.5f;
  return VyxInteger::Make(MathSaturate(r));
}

// A NaN on either side makes the comparison false: the second argument wins.
VyxValue* MathMin(VyxValue*, int32_t argc) {
  if (argc < 2) return gpUndefinedValue;
  const float a = MathArg(0, argc);
  const float b = MathArg(1, argc);
  return VyxFloat::Make(a < b ? a : b);
}

// Follows the same rule as MathMin: max(NaN, 2) is 2, but max(2, NaN) is NaN. Equal arguments also
// give the second one.
VyxValue* MathMax(VyxValue*, int32_t argc) {
  if (argc < 2) return gpUndefinedValue;
  const float a = MathArg(0, argc);
  const float b = MathArg(1, argc);
  return VyxFloat::Make(a > b ? a : b);
}

// An integer keeps its kind; the lowest integer has no positive twin and stays.
VyxValue* MathAbs(VyxValue*, int32_t argc) {
  if (argc < 1) return gpUndefinedValue;
  VyxValue* x = VyxArg(0, argc);
  if (x->IsKind(kVyxKindInteger)) {
    const int32_t v = static_cast<VyxInteger*>(x)->value;
    // std::abs has no defined result for INT32_MIN, so that value is kept away from the call.
    return VyxInteger::Make(v == INT32_MIN ? v : std::abs(v));
  }
  return VyxFloat::Make(std::fabs(x->toFloat()));
}

// The generator's output over 2^32 in single precision: 0 to 1, both ends included.
VyxValue* MathRandom(VyxValue*, int32_t) {
  // The conversion to float rounds, and outputs from 4294967168 up become 4294967296, which is how
  // an exact 1 can come out. Code that scales the result to an index must allow for that end.
  volatile float f = static_cast<float>(VyxRand());
  return VyxFloat::Make(f / 4294967296.0f);
}

// The order must match kMathRoutines, as the lookup uses the value less 1 as the slot: atan2 is 3
// and sits in slot 2. A new method has to go into the enum, the names and the routines, and the
// table size must grow with them.
enum MathMember : int32_t {
  kMathSin = 1, kMathCos, kMathAtan2, kMathRound, kMathMin, kMathMax, kMathAbs, kMathAcos, kMathAsin, kMathAtan,
  kMathCeil, kMathExp, kMathFloor, kMathLog, kMathPow, kMathRandom, kMathSqrt, kMathTan,
};

constexpr VyxMemberName kMathNames[] = {
    {"sin", kMathSin},     {"cos", kMathCos},     {"atan2", kMathAtan2}, {"round", kMathRound},
    {"min", kMathMin},     {"max", kMathMax},     {"abs", kMathAbs},     {"acos", kMathAcos},
    {"asin", kMathAsin},   {"atan", kMathAtan},   {"ceil", kMathCeil},   {"exp", kMathExp},
    {"floor", kMathFloor}, {"log", kMathLog},     {"pow", kMathPow},     {"random", kMathRandom},
    {"sqrt", kMathSqrt},   {"tan", kMathTan},
};

const VyxMemberIndex sMathIndex(kMathNames);

constexpr VyxNativeRoutine kMathRoutines[] = {
    MathUnary<MathSin>,   MathUnary<MathCos>,   MathBinary<MathAtan2>, MathRound,            MathMin,
    MathMax,              MathAbs,              MathUnary<MathAcos>,   MathUnary<MathAsin>,  MathUnary<MathAtan>,
    MathUnary<MathCeil>,  MathUnary<MathExp>,   MathUnary<MathFloor>,  MathUnary<MathLog>,   MathBinary<MathPow>,
    MathRandom,           MathUnary<MathSqrt>,  MathUnary<MathTan>,
};

VyxMethodTable<18> sMathMethods(kMathRoutines);

}  // namespace

// An unknown name gives null straight away; unlike LoadVars, there is no step on to the base
// object's lookup.
VyxValue* VyxMathObj::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (thisObject == nullptr) return nullptr;
  const int32_t member = sMathIndex.Find(name);
  return member != 0 ? sMathMethods.Get(member - 1) : nullptr;
}

void VyxMathObj::CleanNativeFunctions() { sMathMethods.Clean(); }
