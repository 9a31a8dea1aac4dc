/*
 * Manages the life of an instance handle and the data block it owns, and stores an instance's
 * colour offsets. Marking and pointer dropping pass from the handle to the block's member table
 * and to its child display list, if there is one. Destroying the handle frees the block, which in
 * turn frees the list.
 */
#include "vui/VyxCIH.h"

#include <new>

#include "vui/VyxDisplayList.h"
#include "vui/VyxHost.h"

VyxCIH::VyxCIH(uint8_t kind, int32_t level) : VyxValueGC(kind), depth(level) {}

VyxCIH::~VyxCIH() {
  if (data != nullptr) {
    // The destructor is called by hand because VyxMemFree, unlike delete, is given only the
    // memory.
    data->~VyxCharacterInst();
    VyxMemFree(data);
    data = nullptr;
  }
}

VyxCharacterInst::~VyxCharacterInst() {
  if (children != nullptr) {
    children->~VyxDisplayList();
    VyxMemFree(children);
    children = nullptr;
  }
}

void VyxCIH::RegisterReferences(VyxMarkStack& marks) {
  if (data == nullptr) return;
  data->hash.RegisterReferences(marks);
  if (data->children != nullptr) data->children->RegisterReferences(marks);
}

void VyxCIH::DestroyGCPointers() {
  if (data != nullptr) {
    if (data->children != nullptr) data->children->Clear(false);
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

void VyxCharacterInst::setProceduralProperty(int32_t property, float value, bool scriptColourFlag) {
  // Property 9 with value 51 gives channel 1: the raw 51 is kept for reading back, and 51 / 255 =
  // 0.2 goes to colourTransform[6]. Other properties are ignored.
  const int32_t channel = property - kRedOffsetProperty;
  if (channel < 0 || channel > 2) return;
  colourOffsets_[channel] = value;
  colourTransform[5 + channel] = value / 255.0f;
  scriptColour = scriptColourFlag;
}

float VyxCharacterInst::getProceduralProperty(int32_t property) const {
  const int32_t channel = property - kRedOffsetProperty;
  return channel >= 0 && channel <= 2 ? colourOffsets_[channel] : 0.0f;
}
