// The global script functions the interpreter provides (setInterval, clearInterval,
// isNaN, Boolean, escape, unescape, ASSetPropFlags) and the routines behind several
// opcodes: enumeration, concatenation, loadVariables and FS commands.

#include <cstdlib>
#include <cstring>

#include "vui/ActionRules.h"
#include "vui/StringPool.h"
#include "vui/Vyx.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxPlayer.h"

namespace {

VyxActionInterpreter& vm() { return gVyxActionInterpreter; }

bool IsFunction(VyxValue* v) { return v->IsKind(kVyxKindNativeFunction) || v->IsKind(kVyxKindScriptFunction); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A character that is not a hex digit counts as 0, so callers need not check their input first.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Decodes URL-encoded text: '+' becomes a space and "%41" becomes 'A'. An escape cut short at the
// end takes 0 as its low digit, so a final "%4" gives byte 0x40. A lone '%' as the last character
// is copied unchanged.
void Unescape(const char* text, size_t length, ZQStringC& out) {
  out = ZQStringC();
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '+') {
      out.AppendByte(' ');
    } else if (c == '%' && i + 1 < length) {
      const int high = HexValue(text[i + 1]);
      const int low = i + 2 < length ? HexValue(text[i + 2]) : 0;
      const char byte = static_cast<char>(high * 16 + low);
      // Zero bytes are dropped, so "%00" cannot put a terminator in the middle of the text.
      if (byte != 0) out.AppendByte(byte);
      // Skips the digits just read, and the loop's own increment then passes the last of them.
      i += i + 2 < length ? 2 : 1;
    } else {
      out.AppendByte(c);
    }
  }
}

// The text of a native call's first argument when it is a string.
bool FirstStringArgument(int32_t argc, ZQStringC& text) {
  VyxValue* v = vm().Argument(0, argc);
  if (argc == 0 || !v->IsString()) return false;
  v->toString(text);
  return true;
}

}  // namespace

// Judges the form of the text without computing its value. It checks the last and first
// characters, then walks the middle, allowing one point and exponents. "1.5e-3" passes: the point
// at index 1 is the only one, and the 'e' at index 3 is followed by a sign.
bool VyxTextIsNumber(const char* text) {
  const size_t n = std::strlen(text);
  if (n == 0) return false;
  // Only a lower-case "0x" is taken as hex, and strtoul must consume the whole text. "0x1F" passes
  // here, while "0x1G" goes on to the decimal checks and fails them.
  if (n > 2 && text[0] == '0' && text[1] == 'x') {
    char* end = nullptr;
    std::strtoul(text, &end, 16);
    if (end != nullptr && *end == 0) return true;
  }
  const char last = text[n - 1];
  if (!(last == '-' || last == '+' || last == 'e' || last == '.' || IsDigit(last))) return false;
  const char first = text[0];
  if (!(first == '.' || first == '-' || first == '+' || IsDigit(first))) return false;
  bool point = first == '.';
  for (size_t i = 1; i < n; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    // Together with the next test, this refuses an 'e' after a single leading digit, signed or
    // not: "1e5" and "+1e5" fail, while "10e5" passes.
    if (c == 'e' && i == 2 && (first == '+' || first == '-')) return false;
    if (c == 'e' && i != 1) {
      if (i + 1 < n) {
        const char sign = text[i + 1];
        if (!(sign == '-' || sign == '+' || IsDigit(sign))) return false;
        // The character after 'e' has just been checked, so it is skipped. Otherwise a sign there
        // would fail the digit test below.
        ++i;
      }
      continue;
    }
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Accepts two call forms: a function, an interval and extra arguments, or an object, a method
// name, an interval and extra arguments. The timer goes into the first free slot of the pool, and
// the slot's index is the id that clearInterval takes.
VyxValue* cbCallMethod_setInterval(VyxValue*, int32_t argc) {
  VyxValue* first = vm().Argument(0, argc);
  if (!first->IsDefined()) return VyxInteger::Make(0);
  VyxAnimationPoolData* pool = gpPool;
  int32_t id = 0;
  while (pool != nullptr && id < pool->timerCount && pool->timers[id].inUse) ++id;
  // A full table returns timerCount, one past the last slot, which clearInterval ignores as out of
  // range.
  if (pool == nullptr || id >= pool->timerCount) return VyxInteger::Make(pool != nullptr ? pool->timerCount : 0);
  VyxIntervalTimer& t = pool->timers[id];
  VyxValue* function = first;
  // Index of the first extra argument, with the interval just before it: 2 and 1 for the function
  // form, 3 and 2 for the object form.
  int32_t next = 2;
  VyxValue* object = gpUndefinedValue;
  if (!IsFunction(first)) {
    object = first;
    ZQStringC name;
    vm().Argument(1, argc)->toString(name);
    function = first->findChild(name, nullptr);
    next = 3;
    // A method that names nothing makes no timer.
    if (function == nullptr || !IsFunction(function)) return VyxInteger::Make(pool->timerCount);
  }
  // Resets the slot before filling it, so the argument count starts from the default and nothing
  // from an earlier timer remains.
  t = VyxIntervalTimer();
  t.inUse = true;
  ++pool->timersInUse;
  t.object = object;
  VyxAssign(t.function, function);
  t.interval = vm().Argument(next - 1, argc)->toFloat();
  t.remaining = t.interval;
  // Extra arguments past the sixth are not kept.
  for (int32_t a = next; a < argc && t.argumentCount < VyxIntervalTimer::kMaxArguments; ++a) {
    VyxValue* value = vm().Argument(a, argc);
    // The timer holds its own reference to the argument, which clearInterval gives back.
    value->AddRef();
    t.arguments[t.argumentCount++] = value;
  }
  return VyxInteger::Make(id);
}

VyxValue* cbCallMethod_clearInterval(VyxValue*, int32_t argc) {
  VyxValue* first = vm().Argument(0, argc);
  VyxAnimationPoolData* pool = gpPool;
  if (first->IsDefined() && pool != nullptr) {
    const int32_t id = first->toInteger();
    // An id outside the table clears nothing.
    if (id >= 0 && id < pool->timerCount && pool->timers[id].inUse) {
      VyxIntervalTimer& t = pool->timers[id];
      // The references must go before the slot is reset, since the reset overwrites the pointers
      // needed to release them.
      VyxRelease(t.function);
      for (int32_t a = 0; a < t.argumentCount; ++a) VyxRelease(t.arguments[a]);
      t = VyxIntervalTimer();
      --pool->timersInUse;
    }
  }
  return gpUndefinedValue;
}

// True means "not a number". Numbers pass, strings are judged by VyxTextIsNumber, and undefined
// values fail only when the SWF version is 7. Other values fail.
bool VyxFailsNumberTest(const VyxValue* v) {
  if (v->IsNumber()) return false;
  if (v->IsString()) {
    ZQStringC text;
    v->toString(text);
    return !VyxTextIsNumber(text.c_str());
  }
  if (!v->IsDefined() || v->Kind() == kVyxKindUndefined) return VyxGetSwfVersion() == 7;
  return true;
}

VyxValue* cbCallMethod_isNaN(VyxValue*, int32_t argc) {
  if (argc == 0) return VyxBoolean::Make(true);
  return VyxBoolean::Make(VyxFailsNumberTest(vm().Argument(0, argc)));
}

// Converts by kind, testing objects first so that they are true whatever they hold. A string is
// true only when it reads as a nonzero number: "0.5" gives true, "0" and "abc" give false.
VyxValue* cbCallMethod_boolean(VyxValue*, int32_t argc) {
  if (argc == 0) return gpUndefinedValue;
  VyxValue* v = vm().Argument(0, argc);
  if (v->IsInstance() || v->IsKind(kVyxKindObject)) return VyxBoolean::Make(true);
  if (v == gpUndefinedValue) return VyxBoolean::Make(false);
  if (v->IsKind(kVyxKindBoolean)) return VyxBoolean::Make(static_cast<VyxBoolean*>(v)->value);
  if (v->IsNumber()) return VyxBoolean::Make(v->toFloat() != 0.0f);
  if (v->IsString()) {
    ZQStringC text;
    v->toString(text);
    return VyxBoolean::Make(VyxTextIsNumber(text.c_str()) && std::atof(text.c_str()) != 0.0);
  }
  return VyxBoolean::Make(false);
}

// Keeps ASCII letters and digits and writes other bytes as '%' with two upper-case hex digits, so
// a space becomes "%20". A '+' becomes "%2B", which unescape turns back into '+' rather than a
// space. A missing or non-string argument gives an empty string.
VyxValue* cbCallMethod_escape(VyxValue*, int32_t argc) {
  VyxString* result = VyxString::Make();
  if (result == nullptr) return gpUndefinedValue;
  ZQStringC text;
  if (!FirstStringArgument(argc, text)) return result;
  static const char kHex[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i < text.Size(); ++i) {
    // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15 below rather than
    // negative ones.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      result->text.AppendByte(static_cast<char>(c));
    } else {
      result->text.AppendByte('%');
      result->text.AppendByte(kHex[c >> 4]);
      result->text.AppendByte(kHex[c & 15]);
    }
  }
  return result;
}

VyxValue* cbCallMethod_unescape(VyxValue*, int32_t argc) {
  VyxString* result = VyxString::Make();
  if (result == nullptr) return gpUndefinedValue;
  ZQStringC text;
  if (FirstStringArgument(argc, text)) Unescape(text.c_str(), text.Size(), result->text);
  return result;
}

// Accepts the call so that scripts using it keep running, but changes no property flags.
VyxValue* cbCallMethod_ASSetPropFlags(VyxValue*, int32_t) { return gpUndefinedValue; }

// Replaces the top value, an object or the name of one, with undefined and pushes the property
// names above it. For keys a and b the pops give b, a, then undefined, which marks the end. Names
// come from the whole prototype chain, and one found at two levels is pushed twice.
void VyxActionInterpreter::_doEnumerate(VyxValue* target, VyxValue* withObject) {
  VyxValue* top = Peek(0);
  VyxValue* object = top;
  if (top->IsString()) {
    ZQStringC name;
    top->toString(name);
    object = getVariable(target, withObject, name, 1, 1, 0);
  }
  // Taken before the stack slot is overwritten, which could drop the last reference to the object
  // being walked.
  object->AddRef();
  ReplaceN(1, gpUndefinedValue);
  VyxNativeHash* hash = object->GetNativeHashVirtual();
  // The limit of 4096 links ends the walk when a prototype chain loops back on itself.
  for (int32_t steps = 0; hash != nullptr && steps < 4096 && !aborted_; ++steps) {
    for (const VyxHashItem* item = hash->GetFirstItem(); item != nullptr && !aborted_; item = hash->GetNextItem(item)) {
      Push(VyxString::Make(item->key));
    }
    VyxValue* link = hash->Proto();
    hash = link != nullptr ? link->GetNativeHashVirtual() : nullptr;
  }
  object->Release();
}

VyxString* VyxActionInterpreter::_concatAsStrings(VyxValue* right, VyxValue* left) {
  ZQStringC leftText, rightText;
  return VyxString::Join(left->TextIn(leftText), right->TextIn(rightText));
}

// Decodes one name=value pair and returns where the next begins, or null when the text is used up
// or the pair has no '='. Such a pair therefore ends the caller's loop: "a=1&b&c=3" sets only a.
const char* VyxActionInterpreter::urlDecode(const char* text, ZQStringC& name, ZQStringC& value) {
  if (text == nullptr || *text == 0) return nullptr;
  const char* end = std::strchr(text, '&');
  const char* pairEnd = end != nullptr ? end : text + std::strlen(text);
  const char* equals = nullptr;
  for (const char* p = text; p < pairEnd; ++p) {
    // The last '=' in the pair wins, so "a=b=c" splits into name "a=b" and value "c".
    if (*p == '=') equals = p;
  }
  if (equals == nullptr) return nullptr;
  Unescape(text, static_cast<size_t>(equals - text), name);
  Unescape(equals + 1, static_cast<size_t>(pairEnd - equals - 1), value);
  // After the last pair this points at the terminator, which makes the next call return null.
  return end != nullptr ? end + 1 : pairEnd;
}

void VyxActionInterpreter::loadVariables(VyxValue* target, VyxValue* withObject, VyxValue* url) {
  char* text = nullptr;
  if (url != nullptr && url->IsDefined()) {
    ZQStringC address;
    url->toString(address);
    if (gVyxFuncs.loadVariables != nullptr) text = gVyxFuncs.loadVariables(address.c_str());
  } else if (gVyxFuncs.loadVariablesNull != nullptr) {
    text = gVyxFuncs.loadVariablesNull();
  }
  ZQStringC name, value;
  for (const char* p = text; p != nullptr;) {
    p = urlDecode(p, name, value);
    if (p == nullptr) break;
    // A pair with an empty name, such as "=5", is skipped and the loop goes on.
    if (!name.IsEmpty()) setVariable(target, withObject, name, VyxString::Make(value), 1, 1, 0);
  }
  // The host's text is freed here, so the host must allocate it with the allocator that VyxMemFree
  // belongs to.
  VyxMemFree(text);
  (void)withObject;
}

bool VyxActionInterpreter::isFSCommand(const char* url) { return std::strncmp(url, "FSCommand:", 10) == 0; }

namespace {
// The movie sending the FS command the host is handling; null outside one.
const char* s_fsCommandMovie = nullptr;
}  // namespace

const char* VyxFSCommandMovieName() { return s_fsCommandMovie; }

// The url must already have passed isFSCommand, because its first ten characters are skipped
// unchecked: "FSCommand:quit" reaches the host as "quit". Without a host handler the command is
// dropped and the result is still true.
bool VyxActionInterpreter::doFSCommand(const char* url, const char* arguments, const char* movie) {
  if (gVyxFuncs.fsCommand == nullptr) return true;
  // A command's handler may run script that sends another: the outer one's movie
  // comes back afterwards.
  const char* outer = s_fsCommandMovie;
  // Only the pointer is kept, so the movie name must stay valid until the handler returns.
  s_fsCommandMovie = movie;
  gVyxFuncs.fsCommand(url + 10, arguments);
  s_fsCommandMovie = outer;
  return true;
}
