#pragma once
// A text configuration file of bracketed sections and key=value lines ("data/game.cfg"),
// answering integer, boolean and text queries with the caller's defaults.
//
//   [Game Setup]
//   NumPlayers=2
//   bTeamDM = true
//
// Section names are compared without regard to case. A key is looked up as a plain,
// case-sensitive substring of the current section's text: the first occurrence
// wins, wherever it is, so "Players" finds the line "MaxPlayers=4" when that line
// comes first. The value follows the first "=" on the key's line, after blanks, and
// runs to the end of the line. Text before the first "[" belongs to no section.
//
// The whole file is kept in one buffer; the "]" closing a name and the "[" opening
// the next section are overwritten with zeros, so each name and section text is a
// zero-terminated string inside it.

#include <cstdint>

#include "core/ClassAllocation.h"

class CConfigFile {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kMaxSections = 100;

  // Loads and indexes the file. A missing or empty file gives no sections.
  explicit CConfigFile(const char* path);
  // Indexes a copy of text already in memory; the name stands for the file in
  // reports.
  CConfigFile(const char* name, const void* text, int32_t size);
  ~CConfigFile();
  CConfigFile(const CConfigFile&) = delete;
  CConfigFile& operator=(const CConfigFile&) = delete;

  // Makes the first section of that name current; otherwise none is current and the
  // result is false.
  bool SetSection(const char* name);
  // The value as a decimal integer (optional sign, then digits up to the first
  // other character; 0 when there are none; saturated to the int range).
  int GetInt(const char* key, int defaultValue) const;
  // True when the value begins with "true" in any case, false for any other value.
  bool GetBool(const char* key, bool defaultValue) const;
  // Copies the value (at most size - 1 characters) and returns true; when the key
  // is not found, stores an empty text and returns false.
  bool GetString(const char* key, char* buffer, int size) const;
  // As GetString, but leaves the buffer untouched when the key is not found.
  bool AsString(const char* key, char* buffer, int size) const;
  // Copies the source up to its first zero, carriage return or line feed, at most
  // size - 1 characters, and terminates the copy. Nothing for a null destination or
  // a size below 1.
  static void CopyStringData(char* destination, const char* source, int size);

  int GetSectionCount() const { return sectionCount_; }
  // The name of an indexed section, or null.
  const char* GetSectionName(int index) const;

 private:
  struct SectionSlot {
    char* name = nullptr;
    char* textStart = nullptr;
    char* textEnd = nullptr;  // the zero that ends the text
  };

  // Copies the text into a buffer of its own and indexes it.
  void Load(const char* name, const void* text, int32_t size);
  void IndexSections(const char* name, int32_t size);
  // The start of the key's value, or null when the key or its "=" is not found.
  const char* FindValue(const char* key) const;

  SectionSlot sections_[kMaxSections];
  int32_t sectionCount_ = 0;
  SectionSlot* currentSection_ = nullptr;
  char* buffer_ = nullptr;  // the whole text with a zero added
};
