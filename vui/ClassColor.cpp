// The Color class: binds a sprite, edit-text or loaded-movie instance and reads or
// writes its colour transform. Every method answers undefined when it cannot act.

#include <climits>

#include "vui/VyxBuiltinObjects.h"
#include "vui/VyxCIH.h"

namespace {

// Transform components in the order of the instance's record.
constexpr int32_t kColourAlphaMultiplier = 0;
// The multipliers take indices 0 to 3 and the offsets 4 to 7, both as alpha, red, green, blue, so
// adding a channel number of 0 to 2 to this index reaches red, green or blue.
constexpr int32_t kColourRedMultiplier = 1;
constexpr int32_t kColourOffsets = 4;

// A product truncated toward zero; components scripts set far out of range saturate.
int32_t ColourTruncate(float product) {
  // The negated comparison also catches NaN, which then becomes 0. Casting a float outside the
  // 32-bit range is undefined in C++, so both limits are tested before the cast.
  if (!(product > -2147483648.0f)) return product != product ? 0 : INT32_MIN;
  // The bound is 2 to the 31st, which a float holds exactly; INT32_MAX itself would be rounded up
  // to it.
  if (product >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(product);
}

// The kind is checked before the downcast; the null result for a foreign receiver is what makes
// the methods below answer undefined.
VyxScriptColour* ColourReceiver(VyxValue* receiver) {
  return receiver != nullptr && receiver->IsKind(kVyxKindColor) ? static_cast<VyxScriptColour*>(receiver) : nullptr;
}

// Turns the target into one flat colour: each offset takes its byte of the argument and each red,
// green and blue multiplier becomes 0. With 0xFF8000 the offsets are 255, 128 and 0. Alpha is left
// as it was.
VyxValue* ColourSetRGB(VyxValue* receiver, int32_t argc) {
  VyxScriptColour* colour = ColourReceiver(receiver);
  VyxCharacterInst* instance = colour != nullptr ? colour->Instance() : nullptr;
  if (instance == nullptr || argc < 1) return gpUndefinedValue;
  const int32_t c = VyxArg(0, argc)->toInteger();
  for (int32_t channel = 0; channel < 3; ++channel) {
    const float part = static_cast<float>((c >> (16 - 8 * channel)) & 0xFF);
    // Adding the channel relies on the red, green and blue offset properties having consecutive
    // numbers in that order.
    instance->setProceduralProperty(VyxCharacterInst::kRedOffsetProperty + channel, part, false);
    instance->colourTransform[kColourRedMultiplier + channel] = 0.0f;
  }
  instance->scriptColour = true;
  return gpUndefinedValue;
}

// The offsets neither clamped nor masked: one outside 0-255 spills into its neighbour.
VyxValue* ColourGetRGB(VyxValue* receiver, int32_t) {
  VyxScriptColour* colour = ColourReceiver(receiver);
  VyxCharacterInst* instance = colour != nullptr ? colour->Instance() : nullptr;
  if (instance == nullptr) return gpUndefinedValue;
  uint32_t rgb = 0;
  for (int32_t channel = 0; channel < 3; ++channel) {
    const auto part = static_cast<int32_t>(instance->getProceduralProperty(VyxCharacterInst::kRedOffsetProperty + channel));
    // The cast to unsigned comes before the shift so that a negative part shifts its bit pattern.
    // A green offset of 256 becomes 0x10000, which lands in the lowest bit of red.
    rgb |= static_cast<uint32_t>(part) << (16 - 8 * channel);
  }
  return VyxInteger::Make(static_cast<int32_t>(rgb));
}

// The transform's members: name, component, divisor.
struct ColourMember {
  const char* name;
  int32_t component;
  // What a script's number is divided by to give the stored component: "ra" of 50 is stored as 0.5
  // and "rb" of 51 as 0.2.
  float divisor;
};
constexpr ColourMember kColourMembers[] = {
    {"ra", 1, 100.0f}, {"rb", 5, 255.0f}, {"ga", 2, 100.0f}, {"gb", 6, 255.0f},
    {"ba", 3, 100.0f}, {"bb", 7, 255.0f}, {"aa", 0, 100.0f}, {"ab", 4, 255.0f},
};

// Changes just the components whose names the argument holds; the others keep their values. Values
// pass through toInteger, so fractions are lost before the division.
VyxValue* ColourSetTransform(VyxValue* receiver, int32_t argc) {
  VyxScriptColour* colour = ColourReceiver(receiver);
  if (colour == nullptr || argc < 1 || !colour->TargetAlive()) return gpUndefinedValue;
  VyxValue* argument = VyxArg(0, argc);
  if (!argument->IsKind(kVyxKindObject)) return gpUndefinedValue;
  // TargetAlive has already shown that the instance is not null.
  VyxCharacterInst* instance = colour->Instance();
  const VyxNativeHash& members = static_cast<VyxObject*>(argument)->hash;
  for (const ColourMember& m : kColourMembers) {
    if (VyxValue* value = members.Lookup(ZQStringC(m.name))) {
      instance->colourTransform[m.component] = static_cast<float>(value->toInteger()) / m.divisor;
    }
  }
  return gpUndefinedValue;
}

// The reverse of ColourSetTransform, giving a new object with all eight members as integers. A
// call with arguments answers undefined.
VyxValue* ColourGetTransform(VyxValue* receiver, int32_t argc) {
  VyxScriptColour* colour = ColourReceiver(receiver);
  if (colour == nullptr || argc > 0 || !colour->TargetAlive()) return gpUndefinedValue;
  const float* t = colour->Instance()->colourTransform;
  VyxObject* result = new VyxObject();
  if (result == nullptr) return nullptr;
  const char* const multipliers[4] = {"ra", "ga", "ba", "aa"};
  const char* const offsets[4] = {"rb", "gb", "bb", "ab"};
  // Red, green, blue, then alpha; the products in single precision, truncated.
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t component = i == 3 ? kColourAlphaMultiplier : kColourRedMultiplier + i;
    // Storing through a volatile float forces rounding to single precision before truncation. A
    // multiplier set from 29 is held as slightly less than 0.29; rounded, the product is 29, while
    // a wider intermediate would truncate to 28.
    volatile float product = 100.0f * t[component];
    result->hash.Set(ZQStringC(multipliers[i]), VyxInteger::Make(ColourTruncate(product)));
  }
  for (int32_t i = 0; i < 4; ++i) {
    // For i from 0 to 3 this gives components 5, 6, 7 and 4, matching the names in offsets.
    const int32_t component = kColourOffsets + (i == 3 ? 0 : 1 + i);
    volatile float product = 255.0f * t[component];
    result->hash.Set(ZQStringC(offsets[i]), VyxInteger::Make(ColourTruncate(product)));
  }
  return result;
}

// The order must match the names array in objectMemberLookup, which uses one index for both.
constexpr VyxNativeRoutine kColourRoutines[] = {ColourSetRGB, ColourGetRGB, ColourGetTransform, ColourSetTransform};
VyxMethodTable<4> sColourMethods(kColourRoutines);

bool ColourTargetKind(const VyxValue* v) {
  return v->IsKind(kVyxKindSpriteInst) || v->IsKind(kVyxKindEditTextInst) || v->IsKind(kVyxKindMovieInst);
}

}  // namespace

// Binds a value only if it is defined, of a supported kind and not removed. The kind test must
// precede the cast to VyxCIH, and AddRef takes the reference that DestroyGCPointers later drops.
VyxScriptColour::VyxScriptColour(VyxValue* value) : VyxObject(kVyxKindColor) {
  if (value != nullptr && value->IsDefined() && ColourTargetKind(value) && static_cast<VyxCIH*>(value)->state != VyxCIH::kRemoved) {
    target = static_cast<VyxCIH*>(value);
    target->AddRef();
  }
}

VyxCharacterInst* VyxScriptColour::Instance() const { return target != nullptr ? target->data : nullptr; }

// Instance comes first because a non-null result also proves that target can be dereferenced in
// the tests after it.
bool VyxScriptColour::TargetAlive() const {
  return Instance() != nullptr && target->IsDefined() && target->state != VyxCIH::kRemoved;
}

VyxValue* VyxScriptColour::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  const char* const names[4] = {"setRGB", "getRGB", "getTransform", "setTransform"};
  for (int32_t i = 0; i < 4; ++i) {
    if (name.EqualNoCase(names[i])) return sColourMethods.Get(i);
  }
  return VyxObject::objectMemberLookup(thisObject, name);
}

// Reports target to the collector's marking pass besides what the base class reports.
void VyxScriptColour::RegisterReferences(VyxMarkStack& marks) {
  VyxObject::RegisterReferences(marks);
  marks.Visit(target);
}

void VyxScriptColour::DestroyGCPointers() {
  VyxDrop(target);
  VyxObject::DestroyGCPointers();
}

void VyxScriptColour::CleanNativeFunctions() { sColourMethods.Clean(); }
