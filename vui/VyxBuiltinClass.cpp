/*
 * Gives the built-in classes their shared mechanics: placing and finding member names, converting
 * values to text, and keeping listener sets. Insert and Find must follow the same probe path,
 * since a name is found only by walking from its hash slot to the first empty one. The listener
 * set holds one reference per listener from Add until Remove or Clear, and the two script methods
 * are thin wrappers over it.
 */
#include "vui/VyxBuiltinClass.h"

#include <cstring>

#include "vui/VyxGC.h"

void VyxMemberIndex::Insert(const VyxMemberName& entry) {
  const uint16_t hash = ZQHash(entry.name);
  // kSlots is 128, a power of two, so the mask keeps the low seven bits: hash 300 starts at slot
  // 44. A taken slot sends the entry to the next free one, wrapping from 127 to 0.
  uint32_t slot = hash & (kSlots - 1);
  while (slots_[slot].name != nullptr) slot = (slot + 1) & (kSlots - 1);
  slots_[slot] = entry;
  lengths_[slot] = static_cast<uint32_t>(std::strlen(entry.name));
  hashes_[slot] = hash;
}

namespace {

// Member names are a few bytes long: compared in place of a call.
bool MemberIndexSameBytes(const char* a, const char* b, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

int32_t VyxMemberIndex::Find(const ZQStringC& name) const {
  // The string's own hash, kept in its block, places the name: most lookups hash
  // nothing and compare one text.
  const uint16_t hash = name.Hash();
  const uint32_t length = name.Size();
  uint32_t slot = hash & (kSlots - 1);
  // Half the slots stay empty, so every probe run ends.
  for (; slots_[slot].name != nullptr; slot = (slot + 1) & (kSlots - 1)) {
    // Equal lengths must be established before the bytes are compared, because the comparison loop
    // reads length characters from both texts and does not stop at a terminator.
    if (hashes_[slot] == hash && lengths_[slot] == length && MemberIndexSameBytes(slots_[slot].name, name.c_str(), length)) {
      return slots_[slot].number;
    }
  }
  return 0;
}

ZQStringC VyxTextOf(const VyxValue* value) {
  ZQStringC text;
  if (value != nullptr) value->toString(text);
  return text;
}

bool VyxListenerSet::Add(VyxValue* listener) {
  // Refusing a full set here also guarantees a free slot for the search below, which would
  // otherwise never end.
  if (listener == nullptr || !listener->IsDefined() || count_ >= kSlots) return false;
  for (VyxValue* held : slots_) {
    if (held == listener) return false;
  }
  ++count_;
  // The search starts at the new count, but Remove leaves holes, so that slot may be taken: with
  // slots 1 and 2 filled and 1 removed, the next Add starts at 2 and settles in 3.
  int32_t slot = count_ % kSlots;
  while (slots_[slot] != nullptr) slot = (slot + 1) % kSlots;
  slots_[slot] = listener;
  listener->AddRef();
  return true;
}

bool VyxListenerSet::Remove(VyxValue* listener) {
  if (listener == nullptr || !listener->IsDefined()) return false;
  for (VyxValue*& held : slots_) {
    if (held == listener) {
      --count_;
      VyxDrop(held);
      return true;
    }
  }
  return false;
}

void VyxListenerSet::Clear() {
  for (VyxValue*& held : slots_) VyxDrop(held);
  count_ = 0;
}

void VyxListenerSet::RegisterReferences(VyxMarkStack& marks) const {
  for (VyxValue* held : slots_) marks.Visit(held);
}

VyxValue* VyxAddListenerMethod(VyxListenerSet* set, const char* owner, int32_t argc) {
  // Add also fails for undefined or repeated listeners, so the count is checked before the warning
  // is printed.
  if (argc == 1 && set != nullptr && !set->Add(VyxArg(0, argc)) && set->Count() >= VyxListenerSet::kSlots) {
    VyxPrint("<WARNING> Vyx: %s has %d listeners; no more are taken\n", owner, VyxListenerSet::kSlots);
  }
  return gpUndefinedValue;
}

VyxValue* VyxRemoveListenerMethod(VyxListenerSet* set, int32_t argc) {
  return VyxBoolean::Make(argc == 1 && set != nullptr && set->Remove(VyxArg(0, argc)));
}
