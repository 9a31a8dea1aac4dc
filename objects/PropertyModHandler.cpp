/*
 * Reads the level stream's property modifications into one table and applies them to 16-bit, float
 * and bool fields. A record passes through BeginResource, ProcessField and EndResource, with
 * m_current and m_refused carrying its state between them. FindModifier sees it only once
 * EndResource has counted it in m_filled. The pointer it returns leads into the table, so it lasts
 * until the next stream's announcement or Shutdown.
 */
#include "objects/PropertyModHandler.h"

#include <cmath>

#include "core/Print.h"

namespace ResourceManager {

namespace RM = Vantor::ResourceManager;

PropertyModHandler* PropertyModHandler::sPropertyModHandler = nullptr;

namespace {

int16_t TruncateToShort(float value) {
  // Out-of-range values saturate rather than wrap.
  if (!(value == value)) return 0;
  // The bounds are tested before the cast, because converting a float beyond the target's range is
  // undefined in C++. Inside them the cast cuts toward zero: -12.9 gives -12.
  if (value >= 32767.0f) return 32767;
  if (value <= -32768.0f) return -32768;
  return static_cast<int16_t>(value);
}

bool IsBooleanType(const RM::Id& type) { return type == RM::CreateID("BooleanModType"); }

}  // namespace

void PropertyModifier::ModifyShort(int16_t& field) const {
  switch (mode) {
    case kSet:
      field = TruncateToShort(value);
      break;
    // With a field of 10 and a value of -2.7 the result is 8; cutting the sum 7.3 instead would
    // give 7.
    case kAdd:
      // The value is cut to a whole number before the addition; the sum saturates.
      field = TruncateToShort(static_cast<float>(field) + (value == value ? std::trunc(value) : 0.0f));
      break;
    case kMultiply:
      // The product is cut, not the factor: 10 times 1.25 stores 12, and 300 times 200 stores
      // 32767.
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

void PropertyModHandler::RegisterWithResourceManager() {
  if (sPropertyModHandler != nullptr) return;
  sPropertyModHandler = new PropertyModHandler;
  if (sPropertyModHandler == nullptr) return;
  RM::Register(sPropertyModHandler, RM::CreateID("NumberModType"));
  RM::Register(sPropertyModHandler, RM::CreateID("BooleanModType"));
}

void PropertyModHandler::Shutdown() {
  if (sPropertyModHandler == nullptr) return;
  sPropertyModHandler->m_modifiers.Free();
  sPropertyModHandler->m_current = nullptr;
  sPropertyModHandler->m_filled = 0;
}

const PropertyModifier* PropertyModHandler::FindModifier(uint32_t id) {
  if (sPropertyModHandler == nullptr) return nullptr;
  const PropertyModHandler& handler = *sPropertyModHandler;
  const PropertyModifier* found = nullptr;
  // The scan does not stop at the first match, so a later record with the same id wins.
  for (int32_t i = 0; i < handler.m_filled; ++i) {
    const PropertyModifier* modifier = handler.m_modifiers.Get(i);
    // A refused record keeps its slot with no id.
    if (modifier != nullptr && modifier->recordType != 0 && modifier->propertyId == id) found = modifier;
  }
  return found;
}

void PropertyModHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  if (m_modifiers.Announce(params.count)) m_filled = 0;
  m_current = nullptr;
}

bool PropertyModHandler::BeginResource(const RM::Id& type, int resource) {
  m_current = m_modifiers.Add(static_cast<uint32_t>(resource));
  m_refused = false;
  if (m_current == nullptr) return false;
  m_current->propertyId = static_cast<uint32_t>(resource);
  m_current->recordType = IsBooleanType(type) ? kBooleanModType : kNumberModType;
  return true;
}

void PropertyModHandler::ProcessField(const RM::Id& type, int resource, const RM::Field& field) {
  if (m_current == nullptr || m_refused) return;
  const char* refusal = nullptr;
  if (field.GetID() == kModeField) {
    const uint32_t mode = field.GetCRC(0);
    if (mode == kModeSet) m_current->mode = PropertyModifier::kSet;
    else if (mode == kModeAdd) m_current->mode = PropertyModifier::kAdd;
    else if (mode == kModeMultiply) m_current->mode = PropertyModifier::kMultiply;
    else refusal = "names no mode it knows";
  } else if (field.GetID() == kValueField) {
    if (IsBooleanType(type)) {
      // A boolean is always set, whatever mode came before.
      m_current->value = field.GetInt32(0) != 0 ? 1.0f : 0.0f;
      m_current->mode = PropertyModifier::kSet;
    } else {
      m_current->value = field.GetFloat32(0);
      if (!std::isfinite(m_current->value)) refusal = "has a value that is not a finite number";
    }
  }
  if (refusal == nullptr) return;
  PRINT_string(PRINT_CHANNEL_ALERT, "PropertyModHandler: modifier 0x%08X %s; it is not used\n",
               static_cast<uint32_t>(resource), refusal);
  m_refused = true;
}

void PropertyModHandler::EndResource(const RM::Id&, int) {
  if (m_current == nullptr) return;
  // A refused record goes back to its defaults, whose recordType of 0 makes FindModifier pass it
  // by. It still counts in m_filled, because that number bounds the slot indexes and leaving it
  // out would hide the last record.
  if (m_refused) *m_current = PropertyModifier{};
  ++m_filled;
  m_current = nullptr;
}

}  // namespace ResourceManager
