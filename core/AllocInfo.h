#pragma once
// A scoped allocation label: sets the memory library's current label for the life of
// the object and restores the one before it.

#include "core/VOP.h"

class AllocInfo {
 public:
  explicit AllocInfo(const char* label) : m_previous(VOP_getallocid()) { VOP_setallocid(label); }
  ~AllocInfo() { VOP_setallocid(m_previous); }
  AllocInfo(const AllocInfo&) = delete;
  AllocInfo& operator=(const AllocInfo&) = delete;

 private:
  const char* m_previous;
};
