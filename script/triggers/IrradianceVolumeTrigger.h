#pragma once
// The volume that stands for one light (irradiance) volume (class
// "IrradianceVolumeTrigger"): every tracked object that enters it (the player, an NPC,
// a static or animated object, a weapon, a thrown object, a bullet or a particle
// system) is told to take its lighting from that volume, and told again when it leaves.
// Stateless; it hears only the events fired at its own script object, no group
// messages. Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/EventReceivers.h"
#include "scriptobjects/BSObjectClassInfo.h"

class BSObject;

class IrradianceVolumeTrigger : public IEventReceiver {
 public:
  // The script class "IrradianceVolumeTrigger" (its CRC-32).
  static constexpr uint32_t kClassId = NameCrc("IrradianceVolumeTrigger");

  // Start-up: registers the script class.
  static void InitClass();
  // The class's callback: creates the receiver of a script object (message 0) or
  // destroys it (message 1).
  static bool CreateIrradianceVolumeTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message,
                                            void* data);

  explicit IrradianceVolumeTrigger(BSObject* object) : m_object(object) {}

  bool HandleEventOrMessage(IEvent& event) override;
  BSObject* GetBSObject() const override { return m_object; }

  // The light volume the record names: the low 16 bits of its field.
  uint16_t GetLightVolume() const;

 private:
  BSObject* m_object = nullptr;
};
