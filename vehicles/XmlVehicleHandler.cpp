/*
 * Turns the start and end events of an XML parse into filled vehicle records. One state variable
 * says whether a wheeled or a tracked record is open, and both event functions branch on it. A
 * start event looks the element up in a field table and writes its attributes straight into a
 * static working record; an end event advances a count or hands the record over. Each count
 * doubles as the index of the part now being filled, so starts and ends must arrive properly
 * nested.
 */
#include "vehicles/XmlVehicleHandler.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/XmlParser.h"
#include "vehicles/VehicleFactory.h"
#include "vehicles/VehicleTuningFields.h"

namespace Xml {

namespace F = VehicleTuningField;

// Changed only when a record opens or closes, when the root element starts, and by Reset.
int32_t VehicleHandler::s_currentStruct = VehicleHandler::kOutside;
SWheeledVehicleBehaviour VehicleHandler::s_wvb;
STreadedVehicleBehaviour VehicleHandler::s_tvb;

namespace {

// The record's name, kept for messages only.
char s_recordName[32] = {};

// The name is cleared before the lookup so that a record without one does not print the previous
// vehicle's name in its messages. Names over 31 characters are cut here, which does not affect the
// id, as that is computed from the attribute itself.
void KeepRecordName(const char** attributes) {
  const char* name = nullptr;
  s_recordName[0] = '\0';
  if (Parser::AttQueryString(attributes, F::kNameAttribute, name) && name != nullptr) {
    std::strncpy(s_recordName, name, sizeof s_recordName - 1);
    s_recordName[sizeof s_recordName - 1] = '\0';
  }
}

// The record's id: the case-sensitive CRC-32 of its name; 0 without a name.
uint32_t RecordId(const char** attributes) {
  uint32_t id = 0;
  Parser::AttQueryCrc32CaseSen(attributes, F::kNameAttribute, id);
  return id;
}

// Only prints; the caller must itself skip the storing.
void SayRefused(const Parser& parser, const char* what, int32_t capacity) {
  PRINT_string(PRINT_CHANNEL_ALERT,
               "WARNING: XmlVehicleHandler: %s: vehicle %s has more than %d %s; the one at line %u is ignored\n",
               parser.GetDocumentName(), s_recordName, capacity, what, parser.GetCurrentLineNumber());
}

// Reads the attribute as a real into `slot` when it is a finite number within the
// document's range; otherwise refuses it naming the document, vehicle, line, field
// and text, and the slot keeps what it held.
bool StoreReal(const Parser& parser, const F::Element& element, const char** attributes, uint32_t attribute,
               float& slot) {
  const char* text = nullptr;
  // An absent attribute returns false silently; the message below is for text that is present but
  // refused.
  if (!Parser::AttQueryString(attributes, attribute, text) || text == nullptr) return false;
  // Parsed into a local first, so a refused number never reaches the slot.
  float value = 0.0f;
  Parser::AttQueryFloat32(attributes, attribute, value);
  if (std::isfinite(value) && std::fabs(value) <= F::kLargestReal) {
    slot = value;
    return true;
  }
  PRINT_string(PRINT_CHANNEL_ALERT,
               "WARNING: XmlVehicleHandler: %s: vehicle %s, line %u: %s holds \"%s\", not a number from %g to %g; "
               "refused\n",
               parser.GetDocumentName(), s_recordName, parser.GetCurrentLineNumber(), element.field, text,
               -static_cast<double>(F::kLargestReal), static_cast<double>(F::kLargestReal));
  return false;
}

// The offset is in bytes from the start of the target, and nothing checks the type: a table
// entry's kind must match the type of the field at its offset.
template <class T>
T& At(void* target, size_t offset) {
  return *reinterpret_cast<T*>(static_cast<char*>(target) + offset);
}

// Stores the element's attribute into its place in `target` (the record, or its
// current wheel, item or link); lists append to the record and count.
void Store(const Parser& parser, const F::Element& element, void* target, void* record, const char** attributes) {
  switch (element.kind) {
    case F::Kind::kFloat: StoreReal(parser, element, attributes, F::kValueAttribute, At<float>(target, element.offset)); break;
    case F::Kind::kInt: Parser::AttQueryInt32(attributes, F::kValueAttribute, At<int32_t>(target, element.offset)); break;
    case F::Kind::kBool: Parser::AttQueryBool(attributes, F::kValueAttribute, At<bool>(target, element.offset)); break;
    case F::Kind::kCrc:
      Parser::AttQueryCrc32CaseSen(attributes, F::kValueAttribute, At<uint32_t>(target, element.offset));
      break;
    case F::Kind::kVector: {
      // The three components are consecutive floats, each judged on its own: if only y is refused,
      // x and z are still stored and y keeps its old value.
      float* vector = &At<float>(target, element.offset);
      StoreReal(parser, element, attributes, F::kXAttribute, vector[0]);
      StoreReal(parser, element, attributes, F::kYAttribute, vector[1]);
      StoreReal(parser, element, attributes, F::kZAttribute, vector[2]);
      break;
    }
    case F::Kind::kGearList:
    case F::Kind::kCrcList: {
      // The count is also the next free index. With a count of 2, a gear ratio goes 8 bytes past
      // the list's offset and the count becomes 3.
      int32_t& count = At<int32_t>(record, element.countOffset);
      if (count < 0 || count >= element.capacity) {
        SayRefused(parser, element.field, element.capacity);
        break;
      }
      if (element.kind == F::Kind::kGearList) {
        // A refused ratio is not appended.
        if (!StoreReal(parser, element, attributes, F::kRatioAttribute,
                       At<float>(record, element.offset + count * sizeof(float))))
          break;
      } else {
        Parser::AttQueryCrc32CaseSen(attributes, F::kValueAttribute,
                                     At<uint32_t>(record, element.offset + count * sizeof(uint32_t)));
      }
      ++count;
      break;
    }
    case F::Kind::kName: {
      // At most 23 characters and a terminator, however long the text.
      const char* text = nullptr;
      if (!Parser::AttQueryString(attributes, F::kValueAttribute, text) || text == nullptr) break;
      char* name = &At<char>(target, element.offset);
      // strncpy fills the rest with zeros when the text is short but writes no terminator when the
      // text reaches the limit, hence the explicit one after it.
      std::strncpy(name, text, STreadedVehicleBehaviour::kAdjustVectorNameLength);
      name[STreadedVehicleBehaviour::kAdjustVectorNameLength] = '\0';
      break;
    }
    case F::Kind::kSide: {
      const char* text = nullptr;
      if (!Parser::AttQueryString(attributes, F::kValueAttribute, text) || text == nullptr) break;
      // Case is ignored, and any other text leaves the side as it was.
      if (strcasecmp(text, "left") == 0) At<int32_t>(target, element.offset) = STreadItem::kSideLeft;
      if (strcasecmp(text, "right") == 0) At<int32_t>(target, element.offset) = STreadItem::kSideRight;
      break;
    }
  }
}

}  // namespace

void VehicleHandler::Install() {
  kestrel::core::g_services.xmlVehicleHandler = {&VehicleHandler::ElementStart, &VehicleHandler::ElementEnd};
}

void VehicleHandler::Reset() {
  s_currentStruct = kOutside;
  s_wvb.Reset();
  s_tvb.Reset();
  s_recordName[0] = '\0';
}

bool VehicleHandler::ElementStart(const Parser& parser, uint32_t elementId, const char*, const char** attributes) {
  // A new document starts outside any record, even when the last one broke off
  // inside one.
  if (elementId == F::kRootElement) {
    // A record that broke off is never handed to the factory, since only its closing element does
    // that. Its leftovers are cleared when the next record of its kind opens.
    s_currentStruct = kOutside;
    return true;
  }
  switch (s_currentStruct) {
    case kOutside:
      if (elementId == F::kWheeledElement) {
        // Absent attributes leave fields alone, so without this reset a vehicle would inherit
        // values from the one before it. The id must be set afterwards or it would be wiped.
        s_wvb.Reset();
        s_wvb.id = RecordId(attributes);
        KeepRecordName(attributes);
        s_currentStruct = kWheeled;
        return true;
      }
      if (elementId == F::kTreadedElement) {
        s_tvb.Reset();
        s_tvb.id = RecordId(attributes);
        KeepRecordName(attributes);
        s_currentStruct = kTreaded;
        return true;
      }
      PRINT_string(PRINT_CHANNEL_ALERT, "WARNING: XmlVehicleHandler: unknown vehicle element\n");
      return false;
    case kWheeled: return ElementStartWheeledVehicle(parser, elementId, attributes);
    case kTreaded: return ElementStartTreadedVehicle(parser, elementId, attributes);
    default: return false;
  }
}

bool VehicleHandler::ElementStartWheeledVehicle(const Parser& parser, uint32_t elementId, const char** attributes) {
  if (elementId == F::kWheelListElement) return true;
  if (elementId == F::kWheelElement) {
    // Only reports the overflow. The count moves when the wheel closes, so until then it is the
    // index of the open wheel.
    if (s_wvb.wheelCount >= SWheeledVehicleBehaviour::kMaxWheels) {
      SayRefused(parser, "wheels", SWheeledVehicleBehaviour::kMaxWheels);
    }
    return true;
  }
  const F::Element* element = F::Find(F::kWheeledElements, elementId);
  if (element == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "WARNING: XmlVehicleHandler: unknown wheeled vehicle element\n");
    return false;
  }
  void* target = &s_wvb;
  // Wheel fields go to the open wheel: with two wheels closed, the count is 2 and the field lands
  // in wheels[2], the third.
  if (element->target == F::Target::kWheel) {
    // The wheel past the last one kept takes nothing (it was refused when it began).
    if (s_wvb.wheelCount >= SWheeledVehicleBehaviour::kMaxWheels) return true;
    target = &s_wvb.wheels[s_wvb.wheelCount];
  }
  Store(parser, *element, target, &s_wvb, attributes);
  return true;
}

bool VehicleHandler::ElementStartTreadedVehicle(const Parser& parser, uint32_t elementId, const char** attributes) {
  // Null once every tread item slot is used, which marks the open item as refused.
  STreadItem* item = s_tvb.treadItemCount < STreadedVehicleBehaviour::kMaxTreadItems
                         ? &s_tvb.treadItems[s_tvb.treadItemCount]
                         : nullptr;
  if (elementId == F::kTreadItemElement) {
    if (item == nullptr) SayRefused(parser, "tread items", STreadedVehicleBehaviour::kMaxTreadItems);
    return true;
  }
  if (elementId == F::kTreadLinkElement) {
    // Links inside a refused item give no message of their own, because the item was already
    // reported.
    if (item != nullptr && item->linkCount >= STreadItem::kMaxLinks) {
      SayRefused(parser, "links in a tread item", STreadItem::kMaxLinks);
    }
    return true;
  }
  // Unknown elements of a tracked record are taken without a word.
  const F::Element* element = F::Find(F::kTreadedElements, elementId);
  if (element == nullptr) return true;
  void* target = &s_tvb;
  if (element->target == F::Target::kItem || element->target == F::Target::kLink) {
    // Fields of a refused item or link are reported as taken but stored nowhere.
    if (item == nullptr) return true;
    target = item;
    if (element->target == F::Target::kLink) {
      if (item->linkCount < 0 || item->linkCount >= STreadItem::kMaxLinks) return true;
      target = &item->links[item->linkCount];
    }
  }
  Store(parser, *element, target, &s_tvb, attributes);
  return true;
}

bool VehicleHandler::ElementEnd(const Parser&, uint32_t elementId, const char*) {
  switch (s_currentStruct) {
    case kOutside: return true;
    case kWheeled: return ElementEndWheeledVehicle(elementId);
    case kTreaded: return ElementEndTreadedVehicle(elementId);
    default: return false;
  }
}

bool VehicleHandler::ElementEndWheeledVehicle(uint32_t elementId) {
  if (elementId == F::kWheeledElement) {
    // The working record stays filled after the handover, until the next wheeled record opens or
    // Reset runs.
    VehicleFactory::AddVehicleBehaviour(s_wvb);
    s_currentStruct = kOutside;
    return true;
  }
  if (elementId == F::kWheelElement) {
    // Counts the wheel even if it held no fields. Stopping at the capacity keeps the count a valid
    // number of wheels and lets it serve as the full mark tested at the start.
    if (s_wvb.wheelCount < SWheeledVehicleBehaviour::kMaxWheels) ++s_wvb.wheelCount;
    return true;
  }
  // Ends of plain fields and of the wheel list arrive here; their work was done at the start, so
  // nothing is left to close.
  return false;
}

bool VehicleHandler::ElementEndTreadedVehicle(uint32_t elementId) {
  if (elementId == F::kTreadedElement) {
    VehicleFactory::AddVehicleBehaviour(s_tvb);
    s_currentStruct = kOutside;
    return true;
  }
  if (elementId == F::kTreadItemElement) {
    // Moves on to the next item. An item's links close before it does, so they were counted while
    // this index still pointed at their own item.
    if (s_tvb.treadItemCount < STreadedVehicleBehaviour::kMaxTreadItems) ++s_tvb.treadItemCount;
    return true;
  }
  if (elementId == F::kTreadLinkElement) {
    // In a refused item the index equals the capacity, so reading its link count would go past the
    // array.
    if (s_tvb.treadItemCount < STreadedVehicleBehaviour::kMaxTreadItems) {
      int32_t& links = s_tvb.treadItems[s_tvb.treadItemCount].linkCount;
      if (links < STreadItem::kMaxLinks) ++links;
    }
    return true;
  }
  return false;
}

}  // namespace Xml
