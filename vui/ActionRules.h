#pragma once
// The rules the opcode handlers share: the version-7 rule (an undefined operand
// makes the result undefined when the movie is of version 7), the kinds operators
// test for and the number test of isNaN. Main thread only.

#include "vui/Vyx.h"
#include "vui/VyxValue.h"

// True when the movie is of version 7 and a (or b, when given) is undefined.
inline bool VyxUndefinedByVersion7(const VyxValue* a, const VyxValue* b = nullptr) {
  return (!a->IsDefined() || (b != nullptr && !b->IsDefined())) && VyxGetSwfVersion() == 7;
}

inline bool VyxIsDefinedInteger(const VyxValue* v) { return v->IsKind(kVyxKindInteger); }
inline bool VyxIsDefinedFloat(const VyxValue* v) { return v->IsKind(kVyxKindFloat); }

// The number test of isNaN: true when the value is not a number (a text that does
// not read as one, a boolean, an object; undefined with version 7).
bool VyxFailsNumberTest(const VyxValue* v);
