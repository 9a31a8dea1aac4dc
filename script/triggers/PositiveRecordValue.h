#pragma once
// A record value a script object divides or steps by, such as a speed or a distance:
// one that is zero, negative or not a number would stall the object for good, so it
// is replaced by the object's fallback and the alert channel names the object, the
// value's name and what it was. Main thread only.

float PositiveRecordValue(float value, float fallback, const char* objectName, const char* valueName);
