#pragma once
// One script expression of an animation-graph state file, as its operators hold it:
// a 20-byte record of the state file's image (offsets from the record's start):
//   0  source text (cleared when its operator is restored; never read)
//   4  source length (never read)
//   8  chunk: the expression's text (or a precompiled chunk, first byte 0x1B, which
//      the script host refuses)
//   12 chunk size in bytes (its region in the image is rounded up to 4)
//   16 reference: 0 in the file; the script host's handle of the compiled expression
//      once it has been evaluated (anim/LUA.h), kept while the file stays loaded.

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"

struct LuaScript {
  kestrel::be_u32 sourceText;
  kestrel::be_u32 sourceLength;
  kestrel::ConsolePtr<const char> chunk;
  kestrel::be_u32 chunkSize;
  kestrel::be_u32 reference;
};
static_assert(sizeof(LuaScript) == 20 && alignof(LuaScript) == 1);
