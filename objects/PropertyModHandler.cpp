#include "objects/PropertyModHandler.h"

namespace ResourceManager {

namespace {

int16_t TruncateToShort(float value) {
  // Out-of-range values saturate rather than wrap.
  if (!(value == value)) return 0;
  if (value >= 32767.0f) return 32767;
  if (value <= -32768.0f) return -32768;
  return static_cast<int16_t>(value);
}

}  // namespace

void PropertyModifier::ModifyShort(int16_t& field) const {
  switch (mode) {
    case kSet:
      field = TruncateToShort(value);
      break;
    case kAdd:
      field = TruncateToShort(static_cast<float>(field) + static_cast<float>(TruncateToShort(value)));
      break;
    case kMultiply:
      field = TruncateToShort(static_cast<float>(field) * value);
      break;
    default:
      break;
  }
}

void PropertyModifier::ModifyFloat(float& field) const {
  switch (mode) {
    case kSet:
      field = value;
      break;
    case kAdd:
      field += value;
      break;
    case kMultiply:
      field *= value;
      break;
    default:
      break;
  }
}

void PropertyModifier::ModifyBool(bool& field) const { field = value != 0.0f; }

void PropertyModHandler::Shutdown() {}

const PropertyModifier* PropertyModHandler::FindModifier(uint32_t) { return nullptr; }

}  // namespace ResourceManager
