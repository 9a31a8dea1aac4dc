/*
 * Moves checkpoint values to and from one bit stream, using the same SerializeValue calls in both
 * directions: the serialize mode selects writing or reading, and while it is idle they do nothing.
 * A save runs PrepareCheckpointSave, the serialize calls and CompleteCheckpointSave; a load puts
 * its own pair around the same calls in the same order. The finished region is kept in a backup,
 * which the next load copies back before reading.
 */
#include "game/CGameSettings.h"

#include <bit>

#include "core/CQuaternion.h"
#include "core/Print.h"
#include "game/BitBuffer.h"

constinit CGameSettings g_GameSettings;

namespace {

void SaveFloat(float value) { BitBuffer::Save(std::bit_cast<uint32_t>(value), 32); }
float LoadFloat() { return std::bit_cast<float>(BitBuffer::Load(32)); }

}  // namespace

// Load sign-extends widths 2 to 31, so the value survives only if its top stored bit is 0: 5 needs
// width 4, because at width 3 it returns as 0xFFFFFFFD.
void CGameSettings::SerializeValue(unsigned int& value, int width) {
  if (SerializingOut()) BitBuffer::Save(value, width);
  else if (SerializingIn()) value = static_cast<unsigned int>(BitBuffer::Load(width));
}

void CGameSettings::SerializeValue(int& value, int width) {
  if (SerializingOut()) BitBuffer::Save(static_cast<uint32_t>(value), width);
  else if (SerializingIn()) value = BitBuffer::Load(width);
}

void CGameSettings::SerializeValue(unsigned char& value) {
  // Nine bits keep the top bit 0 for 0 to 255, so Load returns 200 as 200 and not as -56.
  if (SerializingOut()) BitBuffer::Save(value, 9);
  else if (SerializingIn()) value = static_cast<unsigned char>(BitBuffer::Load(9));
}

void CGameSettings::SerializeValue(bool& value) {
  if (SerializingOut()) BitBuffer::Save(value ? 1u : 0u, 1);
  else if (SerializingIn()) value = BitBuffer::Load(1) != 0;
}

void CGameSettings::SerializeValue(float& value) {
  if (SerializingOut()) SaveFloat(value);
  else if (SerializingIn()) value = LoadFloat();
}

void CGameSettings::SerializeValue(CVector3& value) {
  SerializeValue(value.x);
  SerializeValue(value.y);
  SerializeValue(value.z);
}

void CGameSettings::SerializeValue(CMatrix& value) {
  if (SerializingOut()) {
    CQuaternion rotation;
    rotation.SetFromMatrix(value);
    SaveFloat(rotation.x());
    SaveFloat(rotation.y());
    SaveFloat(rotation.z());
    SaveFloat(rotation.w());
    SaveFloat(value.m[3][0]);
    SaveFloat(value.m[3][1]);
    SaveFloat(value.m[3][2]);
  } else if (SerializingIn()) {
    // Separate statements fix the read order; as constructor arguments in parentheses the calls
    // could run in any order and mix up the components.
    const float x = LoadFloat();
    const float y = LoadFloat();
    const float z = LoadFloat();
    const float w = LoadFloat();
    CVector3 position;
    position.x = LoadFloat();
    position.y = LoadFloat();
    position.z = LoadFloat();
    CQuaternion(x, y, z, w).GetMatrix(value);
    value.SetPos(position);
  }
}

// An unchanged matrix costs 1 bit; one with a single changed element costs 1 + 16 + 32 = 49. When
// reading, the reference is not consulted and unchanged elements are not written, so value must
// already equal the reference used for saving.
void CGameSettings::SerializeDelta(const CMatrix& reference, CMatrix& value) {
  // Floats are compared by their bits, so a restore gives the stored matrix bit for
  // bit (a NaN that matches the reference is not rewritten, and -0 is not +0).
  const auto differs = [&](int row, int column) {
    return std::bit_cast<uint32_t>(value.m[row][column]) !=
           std::bit_cast<uint32_t>(reference.m[row][column]);
  };
  if (SerializingOut()) {
    bool same = true;
    for (int i = 0; i < 16 && same; ++i) same = !differs(i / 4, i % 4);
    BitBuffer::Save(same ? 1u : 0u, 1);
    if (same) return;
    for (int i = 0; i < 16; ++i) {
      const bool changed = differs(i / 4, i % 4);
      BitBuffer::Save(changed ? 1u : 0u, 1);
      if (changed) SaveFloat(value.m[i / 4][i % 4]);
    }
  } else if (SerializingIn()) {
    if (BitBuffer::Load(1) != 0) return;
    for (int i = 0; i < 16; ++i) {
      if (BitBuffer::Load(1) != 0) value.m[i / 4][i % 4] = LoadFloat();
    }
  }
}

void CGameSettings::PrepareCheckpointSave() {
  if (!m_checkpointRegion) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CGameSettings: no checkpoint region; checkpoint not stored\n");
    return;
  }
  m_serializeMode = SERIALIZE_OUT;
  BitBuffer::SaveBegin(m_checkpointRegion->bitBuffer);
}

bool CGameSettings::CompleteCheckpointSave() {
  BitBuffer::SaveEnd();
  if (m_checkpointRegion) m_slotBackup = *m_checkpointRegion;
  m_serializeMode = SERIALIZE_IDLE;
  // The region is tested first because without one SaveBegin did not run, and the overflow flag
  // would belong to an earlier save.
  m_checkpointStreamOverflowed = !m_checkpointRegion || BitBuffer::SaveOverflowed();
  if (m_checkpointRegion && m_checkpointStreamOverflowed) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CGameSettings: the checkpoint did not fit in %d bytes and cannot be restored\n",
                 BitBuffer::kBufferBytes);
  }
  return !m_checkpointStreamOverflowed;
}

void CGameSettings::PrepareCheckpointLoad() {
  if (!m_checkpointRegion) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CGameSettings: no checkpoint region; nothing restored\n");
    return;
  }
  *m_checkpointRegion = m_slotBackup;
  m_serializeMode = SERIALIZE_IN;
  BitBuffer::LoadBegin(m_checkpointRegion->bitBuffer);
}

bool CGameSettings::CompleteCheckpointLoad() {
  BitBuffer::LoadEnd();
  m_serializeMode = SERIALIZE_IDLE;
  if (!m_checkpointRegion) return false;
  // The values are already assigned by now, and reads that did not fit returned 0, so false means
  // the restored state is not the saved one.
  if (BitBuffer::LoadOverran()) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CGameSettings: the checkpoint restore read past the end of the stream\n");
    return false;
  }
  return true;
}
