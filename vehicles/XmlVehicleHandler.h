#pragma once
// The reader of the vehicle tuning document: the game XML parser hands it the
// elements inside the document's root element (core/XmlDataHandler.h), and it fills one
// wheeled or tracked behaviour record per record element, handing each to the vehicle
// factory (VehicleFactory::AddVehicleBehaviour) when its element closes. Elements are
// matched by id (vehicles/VehicleTuningFields.h); an absent attribute leaves its field
// as it was. Lists, wheels, tread items and links beyond their records' capacities are
// not stored: each is refused with a message naming the document and its line. Main
// thread only, one document at a time.

#include <cstdint>

#include "vehicles/STreadedVehicleBehaviour.h"
#include "vehicles/SWheeledVehicleBehaviour.h"

namespace Xml {

class Parser;

class VehicleHandler {
 public:
  // Where the reader is: outside a record, inside a wheeled or inside a tracked one.
  enum Struct : int32_t { kOutside = 0, kWheeled = 1, kTreaded = 2 };

  // True when the element was taken; false hands it back to the game parser.
  static bool ElementStart(const Parser& parser, uint32_t elementId, const char* name, const char** attributes);
  static bool ElementEnd(const Parser& parser, uint32_t elementId, const char* name);

  // Makes the reader the game parser's reader of the document's root element.
  static void Install();
  // Outside any record, both working records cleared (as at start-up).
  static void Reset();

  static int32_t GetCurrentStruct() { return s_currentStruct; }
  static const SWheeledVehicleBehaviour& GetWheeledWorkingRecord() { return s_wvb; }
  static const STreadedVehicleBehaviour& GetTreadedWorkingRecord() { return s_tvb; }

 private:
  static bool ElementStartWheeledVehicle(const Parser& parser, uint32_t elementId, const char** attributes);
  static bool ElementStartTreadedVehicle(const Parser& parser, uint32_t elementId, const char** attributes);
  static bool ElementEndWheeledVehicle(uint32_t elementId);
  static bool ElementEndTreadedVehicle(uint32_t elementId);

  static int32_t s_currentStruct;
  static SWheeledVehicleBehaviour s_wvb;
  static STreadedVehicleBehaviour s_tvb;
};

}  // namespace Xml
