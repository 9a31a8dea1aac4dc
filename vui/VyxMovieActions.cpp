#include "vui/VyxMovieActions.h"

#include "vui/VyxHost.h"
#include "vui/VyxValue.h"

VyxMovieActions::VyxMovieActions(uint8_t* data, uint32_t size, const char* name)
    : data_(data), size_(size), name_(name) {}

VyxMovieActions::~VyxMovieActions() { VyxMemFree(items_); }

VyxValue* VyxMovieActions::Item(uint32_t n) const {
  if (n >= itemCount_ || items_[n] == nullptr) return gpUndefinedValue;
  return items_[n];
}

bool VyxMovieActions::SetItem(uint32_t n, VyxValue* value) {
  if (n >= itemCapacity_) {
    uint32_t capacity = itemCapacity_ < 64 ? 64 : itemCapacity_;
    while (capacity <= n) capacity *= 2;
    VyxValue** grown = static_cast<VyxValue**>(VyxMemAlloc(capacity * sizeof(VyxValue*)));
    if (grown == nullptr) return false;
    for (uint32_t i = 0; i < itemCount_; ++i) grown[i] = items_[i];
    VyxMemFree(items_);
    items_ = grown;
    itemCapacity_ = capacity;
  }
  items_[n] = value;
  if (n + 1 > itemCount_) itemCount_ = n + 1;
  return true;
}

VyxValue* VyxMovieActions::TakeItem(uint32_t n) {
  if (n >= itemCount_) return nullptr;
  VyxValue* value = items_[n];
  items_[n] = nullptr;
  return value;
}

int32_t VyxMovieActions::SwfVersion() const {
  if (size_ > 9 && data_[8] == ':' && data_[9] >= '0' && data_[9] <= '9') return data_[9] - '0';
  return 6;
}

bool VyxMovieActions::Overlaps(const Span& span) const {
  for (const Span& s : spans_) {
    if (span.first < s.last && s.first < span.last) return true;
  }
  return false;
}
