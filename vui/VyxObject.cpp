/*
 * Implements the member access and reference handling of the script object kinds. The
 * objectMemberLookup and objectMemberSet overrides deal with names that a kind treats specially,
 * and the plain members live in the hash. RegisterReferences shows the collector what an object
 * holds, and DestroyGCPointers drops those references, so a newly added reference field belongs in
 * both.
 */
#include "vui/VyxObject.h"

#include <cstring>

#include "vui/VyxHost.h"
#include "vui/VyxValueStartup.h"

VyxValueGlobalWithHash::VyxValueGlobalWithHash(uint8_t kind, int32_t hashCapacity)
    : VyxValueWithHash(kind, hashCapacity) {
  counted_ = false;
  pinCount_ = 1;
  refCount_ = 4095;
}

// An extension member hides the global's own one only while it is defined; an undefined one falls
// through to the hash.
VyxValue* VyxGlobal::objectMemberLookup(VyxValue*, const ZQStringC& name) {
  if (gpGlobalExtensionObject != nullptr) {
    VyxValue* extension = gpGlobalExtensionObject->hash.Lookup(name);
    if (extension != nullptr && extension->IsDefined()) return extension;
  }
  return hash.Lookup(name);
}

// A name the extension object holds, even as undefined, is not written, yet the result is still 1;
// VyxPrototype returns 0 for a name it does not take.
int VyxGlobal::objectMemberSet(VyxValue*, const ZQStringC& name, VyxValue* value) {
  if (gpGlobalExtensionObject != nullptr && gpGlobalExtensionObject->hash.Lookup(name) != nullptr) return 1;
  hash.Set(name, value);
  return 1;
}

// Frees only the array; the references in it are given back by SetImplementedObjects, which
// DestroyGCPointers calls with an empty list.
VyxObject::~VyxObject() { VyxMemFree(interfaces); }

VyxValue* VyxObject::objectMemberLookup(VyxValue*, const ZQStringC& name) {
  if (name.Is("registerClass")) return gpObjRegistrationFunc;
  return nullptr;
}

void VyxObject::RegisterReferences(VyxMarkStack& marks) {
  hash.RegisterReferences(marks);
  for (int32_t i = 0; i < interfaceCount; ++i) marks.Visit(interfaces[i]);
}

void VyxObject::DestroyGCPointers() {
  hash.DestroyGCPointers();
  SetImplementedObjects(nullptr, 0);
}

// Takes ownership of the array, which must be a VyxMemAlloc block other than the one already held,
// since the old one is freed at the end. New entries gain their reference before old ones lose
// theirs, so an object in both lists does not drop to zero in between. The count is kept in 8
// bits, at most 255.
void VyxObject::SetImplementedObjects(VyxValue** array, int32_t count) {
  VyxValue** old = interfaces;
  const int32_t oldCount = interfaceCount;
  interfaces = array;
  interfaceCount = static_cast<uint8_t>(count);
  for (int32_t i = 0; i < interfaceCount; ++i) VyxAddRef(interfaces[i]);
  for (int32_t i = 0; i < oldCount; ++i) VyxRelease(old[i]);
  VyxMemFree(old);
}

// Matches by identity, first along the prototype links, starting at this object's own link, then
// in this object's interface list. Interface lists of the prototypes are not searched.
bool VyxObject::DoesImplementObject(const VyxValue* value) const {
  VyxValue* link = hash.Proto();
  // The chain is bounded: a cycle built by scripts ends the walk.
  for (int32_t steps = 0; link != nullptr && steps < 4096; ++steps) {
    if (link == value) return true;
    VyxNativeHash* next = link->GetNativeHashVirtual();
    if (next == nullptr) break;
    link = next->Proto();
  }
  for (int32_t i = 0; i < interfaceCount; ++i) {
    if (interfaces[i] == value) return true;
  }
  return false;
}

VyxValue* VyxPrototype::objectMemberLookup(VyxValue*, const ZQStringC& name) {
  if (name.Is("__constructor__")) return constructor;
  return nullptr;
}

// The constructor lives in a field, so its name is taken here and does not reach the hash.
int VyxPrototype::objectMemberSet(VyxValue*, const ZQStringC& name, VyxValue* value) {
  if (!name.Is("__constructor__")) return 0;
  VyxAssign(constructor, value);
  return 1;
}

void VyxPrototype::RegisterReferences(VyxMarkStack& marks) {
  hash.RegisterReferences(marks);
  marks.Visit(constructor);
  marks.Visit(classLink);
}

void VyxPrototype::DestroyGCPointers() {
  VyxDrop(constructor);
  VyxDrop(classLink);
  hash.DestroyGCPointers();
}

VyxStringObject::VyxStringObject(VyxValue* value) : VyxObject(kVyxKindStringObject), wrapped(value) {
  VyxAddRef(wrapped);
}

VyxStringObject::~VyxStringObject() {
  VyxDrop(wrapped);
}

// The wrapped value answers first, with the caller's thisObject passed on, so its members win over
// those of VyxObject.
VyxValue* VyxStringObject::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (wrapped != nullptr) {
    if (VyxValue* member = wrapped->objectMemberLookup(thisObject, name)) return member;
  }
  return VyxObject::objectMemberLookup(thisObject, name);
}

VyxError::VyxError(const ZQStringC& text) : VyxObject(kVyxKindError), message(text), name("Error") {}

VyxArray::~VyxArray() { VyxMemFree(elements_); }

// Both bounds are tested, so a length beyond the allocated slots reads as undefined instead of
// running past the block.
VyxValue* VyxArray::get(int32_t index) const {
  if (index < 0 || index >= length || index >= capacity_ || elements_[index] == nullptr) return gpUndefinedValue;
  return elements_[index];
}

// Storing at index 5 of an empty array reserves 8 slots and makes the length 6.
bool VyxArray::set(int32_t index, VyxValue* value) {
  if (index < 0 || index >= kMaxLength || !Reserve(index + 1)) return false;
  VyxAssign(elements_[index], value);
  if (index + 1 > length) length = index + 1;
  return true;
}

// Capacity is the first doubling of 8 that fits: a count of 9 gives 16, and 20 gives 32. The
// pointers move with their references unchanged, and on failure the old block stays in place.
bool VyxArray::Reserve(int32_t count) {
  if (count <= capacity_) return true;
  if (count > kMaxLength) return false;
  int32_t capacity = 8;
  while (capacity < count) capacity *= 2;
  VyxValue** grown = static_cast<VyxValue**>(VyxMemAlloc(static_cast<size_t>(capacity) * sizeof(VyxValue*)));
  if (grown == nullptr) return false;
  for (int32_t i = 0; i < capacity_; ++i) grown[i] = elements_[i];
  VyxMemFree(elements_);
  elements_ = grown;
  capacity_ = capacity;
  return true;
}

void VyxArray::RegisterReferences(VyxMarkStack& marks) {
  VyxObject::RegisterReferences(marks);
  for (int32_t i = 0; i < length && i < capacity_; ++i) marks.Visit(elements_[i]);
}

void VyxArray::DestroyGCPointers() {
  for (int32_t i = 0; i < length && i < capacity_; ++i) VyxDrop(elements_[i]);
  VyxObject::DestroyGCPointers();
}

// The reference on the parent keeps it alive as long as this frame holds it; DestroyGCPointers
// gives it back.
VyxFrameStack::VyxFrameStack(int32_t capacity, VyxValue* link) : VyxValueWithHash(kVyxKindFrameStack, capacity), parent(link) {
  VyxAddRef(parent);
}

void VyxFrameStack::RegisterReferences(VyxMarkStack& marks) {
  hash.RegisterReferences(marks);
  marks.Visit(parent);
}

void VyxFrameStack::DestroyGCPointers() {
  VyxDrop(parent);
  hash.DestroyGCPointers();
}
