// The Key singleton: the key constants, the answers about the input that caused the
// code now running (read from the interpreter's input word) and the key listeners.

#include "vui/VyxPlayer.h"
#include "vui/VyxSingletons.h"

namespace {

// The button key-press codes 0 to 19 as script key codes (-1: no key).
constexpr int32_t kButtonActionCodeToKeyCode[20] = {-1, 37, 39, 36, 35, 45, 46, -1, 8, -1,
                                                    -1, -1, -1, 13, 38, 40, 33, 34, 9,  27};

// The analog-stick inputs whose records getAnalogStickInfo reads.
constexpr int32_t kStickInputFirst = 501;
constexpr int32_t kStickInputSecond = 502;
// The input type the null input word stands for.
constexpr int32_t kStickInputNone = 503;

VyxInputWordFields KeyInput() { return VyxInputWordFields(gVyxActionInterpreter.inputWord); }

// The argument is read only when the call has one.
VyxValue* KeyIsDown(VyxValue*, int32_t argc) {
  const VyxInputWordFields input = KeyInput();
  if (argc < 1 || input.Kind() != kVyxInputKindButton) return VyxBoolean::Make(false);
  return VyxBoolean::Make(VyxArg(0, argc)->toInteger() == VyxKey::TranslateKeyCode(input.InputType()));
}

VyxValue* KeyIsToggled(VyxValue*, int32_t) { return VyxBoolean::Make(false); }

VyxValue* KeyGetCode(VyxValue*, int32_t) { return VyxInteger::Make(VyxKey::TranslateKeyCode(KeyInput().InputType())); }

VyxValue* KeyGetAscii(VyxValue*, int32_t) {
  const VyxInputWordFields input = KeyInput();
  const int32_t type = input.InputType();
  if (input.Controller() == 0 || type >= 20) return VyxInteger::Make(type);
  return VyxInteger::Make(kButtonActionCodeToKeyCode[type]);
}

VyxValue* KeyGetController(VyxValue*, int32_t) {
  return VyxInteger::Make(static_cast<int32_t>(KeyInput().Controller()));
}

VyxValue* KeyAddListener(VyxValue*, int32_t argc) {
  return VyxAddListenerMethod(gpPool != nullptr ? &gpPool->keyListeners : nullptr, "Key", argc);
}

VyxValue* KeyRemoveListener(VyxValue*, int32_t argc) {
  return VyxRemoveListenerMethod(gpPool != nullptr ? &gpPool->keyListeners : nullptr, argc);
}

VyxValue* KeyGetAnalogStickInfo(VyxValue*, int32_t) {
  const VyxInputWordFields input = KeyInput();
  const int32_t type = input.word == 0 ? kStickInputNone : input.InputType();
  const int32_t controller = input.word == 0 ? 0 : static_cast<int32_t>(input.Controller());
  VyxObject* info = new VyxObject();
  if (info == nullptr) return nullptr;
  info->hash.Set(ZQStringC("controller"), VyxInteger::Make(controller - 2));
  if ((type == kStickInputFirst || type == kStickInputSecond) && gpPool != nullptr) {
    const float* stick = gpPool->analogSticks[type - kStickInputFirst];
    info->hash.Set(ZQStringC("fXAxisValue"), VyxFloat::Make(stick[0]));
    info->hash.Set(ZQStringC("fYAxisValue"), VyxFloat::Make(stick[1]));
  }
  return info;
}

// Member numbers from this one on are methods; below it, constants.
constexpr int32_t kKeyFirstMethod = 100;

constexpr VyxMemberName kKeyNames[] = {
    {"BACKSPACE", 1}, {"CAPSLOCK", 2}, {"CONTROL", 3}, {"DELETEKEY", 4}, {"DOWN", 5},   {"END", 6},
    {"ENTER", 7},     {"ESCAPED", 8},  {"HOME", 9},    {"INSERT", 10},   {"LEFT", 11},  {"PGDN", 12},
    {"PGUP", 13},     {"RIGHT", 14},   {"SHIFT", 15},  {"SPACE", 16},    {"TAB", 17},   {"UP", 18},
    {"isDown", 100},  {"isToggled", 101}, {"getCode", 102}, {"getController", 103}, {"addListener", 104},
    {"removeListener", 105}, {"getAnalogStickInfo", 106}, {"getAscii", 107},
};
// The constants' values, by member number 1 to 18.
constexpr int32_t kKeyConstants[18] = {8, 20, 17, 46, 40, 35, 13, 27, 36, 45, 37, 34, 33, 39, 16, 32, 9, 38};

const VyxMemberIndex sKeyIndex(kKeyNames);

constexpr VyxNativeRoutine kKeyRoutines[] = {KeyIsDown,      KeyIsToggled,      KeyGetCode,
                                             KeyGetController, KeyAddListener, KeyRemoveListener,
                                             KeyGetAnalogStickInfo, KeyGetAscii};
VyxMethodTable<8> sKeyMethods(kKeyRoutines);

}  // namespace

int32_t VyxKey::TranslateKeyCode(int32_t type) {
  if (type >= 32 && type <= 126) return type >= 'a' && type <= 'z' ? type - 'a' + 'A' : type;
  if (type >= 0 && type < 20) return kButtonActionCodeToKeyCode[type];
  return type;
}

// Only the Key object itself answers: an object inheriting from it sees none of this.
VyxValue* VyxKey::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (thisObject == nullptr || !thisObject->IsKind(kVyxKindKey)) return nullptr;
  const int32_t member = sKeyIndex.Find(name);
  if (member == 0) return nullptr;
  if (member < kKeyFirstMethod) return VyxInteger::Make(kKeyConstants[member - 1]);
  return sKeyMethods.Get(member - kKeyFirstMethod);
}

void VyxKey::CleanNativeFunctions() { sKeyMethods.Clean(); }
