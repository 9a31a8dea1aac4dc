#include "gfxlib/DrawProgram.h"

namespace ZQGLInternal {

// Kind 7 takes 9: kind byte, 32-bit address, 32-bit size.
const uint8_t pcodestride[10] = {1, 1, 6, 0, 2, 0, 0, 9, 2, 0};

uint8_t* gpDisplayList = nullptr;
uint32_t gDisplayListSize = 0;

}  // namespace ZQGLInternal
