#pragma once
// The abstract sound event: game code fills one on the stack, points it at an
// emitter and sends it; the handle it answers (0: nothing scheduled) stops or follows
// the sound later (each kind stops its handles with its static EndEvent). Main thread.

#include <cstdint>

#include "audio/SoundEntry.h"

namespace Vantor {

class SoundEmitter;

class SoundEvent {
 public:
  SoundEvent() = default;
  virtual ~SoundEvent() = default;
  virtual uint32_t SendEvent() = 0;
  virtual int UpdateEvent(uint32_t) { return 0; }
  virtual void SetEmitter(SoundEmitter* emitter) { m_emitter = emitter; }
  // Called on the ambient stream module at every stream service.
  virtual void Special1() {}

  void SetNotifyCallback(SoundNotifyCallback callback, uint32_t mask) {
    m_callback = callback;
    m_callbackMask = mask;
  }
  void SetCallbackData(int index, intptr_t value) {
    if (index >= 0 && index < 3) m_callbackData[index] = value;
  }

 protected:
  SoundEmitter* m_emitter = nullptr;
  SoundNotifyCallback m_callback = nullptr;
  intptr_t m_callbackData[3] = {0, 0, 0};
  uint32_t m_callbackMask = 0;
};

}  // namespace Vantor
