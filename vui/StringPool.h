#pragma once
// The runtime's shared strings: the table of 178 well-known names, the interned
// string constants of prepared action streams (a pool count in each string's pin
// count; 255 makes it permanent) and the free list of recycled string values.
// Main thread only.

#include <cstdint>

#include "vui/ZQStringC.h"

class VyxString;

// Indexes of the constant table; the other files name a constant by its text.
enum VyxConstantIndex : int32_t {
  kStr__proto__ = 0,
  kStr_global = 7,
  kStr_target = 16,
  kStr_type = 18,
  kStrArray = 33,
  kStrColor = 44,
  kStrDate = 49,
  kStrError = 50,
  kStrfalse = 52,
  kStrfunction = 55,
  kStrlength = 87,
  kStrLoadVars = 90,
  kStrmovieclip = 94,
  kStrnull = 98,
  kStrobject = 100,
  kStrprototype = 120,
  kStrSound = 153,
  kStrstring = 157,
  kStrsuper = 160,
  kStrTextFormat = 163,
  kStrthis = 164,
  kStrtrue = 168,
  kStrundefined = 169,
  kStrXML = 175,
  kStringConstantCount = 178,
};

class StringPool {
 public:
  static void Initialize(uint32_t bucketCount);
  static void Teardown();
  // The interned string value for text, one pool count more.
  static VyxString* GetFromPool(const char* text);
  // One pool count less; at 0 the value leaves the pool and the pool's reference goes.
  static void RemoveFromPool(VyxString* value);
  static void ClearTemporaryPool();
  static int32_t TemporaryPoolSize();
  // The constant's text; the empty string before Initialize.
  static const ZQStringC& Constant(int32_t index);

  static ZQStringC* saConstant;
  static VyxString** spPool;
  static uint32_t spPoolSize;
  static VyxString* spFirstFree;
};

// The source text of each constant, in index order.
extern const char* const kVyxStringConstants[kStringConstantCount];
