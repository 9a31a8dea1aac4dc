#pragma once
// Control-scheme profiles: built-in button layouts, each a remap table of 24 entries
// (one per control index) and a few fixed key-map bindings. Activating a profile for a
// port rebuilds that port's controller definition, key map and event types. Only
// "Joystick Deluxe" is reachable as a scheme (GetProfile); the custom profiles are
// named from the front end. Each profile is a stateless object that lives for the
// whole run. Main thread.

#include <cstdint>

#include "input/ControlEvents.h"

// One row of a remap table: a key map key (a button mask, or an analog byte's index
// when bit 0x01 of the type is set) and the event's type and flags bytes.
struct SButtonRemap {
  uint32_t keyCode = 0;
  uint8_t type = 0;
  uint8_t flags = 0;
};

// What tells one profile from another.
struct SProfileData {
  const char* name;
  uint32_t nameCrc;
  int32_t scheme;
  int32_t customSlot;  // the custom button array it takes its keys from; -1 fixed
  bool gun;
  int32_t definitionSlot;
  uint16_t event34Key;
  const char* message;
  SButtonRemap remap[kNumControlEvents];
};

class CControllerConfigProfile {
 public:
  explicit constexpr CControllerConfigProfile(const SProfileData& data) : m_data(data) {}
  virtual ~CControllerConfigProfile() = default;

  // Applies the profile to a port (0 to 3).
  virtual void Activate(int port);
  virtual const char* GetProfileName() const { return m_data.name; }
  virtual uint32_t GetProfileNameCRC() const { return m_data.nameCrc; }
  virtual int32_t GetCustomizableSlot() { return m_data.customSlot; }
  virtual bool GetIsGunConfig() { return m_data.gun; }
  virtual int32_t GetControlScheme() const { return m_data.scheme; }

  static int GetNumProfiles() { return 1; }
  // Index 0: "Joystick Deluxe"; null for any other.
  static CControllerConfigProfile* GetProfile(int index);
  static int GetNumCustomProfiles() { return 0; }
  // 0: the custom joystick profile, 1: the custom gun profile; null for any other.
  static CControllerConfigProfile* GetCustomProfile(int index);

  // The remap the profile applies: its table, with a custom profile's keys taken from
  // the player's saved custom button array (a saved key that is no button gives none).
  void BuildRemap(SButtonRemap remap[kNumControlEvents]) const;
  // The key map bindings every activation makes besides the remap's (a list of 16-bit
  // words, KeymapWords).
  void BindFixedKeys(uint16_t* keymap) const;

 private:
  const SProfileData& m_data;
};

class CControllerConfigProfileJoystick : public CControllerConfigProfile {
 public:
  constexpr CControllerConfigProfileJoystick();
};
class CControllerConfigProfileFreegun : public CControllerConfigProfile {
 public:
  constexpr CControllerConfigProfileFreegun();
};
class CControllerConfigProfileFreegunDeluxe : public CControllerConfigProfile {
 public:
  constexpr CControllerConfigProfileFreegunDeluxe();
};
class CControllerConfigProfileJoystickDeluxe : public CControllerConfigProfile {
 public:
  constexpr CControllerConfigProfileJoystickDeluxe();
};
class CControllerConfigProfileJoystickGC : public CControllerConfigProfile {
 public:
  constexpr CControllerConfigProfileJoystickGC();
};
class CControllerConfigProfileGunApparatus : public CControllerConfigProfile {
 public:
  constexpr CControllerConfigProfileGunApparatus();
};
class CControllerConfigProfileCustomNormal : public CControllerConfigProfile {
 public:
  constexpr CControllerConfigProfileCustomNormal();
};
class CControllerConfigProfileCustomGun : public CControllerConfigProfile {
 public:
  constexpr CControllerConfigProfileCustomGun();
};

// The profile applied to each port (null until one is).
extern CControllerConfigProfile* gControllerProfiles[4];

// The eight profile objects.
extern CControllerConfigProfileJoystick g_profileJoystick;
extern CControllerConfigProfileFreegun g_profileFreegun;
extern CControllerConfigProfileFreegunDeluxe g_profileFreegunDeluxe;
extern CControllerConfigProfileJoystickDeluxe g_profileJoystickDeluxe;
extern CControllerConfigProfileJoystickGC g_profileJoystickGC;
extern CControllerConfigProfileGunApparatus g_profileGunApparatus;
extern CControllerConfigProfileCustomNormal g_profileCustomNormal;
extern CControllerConfigProfileCustomGun g_profileCustomGun;
