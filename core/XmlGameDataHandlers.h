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
// - GameHandler and LevelHandler: "data/game.xml", the level table. The table
//   lives in game/flow; these readers reach it through the levelTable entries of
//   core/Services.h.
// Element and attribute names are matched by the CRC-32 of the upper-cased
// name.
//
// Main thread only, one document at a time: the current targets are static.

#include <cstddef>
#include <cstdint>

#include "core/NameCrc.h"
#include "core/StreamIndexData.h"
#include "core/XmlRootHandler.h"

class Level;

namespace Xml {

// The fields of a level that the children of a LEVEL element set.
enum class LevelField : uint32_t {
  Type,              // LEVELTYPE: 0 to 5 (word)
  MapSize,           // MAPSIZE: 0 to 3 (word)
  ObjectiveFlag,     // OBJECTIVEn with a true VALUE: the bit to OR in (word)
  DataPath,          // the rest: string-table ids (word) ...
  DisplayName,
  MPAsyncFile,
  MPAudioPath,
  CampaignName,
  MissionName,
  PrimaryObjective,
  FurtherText0,      // element 0xE244427D
  FurtherText1,      // element 0x4E0F528A
  IntroMovie,
  OuttroMovie,
  NextLevel,         // ... level CRCs (word) ...
  PreviousLevel,
  CampaignIndex,     // ... integers (word, as int32) ...
  MissionIndex,
  SquadCount,        // element 0x584C9B57
  ObjectiveCount,
  FloatPair0,        // ... and the four float pairs (x, y)
  FloatPair1,
  FloatPair2,
  FloatPair3,
};

struct LevelFieldValue {
  uint32_t word = 0;
  // Float pairs: a coordinate whose attribute is missing keeps its old value.
  bool hasX = false;
  bool hasY = false;
  float x = 0.0f;
  float y = 0.0f;
};

// "data/game.xml", the GAME root: sets the level table up once, keeps the start level
// and selects it at the GAME element's end.
class GameHandler {
 public:
  static constexpr uint32_t kRootCrc = NameCrcIgnoringCase("GAME");

  static bool Start(const Parser &parser, uint32_t elementCrc, const char *elementName,
                    const char **attributes);
  static bool End(const Parser &parser, uint32_t elementCrc, const char *elementName);

  // GameCrc::startLevel: the STARTLEVEL of the first GAME element that set the table
  // up (0: the first level).
  static uint32_t GetStartLevel() { return s_startLevel; }

 private:
  static uint32_t s_startLevel;
};

// The LEVEL elements inside GAME: each adds a level (or finds the one of that name)
// and makes it current; its children set the current level's fields.
class LevelHandler {
 public:
  static constexpr uint32_t kRootCrc = NameCrcIgnoringCase("LEVEL");

  static bool Start(const Parser &parser, uint32_t elementCrc, const char *elementName,
                    const char **attributes);
  static bool End(const Parser &parser, uint32_t elementCrc, const char *elementName);

 private:
  static ::Level *mLevel;
};

class StringTableHandler {
 public:
  static constexpr uint32_t kRootCrc = 0xF0C204F2;
  static constexpr uint32_t kLocalStringCrc = NameCrcIgnoringCase("LOCALSTRING");
  static constexpr uint32_t kGlobalStringCrc = NameCrcIgnoringCase("GLOBALSTRING");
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
  static constexpr uint32_t kRootCrc = NameCrcIgnoringCase("COMPSTREAMDATA");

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

// The root element table's entries for the readers.
extern constinit const RootHandler g_gameRootHandler;
extern constinit const RootHandler g_levelRootHandler;
extern constinit const RootHandler g_stringTableRootHandler;
extern constinit const RootHandler g_compStreamDataRootHandler;
extern constinit const RootHandler g_animStreamDataRootHandler;

}  // namespace Xml
