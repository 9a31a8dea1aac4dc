#pragma once
// The collector of script values: every collected value sits in one doubly linked
// list whose links live in a 16-byte header in front of the value. A collection marks
// from the pinned values and the runtime's global roots with an explicit stack (no
// recursion, however deep the graph), makes every unmarked value drop what it holds,
// then deletes them. It runs only when the host asks (VyxPartialGarbageCollection)
// and, for every value, at shutdown. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vui/VyxValue.h"

// The marking work list: Visit marks a value and queues it for tracing once.
class VyxMarkStack {
 public:
  void Visit(VyxValue* value) {
    if (value == nullptr || value->marked_) return;
    value->marked_ = true;
    pending_.push_back(value);
  }
  // Traces until every queued value has registered its references.
  void Drain();

 private:
  std::vector<VyxValue*> pending_;
};

// A collected value: allocated with _VyxGlobalNewGC and traced by the collector.
class VyxValueGC : public VyxValue {
 public:
  using VyxValue::VyxValue;
  int IsGarbageCollected() const override { return 1; }
  void RegisterReferences(VyxMarkStack&) override {}
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block, size_t size) noexcept;
};

// A collected block of size bytes behind the collector's header, linked at the head
// of the list; null when memory is exhausted.
void* _VyxGlobalNewGC(size_t size);
void _VyxGlobalDeleteGC(void* value, size_t size);

class VyxGC {
 public:
  static void Initialize();
  static void AddGCVyxValue(VyxValue* value);
  static void RemoveGCVyxValue(VyxValue* value);
  static void CleanUnreachable();
  // Every collected value drops the values it holds; none is freed here. Run before
  // the built-in values are freed at shutdown, so nothing releases them afterwards.
  static void DropAllReferences();
  static void CleanAll();
  // The number of collected values alive.
  static int32_t Count();
  static VyxValue* sFirstVyxValue;
};

// The runtime's roots beside the pinned values: the animation pool and the table of
// registered classes (VyxValueStartup.cpp and VyxAnimationPool.cpp add theirs).
void VyxRegisterGlobalReferences(VyxMarkStack& marks);
