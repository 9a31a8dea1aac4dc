// The Error class's members: the message and the name, kept as fields of the object
// and converted to text when stored, and toString, which gives the message.

#include "vui/VyxBuiltinClass.h"

namespace {

VyxValue* ErrorToString(VyxValue* receiver, int32_t) {
  if (receiver == nullptr || !receiver->IsKind(kVyxKindError)) return gpUndefinedValue;
  return VyxString::Make(static_cast<VyxError*>(receiver)->message.c_str());
}

constexpr VyxNativeRoutine kErrorRoutines[] = {ErrorToString};
VyxMethodTable<1> sErrorMethods(kErrorRoutines);

}  // namespace

VyxValue* VyxError::objectMemberLookup(VyxValue* thisObject, const ZQStringC& member) {
  if (member.Is("message")) return VyxString::Make(message.c_str());
  if (member.Is("name")) return VyxString::Make(name.c_str());
  if (member.Is("toString")) return sErrorMethods.Get(0);
  return VyxObject::objectMemberLookup(thisObject, member);
}

int VyxError::objectMemberSet(VyxValue*, const ZQStringC& member, VyxValue* value) {
  if (member.Is("message")) {
    message = VyxTextOf(value);
    return 1;
  }
  if (member.Is("name")) {
    name = VyxTextOf(value);
    return 1;
  }
  return 0;
}

void VyxError::CleanNativeFunctions() { sErrorMethods.Clean(); }
