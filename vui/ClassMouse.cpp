// The Mouse singleton: the mouse listeners and the controller of the current input.

#include "vui/VyxPlayer.h"
#include "vui/VyxSingletons.h"

namespace {

VyxValue* MouseAddListener(VyxValue*, int32_t argc) {
  return VyxAddListenerMethod(gpPool != nullptr ? &gpPool->mouseListeners : nullptr, "Mouse", argc);
}

VyxValue* MouseRemoveListener(VyxValue*, int32_t argc) {
  return VyxRemoveListenerMethod(gpPool != nullptr ? &gpPool->mouseListeners : nullptr, argc);
}

// Pointer words carry a 4-bit controller; only those bits are read.
VyxValue* MouseGetController(VyxValue*, int32_t) {
  return VyxInteger::Make(
      static_cast<int32_t>(VyxInputWordFields(gVyxActionInterpreter.inputWord).PointerController()));
}

constexpr VyxNativeRoutine kMouseRoutines[] = {MouseAddListener, MouseRemoveListener, MouseGetController};
VyxMethodTable<3> sMouseMethods(kMouseRoutines);

}  // namespace

VyxValue* VyxMouse::objectMemberLookup(VyxValue*, const ZQStringC& name) {
  if (name.Is("addListener")) return sMouseMethods.Get(0);
  if (name.Is("removeListener")) return sMouseMethods.Get(1);
  if (name.Is("getController")) return sMouseMethods.Get(2);
  return nullptr;
}

void VyxMouse::CleanNativeFunctions() { sMouseMethods.Clean(); }
