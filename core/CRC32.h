#pragma once
// Name hashing. Names of resource types, resources, fields, XML elements and
// attributes, sound aliases, commands and many ids are never stored: they are
// compared as the CRC-32 of their text. The CRC is the common one (the one zlib and
// PNG use: reflected polynomial 0xEDB88320, register starts all ones, result
// complemented), so a value computed here equals zlib's crc32 of the same bytes.

#include <cstdint>

namespace ZQ {

struct CRC32 {
  // CRC of the text's bytes up to its terminating zero. Null and empty texts give 0.
  static uint32_t CalcString(const char* text);

  // As CalcString, but the letters a to z count as A to Z, so a name matches
  // whatever the case of its letters. Other bytes, including those above 0x7A
  // (accented letters), are hashed as they are. A null text gives 0.
  static uint32_t CalcIString(const char* text);

  // Continues a CRC over length bytes. A first call passes seed 0; a later call
  // passes the previous result, so hashing a buffer a chunk at a time gives the CRC
  // of the whole. A null data pointer or a length of 0 returns the seed unchanged.
  static uint32_t CalcMem(const void* data, uint32_t length, uint32_t seed);
};

}  // namespace ZQ
