// The members of every script string (and of the String class value): length and
// twelve methods. Indexes and counts are UTF-8 characters, except that split with a
// separator cuts at bytes. The receiver is read as its text, whatever its kind.

#include <utility>

#include "vui/VyxBuiltinClass.h"

namespace {

// Defaults for an absent end, length or count, and for split's limit.
constexpr int32_t kStringDefaultEnd = 9999999;
constexpr int32_t kStringDefaultLimit = 999999;

// The receiver's text: a string's own, a String object's wrapped one, else converted.
ZQStringC StringReceiverText(VyxValue* receiver) {
  if (receiver == nullptr) return ZQStringC();
  return VyxTextOf(receiver);
}

// Character i of the text as a new string, or null when there is none.
bool StringCharacterAt(const ZQStringC& text, int32_t i, ZQStringC& out) {
  // A negative index is refused before the buffer call. An index at the end of the text finds the
  // closing zero byte and is refused on the next test.
  if (i < 0) return false;
  const char* at = text.UTF8_GetBuffer(i);
  if (at == nullptr || *at == 0) return false;
  // The output is emptied because the append adds to what is there. It happens after the checks,
  // so a refused index leaves the caller's string untouched.
  out = ZQStringC();
  out.UTF8_Append(at, 1);
  // If nothing could be appended there is no character to give. The test also protects
  // StringDecodeCharacter, which needs at least one byte.
  return !out.IsEmpty();
}

// Joins the payload bits of one whole UTF-8 character; the length picks the mask of the first
// byte, and each later byte adds six bits. The bytes E2 82 AC give 0x2000 | 0x80 | 0x2C = 0x20AC,
// or 8364. The input must be a single complete character, as StringCharacterAt delivers: any size
// other than 1 to 3 is read as four bytes.
uint32_t StringDecodeCharacter(const ZQStringC& character) {
  const auto* b = reinterpret_cast<const uint8_t*>(character.c_str());
  const uint32_t n = character.Size();
  if (n == 1) return b[0];
  if (n == 2) return ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
  if (n == 3) return ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
  return ((b[0] & 0x07u) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) | (b[3] & 0x3Fu);
}

VyxValue* StringCharAt(VyxValue* receiver, int32_t argc) {
  ZQStringC character;
  if (!StringCharacterAt(StringReceiverText(receiver), VyxArg(0, argc)->toInteger(), character)) {
    return gpUndefinedValue;
  }
  return VyxString::Make(character);
}

// The code of the character as decimal text (not a number).
VyxValue* StringCharCodeAt(VyxValue* receiver, int32_t argc) {
  ZQStringC character;
  if (!StringCharacterAt(StringReceiverText(receiver), VyxArg(0, argc)->toInteger(), character)) {
    return gpUndefinedValue;
  }
  ZQStringC code;
  code.Format("%d", static_cast<int32_t>(StringDecodeCharacter(character)));
  return VyxString::Make(code);
}

VyxValue* StringConcat(VyxValue* receiver, int32_t argc) {
  ZQStringC text = StringReceiverText(receiver);
  for (int32_t i = 0; i < argc; ++i) text += VyxTextOf(VyxArg(i, argc));
  return VyxString::Make(text);
}

VyxValue* StringFromCharCode(VyxValue*, int32_t argc) {
  ZQStringC text;
  // Two bytes for each character is a starting size, not a limit. The count is held at 0 or above
  // first, since a negative one would turn into a huge unsigned size.
  text.ReserveSize(static_cast<uint32_t>(argc > 0 ? argc : 0) * 2);
  ZQStringC character;
  for (int32_t i = 0; i < argc; ++i) {
    character.UTF8_Initialize(static_cast<uint32_t>(VyxArg(i, argc)->toInteger()));
    text += character;
  }
  return VyxString::Make(text);
}

VyxValue* StringIndexOf(VyxValue* receiver, int32_t argc) {
  if (argc < 1) return gpUndefinedValue;
  const ZQStringC pattern = VyxTextOf(VyxArg(0, argc));
  // The start is read when there are exactly two arguments; otherwise the search begins at
  // character 0. A negative start also means 0.
  int32_t start = argc == 2 ? VyxArg(1, argc)->toInteger() : 0;
  if (start < 0) start = 0;
  return VyxInteger::Make(StringReceiverText(receiver).UTF8_Find(pattern.c_str(), start));
}

VyxValue* StringLastIndexOf(VyxValue*, int32_t) { return gpUndefinedValue; }

// Negative positions count from the end, then both are held within 0 and the length. For "hello",
// slice(-3, -1) becomes 2 to 4 and gives "ll". A reversed range gives an empty string; the ends
// are not swapped as they are in StringSubstring.
VyxValue* StringSlice(VyxValue* receiver, int32_t argc) {
  if (argc < 1) return gpUndefinedValue;
  const ZQStringC text = StringReceiverText(receiver);
  const int64_t n = text.UTF8_Size();
  int64_t start = VyxArg(0, argc)->toInteger();
  int64_t end = argc > 1 ? VyxArg(1, argc)->toInteger() : kStringDefaultEnd;
  if (start < 0) start += n;
  if (end < 0) end += n;
  start = start < 0 ? 0 : (start > n ? n : start);
  end = end < 0 ? 0 : (end > n ? n : end);
  if (end <= start) return VyxString::Make("");
  return VyxString::Make(text.UTF8_Mid(static_cast<int32_t>(start), static_cast<int32_t>(end - start)));
}

// The second argument is a count, not an end. For "hello", substr(-3, 2) starts at 2 and gives
// "ll"; substr(-9, 2) is still negative after the length is added, so it starts at 0 and gives
// "he".
VyxValue* StringSubstr(VyxValue* receiver, int32_t argc) {
  if (argc < 1) return gpUndefinedValue;
  const ZQStringC text = StringReceiverText(receiver);
  int64_t start = VyxArg(0, argc)->toInteger();
  const int32_t length = argc > 1 ? VyxArg(1, argc)->toInteger() : kStringDefaultEnd;
  if (start < 0) start += text.UTF8_Size();
  if (start < 0) start = 0;
  return VyxString::Make(text.UTF8_Mid(static_cast<int32_t>(start), length));
}

// Negative positions become 0 instead of counting from the end, and the ends may come in either
// order. For "hello", substring(4, 1) is read as 1 to 4 and gives "ell", and substring(-2, 3)
// gives "hel".
VyxValue* StringSubstring(VyxValue* receiver, int32_t argc) {
  if (argc < 1) return gpUndefinedValue;
  int32_t start = VyxArg(0, argc)->toInteger();
  int32_t end = argc > 1 ? VyxArg(1, argc)->toInteger() : kStringDefaultEnd;
  if (start > end) std::swap(start, end);
  if (start < 0) start = 0;
  if (end < 0) end = 0;
  if (start > end) std::swap(start, end);
  const int64_t count = static_cast<int64_t>(end) - start;
  return VyxString::Make(StringReceiverText(receiver).UTF8_Mid(start, static_cast<int32_t>(count)));
}

// The case of A-Z and a-z only: the locale is the C one, so bytes from 0x80 (and the
// characters 128-255 they encode) stay as they are.
template <bool kUpper>
VyxValue* StringChangeCase(VyxValue* receiver, int32_t) {
  ZQStringC text = StringReceiverText(receiver);
  ZQStringC out(text.Size());
  for (uint32_t i = 0; i < text.Size(); ++i) {
    // Working byte by byte keeps longer characters whole: all bytes of a multi-byte UTF-8
    // character are 0x80 or above and can't fall in either letter range.
    char c = text[i];
    if (kUpper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!kUpper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out.AppendByte(c);
  }
  return VyxString::Make(out);
}

VyxValue* StringSplit(VyxValue* receiver, int32_t argc) {
  VyxArray* array = new VyxArray();
  if (array == nullptr) return nullptr;
  if (argc < 1) {
    // Without a separator the single element is the receiver itself, not a string made from its
    // text.
    array->set(0, receiver != nullptr ? receiver : gpUndefinedValue);
    return array;
  }
  const ZQStringC text = StringReceiverText(receiver);
  const ZQStringC separator = VyxTextOf(VyxArg(0, argc));
  const int32_t limit = argc > 1 ? VyxArg(1, argc)->toInteger() : kStringDefaultLimit;
  // An empty separator gives one element for each character, and the pointer moves on by that
  // character's size in bytes. An empty text gives an empty array here, whereas with a real
  // separator it gives one empty string.
  if (separator.IsEmpty()) {
    const char* at = text.c_str();
    for (int32_t k = 0; k < limit && *at != 0; ++k) {
      ZQStringC character;
      character.UTF8_Append(at, 1);
      // Without this stop an unreadable tail would never move the pointer, and the loop would fill
      // the array with empty strings up to the limit.
      if (character.IsEmpty()) break;
      at += character.Size();
      array->set(k, VyxString::Make(character));
    }
    return array;
  }
  int32_t position = 0;
  const int32_t size = static_cast<int32_t>(text.Size());
  // Splitting "a,b," at "," finds 1 and 3, giving "a" and "b"; position is then 4, the size, so
  // the tail is stored as an empty third element. The limit counts elements and the remainder is
  // dropped: with a limit of 1 the result is just "a". A limit of 0 or less gives an empty array.
  for (int32_t k = 0; k < limit; ++k) {
    const int32_t found = position < size ? text.Find(separator.c_str(), position) : -1;
    if (found < 0) {
      array->set(k, VyxString::Make(ZQStringC(text.c_str() + position, static_cast<uint32_t>(size - position))));
      break;
    }
    array->set(k, VyxString::Make(ZQStringC(text.c_str() + position, static_cast<uint32_t>(found - position))));
    position = found + static_cast<int32_t>(separator.Size());
  }
  return array;
}

// length comes first and has no routine, so methods are counted from kStringCharAt: charAt uses
// slot 0 and toUpperCase, with value 13, uses slot 11. The order must match kStringRoutines.
enum StringMember : int32_t {
  kStringLength = 1, kStringCharAt, kStringCharCodeAt, kStringConcat, kStringFromCharCode, kStringIndexOf,
  kStringLastIndexOf, kStringSlice, kStringSplit, kStringSubstr, kStringSubstring, kStringToLowerCase,
  kStringToUpperCase,
};

constexpr VyxMemberName kStringNames[] = {
    {"length", kStringLength},           {"charAt", kStringCharAt},
    {"charCodeAt", kStringCharCodeAt},   {"concat", kStringConcat},
    {"fromCharCode", kStringFromCharCode}, {"indexOf", kStringIndexOf},
    {"lastIndexOf", kStringLastIndexOf}, {"slice", kStringSlice},
    {"split", kStringSplit},             {"substr", kStringSubstr},
    {"substring", kStringSubstring},     {"toLowerCase", kStringToLowerCase},
    {"toUpperCase", kStringToUpperCase},
};
const VyxMemberIndex sStringIndex(kStringNames);

constexpr VyxNativeRoutine kStringRoutines[] = {
    StringCharAt,      StringCharCodeAt, StringConcat, StringFromCharCode, StringIndexOf,
    StringLastIndexOf, StringSlice,      StringSplit,  StringSubstr,       StringSubstring,
    StringChangeCase<false>, StringChangeCase<true>,
};
VyxMethodTable<12> sStringMethods(kStringRoutines);

}  // namespace

VyxValue* VyxString::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (thisObject == nullptr) return nullptr;
  const int32_t member = sStringIndex.Find(name);
  if (member == 0) return nullptr;
  if (member == kStringLength) {
    // The exact kind is tested before the cast, because other receivers reach this lookup too; for
    // those the text is converted and its characters are counted.
    if (thisObject->Kind() == kVyxKindString) {
      return VyxInteger::Make(static_cast<VyxString*>(thisObject)->CharacterCount());
    }
    return VyxInteger::Make(VyxTextOf(thisObject).UTF8_Size());
  }
  return sStringMethods.Get(member - kStringCharAt);
}

void VyxStringCleanNativeFunctions() { sStringMethods.Clean(); }
