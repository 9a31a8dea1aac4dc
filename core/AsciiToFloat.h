#pragma once
// Decimal text to float, for values read from XML attributes and command arguments.

namespace ZQ {

// The text read as the C library reads a number: leading blanks skipped, then the
// longest prefix that forms a number ("2.5m" gives 2.5), 0 when the text does not
// start with one. A null text gives 0. The conversion follows the C locale's
// decimal point; the program never calls setlocale, so that is always '.'.
float AsciiToFloat(const char* text);

}  // namespace ZQ
