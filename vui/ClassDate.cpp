// The Date class's members: get and set methods for each field of the local and the
// UTC record, the offset, the text form and the calendar rules they use. Field
// arithmetic is done in 64 bits and brought back into 32, so no stored value, however
// far out of range, overflows; names are printed only for weekdays and months that
// exist.

#include <climits>

#include "vui/VyxBuiltinClass.h"
#include "vui/VyxDate.h"

namespace {

// Brings a 64-bit result back to 32 bits by saturating: 2147483648 becomes INT32_MAX instead of
// wrapping to a negative number.
int32_t DateClamp(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
}

// A remainder that is not negative, for a positive m: -3 modulo 7 gives 4, where the % operator
// gives -3. The weekday rule needs this for table indices and for days before its reference day.
int64_t DateFloorMod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

VyxDate* DateReceiver(VyxValue* receiver) {
  return receiver != nullptr && receiver->IsKind(kVyxKindDate) ? static_cast<VyxDate*>(receiver) : nullptr;
}

// The fields a get or set method reads or writes.
enum class DateField : uint8_t { kDay, kWeekday, kYear, kHours, kMilliseconds, kMinutes, kMonth, kSeconds };

// Returns a reference, so the getters and the setters share one mapping from field to record
// member.
int32_t& DateFieldOf(VyxSysClock& record, DateField field) {
  switch (field) {
    case DateField::kDay: return record.day;
    case DateField::kYear: return record.year;
    case DateField::kHours: return record.hours;
    case DateField::kMilliseconds: return record.milliseconds;
    case DateField::kMinutes: return record.minutes;
    case DateField::kMonth: return record.month;
    case DateField::kSeconds: return record.seconds;
    // The weekday has no stored member. DateGet computes it before reaching this function and no
    // setter is instantiated for it, so the fallback to the day is not used.
    case DateField::kWeekday: break;
  }
  return record.day;
}

template <DateField kField, bool kUtc>
VyxValue* DateGet(VyxValue* receiver, int32_t) {
  VyxDate* date = DateReceiver(receiver);
  if (date == nullptr) return gpUndefinedValue;
  VyxSysClock& record = kUtc ? date->utc : date->local;
  // Worked out from the stored date at each call, so it cannot go stale when a setter changes the
  // year, month or day.
  if constexpr (kField == DateField::kWeekday) {
    return VyxInteger::Make(VyxDate::getDayOfWeek(record.year, record.month, record.day));
  }
  return VyxInteger::Make(DateFieldOf(record, kField));
}

VyxValue* DateGetYear(VyxValue* receiver, int32_t) {
  VyxDate* date = DateReceiver(receiver);
  if (date == nullptr) return gpUndefinedValue;
  // Counts from 1900, so 2024 gives 124. The subtraction is widened because a year near INT32_MIN
  // would overflow.
  return VyxInteger::Make(DateClamp(static_cast<int64_t>(date->local.year) - 1900));
}

VyxValue* DateGetTimezoneOffset(VyxValue* receiver, int32_t) {
  VyxDate* date = DateReceiver(receiver);
  if (date == nullptr) return gpUndefinedValue;
  // Widened before the negation, as INT32_MIN has no positive counterpart in 32 bits.
  const int64_t hours = date->offset < 0 ? -static_cast<int64_t>(date->offset) : date->offset;
  return VyxInteger::Make(DateClamp(hours * 60));
}

VyxValue* DateZero(VyxValue*, int32_t) { return VyxInteger::Make(0); }

VyxValue* DateUndefined(VyxValue*, int32_t) { return gpUndefinedValue; }

// Stores the argument in the field of one record and derives the other record; the
// full-year setters also take a month and a day.
template <DateField kField, bool kUtc, bool kWithMonthAndDay = kField == DateField::kYear>
VyxValue* DateSet(VyxValue* receiver, int32_t argc) {
  VyxDate* date = DateReceiver(receiver);
  // A call without arguments leaves both records untouched.
  if (date == nullptr || argc < 1) return gpUndefinedValue;
  VyxSysClock& record = kUtc ? date->utc : date->local;
  // Stored as given, with no range check. With an offset of 0, setting the local hours to 30 keeps
  // 30 in the local record, while setDates gives the UTC record hour 6 of the next day.
  DateFieldOf(record, kField) = VyxArg(0, argc)->toInteger();
  // setYear is instantiated with this flag false, so it takes the year alone and ignores further
  // arguments.
  if (kWithMonthAndDay) {
    if (argc >= 2) record.month = VyxArg(1, argc)->toInteger();
    if (argc >= 3) record.day = VyxArg(2, argc)->toInteger();
  }
  if (kUtc) {
    // setDates subtracts its hours, so going from UTC to local passes the negated offset. With an
    // offset of 2, 23:00 UTC becomes 23 + 2 = 25, which is 01:00 on the next local day. The clamp
    // covers the negation of INT32_MIN.
    VyxDate::setDates(date->utc, date->local, DateClamp(-static_cast<int64_t>(date->offset)));
  } else {
    VyxDate::setDates(date->local, date->utc, date->offset);
  }
  return VyxInteger::Make(0);
}

VyxValue* DateToString(VyxValue* receiver, int32_t) {
  VyxDate* date = DateReceiver(receiver);
  if (date == nullptr) return gpUndefinedValue;
  ZQStringC text;
  date->toString(text);
  return VyxString::Make(text);
}

// Numbers start at 1 because the lookup treats 0 as no match. Number n selects entry n - 1 of
// kDateRoutines, so a new name needs its routine at the matching place and a larger table size.
constexpr VyxMemberName kDateNames[] = {
    {"getDate", 1},          {"getDay", 2},           {"getFullYear", 3},      {"getHours", 4},
    {"getMilliseconds", 5},  {"getMinutes", 6},       {"getMonth", 7},         {"getSeconds", 8},
    {"getTime", 9},          {"getTimezoneOffset", 10}, {"getUTCDate", 11},    {"getUTCDay", 12},
    {"getUTCFullYear", 13},  {"getUTCHours", 14},     {"getUTCMilliseconds", 15}, {"getUTCMinutes", 16},
    {"getUTCMonth", 17},     {"getUTCSeconds", 18},   {"getYear", 19},         {"setDate", 20},
    {"setFullYear", 21},     {"setHours", 22},        {"setMilliseconds", 23}, {"setMinutes", 24},
    {"setMonth", 25},        {"setSeconds", 26},      {"setTime", 27},         {"setUTCDate", 28},
    {"setUTCFullYear", 29},  {"setUTCHours", 30},     {"setUTCMilliseconds", 31}, {"setUTCMinutes", 32},
    {"setUTCMonth", 33},     {"setUTCSeconds", 34},   {"setYear", 35},         {"toString", 36},
    {"UTC", 37},
};
const VyxMemberIndex sDateIndex(kDateNames);

using F = DateField;
constexpr VyxNativeRoutine kDateRoutines[] = {
    DateGet<F::kDay, false>,          DateGet<F::kWeekday, false>,  DateGet<F::kYear, false>,
    DateGet<F::kHours, false>,        DateGet<F::kMilliseconds, false>, DateGet<F::kMinutes, false>,
    DateGet<F::kMonth, false>,        DateGet<F::kSeconds, false>,  DateZero,
    DateGetTimezoneOffset,            DateGet<F::kDay, true>,       DateGet<F::kWeekday, true>,
    DateGet<F::kYear, true>,          DateGet<F::kHours, true>,     DateGet<F::kMilliseconds, true>,
    DateGet<F::kMinutes, true>,       DateGet<F::kMonth, true>,     DateGet<F::kSeconds, true>,
    DateGetYear,                      DateSet<F::kDay, false>,      DateSet<F::kYear, false>,
    DateSet<F::kHours, false>,        DateSet<F::kMilliseconds, false>, DateSet<F::kMinutes, false>,
    DateSet<F::kMonth, false>,        DateSet<F::kSeconds, false>,  DateZero,
    DateSet<F::kDay, true>,           DateSet<F::kYear, true>,      DateSet<F::kHours, true>,
    DateSet<F::kMilliseconds, true>,  DateSet<F::kMinutes, true>,   DateSet<F::kMonth, true>,
    DateSet<F::kSeconds, true>,       DateSet<F::kYear, false, false>, DateToString,
    DateUndefined,
};
VyxMethodTable<37> sDateMethods(kDateRoutines);

// Indexed by the result of getDayOfWeek, where 0 is Sunday.
constexpr const char* kDateWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kDateMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jly", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Compares the calendar days of two records: -1, 0 or 1.
int DateCompareDays(const VyxSysClock& a, const VyxSysClock& b) {
  // The year decides first, then the month, then the day, so 1 January compares as later than 31
  // December of the year before.
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

}  // namespace

VyxDate::VyxDate() : VyxObject(kVyxKindDate) {}

void VyxDate::ReadHostClock() {
  // Cleared first, so without a host clock the offset is 0 and both records keep what they held.
  offset = 0;
  if (gVyxFuncs.getRealTimeClock == nullptr) return;
  gVyxFuncs.getRealTimeClock(&local, 1);
  gVyxFuncs.getRealTimeClock(&utc, 0);
  // The difference in hours is corrected by a day when the two dates differ. Local 01:00 on the
  // 2nd against UTC 23:00 on the 1st gives 1 - 23 + 24 = 2.
  const int64_t hours = static_cast<int64_t>(local.hours) - utc.hours + 24 * DateCompareDays(local, utc);
  offset = DateClamp(hours);
}

// Values come in the order year, month, day, hours, minutes, seconds, milliseconds. An entry of -1
// keeps the current field, and entries past the seventh are ignored. The UTC record is derived
// once, after all the fields are in place.
void VyxDate::SetLocalFields(const int32_t* values, int32_t count) {
  int32_t* fields[7] = {&local.year,    &local.month,   &local.day,         &local.hours,
                        &local.minutes, &local.seconds, &local.milliseconds};
  for (int32_t i = 0; i < count && i < 7; ++i) {
    if (values[i] != -1) *fields[i] = values[i];
  }
  setDates(local, utc, offset);
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
int32_t VyxDate::dateIsYearLeap(int32_t year) {
  return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 1 : 0;
}

int32_t VyxDate::dateGetNumDaysInMonth(int32_t month, int32_t year) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Months count from 0. One outside the year gets 31 days, which also keeps the index inside the
  // table.
  if (month < 0 || month > 11) return 31;
  return month == 1 && dateIsYearLeap(year) ? 29 : kDays[month];
}

// Uses the doomsday rule: certain dates in every month share one weekday within a year. For 15
// March 2024 the anchor is 2, and 2 + 24 + 24 / 4 = 32 leaves 4; the 15th is 8 days after 7 March,
// which leaves 1, so the result is 5, Friday.
int32_t VyxDate::getDayOfWeek(int32_t year, int32_t month, int32_t day) {
  static constexpr int32_t kAnchors[4] = {3, 2, 0, 5};
  static constexpr int32_t kDoomsdays[12] = {31, 28, 7, 4, 9, 6, 11, 8, 5, 10, 7, 12};
  const int64_t century = year / 100;
  const int64_t yy = year - 100 * century;
  // The anchors repeat every four centuries, starting at the 1900s. The floor modulo keeps the
  // index valid for earlier ones: the 1800s give -1, which becomes 3.
  const int32_t anchor = kAnchors[DateFloorMod(century - 19, 4)];
  int64_t doomsday;
  if (month >= 0 && month <= 11) {
    // In leap years the reference day of January and February moves one day later, to 32 and 29.
    // January 32 is no real date, but only its remainder by 7 matters.
    doomsday = kDoomsdays[month] + ((month <= 1 && dateIsYearLeap(year)) ? 1 : 0);
  } else {
    // A month outside the year has no table entry and uses its number plus one instead. Months
    // below -1 answer -1, which toString prints as question marks.
    doomsday = static_cast<int64_t>(month) + 1;
    if (doomsday < 0) return -1;
  }
  const int64_t delta = DateFloorMod(static_cast<int64_t>(day) - doomsday, 7);
  return static_cast<int32_t>(DateFloorMod(DateFloorMod(anchor + yy + yy / 4, 7) + delta, 7));
}

// Writes to t the time of s less h hours, carrying into day, month and year. The arithmetic is in
// 64 bits because both s.hours and h may be extreme.
void VyxDate::setDates(const VyxSysClock& s, VyxSysClock& t, int32_t h) {
  t.year = s.year;
  t.month = s.month;
  t.day = s.day;
  const int64_t hours = static_cast<int64_t>(s.hours) - h;
  t.hours = DateClamp(hours);
  if (hours > 23) {
    t.hours = static_cast<int32_t>(hours % 24);
    t.day = DateClamp(static_cast<int64_t>(s.day) + 1);
    // Carries upward through month and year: 31 December 2023 at 23:00 with h = -2 gives hour 1
    // and day 32, hence day 1, month 0 and year 2024.
    if (t.day > dateGetNumDaysInMonth(s.month, s.year)) {
      t.day = 1;
      t.month = DateClamp(static_cast<int64_t>(s.month) + 1);
      if (t.month > 11) {
        t.month = 0;
        t.year = DateClamp(static_cast<int64_t>(s.year) + 1);
      }
    }
  } else if (hours < 0) {
    t.hours = DateClamp(hours + 24);
    t.day = DateClamp(static_cast<int64_t>(s.day) - 1);
    if (t.day < 1) {
      t.month = DateClamp(static_cast<int64_t>(s.month) - 1);
      if (t.month < 0) {
        t.month = 11;
        t.year = DateClamp(static_cast<int64_t>(s.year) - 1);
      }
      // Must follow the month and year changes, since the length is that of the month stepped back
      // into. 1 March 2024 at 01:00 with h = 2 becomes 23:00 on 29 February.
      t.day = dateGetNumDaysInMonth(t.month, t.year);
    }
  }
  // The offset is in whole hours, so the smaller units pass over unchanged.
  t.minutes = s.minutes;
  t.seconds = s.seconds;
  t.milliseconds = s.milliseconds;
}

// Prints the local record, for example "Fri Mar 15 09:05:00 GMT+0200 2024" for an offset of 2. The
// offset's two minute digits are a literal 00.
void VyxDate::toString(ZQStringC& out) const {
  const int32_t weekday = getDayOfWeek(local.year, local.month, local.day);
  const char* dayName = weekday >= 0 && weekday < 7 ? kDateWeekdayNames[weekday] : "???";
  const char* monthName = local.month >= 0 && local.month < 12 ? kDateMonthNames[local.month] : "???";
  // The sign is printed separately, so the number must be the magnitude; widening lets INT32_MIN
  // be negated.
  const int64_t hours = offset < 0 ? -static_cast<int64_t>(offset) : offset;
  out.Format("%s %s %d %02d:%02d:%02d GMT%c%02lld00 %d", dayName, monthName, local.day, local.hours, local.minutes,
             local.seconds, offset >= 0 ? '+' : '-', static_cast<long long>(hours), local.year);
}

VyxValue* VyxDate::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (thisObject == nullptr) return VyxObject::objectMemberLookup(thisObject, name);
  const int32_t member = sDateIndex.Find(name);
  // Names from the table win over members of the same name in the base class, which is asked only
  // when there is no match.
  if (member != 0) return sDateMethods.Get(member - 1);
  return VyxObject::objectMemberLookup(thisObject, name);
}

void VyxDate::CleanNativeFunctions() { sDateMethods.Clean(); }
