#pragma once
// Member reads as the member and call opcodes make them: a name looked up on an
// object itself (its built-in members, children and member table), with no path
// parsing, scope chain or with-object. Main thread only.

#include "vui/VyxValue.h"

// The member named by key on object; an array takes a number as an index. Undefined
// when either is undefined or nothing is found.
VyxValue* VyxMemberOf(VyxValue* object, VyxValue* key);
// The member by name; an empty name gives the object itself.
VyxValue* VyxMemberByName(VyxValue* object, const ZQStringC& name);
