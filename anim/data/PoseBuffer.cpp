/*
 * Keeps the shared output pose in a function-local static, built once.
 */
#include "anim/data/PoseBuffer.h"

namespace ORVO::Character {

float* PoseBuffer::Output() {
  static PoseBuffer output;
  return output.data;
}

}  // namespace ORVO::Character
