#pragma once
// The Date class: a calendar date and time of day held twice, in local time and in
// UTC, with the whole hours by which local time leads UTC. A Date is made from the
// host's clock (slot 36) and changes only through its set methods; it holds no time
// stamp. Fields keep what scripts store, in range or not. Main thread only.

#include <cstdint>

#include "vui/VyxHost.h"
#include "vui/VyxObject.h"

class VyxDate : public VyxObject {
 public:
  VyxDate();
  // Reads the host's clock into both records and works out the offset; without a
  // clock slot the records stay zero.
  void ReadHostClock();
  // Replaces the local fields (year, month, day, hours, minutes, seconds,
  // milliseconds, in that order) by the first count of values that are not -1, then
  // derives the UTC record.
  void SetLocalFields(const int32_t* values, int32_t count);

  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  void toString(ZQStringC& out) const;
  static void CleanNativeFunctions();

  // Calendar helpers.
  static int32_t dateIsYearLeap(int32_t year);
  static int32_t dateGetNumDaysInMonth(int32_t month, int32_t year);
  // The day of the week (0 = Sunday) by the Doomsday rule; -1 for a month below -1.
  static int32_t getDayOfWeek(int32_t year, int32_t month, int32_t day);
  // Target := source moved back by hours, carrying at most one day either way.
  static void setDates(const VyxSysClock& source, VyxSysClock& target, int32_t hours);

  VyxSysClock local{};
  VyxSysClock utc{};
  int32_t offset = 0;
};
