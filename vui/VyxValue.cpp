/*
 * Carries script values from creation to destruction. A new value normally starts with no
 * references and a place in gpValuesToRelease; holders count it up and down, and a sweep by
 * VyxReleasePendingValues destroys the entries nobody holds. Booleans, floats, integers and
 * strings are not freed then but go to free lists, from which the next value of their kind is
 * made. Values that live for the whole run opt out of counting.
 */
#include "vui/VyxValue.h"

#include "vui/StringPool.h"
#include "vui/VyxHost.h"

bool VyxValue::sbSuspendRefcountDeletions = false;
VyxValueVector* gpValuesToRelease = nullptr;
VyxNone* gpUndefinedValue = nullptr;
VyxExtern* gpExternValue = nullptr;


VyxValue::VyxValue(uint8_t kind) : kind_(kind) {
  // Functions and prototypes stay off the list, so a sweep cannot destroy one before its maker has
  // stored it.
  if (kind != kVyxKindScriptFunction && kind != kVyxKindPrototype) QueueAsTemporary();
}

void VyxValue::ReleaseLastReference() {
  // While the collector makes values drop their references, collected values are left for it;
  // deleting one here would pull it from under the collector.
  if (sbSuspendRefcountDeletions && IsGarbageCollected()) return;
  if (!deferredRelease_) {
    ForceDelete();
    return;
  }
  if (onReleaseList_) return;
  // Without a vector, or with a full one, destruction cannot be put off and happens now.
  if (gpValuesToRelease == nullptr || !gpValuesToRelease->Append(this)) {
    ForceDelete();
    return;
  }
  onReleaseList_ = true;
}

// The hooks run while the object is still whole, because virtual calls made from a base destructor
// no longer reach the derived class.
void VyxValue::ForceDelete() {
  PreDestroy();
  DestroyGCPointers();
  delete this;
}

void VyxValue::DeleteThis() { delete this; }

VyxValue* VyxValue::objectMemberLookup(VyxValue*, const ZQStringC&) { return nullptr; }

int VyxValue::objectMemberSet(VyxValue*, const ZQStringC&, VyxValue*) { return 0; }

// Being noexcept, it may return null, and the new expression then skips the constructor and gives
// null; callers test for that.
void* VyxValueNoGC::operator new(size_t size) noexcept { return VyxMemAlloc(size); }

void VyxValueNoGC::operator delete(void* block, size_t size) noexcept { VyxMemFreeSized(block, size); }

VyxValueVector::VyxValueVector(int32_t capacity) : capacity_(capacity > 0 ? capacity : 0) {
  items_ = static_cast<VyxValue**>(VyxMemAlloc(static_cast<size_t>(capacity_ > 0 ? capacity_ : 1) * sizeof(VyxValue*)));
  // With no memory the capacity becomes 0, so Append refuses and items_ is never written.
  if (items_ == nullptr) capacity_ = 0;
}

VyxValueVector::~VyxValueVector() { VyxMemFree(items_); }

// Closes the gap and keeps the order; the removed value's reference count is left alone.
void VyxValueVector::RemoveAt(int32_t index) {
  if (index < 0 || index >= count_) return;
  for (int32_t i = index + 1; i < count_; ++i) items_[i - 1] = items_[i];
  --count_;
}

void VyxValueVector::ReleaseValues() {
  while (count_ > 0) {
    // The entry is taken off before its value is destroyed, because destruction can release other
    // values that append themselves here. The loop goes on until those are gone too.
    VyxValue* value = items_[--count_];
    value->onReleaseList_ = false;
    // Still held, so it only leaves the list; its flag is now clear, and its last release can
    // queue it again.
    if (value->refCount_ != 0) continue;
    // The small values, most temporaries, go back to their free lists directly.
    switch (value->kind_) {
      case kVyxKindInteger: static_cast<VyxInteger*>(value)->DeleteThis(); break;
      case kVyxKindBoolean: static_cast<VyxBoolean*>(value)->DeleteThis(); break;
      case kVyxKindFloat: static_cast<VyxFloat*>(value)->DeleteThis(); break;
      case kVyxKindString: static_cast<VyxString*>(value)->DeleteThis(); break;
      default: value->ForceDelete(); break;
    }
  }
}

void VyxReleasePendingValues() {
  if (gpValuesToRelease != nullptr) gpValuesToRelease->ReleaseValues();
}

VyxNone::VyxNone() : VyxValueNoGC(kVyxKindUndefined) {
  defined_ = false;
  counted_ = false;
  // The base constructor may have queued this value as a temporary. A count that is not zero makes
  // the sweep pass over it, and with counted_ off it never changes. VyxExtern does the same.
  refCount_ = 4095;
}

VyxExtern::VyxExtern() : VyxValueNoGC(kVyxKindExtern) {
  counted_ = false;
  refCount_ = 4095;
  pinCount_ = 1;
}

VyxValue* VyxExtern::objectMemberLookup(VyxValue*, const ZQStringC& name) {
  if (gVyxFuncs.getExternalVariable == nullptr) return nullptr;
  char* text = gVyxFuncs.getExternalVariable(name.c_str());
  // A null from the host reads as an empty string. The host's text is copied into the value, and
  // its block is then freed here.
  VyxString* value = VyxString::Make(text != nullptr ? text : "");
  VyxMemFree(text);
  return value;
}

int VyxExtern::objectMemberSet(VyxValue*, const ZQStringC& name, VyxValue* value) {
  ZQStringC text;
  if (value != nullptr) value->toString(text);
  if (gVyxFuncs.setExternalVariable != nullptr) gVyxFuncs.setExternalVariable(name.c_str(), text.c_str());
  // Reports the member as stored even when the host has no setter, so it never lands in a member
  // table.
  return 1;
}


template <typename T, uint8_t kKind>
void VyxPooledValue<T, kKind>::ClearPool() {
  while (spFirstFree != nullptr) {
    VyxPooledValue* value = spFirstFree;
    // The link is read before the delete, since it lies inside the value.
    spFirstFree = value->nextFree_;
    delete value;
  }
}

template <typename T, uint8_t kKind>
void VyxPooledValue<T, kKind>::MakeShared() {
  for (int i = 0; i < 2; ++i) {
    if (spShared[i] != nullptr) continue;
    VyxPooledValue* value = new VyxPooledValue();
    // A slot left null is no error: Make then falls back to ordinary temporaries for that value.
    if (value == nullptr) continue;
    value->value = static_cast<T>(i);
    value->counted_ = false;
    value->refCount_ = 4095;
    value->pinCount_ = 1;
    spShared[i] = value;
  }
}

template <typename T, uint8_t kKind>
void VyxPooledValue<T, kKind>::DestroyShared() {
  // Deletes the values outright, so the release vector must no longer list them; a later sweep
  // would read freed memory.
  for (VyxPooledValue*& value : spShared) {
    delete value;
    value = nullptr;
  }
}

template <typename T, uint8_t kKind>
int32_t VyxPooledValue<T, kKind>::PoolSize() {
  int32_t n = 0;
  for (VyxPooledValue* v = spFirstFree; v != nullptr; v = v->nextFree_) ++n;
  return n;
}

// The member templates are defined in this file alone, so the three kinds in use are instantiated
// here for the rest of the program to link against.
template class VyxPooledValue<bool, kVyxKindBoolean>;
template class VyxPooledValue<float, kVyxKindFloat>;
template class VyxPooledValue<int32_t, kVyxKindInteger>;

VyxString* VyxString::Recycled() {
  VyxString* value = StringPool::spFirstFree;
  if (value != nullptr) {
    StringPool::spFirstFree = value->next;
    value->next = nullptr;
    // No constructor runs for a recycled value, so its counts are reset and it is queued by hand.
    value->refCount_ = 0;
    value->pinCount_ = 0;
    value->QueueAsTemporary();
    // The same block with the same byte length may soon hold other text: "abc" and "éa" are both 3
    // bytes in UTF-8 but have 3 and 2 characters. Forgetting the block forces a new count.
    value->ForgetCount();
    return value;
  }
  return new VyxString();
}

VyxString* VyxString::Make() {
  VyxString* value = Recycled();
  if (value != nullptr && !value->text.IsSharedEmpty()) value->text.ReserveSize(0);
  return value;
}

VyxString* VyxString::Join(const ZQStringC& left, const ZQStringC& right) {
  // The text is replaced whole, so a recycled value's kept block need not be emptied
  // first: the join writes into it when it has room.
  VyxString* value = Recycled();
  if (value == nullptr) return nullptr;
  if (left.IsEmpty() || right.IsEmpty()) {
    // One side alone: its block is shared.
    value->text = right.IsEmpty() ? left : right;
    return value;
  }
  // A kept block too small for the join is let go first, so that a join the host has
  // no memory for leaves the value empty rather than holding its old text.
  if (value->text.References() != 1 || value->text.Capacity() < left.Size() + right.Size()) {
    value->text = ZQStringC();
  }
  value->text.AssignJoined(left, right);
  return value;
}

VyxString* VyxString::Make(const char* text) {
  VyxString* value = Make();
  if (value != nullptr) value->text = text;
  return value;
}

VyxString* VyxString::Make(const ZQStringC& text) {
  VyxString* value = Make();
  if (value != nullptr) value->text = text;
  return value;
}

void VyxString::DeleteThis() {
  // A block of its own with room for at most kKeptTextCapacity bytes is kept with the
  // value for its next use (a join writes into it in place); a bigger or shared one
  // goes.
  if (text.Capacity() > kKeptTextCapacity || text.References() > 1) text = ZQStringC();
  ForgetCount();
  pinCount_ = 0;
  // The same link serves the intern chains, so a value still in a chain must not come here: the
  // rest of its chain would be lost.
  next = StringPool::spFirstFree;
  StringPool::spFirstFree = this;
}
