// The objects the new operator makes for the built-in classes Date, Color, LoadVars,
// Sound and XML, and the release of every built-in class's method values at the
// runtime's shutdown.

#include "vui/VyxBuiltinObjects.h"
#include "vui/VyxCIH.h"
#include "vui/VyxDate.h"
#include "vui/VyxSingletons.h"

namespace {

// A Date takes up to seven integer arguments: year, month, day, hours, minutes,
// seconds, milliseconds; -1 keeps the clock's field.
VyxObject* ConstructDate(int32_t argc) {
  VyxDate* date = new VyxDate();
  if (date == nullptr) return nullptr;
  date->ReadHostClock();
  int32_t fields[7] = {};
  const int32_t count = argc < 7 ? argc : 7;
  for (int32_t i = 0; i < count; ++i) fields[i] = VyxArg(i, argc)->toInteger();
  date->SetLocalFields(fields, count);
  return date;
}

// A document from the argument's text when it is a string; without an installed
// implementation the document has no node.
VyxObject* ConstructXml(int32_t argc) {
  IVyxXmlNode* node = nullptr;
  if (gpVyxXmlImpl != nullptr) {
    VyxValue* source = VyxArg(0, argc);
    if (argc >= 1 && source->IsString()) {
      node = gpVyxXmlImpl->createDocument(VyxTextOf(source).c_str());
    } else {
      node = gpVyxXmlImpl->createDocument(nullptr);
    }
  }
  VyxXmlNode* document = new VyxXmlNode(kVyxKindXml, node);
  if (document == nullptr && node != nullptr) gpVyxXmlImpl->destroyDocument(node);
  return document;
}

}  // namespace

bool VyxNewBuiltinObject(VyxValue* target, const ZQStringC& className, int32_t argc, VyxObject*& object) {
  object = nullptr;
  if (className.EqualNoCase("Date")) {
    object = ConstructDate(argc);
  } else if (className.EqualNoCase("Color")) {
    object = new VyxScriptColour(argc >= 1 ? VyxArg(0, argc) : nullptr);
  } else if (className.EqualNoCase("LoadVars")) {
    object = new VyxLoadVars();
  } else if (className.EqualNoCase("Sound")) {
    object = new VyxSound(target);
  } else if (className.EqualNoCase("XML")) {
    object = ConstructXml(argc);
  } else {
    return false;
  }
  return true;
}

void VyxCleanBuiltinMethods() {
  VyxArray::CleanNativeFunctions();
  VyxDate::CleanNativeFunctions();
  VyxMathObj::CleanNativeFunctions();
  VyxKey::CleanNativeFunctions();
  VyxMouse::CleanNativeFunctions();
  VyxLoadVars::CleanNativeFunctions();
  VyxSound::CleanNativeFunctions();
  VyxScriptColour::CleanNativeFunctions();
  VyxXmlNode::CleanNativeFunctions();
  VyxStringCleanNativeFunctions();
  VyxError::CleanNativeFunctions();
  VyxCIH::CleanNativeFunctions();
}
