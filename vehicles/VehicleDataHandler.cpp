/*
 * Collects the vehicle records of the level stream into a list searched by key. Notify raises the
 * number of records allowed; each record then goes through BeginResource, ProcessField for its
 * fields and EndResource, which share one record being filled and a flag that says whether it is
 * kept. Fields are matched by ids made from their names, so the ids must be filled before a record
 * is read. Shutdown empties the list and the count but leaves the ids and the registration in
 * place.
 */
#include "vehicles/VehicleDataHandler.h"

#include <cstring>

#include "core/Print.h"

namespace ResourceManager {

namespace RM = Vantor::ResourceManager;

uint32_t VehicleDataHandler::s_fieldIds[kNumFields] = {};

void VehicleDataHandler::InitFieldIds() {
  for (int field = 0; field < kNumFields; ++field) s_fieldIds[field] = RM::CreateID(VehicleDataField::kNames[field]).GetValue();
}

// The static's initialiser runs once and fills the field ids before it registers the handler, so
// no record can arrive while the ids are still 0.
VehicleDataHandler& VehicleDataHandler::Instance() {
  static VehicleDataHandler* handler = [] {
    InitFieldIds();
    auto* made = new VehicleDataHandler;
    RM::Register(made, RM::CreateID(kRecordType));
    return made;
  }();
  return *handler;
}

bool VehicleDataHandler::IsRecordType(const RM::Id& type) const { return type == RM::CreateID(kRecordType); }

// The pointer aims into the vector: a later Notify that reserves more room moves the records, and
// Shutdown destroys them, so it must not be held across either.
const SVehicleData* VehicleDataHandler::GetVehicleData(uint32_t key) const {
  for (const SVehicleData& record : m_records) {
    if (record.key == key) return &record;
  }
  return nullptr;
}

void VehicleDataHandler::Shutdown() {
  m_records.clear();
  // Without this the next level's announcements would add to this level's and use up the limit
  // early.
  m_announced = 0;
  m_reading = SVehicleData();
  m_readingKept = false;
}

// Each entry of the stream's header adds its records to those kept.
void VehicleDataHandler::Notify(const RM::Id& type, const RM::NotifyParams& params) {
  if (!IsRecordType(type) || params.count <= 0) return;
  // Entries add up: 40 records announced and then 30 make 70, which is cut to 64 below.
  m_announced += params.count;
  if (m_announced > kMaxRecords) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehicleDataHandler: the level stream announces %d vehicle records, more than the %d a level "
                 "holds; only the first %d are kept\n",
                 m_announced, kMaxRecords, kMaxRecords);
    m_announced = kMaxRecords;
  }
  m_records.reserve(static_cast<size_t>(m_announced));
}

bool VehicleDataHandler::BeginResource(const RM::Id& type, int resource) {
  if (!IsRecordType(type)) return false;
  // Starting from the defaults keeps a field this record lacks at 0 instead of at the previous
  // record's value.
  m_reading = SVehicleData();
  m_reading.key = static_cast<uint32_t>(resource);
  // With 3 announced and 3 stored, 3 < 3 fails and a fourth record is skipped. The flag makes
  // ProcessField and EndResource ignore it too.
  m_readingKept = static_cast<int32_t>(m_records.size()) < m_announced;
  if (!m_readingKept) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehicleDataHandler: vehicle record %08X is beyond the %d the level stream announced; skipped\n",
                 static_cast<uint32_t>(resource), m_announced);
  }
  return m_readingKept;
}

void VehicleDataHandler::ProcessField(const RM::Id& type, int, const RM::Field& field) {
  if (!IsRecordType(type) || !m_readingKept) return;
  for (int index = 0; index < kNumFields; ++index) {
    // An id that matches no known field falls out of the loop and is ignored without a message.
    if (s_fieldIds[index] == field.GetID()) return Store(static_cast<Field>(index), field);
  }
}

namespace {

// Where a float field is kept; null for a field of another kind.
float* FloatPlace(SVehicleData& r, VehicleDataHandler::Field field) {
  using H = VehicleDataHandler;
  switch (field) {
    case H::kCenterOfMassOffsetX: return &r.centerOfMassOffset[0];
    case H::kCenterOfMassOffsetY: return &r.centerOfMassOffset[1];
    case H::kCenterOfMassOffsetZ: return &r.centerOfMassOffset[2];
    case H::kCollisionBoxSizeX: return &r.collisionBoxSize[0];
    case H::kCollisionBoxSizeY: return &r.collisionBoxSize[1];
    case H::kCollisionBoxSizeZ: return &r.collisionBoxSize[2];
    case H::kCollisionBoxOffsetX: return &r.collisionBoxOffset[0];
    case H::kCollisionBoxOffsetY: return &r.collisionBoxOffset[1];
    case H::kCollisionBoxOffsetZ: return &r.collisionBoxOffset[2];
    case H::kParticleStartSpeed: return &r.particleStartSpeed;
    case H::kFrontDamageDotThreshold: return &r.frontDamageDotThreshold;
    case H::kFrontDamageMultiplier: return &r.frontDamageMultiplier;
    case H::kSideDamageMultiplier: return &r.sideDamageMultiplier;
    case H::kRearDamageMultiplier: return &r.rearDamageMultiplier;
    case H::kEnginePitchMultiplier: return &r.enginePitchMultiplier;
    default: return nullptr;
  }
}

// Where a name's CRC is kept; null for a field of another kind.
uint32_t* IdPlace(SVehicleData& r, VehicleDataHandler::Field field) {
  using H = VehicleDataHandler;
  switch (field) {
    case H::kSob: return &r.sobId;
    case H::kBehaviourId: return &r.behaviourId;
    case H::kStrip: return &r.stripId;
    case H::kNpcWeapon: return &r.npcWeaponId;
    case H::kNpcMachineGun: return &r.npcMachineGunId;
    case H::kExplosion: return &r.explosionId;
    case H::kDamageSmoke: return &r.damageSmokeId;
    case H::kMuzzleFlash: return &r.muzzleFlashId;
    case H::kMuzzleDustKickUp: return &r.muzzleDustId;
    case H::kMainCannonShockwave: return &r.shockwaveId;
    case H::kEngineExhaust: return &r.engineExhaustId;
    case H::kDustTrail: return &r.dustTrailId;
    default: return nullptr;
  }
}

}  // namespace

// The kind table picks the reader and the two place functions pick the target, so they must agree:
// a new field needs its name, its kind and a case in the matching function. A field without a case
// is dropped silently.
void VehicleDataHandler::Store(Field field, const RM::Field& value) {
  switch (VehicleDataField::kKinds[field]) {
    case VehicleDataField::Kind::kCrc:
      if (uint32_t* id = IdPlace(m_reading, field)) *id = value.GetCRC(0);
      break;
    case VehicleDataField::Kind::kFloat:
      if (float* number = FloatPlace(m_reading, field)) RM::ReadFiniteFloat(value, kRecordType, *number);
      break;
    case VehicleDataField::Kind::kText:
      // At most 32 characters, then the terminator.
      std::strncpy(m_reading.soundAliasHeader, value.GetString(), VehicleDataField::kSoundAliasHeaderSize);
      // strncpy writes no terminator for a text of 32 characters or more; the array has 33 places,
      // so index 32 is free for it.
      m_reading.soundAliasHeader[VehicleDataField::kSoundAliasHeaderSize] = '\0';
      break;
    case VehicleDataField::Kind::kNotKept: break;
  }
}

void VehicleDataHandler::EndResource(const RM::Id& type, int) {
  if (!IsRecordType(type) || !m_readingKept) return;
  m_records.push_back(m_reading);
  m_reading = SVehicleData();
  m_readingKept = false;
}

}  // namespace ResourceManager
