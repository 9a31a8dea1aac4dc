/*
 * Turns the text of a statement argument into a value for one instance. The readers share one
 * path: null gives the type's empty value, a literal is converted on the spot, and a '@' argument
 * is looked up, without its '@', in the placed property of the instance's trigger. Nothing is
 * cached, so each call reads the field afresh.
 */
#include "vehicles/SmartObjectArguments.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/CRC32.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectInstance.h"

namespace SmartObject::Argument {
namespace {

const FlexProp* Property(const Instance& instance) {
  const TriggerObject* trigger = instance.GetTrigger();
  return trigger != nullptr ? &trigger->GetProperty() : nullptr;
}

}  // namespace

uint32_t NameId(const char* argument) { return argument != nullptr ? ZQ::CRC32::CalcString(argument) : 0; }

// Never returns null. A literal comes back as the caller's own pointer, so it lives only as long
// as the argument text.
const char* Text(const Instance& instance, const char* argument) {
  if (argument == nullptr) return "";
  if (!IsField(argument)) return argument;
  const FlexProp* property = Property(instance);
  const char* text = property != nullptr ? property->GetString(argument + 1) : nullptr;
  return text != nullptr ? text : "";
}

uint32_t TextId(const Instance& instance, const char* argument) { return NameId(Text(instance, argument)); }

float Float(const Instance& instance, const char* argument) {
  if (argument == nullptr) return 0.0f;
  if (!IsField(argument)) {
    // strtof reads the leading number and ignores the rest: "2.5s" gives 2.5, and a text without a
    // number gives 0.
    const float value = std::strtof(argument, nullptr);
    return std::isfinite(value) ? value : 0.0f;
  }
  const FlexProp* property = Property(instance);
  return property != nullptr ? property->GetFloat(argument + 1) : 0.0f;
}

int32_t Int(const Instance& instance, const char* argument) {
  if (argument == nullptr) return 0;
  if (!IsField(argument)) return static_cast<int32_t>(std::strtol(argument, nullptr, 10));
  const FlexProp* property = Property(instance);
  return property != nullptr ? property->GetInt(argument + 1) : 0;
}

bool Bool(const Instance& instance, const char* argument) {
  if (argument == nullptr) return false;
  if (!IsField(argument)) {
    const char* expected = "true";
    for (; *expected != '\0'; ++argument, ++expected) {
      // A shorter text fails here at its own terminator, so the loop never reads past the end. The
      // cast is needed because tolower is undefined for negative char values.
      if (std::tolower(static_cast<unsigned char>(*argument)) != *expected) return false;
    }
    // Refuses longer words that merely begin with "true".
    return *argument == '\0';
  }
  const FlexProp* property = Property(instance);
  return property != nullptr && property->GetBool(argument + 1);
}

bool NamesField(const Instance& instance, const char* argument) {
  const FlexProp* property = IsField(argument) ? Property(instance) : nullptr;
  // False for a literal, and for a '@' argument when there is no trigger.
  return property != nullptr && property->IsFieldValid(static_cast<int32_t>(NameId(argument + 1)));
}

propertydata::FlexPropList List(const Instance& instance, const char* argument) {
  const FlexProp* property = IsField(argument) ? Property(instance) : nullptr;
  if (property == nullptr) return propertydata::FlexPropList();
  return property->GetList(static_cast<int32_t>(NameId(argument + 1)));
}

}  // namespace SmartObject::Argument
