/*
 * Turns a string id and its arguments into a finished 16-bit text. GetString packs its variadic
 * arguments into words for GetStringFromArguments, which asks the callback for the text and writes
 * it through Output into the next rotating buffer. The callback and the buffer index are atomics
 * shared by all callers.
 */
#include "savedata/Locale.h"

#include <cstdarg>
#include <cstring>

namespace Veskmc {

constinit std::atomic<LocaleGetStrCallback> Locale::gLocaleCallback{nullptr};
constinit uint16_t Locale::gTrcMsgBuffer[kBufferCount][kBufferCharacters] = {};
constinit std::atomic<uint32_t> Locale::gTrcMsgBufferIndex{0};

namespace {

// Appends to a text of at most Locale::kBufferCharacters - 1 characters.
struct Output {
  uint16_t* text;
  int length = 0;

  // Full at 1023 characters, which leaves room for the terminator.
  bool Full() const { return length >= Locale::kBufferCharacters - 1; }
  void Put(uint16_t c) {
    if (!Full()) text[length++] = c;
  }
  void PutText(const uint16_t* source) {
    for (; source != nullptr && *source != 0 && !Full(); ++source) Put(*source);
  }
  void PutDecimal(int32_t value) {
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
      Put('-');
      // Negated as unsigned, because -2147483648 has no positive int32_t; its magnitude 2147483648
      // just fills the ten digits.
      magnitude = 0u - magnitude;
    }
    char digits[10];
    int count = 0;
    // Digits come out lowest first and are written backwards: 305 is stored as 5, 0, 3. The body
    // runs once even for 0, which gives "0".
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) Put(static_cast<uint16_t>(digits[--count]));
  }
};

}  // namespace

void Locale::SetLocaleGetStrCallback(LocaleGetStrCallback callback) {
  gLocaleCallback.store(callback, std::memory_order_release);
}

const uint16_t* Locale::GetString(uint32_t id, const char* signature, ...) {
  uintptr_t arguments[kMaxArguments] = {};
  va_list list;
  va_start(list, signature);
  for (int i = 0; signature != nullptr && signature[i] != 0 && i < kMaxArguments; ++i) {
    switch (signature[i]) {
      case 'c':
      // A character arrives promoted to int. The step through uint32_t keeps a negative value from
      // being sign-extended into a wider word.
      case 'd': arguments[i] = static_cast<uintptr_t>(static_cast<uint32_t>(va_arg(list, int))); break;
      case 'p':
      case 's': arguments[i] = reinterpret_cast<uintptr_t>(va_arg(list, const void*)); break;
      default: break;
    }
  }
  va_end(list);
  return GetStringFromArguments(id, signature, arguments);
}

const uint16_t* Locale::GetStringFromArguments(uint32_t id, const char* signature, const uintptr_t* arguments) {
  const LocaleGetStrCallback callback = gLocaleCallback.load(std::memory_order_acquire);
  const uint16_t* text = callback != nullptr ? callback(id) : nullptr;
  if (text == nullptr) return nullptr;
  // Capped at nine, so a longer signature cannot make a slot reach past the argument array.
  const int signatureLength = signature != nullptr ? static_cast<int>(strnlen(signature, kMaxArguments)) : 0;
  // Taken only once a text is found, so a missing one uses up no buffer. Reading and advancing the
  // index is one atomic step, so two threads do not draw the same number.
  uint16_t* buffer = gTrcMsgBuffer[gTrcMsgBufferIndex.fetch_add(1, std::memory_order_relaxed) % kBufferCount];
  Output out{buffer};
  for (; *text != 0 && !out.Full(); ++text) {
    if (*text == '"') continue;
    if (*text != '%') {
      out.Put(*text);
      continue;
    }
    const uint16_t digit = text[1];
    if (digit == 0) break;  // a "%" ending the text
    ++text;
    // The character after the "%" is dropped with it: "50%% of" becomes "50 of".
    if (digit < '1' || digit > '9') continue;
    // "%1" is slot 0, so a text may use its arguments in any order or repeatedly.
    const int slot = digit - '1';
    if (slot >= signatureLength) continue;
    if (signature[slot] == 's') out.PutText(reinterpret_cast<const uint16_t*>(arguments[slot]));
    else if (signature[slot] == 'd') out.PutDecimal(static_cast<int32_t>(static_cast<uint32_t>(arguments[slot])));
  }
  buffer[out.length] = 0;
  return buffer;
}

int Locale::GetWstrLength(const uint16_t* text) {
  int length = 0;
  while (text != nullptr && text[length] != 0) ++length;
  return length;
}

}  // namespace Veskmc
