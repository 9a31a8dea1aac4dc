#pragma once
// The settings object. So far it holds the checkpoint serializer: one operation per
// value type that writes the value into the checkpoint bit stream while a checkpoint
// is being stored (mode 1), reads it back while one is being restored (mode 2), and
// does nothing otherwise (mode 0). Each checkpointed object describes its state once,
// in one function, for both directions; the order and widths of its calls are the
// stream's format. Main thread only.
//
// Integers of widths 2 to 31 come back sign-extended, so an unsigned value is
// written one bit wider than its largest value needs.
//
// The brackets work on the checkpoint region of the core settings block, attached
// with AttachCheckpointRegion, and on the slot backup held here.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "game/SCheckpointRegion.h"

class CGameSettings {
 public:
  enum ESerializeMode : int32_t {
    SERIALIZE_IDLE = 0,
    SERIALIZE_OUT = 1,  // storing a checkpoint
    SERIALIZE_IN = 2,   // restoring one
  };

  CGameSettings() = default;
  CGameSettings(const CGameSettings&) = delete;
  CGameSettings& operator=(const CGameSettings&) = delete;

  // The checkpoint region of the core settings block (null detaches it).
  void AttachCheckpointRegion(SCheckpointRegion* region) { m_checkpointRegion = region; }

  // width bits; read back sign-extended for widths 2 to 31.
  void SerializeValue(unsigned int& value, int width);
  void SerializeValue(int& value, int width);
  // 9 bits with the top bit 0, so the byte reads back unchanged.
  void SerializeValue(unsigned char& value);
  // 1 bit.
  void SerializeValue(bool& value);
  // The 32 raw bits.
  void SerializeValue(float& value);
  // x, y, z as raw float bits.
  void SerializeValue(CVector3& value);
  // The rotation as a quaternion x, y, z, w, then the position x, y, z (7 floats).
  // Scale and shear are not kept; reading gives w column 0, 0, 0, 1.
  void SerializeValue(CMatrix& value);
  // 1 bit when value equals reference in all 16 floats; otherwise 1 bit, then per
  // float a differs bit and, when set, the float's 32 bits. Reading leaves floats
  // that did not differ unchanged, so set value to reference before reading.
  void SerializeDelta(const CMatrix& reference, CMatrix& value);

  bool SerializingOut() const { return m_serializeMode == SERIALIZE_OUT; }
  bool SerializingIn() const { return m_serializeMode == SERIALIZE_IN; }

  // Store: writing mode, stream cleared ... CompleteCheckpointSave copies the region
  // into the slot backup and returns to idle. It gives false (and prints) when the
  // stream overflowed; CheckpointStreamOverflowed stays true until the next store,
  // and the checkpoint should not be restored.
  void PrepareCheckpointSave();
  bool CompleteCheckpointSave();
  // Restore: the slot backup is copied back into the region and the stream read ...
  // CompleteCheckpointLoad returns to idle; false (and printed) when a read asked
  // for more bits than the buffer held.
  void PrepareCheckpointLoad();
  bool CompleteCheckpointLoad();
  bool CheckpointStreamOverflowed() const { return m_checkpointStreamOverflowed; }

  int32_t GetSerializeMode() const { return m_serializeMode; }
  const SCheckpointRegion& GetSlotBackup() const { return m_slotBackup; }

 private:
  SCheckpointRegion* m_checkpointRegion = nullptr;
  int32_t m_serializeMode = SERIALIZE_IDLE;
  SCheckpointRegion m_slotBackup;
  bool m_checkpointStreamOverflowed = false;
};
