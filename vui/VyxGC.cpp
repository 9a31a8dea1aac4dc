/*
 * Allocates collected values behind a hidden link header and frees the ones no root reaches. New
 * values join the list at its head through _VyxGlobalNewGC and leave it through
 * _VyxGlobalDeleteGC. A collection marks, then makes the unmarked values let go of each other, and
 * only then deletes them, so no destructor follows a pointer to a value already gone.
 */
#include "vui/VyxGC.h"

#include "vui/StringPool.h"
#include "vui/VyxHost.h"

VyxValue* VyxGC::sFirstVyxValue = nullptr;

namespace {

struct GCLinks {
  VyxValue* previous;
  VyxValue* next;
};
constexpr size_t kHeaderSize = 16;
static_assert(sizeof(GCLinks) == kHeaderSize);

// Valid only for pointers from _VyxGlobalNewGC, which reserves the 16 bytes in front.
GCLinks& LinksOf(VyxValue* value) {
  return *reinterpret_cast<GCLinks*>(reinterpret_cast<char*>(value) - kHeaderSize);
}

int32_t s_count = 0;

void ClearFreePools() {
  VyxBoolean::ClearPool();
  VyxInteger::ClearPool();
  VyxFloat::ClearPool();
  StringPool::ClearTemporaryPool();
}

}  // namespace

// Tracing a value may queue more; cycles end because Visit skips marked values.
void VyxMarkStack::Drain() {
  while (!pending_.empty()) {
    VyxValue* value = pending_.back();
    pending_.pop_back();
    value->RegisterReferences(*this);
  }
}

void* VyxValueGC::operator new(size_t size) noexcept { return _VyxGlobalNewGC(size); }

void VyxValueGC::operator delete(void* block, size_t size) noexcept { _VyxGlobalDeleteGC(block, size); }

void* _VyxGlobalNewGC(size_t size) {
  char* block = static_cast<char*>(VyxMemAlloc(size + kHeaderSize));
  if (block == nullptr) return nullptr;
  VyxValue* value = reinterpret_cast<VyxValue*>(block + kHeaderSize);
  // Linked before the constructor has run, so no collection may start in between.
  VyxGC::AddGCVyxValue(value);
  return value;
}

// size must equal the size allocated, as the header is added to it again.
void _VyxGlobalDeleteGC(void* value, size_t size) {
  if (value == nullptr) return;
  VyxGC::RemoveGCVyxValue(static_cast<VyxValue*>(value));
  VyxMemFreeSized(static_cast<char*>(value) - kHeaderSize, size + kHeaderSize);
}

void VyxGC::Initialize() {}

int32_t VyxGC::Count() { return s_count; }

void VyxGC::AddGCVyxValue(VyxValue* value) {
  GCLinks& links = LinksOf(value);
  links.previous = nullptr;
  links.next = sFirstVyxValue;
  if (sFirstVyxValue != nullptr) LinksOf(sFirstVyxValue).previous = value;
  sFirstVyxValue = value;
  ++s_count;
}

void VyxGC::RemoveGCVyxValue(VyxValue* value) {
  GCLinks& links = LinksOf(value);
  if (links.previous != nullptr) LinksOf(links.previous).next = links.next;
  if (links.next != nullptr) LinksOf(links.next).previous = links.previous;
  if (sFirstVyxValue == value) sFirstVyxValue = links.next;
  links.previous = links.next = nullptr;
  --s_count;
}

void VyxGC::CleanUnreachable() {
  VyxReleasePendingValues();
  VyxMarkStack marks;
  for (VyxValue* v = sFirstVyxValue; v != nullptr; v = LinksOf(v).next) {
    if (v->pinCount_ != 0) marks.Visit(v);
  }
  marks.Drain();
  VyxRegisterGlobalReferences(marks);
  marks.Drain();

  const bool suspended = VyxValue::sbSuspendRefcountDeletions;
  // Dropped references must not delete values now, or nodes would vanish from the list being
  // walked.
  VyxValue::sbSuspendRefcountDeletions = true;
  for (VyxValue* v = sFirstVyxValue; v != nullptr; v = LinksOf(v).next) {
    if (!v->marked_) {
      v->PreDestroy();
      v->DestroyGCPointers();
    }
  }
  VyxValue::sbSuspendRefcountDeletions = suspended;

  VyxValue* v = sFirstVyxValue;
  while (v != nullptr) {
    if (v->marked_) {
      v->marked_ = false;
      v = LinksOf(v).next;
      continue;
    }
    VyxValue* previous = LinksOf(v).previous;
    v->DeleteThis();
    // v is gone, so the walk resumes from its surviving neighbour: with A kept and B deleted from
    // A, B, C, A's next is now C.
    v = previous != nullptr ? LinksOf(previous).next : sFirstVyxValue;
  }
  VyxReleasePendingValues();
  ClearFreePools();
}

void VyxGC::DropAllReferences() {
  VyxReleasePendingValues();
  const bool suspended = VyxValue::sbSuspendRefcountDeletions;
  VyxValue::sbSuspendRefcountDeletions = true;
  for (VyxValue* v = sFirstVyxValue; v != nullptr; v = LinksOf(v).next) {
    v->PreDestroy();
    v->DestroyGCPointers();
  }
  VyxValue::sbSuspendRefcountDeletions = suspended;
  VyxReleasePendingValues();
}

void VyxGC::CleanAll() {
  DropAllReferences();
  // Each deletion unlinks the head, which moves the next value up.
  while (sFirstVyxValue != nullptr) {
    VyxValue* head = sFirstVyxValue;
    head->DeleteThis();
  }
  VyxReleasePendingValues();
  ClearFreePools();
}
