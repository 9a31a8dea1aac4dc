#pragma once
// The core's readers of game data documents, reached through the root element
// table (core/XmlDataHandler.h):
// - StringTableHandler: the string files of the string archives; each text of
// the
//   current language goes into the level or the shared string-archive table.
// - CompStreamDataHandler: the world's compartment streaming index, into the
//   CompStreamData record its owner set.
// - AnimStreamDataHandler: the animation bank name index, into the
//   AnimStream::BankFileNames record its owner set.
// Element and attribute names are matched by the CRC-32 of the upper-cased
// name.
//
// Main thread only, one document at a time: the current targets are static.

#include <cstddef>
#include <cstdint>

#include "core/StreamIndexData.h"
#include "core/XmlRootHandler.h"

namespace Xml {

class StringTableHandler {
 public:
  static constexpr uint32_t kRootCrc = 0xF0C204F2;
  static constexpr uint32_t kLocalStringCrc = 0x866350D9;   // LOCALSTRING
  static constexpr uint32_t kGlobalStringCrc = 0xC5B16D66;  // GLOBALSTRING
  static constexpr size_t kNewLineBufferBytes = 1024;

  // Every element inside the root is reported handled.
  static bool Start(const Parser &parser, uint32_t elementCrc, const char *elementName,
                    const char **attributes);
  static bool End(const Parser &parser, uint32_t elementCrc, const char *elementName);

  // Copies at most `size` bytes of source (the last byte becomes the terminator
  // when the source is longer), then turns every backslash-n pair into one
  // newline.
  static void CopyWithNewLines(char *destination, const char *source, size_t size);

  // The language element (ENGLISH ... JAPANESE, by CRC) whose texts are taken
  // under the language, or 0 when none is (languages 0 and 1 take ENGLISH).
  static uint32_t LanguageElementCrc(int32_t language);

 private:
  static uint32_t m_StringID;  // case-sensitive CRC of the current string's name
  static uint32_t m_element;   // kLocalStringCrc, kGlobalStringCrc or 0
};

class CompStreamDataHandler {
 public:
  static constexpr uint32_t kRootCrc = 0x020483E7;  // COMPSTREAMDATA

  // The record the next document fills; null stops filling. The root's end
  // clears it.
  static void SetCurrentCompStreamData(CompStreamData *target) { s_target = target; }
  static CompStreamData *GetCurrentCompStreamData() { return s_target; }

  static bool Start(const Parser &parser, uint32_t elementCrc, const char *elementName,
                    const char **attributes);
  static bool End(const Parser &parser, uint32_t elementCrc, const char *elementName);

 private:
  static CompStreamData *s_target;
};

class AnimStreamDataHandler {
 public:
  static constexpr uint32_t kRootCrc = 0xA549E362;

  // The record the next document fills; null stops filling. The root's end
  // clears it.
  static void SetCurrentAnimStreamData(AnimStream::BankFileNames *target) { s_target = target; }
  static AnimStream::BankFileNames *GetCurrentAnimStreamData() { return s_target; }

  static bool Start(const Parser &parser, uint32_t elementCrc, const char *elementName,
                    const char **attributes);
  static bool End(const Parser &parser, uint32_t elementCrc, const char *elementName);

  // Reads the bank number after the first "anim" in name, as "anim%d.bnk" reads
  // it (blanks and a sign may come first; the rest is not checked); false when
  // there is no "anim" or no number after it. Numbers saturate at the int32
  // range.
  static bool ParseBankNumber(const char *name, int32_t &bank);

 private:
  static AnimStream::BankFileNames *s_target;
};

// The root element table's entries for the three readers.
extern constinit const RootHandler g_stringTableRootHandler;
extern constinit const RootHandler g_compStreamDataRootHandler;
extern constinit const RootHandler g_animStreamDataRootHandler;

}  // namespace Xml
