#pragma once
// Looks a vehicle record up by its id word (the member `id` or `key` the caller names)
// in a list of records kept in order.

#include <cstddef>
#include <cstdint>

#include "core/FixedList.h"

// The first record whose id member holds the id; null when there is none.
template <class Record, std::size_t N>
const Record* FindById(const FixedList<Record, N>& records, uint32_t Record::*idMember, uint32_t id) {
  for (const Record& record : records)
    if (record.*idMember == id) return &record;
  return nullptr;
}
