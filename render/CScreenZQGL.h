#pragma once
// The screen: the one object that owns the console's video output.

class CScreenZQGL {
 public:
  // Called by the memory start-up before any graphics object exists: routes the
  // graphics library's allocation, release and abort hooks to the game's allocator.
  static void MemInit();
};

// The hooks MemInit installs.
void* ZQGL_new(unsigned long size, const char* label);
void ZQGL_delete(void* block, unsigned long size);
int ZQGL_abort();
