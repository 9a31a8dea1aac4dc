#pragma once
// An object whose state belongs in a checkpoint. Construction registers it with the
// checkpoint manager, destruction unregisters it. SaveState writes a Command (the
// class's restore handler id and the object's index) and then the object's values
// through g_GameSettings' serializer; RestoreState reads the same values in the same
// order. Main thread only.

#include <cstdint>

class CGameSettings;

class ICheckpointable {
 public:
  // Opens every object's part of the checkpoint stream.
  struct Command {
    uint32_t handlerId = 0;  // the class's restore handler (CheckpointMgr registry)
    int32_t index = 0;       // the object's index in its class's own table, 12 bits
    // 32 bits of handler id, then the index as a signed 12-bit value.
    void SerializeValue(CGameSettings& settings);
  };

  ICheckpointable();
  virtual ~ICheckpointable();
  ICheckpointable(const ICheckpointable&) = delete;
  ICheckpointable& operator=(const ICheckpointable&) = delete;

  virtual void SaveState() = 0;
  virtual void RestoreState(const Command& command) = 0;
  // After every object has read its state.
  virtual void PostRestoreState() {}
};
