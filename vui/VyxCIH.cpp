#include "vui/VyxCIH.h"

#include <new>

#include "vui/VyxHost.h"

VyxCIH::VyxCIH(uint8_t kind, int32_t level) : VyxValueGC(kind), depth(level) {}

VyxCIH::~VyxCIH() {
  if (data != nullptr) {
    data->~VyxCharacterInst();
    VyxMemFree(data);
    data = nullptr;
  }
}

void VyxCIH::RegisterReferences(VyxMarkStack& marks) {
  if (data != nullptr) data->hash.RegisterReferences(marks);
}

void VyxCIH::DestroyGCPointers() {
  if (data != nullptr) {
    data->hash.DestroyGCPointers();
    data->pointersDropped = true;
  }
}

VyxCIH* VyxCIH::getRootAnimation() {
  VyxCIH* instance = this;
  while (instance->parent != nullptr) instance = instance->parent;
  return instance;
}

void VyxCIH::decZombieCount() {
  if (zombieCount > 0) --zombieCount;
}
