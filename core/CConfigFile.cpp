/*
 * Reads a bracketed text file into one private buffer and answers key queries from it. Both
 * constructors end in Load, which copies the bytes and has IndexSections cut them in place into
 * zero-terminated names and section texts. SetSection then picks the section that FindValue
 * searches, and the typed getters parse or copy from the pointer FindValue returns. Until a
 * SetSection call succeeds, every key counts as not found.
 */
#include "core/CConfigFile.h"

#include <climits>
#include <cstring>

#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "core/VOP.h"

namespace {

constexpr uint32_t kLoadHighFlag = 0x100;  // the file's own copy: high end of the heap
constexpr uint32_t kKeepLowFlag = 0x80;    // the kept text: low end of the heap

bool IsLineEnd(char c) { return c == '\0' || c == '\r' || c == '\n'; }

// Blanks skipped before a value: the C locale's white space without the line ends,
// so an empty value never reaches into the next line. Bytes from 0x80 up are not
// blanks.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  }
  // The loop ends when either string runs out, so this is true only when both ended together:
  // "Game" does not equal "Game Setup".
  return *a == *b;
}

// Optional sign, then decimal digits up to the first other character.
int ParseDecimal(const char* text) {
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // The cap is one above INT_MAX, so "-9999999999" becomes 2147483648 and negates to exactly
    // INT_MIN, while a positive value is cut to INT_MAX below. Capping at each digit also keeps
    // value * 10 far inside 64 bits.
    if (value > int64_t{INT_MAX} + 1) value = int64_t{INT_MAX} + 1;  // saturate
  }
  if (negative) return static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

CConfigFile::CConfigFile(const char* path) {
  if (path == nullptr) return;
  int32_t size = 0;
  void* loaded = ORVOFileSystem::File_Load(path, &size, kLoadHighFlag);
  if (loaded == nullptr) {
    // A missing or empty file simply has no sections; one that is there but could
    // not be read is worth a word.
    if (size > 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "CConfigFile: %s (%d bytes) could not be read\n", path,
                   static_cast<int>(size));
    }
    return;
  }
  if (size > 0) Load(path, loaded, size);
  // Load has made its own copy by now, so no section points into the block being released.
  ORVOFileSystem::File_Unload(loaded);
}

CConfigFile::CConfigFile(const char* name, const void* text, int32_t size) {
  if (text != nullptr && size > 0) Load(name, text, size);
}

CConfigFile::~CConfigFile() {
  if (buffer_ != nullptr) VOP_free(buffer_);
}

void CConfigFile::Load(const char* name, const void* text, int32_t size) {
  // The buffer needs size + 1 bytes for the closing zero, and that sum would overflow at
  // INT32_MAX.
  if (size >= INT32_MAX) return;
  buffer_ = static_cast<char*>(VOP_alloc("CConfigFile", size + 1, kKeepLowFlag));
  if (buffer_ == nullptr) return;
  std::memcpy(buffer_, text, static_cast<size_t>(size));
  buffer_[size] = '\0';
  IndexSections(name ? name : "(null)", size);
}

void CConfigFile::IndexSections(const char* name, int32_t size) {
  // The search ignores line structure: a '[' anywhere, even inside a value, ends the section
  // before it and opens the next.
  char* open = std::strchr(buffer_, '[');
  while (open != nullptr) {
    char* sectionName = open + 1;
    char* close = std::strchr(sectionName, ']');
    if (close == nullptr) {
      SysPrintMsg("CConfigFile::CConfigFile() -- Section name %s doesn't terminate ( ] )",
                  sectionName);
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "CConfigFile: %s: section name after section %d has no ']'; the rest of "
                   "the file is ignored\n",
                   name, static_cast<int>(sectionCount_));
      return;
    }
    // Checked before a slot is taken. The '[' of the section refused here is already a zero, so
    // the last stored section still ends in the right place.
    if (sectionCount_ == kMaxSections) {
      SysPrintMsg("CConfigFile(%s) has more than %d sections\n", name, kMaxSections);
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "CConfigFile: %s has more than %d sections; the rest are ignored\n", name,
                   kMaxSections);
      return;
    }
    SectionSlot& slot = sections_[sectionCount_++];
    *close = '\0';
    slot.name = sectionName;
    slot.textStart = close + 1;
    open = std::strchr(slot.textStart, '[');
    if (open != nullptr) {
      *open = '\0';
      slot.textEnd = open;
    } else {
      slot.textEnd = buffer_ + size;
    }
  }
}

const char* CConfigFile::GetSectionName(int index) const {
  return index >= 0 && index < sectionCount_ ? sections_[index].name : nullptr;
}

bool CConfigFile::SetSection(const char* name) {
  // Cleared first, so that after a failed lookup the getters give their defaults instead of
  // reading the section chosen earlier. With duplicate names the first in the file wins.
  currentSection_ = nullptr;
  if (name == nullptr) return false;
  for (int32_t i = 0; i < sectionCount_; ++i) {
    if (EqualIgnoringCase(sections_[i].name, name)) {
      currentSection_ = &sections_[i];
      return true;
    }
  }
  return false;
}

const char* CConfigFile::FindValue(const char* key) const {
  if (currentSection_ == nullptr || key == nullptr) return nullptr;
  const char* match = std::strstr(currentSection_->textStart, key);
  if (match == nullptr) return nullptr;
  const char* lineEnd = match;
  while (!IsLineEnd(*lineEnd)) ++lineEnd;
  // strchr does not stop at the line end, so an '=' on a later line is rejected by comparing
  // positions; a key alone on its line does not take the next line's value.
  const char* equals = std::strchr(match, '=');
  if (equals == nullptr || equals > lineEnd) return nullptr;
  const char* value = equals + 1;
  while (IsBlank(*value)) ++value;
  return value;
}

int CConfigFile::GetInt(const char* key, int defaultValue) const {
  const char* value = FindValue(key);
  return value != nullptr ? ParseDecimal(value) : defaultValue;
}

bool CConfigFile::GetBool(const char* key, bool defaultValue) const {
  const char* value = FindValue(key);
  if (value == nullptr) return defaultValue;
  static const char kTrue[] = "true";
  for (int i = 0; i < 4; ++i) {
    if (LowerAscii(value[i]) != kTrue[i]) return false;  // a terminator stops it too
  }
  return true;
}

bool CConfigFile::GetString(const char* key, char* buffer, int size) const {
  const char* value = FindValue(key);
  if (value == nullptr) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return false;
  }
  CopyStringData(buffer, value, size);
  return true;
}

bool CConfigFile::AsString(const char* key, char* buffer, int size) const {
  const char* value = FindValue(key);
  if (value == nullptr) return false;
  CopyStringData(buffer, value, size);
  return true;
}

void CConfigFile::CopyStringData(char* destination, const char* source, int size) {
  if (destination == nullptr || size <= 0) return;
  int length = 0;
  if (source != nullptr) {
    // One byte is held back for the zero: with size 4, "Hello" is stored as "Hel".
    while (length < size - 1 && !IsLineEnd(source[length])) {
      destination[length] = source[length];
      ++length;
    }
  }
  destination[length] = '\0';
}
