#pragma once
// The library's texts: the game's string callback gives a text for a string id, and
// GetString fills in its arguments. A text names an argument as "%" and a digit 1 to
// 9; the signature says what each argument is:
//   "s" a 16-bit text (copied in), "d" a 32-bit integer (written in decimal, a "-"
//   before a negative one), "c" a character and "p" a pointer (neither written).
// Any other signature letter leaves its argument unset and takes nothing from the
// list. An argument number past the signature, or one not followed by a digit 1 to
// 9, writes nothing; a "%" at the end of the text ends it. The double-quote character
// is dropped. The output holds at most kBufferCharacters - 1 characters.
//
// Results go into five rotating buffers: a text stays valid until four more have
// been formatted.

#include <atomic>
#include <cstdint>

#include "savedata/ConfigSettings.h"

namespace Veskmc {

class Locale {
 public:
  static constexpr int kBufferCount = 5;
  static constexpr int kBufferCharacters = 1024;
  static constexpr int kMaxArguments = 9;

  static void SetLocaleGetStrCallback(LocaleGetStrCallback callback);
  // The formatted text of `id`, or null when the callback has none (or none is set).
  // The arguments follow the signature; a null signature takes none.
  static const uint16_t* GetString(uint32_t id, const char* signature, ...);
  // The same with the arguments already taken: one word per signature letter, in
  // order (texts and pointers as addresses, integers and characters as values).
  static const uint16_t* GetStringFromArguments(uint32_t id, const char* signature, const uintptr_t* arguments);
  // Characters before the terminator; 0 for null.
  static int GetWstrLength(const uint16_t* text);

 private:
  static std::atomic<LocaleGetStrCallback> gLocaleCallback;
  static uint16_t gTrcMsgBuffer[kBufferCount][kBufferCharacters];
  static std::atomic<uint32_t> gTrcMsgBufferIndex;
};

}  // namespace Veskmc
