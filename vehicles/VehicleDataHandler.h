#pragma once
// The level's vehicle records ("VehicleType" in the level resource stream): each is one
// vehicle type, keyed by its resource id, naming the smart-object definition its
// vehicles are instances of and the values they share. The field ids are the
// case-sensitive CRC-32 of each field name, filled once at start-up so that a record's
// fields are known from the first level read. Records of every stream entry are kept
// until the level ends; a stream announcing more than kMaxRecords keeps only those.
// Main thread only.

#include <cstdint>
#include <vector>

#include "core/ResourceManager.h"
#include "vehicles/VehicleDataFields.h"

namespace ResourceManager {

// One vehicle type's record, in the order its values are kept.
struct SVehicleData {
  uint32_t key = 0;  // the record's resource id
  uint32_t sobId = 0;
  uint32_t behaviourId = 0;
  uint32_t reserved = 0;
  float centerOfMassOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float collisionBoxSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float collisionBoxOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float particleStartSpeed = 0.0f;
  uint32_t npcWeaponId = 0;
  uint32_t npcMachineGunId = 0;
  uint32_t explosionId = 0;
  uint32_t damageSmokeId = 0;
  uint32_t muzzleFlashId = 0;
  uint32_t muzzleDustId = 0;
  uint32_t shockwaveId = 0;
  float frontDamageDotThreshold = 0.0f;
  float frontDamageMultiplier = 0.0f;
  float sideDamageMultiplier = 0.0f;
  float rearDamageMultiplier = 0.0f;
  uint32_t engineExhaustId = 0;
  uint32_t dustTrailId = 0;
  char soundAliasHeader[VehicleDataField::kSoundAliasHeaderSize + 1] = {};  // always terminated
  float enginePitchMultiplier = 0.0f;
  uint32_t stripId = 0;
};

class VehicleDataHandler : public Vantor::ResourceManager::Handler {
 public:
  // The record fields (vehicles/VehicleDataFields.h), in the order their ids are made.
  using enum VehicleDataField::Field;
  using Field = VehicleDataField::Field;
  static constexpr const char* kRecordType = VehicleDataField::kRecordType;
  static constexpr int32_t kMaxRecords = 64;

  // Makes every field's id from its name.
  static void InitFieldIds();
  // The id of a field; 0 before InitFieldIds.
  static uint32_t GetFieldId(Field field) { return s_fieldIds[field]; }

  // The one handler, registered for the record type on its first call.
  static VehicleDataHandler& Instance();
  // The stored record of the key, first stored first; null for none.
  const SVehicleData* GetVehicleData(uint32_t key) const;
  int GetCount() const { return static_cast<int>(m_records.size()); }
  // The stored record at the index, in storing order (index below GetCount).
  const SVehicleData& At(int index) const { return m_records[static_cast<size_t>(index)]; }
  // The level's end: every record is forgotten.
  void Shutdown();

  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

 private:
  bool IsRecordType(const Vantor::ResourceManager::Id& type) const;
  void Store(Field field, const Vantor::ResourceManager::Field& value);

  static uint32_t s_fieldIds[kNumFields];

  SVehicleData m_reading;
  bool m_readingKept = false;
  int32_t m_announced = 0;
  std::vector<SVehicleData> m_records;
};

}  // namespace ResourceManager
