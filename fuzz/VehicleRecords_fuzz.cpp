// Arbitrary bytes as the vehicles' data: with an even first byte the rest is a level
// resource stream read by the "VehicleType" record handler, with an odd one the rest is
// a vehicle tuning document read by the game XML parser. Records past the announced
// count, odd field sizes, unterminated texts, and wheels, gears, parts, joints, items
// and links past the records' capacities must neither crash nor overrun: every kept
// count lies within its capacity and every kept text ends.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/XmlReader.h"
#include "fuzz/support/LevelStreamInput.h"
#include "vehicles/VehicleDataHandler.h"
#include "vehicles/VehicleFactory.h"
#include "vehicles/XmlVehicleHandler.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckText(const char* text, size_t size) { Check(std::memchr(text, '\0', size) != nullptr); }

void CheckBehaviours() {
  const VehicleFactory::WheeledBehaviours& wheeled = VehicleFactory::GetWheeledBehaviours();
  Check(wheeled.size() <= static_cast<size_t>(VehicleFactory::kWheeledBehaviours));
  for (const SWheeledVehicleBehaviour& b : wheeled) {
    Check(b.wheelCount >= 0 && b.wheelCount <= SWheeledVehicleBehaviour::kMaxWheels);
    Check(b.gearCount >= 0 && b.gearCount <= SWheeledVehicleBehaviour::kMaxGears);
    Check(b.intactPartCount >= 0 && b.intactPartCount <= SWheeledVehicleBehaviour::kMaxParts);
    Check(b.wreckPartCount >= 0 && b.wreckPartCount <= SWheeledVehicleBehaviour::kMaxParts);
  }
  const VehicleFactory::TreadedBehaviours& treaded = VehicleFactory::GetTreadedBehaviours();
  Check(treaded.size() <= static_cast<size_t>(VehicleFactory::kTreadedBehaviours));
  for (const STreadedVehicleBehaviour& b : treaded) {
    Check(b.intactPartCount >= 0 && b.intactPartCount <= STreadedVehicleBehaviour::kMaxParts);
    Check(b.wreckPartCount >= 0 && b.wreckPartCount <= STreadedVehicleBehaviour::kMaxParts);
    Check(b.suspensionJointCount >= 0 && b.suspensionJointCount <= STreadedVehicleBehaviour::kMaxSuspensionJoints);
    Check(b.treadItemCount >= 0 && b.treadItemCount <= STreadedVehicleBehaviour::kMaxTreadItems);
    for (const STreadItem& item : b.treadItems) Check(item.linkCount >= 0 && item.linkCount <= STreadItem::kMaxLinks);
    CheckText(b.leftTreadAdjustVector, sizeof b.leftTreadAdjustVector);
    CheckText(b.rightTreadAdjustVector, sizeof b.rightTreadAdjustVector);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (ResourceManager::VehicleDataHandler::Instance(), Xml::VehicleHandler::Install(), true);
  (void)registered;
  if (size < 1 || size > (1u << 20)) return 0;
  if ((data[0] & 1) == 0) {
    const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data + 1, size - 1);
    ResourceManager::VehicleDataHandler& records = ResourceManager::VehicleDataHandler::Instance();
    Check(records.GetCount() <= ResourceManager::VehicleDataHandler::kMaxRecords);
    for (int i = 0; i < records.GetCount(); ++i) {
      const ResourceManager::SVehicleData& record = records.At(i);
      CheckText(record.soundAliasHeader, sizeof record.soundAliasHeader);
      Check(records.GetVehicleData(record.key) != nullptr);
    }
  } else {
    Xml::VehicleHandler::Reset();
    Xml::BufferReader(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1), Xml::kParseModeFinal,
                      "fuzz/vehicle_tuning.xml");
    CheckBehaviours();
  }
  VehicleFactory::Shutdown();
  VehicleFactory::ForgetBehaviours();
  return 0;
}
