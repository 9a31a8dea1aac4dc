#pragma once
// An animation-graph state as the pose tasks built from it see it: a counted resource
// each task holds a reference on (with a word that travels with it), destroyed
// through its virtual destructor when the last reference goes.

#include "anim/ResourcePointer.h"

namespace ORVO::Character {

class State : public ORVO::Resource::Counted {
 public:
  virtual ~State() = default;
  void Release() {
    if (DropReference()) delete this;
  }
};

}  // namespace ORVO::Character
