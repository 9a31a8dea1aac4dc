/*
 * Keeps the script values of prepared action streams in a numbered table that grows on demand,
 * together with a sorted list of the byte ranges those streams occupy. A value's Push form is
 * decoded once, when it is stored. Overlaps relies on the order that AddSpans keeps, so a stream's
 * ranges have to pass the first before they go to the second.
 */
#include "vui/VyxMovieActions.h"

#include <algorithm>
#include <cstddef>

#include "vui/VyxHost.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxValue.h"

VyxMovieActions::VyxMovieActions(uint8_t* data, uint32_t size, const char* name)
    : data_(data), size_(size), name_(name) {}

// Frees the table alone and leaves the values still in it untouched.
VyxMovieActions::~VyxMovieActions() { VyxMemFree(items_); }

VyxValue* VyxMovieActions::UndefinedItem() { return gpUndefinedValue; }

bool VyxMovieActions::SetItem(uint32_t n, VyxValue* value) {
  if (n >= itemCapacity_) {
    // Doubles from 64 until n fits: n = 200 gives 64, 128, 256. A failed allocation leaves the old
    // table as it was.
    uint32_t capacity = itemCapacity_ < 64 ? 64 : itemCapacity_;
    while (capacity <= n) capacity *= 2;
    PreparedItem* grown = static_cast<PreparedItem*>(VyxMemAlloc(capacity * sizeof(PreparedItem)));
    if (grown == nullptr) return false;
    for (uint32_t i = 0; i < itemCount_; ++i) grown[i] = items_[i];
    // The host zero-fills what it gives; the numbers past the count are set here anyway.
    for (uint32_t i = itemCount_; i < capacity; ++i) grown[i] = PreparedItem{nullptr, 0, Form::kValue};
    VyxMemFree(items_);
    items_ = grown;
    itemCapacity_ = capacity;
  }
  PreparedItem item{value, 0, Form::kValue};
  if (value != nullptr && value->IsKind(kVyxKindLookup)) {
    item = PreparedItem{value, static_cast<VyxLookup*>(value)->index, Form::kLookup};
  } else if (value != nullptr && value->IsKind(kVyxKindRegister)) {
    item = PreparedItem{value, static_cast<VyxRegister*>(value)->number, Form::kRegister};
  }
  items_[n] = item;
  // Numbers skipped below n hold null, which Item turns into the undefined value.
  if (n + 1 > itemCount_) itemCount_ = n + 1;
  return true;
}

VyxValue* VyxMovieActions::TakeItem(uint32_t n) {
  if (n >= itemCount_) return nullptr;
  VyxValue* value = items_[n].value;
  // The count stays as it is, so the other numbers keep their meaning.
  items_[n] = PreparedItem{nullptr, 0, Form::kValue};
  return value;
}

int32_t VyxMovieActions::SwfVersion() const {
  const uint32_t at = kVyxVersionMarkOffset;
  if (size_ > at + 1 && data_[at] == kVyxVersionMark && data_[at + 1] >= '0' && data_[at + 1] <= '9') {
    return data_[at + 1] - '0';
  }
  return kVyxDefaultVersion;
}

bool VyxMovieActions::Overlaps(const Span& span) const {
  // The first span that ends after this one starts is the only one that can overlap.
  const auto after = std::partition_point(spans_.begin(), spans_.end(),
                                          [&](const Span& s) { return s.last <= span.first; });
  // Touching ends do not overlap: with [10, 20) and [30, 40) stored, [20, 30) finds [30, 40), and
  // 30 < 30 is false.
  return after != spans_.end() && after->first < span.last;
}

void VyxMovieActions::AddSpans(const std::vector<Span>& spans) {
  const auto middle = static_cast<std::ptrdiff_t>(spans_.size());
  spans_.insert(spans_.end(), spans.begin(), spans.end());
  std::inplace_merge(spans_.begin(), spans_.begin() + middle, spans_.end(),
                     [](const Span& a, const Span& b) { return a.first < b.first; });
}
