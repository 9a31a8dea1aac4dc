#pragma once
// Names for ids: formats that store a name and let the reader take its CRC-32 as the
// id (state files name their substates so) can still carry an id given as a number.
// The name is a readable prefix followed by letters chosen so that the whole name's
// CRC-32 is the id.

#include <cstdint>
#include <string>

namespace kestrel::tools {

// A name starting with the prefix whose CRC-32 (ZQ::CRC32::CalcString) is the id.
std::string NameWithCrc(const std::string& prefix, uint32_t id);
// The same in capitals (the prefix upper-cased), for formats that match a name by the
// CRC-32 of its upper-cased text (ZQ::CRC32::CalcIString): the name reads as the id in
// any letter case.
std::string UpperCaseNameWithCrc(const std::string& prefix, uint32_t id);

}  // namespace kestrel::tools
