/*
 * Defines the controller profiles as compile-time tables and applies the chosen one to the input
 * system. Activation copies the profile's table, lets a custom profile replace some keys with
 * buttons from the core game settings, and hands the result to the input manager for one port. It
 * then binds a few fixed events in the global keymap. The profile objects are globals, and the two
 * getters return pointers to them, or null for an index they don't know.
 */
#include "input/CControllerConfigProfile.h"

#include <array>
#include <initializer_list>

#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "input/CInputManager.h"
#include "input/Keymap.h"
#include "input/SInputState.h"

namespace {

// One sparse table entry: `row` is the index in the full remap array, and the other three values
// are stored there.
struct RemapRow {
  uint8_t row;
  uint32_t key;
  uint8_t type;
  uint8_t flags;
};

// Rows that are not listed keep the value-initialised entry, and a row listed twice keeps its last
// values. {4, 0x40, 2, 0} sets entry 4 to key 0x40, type 2, flags 0. As the tables are constant
// expressions, a row outside the array fails to compile.
constexpr std::array<SButtonRemap, kNumControlEvents> Remap(std::initializer_list<RemapRow> rows) {
  std::array<SButtonRemap, kNumControlEvents> remap{};
  for (const RemapRow& r : rows) remap[r.row] = SButtonRemap{r.key, r.type, r.flags};
  return remap;
}

// The scalar arguments initialise SProfileData by position, so their order must follow its
// members. The remap starts empty and is then copied entry by entry.
constexpr SProfileData Profile(const char* name, uint32_t crc, int32_t scheme, int32_t customSlot, bool gun,
                               int32_t slot, uint16_t key34, const char* message,
                               const std::array<SButtonRemap, kNumControlEvents>& remap) {
  SProfileData data{name, crc, scheme, customSlot, gun, slot, key34, message, {}};
  for (int i = 0; i < kNumControlEvents; ++i) data.remap[i] = remap[i];
  return data;
}

// A customSlot of -1, here and in the other built-in profiles, makes BuildRemap use the table
// unchanged. The 0x0004 is the key that BindFixedKeys gives to event 34.
constexpr SProfileData kJoystick = Profile(
    "Joystick", 0, 7, -1, false, 0, 0x0004, "Using Joystick Configuration\n",
    Remap({{0, 0x10, 5, 2}, {1, 0x12, 5, 2}, {2, 0x0f, 5, 2}, {3, 0x11, 5, 2}, {4, 0x40, 2, 0},
           {5, 0x20, 2, 0}, {6, 0x0, 1, 0}, {7, 0x2, 0, 0}, {8, 0x1000, 0x20, 0}, {9, 0x80, 2, 0},
           {10, 0x800, 0x20, 0}, {11, 0x1, 0, 0}, {12, 0x8, 0, 0}, {17, 0x100, 0, 0}}));

constexpr SProfileData kFreegun = Profile(
    "Free Gun", 0, 5, -1, false, 0, 0x0008, "Using Free Gun Configuration\n",
    Remap({{0, 0x10, 5, 2}, {1, 0x0, 5, 2}, {2, 0x11, 5, 2}, {3, 0x4, 0, 0}, {4, 0x40, 2, 0},
           {5, 0x20, 2, 0}, {6, 0x0, 1, 0}, {7, 0x2, 0, 0}, {8, 0x1000, 0x20, 0}, {9, 0x80, 2, 0},
           {10, 0x800, 0x20, 0}, {11, 0x1, 0, 0}, {17, 0x100, 0, 0}}));

constexpr SProfileData kFreegunDeluxe = Profile(
    "Free Gun Deluxe", 0, 6, -1, false, 0, 0x0008, "Using Free Gun Deluxe Configuration\n",
    Remap({{0, 0x10, 5, 2}, {1, 0x0, 5, 2}, {2, 0x0f, 5, 2}, {3, 0x8, 0, 0}, {4, 0x40, 2, 0},
           {5, 0x20, 2, 0}, {6, 0x0, 1, 0}, {7, 0x2, 0, 0}, {8, 0x1000, 0x20, 0}, {9, 0x80, 2, 0},
           {10, 0x0, 2, 0}, {11, 0x0, 2, 0}, {12, 0x800, 0x20, 0}, {13, 0x1, 0, 0}, {14, 0x8, 0, 0},
           {19, 0x100, 0, 0}, {20, 0x4, 0, 0}, {21, 0x0, 2, 0}, {23, 0x2, 0, 0}}));

// This is the profile GetProfile returns for index 0. Rows 7 and 23 share key 0x2, so a change to
// one does not carry over to the other.
constexpr SProfileData kJoystickDeluxe = Profile(
    "Joystick Deluxe", 0xbc6cd686, 0, -1, false, 0, 0x0040, "Using Joystick Deluxe Configuration\n",
    Remap({{0, 0x10, 5, 2}, {1, 0x12, 5, 2}, {2, 0x11, 5, 2}, {3, 0x0f, 5, 2}, {4, 0x4, 2, 0},
           {5, 0x8, 2, 0}, {6, 0x1, 0, 0}, {7, 0x2, 0, 0}, {8, 0x4000, 0, 0}, {9, 0x80, 2, 0},
           {10, 0x0, 2, 0}, {12, 0x2000, 0, 0}, {13, 0x10, 0, 0}, {14, 0x20, 0, 0}, {19, 0x100, 2, 0},
           {20, 0x40, 0, 0}, {23, 0x2, 0, 0}}));

constexpr SProfileData kJoystickGC = Profile(
    "Joystick Gamecube", 0, 4, -1, false, 0, 0x0004, "Using Joystick Gamecube Configuration\n",
    Remap({{0, 0x10, 5, 2}, {1, 0x12, 5, 2}, {2, 0x11, 5, 2}, {3, 0x0f, 5, 2}, {4, 0x2, 2, 0},
           {5, 0x20, 2, 0}, {6, 0x13, 1, 0}, {7, 0x14, 1, 0}, {8, 0x2000, 0, 0}, {9, 0x80, 2, 0},
           {10, 0x0, 2, 0}, {12, 0x4000, 0, 0}, {13, 0x1, 0, 0}, {19, 0x100, 2, 0}, {20, 0x8, 0, 0},
           {21, 0x0, 2, 0}, {23, 0x14, 0, 0}}));

// Rows 2 and 3 both take key 0x11 here, where the joystick tables give them different keys.
constexpr SProfileData kGunApparatus = Profile(
    "Gun Apparatus", 0xdee49c7e, 1, -1, true, 1, 0x0040, "Using Gun Apparatus Configuration\n",
    Remap({{0, 0x10, 5, 2}, {1, 0x12, 5, 2}, {2, 0x11, 5, 2}, {3, 0x11, 5, 2}, {4, 0x40, 2, 0},
           {5, 0x20, 2, 0}, {6, 0x2, 0, 0}, {7, 0x8, 0, 0}, {9, 0x80, 2, 0}, {10, 0x1, 2, 0},
           {11, 0x4, 0, 0}, {13, 0x10, 0, 0}, {14, 0x4000, 0, 0}, {19, 0x100, 2, 0}, {20, 0x2000, 0, 0},
           {23, 0x4, 0, 0}}));

// The zero keys in rows 4, 5, 9, 10 and 19 are filled by BuildRemap, but their type 2 must be set
// here because only the key code is replaced. Rows 0 to 3 and 13 are not in kCustomRows, so their
// keys stay as written.
constexpr std::array<SButtonRemap, kNumControlEvents> kCustomTemplate =
    Remap({{0, 0x10, 5, 2}, {1, 0x12, 5, 2}, {2, 0x11, 5, 2}, {3, 0x0f, 5, 2}, {4, 0x0, 2, 0},
           {5, 0x0, 2, 0}, {9, 0x0, 2, 0}, {10, 0x0, 2, 0}, {13, 0x10, 0, 0}, {19, 0x0, 2, 0}});

// The fourth argument picks the saved button array: 0 here and 1 for the gun version. Both share
// the template and differ in their settings, message and definition slot.
constexpr SProfileData kCustomNormal = Profile("Joystick Deluxe", 0x923374c5, 2, 0, false, 2, 0x0040,
                                               "Using Custom 1 Configuration\n", kCustomTemplate);
constexpr SProfileData kCustomGun = Profile("Joystick Deluxe", 0x1b29ef7f, 3, 1, true, 3, 0x0040,
                                            "Using Custom Gun Configuration\n", kCustomTemplate);

// The rows a custom profile takes from its button array (row i from element i; row
// 23 from element 7).
constexpr int kCustomRows[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 19, 20};
// Element 7 feeds two rows: a saved button 0x2 in it ends up in both row 7 and row 23.
constexpr int kCustomRow23Element = 7;

// Every button the device state has.
constexpr uint32_t kAllButtons = kButtonA | kButtonB | kButtonC | kButtonZ | kButtonMinus | kButtonPadDown |
                                 kButtonPadUp | kButtonPadLeft | kButtonPadRight | kButtonPlus | kButtonHome |
                                 kButton1 | kButton2;

// A saved key code: a button mask of the device state, else none (0).
uint32_t SavedButton(uint16_t code) { return (code & ~kAllButtons) == 0 ? code : 0; }

}  // namespace

// The constructors are constexpr so that the global profiles below can be constinit.
constexpr CControllerConfigProfileJoystick::CControllerConfigProfileJoystick() : CControllerConfigProfile(kJoystick) {}
constexpr CControllerConfigProfileFreegun::CControllerConfigProfileFreegun() : CControllerConfigProfile(kFreegun) {}
constexpr CControllerConfigProfileFreegunDeluxe::CControllerConfigProfileFreegunDeluxe()
    : CControllerConfigProfile(kFreegunDeluxe) {}
constexpr CControllerConfigProfileJoystickDeluxe::CControllerConfigProfileJoystickDeluxe()
    : CControllerConfigProfile(kJoystickDeluxe) {}
constexpr CControllerConfigProfileJoystickGC::CControllerConfigProfileJoystickGC()
    : CControllerConfigProfile(kJoystickGC) {}
constexpr CControllerConfigProfileGunApparatus::CControllerConfigProfileGunApparatus()
    : CControllerConfigProfile(kGunApparatus) {}
constexpr CControllerConfigProfileCustomNormal::CControllerConfigProfileCustomNormal()
    : CControllerConfigProfile(kCustomNormal) {}
constexpr CControllerConfigProfileCustomGun::CControllerConfigProfileCustomGun()
    : CControllerConfigProfile(kCustomGun) {}

// constinit has these objects ready before any dynamic initialisation runs, so start-up order does
// not matter. They are not const, since Activate is a non-const member.
constinit CControllerConfigProfileJoystick g_profileJoystick;
constinit CControllerConfigProfileFreegun g_profileFreegun;
constinit CControllerConfigProfileFreegunDeluxe g_profileFreegunDeluxe;
constinit CControllerConfigProfileJoystickDeluxe g_profileJoystickDeluxe;
constinit CControllerConfigProfileJoystickGC g_profileJoystickGC;
constinit CControllerConfigProfileGunApparatus g_profileGunApparatus;
constinit CControllerConfigProfileCustomNormal g_profileCustomNormal;
constinit CControllerConfigProfileCustomGun g_profileCustomGun;

// All four entries start as null, so an entry needs a test before use.
CControllerConfigProfile* gControllerProfiles[4] = {};

CControllerConfigProfile* CControllerConfigProfile::GetProfile(int index) {
  return index == 0 ? &g_profileJoystickDeluxe : nullptr;
}

// The index matches the profile's customSlot, and so the saved button array it reads. Callers must
// handle null for other values.
CControllerConfigProfile* CControllerConfigProfile::GetCustomProfile(int index) {
  if (index == 0) return &g_profileCustomNormal;
  if (index == 1) return &g_profileCustomGun;
  return nullptr;
}

// The whole table is copied first, so `remap` is complete even on the early return. A custom
// profile without core settings therefore keeps the template, zero keys included.
void CControllerConfigProfile::BuildRemap(SButtonRemap remap[kNumControlEvents]) const {
  for (int i = 0; i < kNumControlEvents; ++i) remap[i] = m_data.remap[i];
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  // This test must come before the array access below, where a customSlot of -1 would index out of
  // bounds.
  if (m_data.customSlot < 0 || core == nullptr) return;
  const kestrel::be_u16* buttons = core->profile.buttonArrays[m_data.customSlot];
  // Only the key code changes; type and flags stay from the template. A saved code with even one
  // bit outside kAllButtons becomes 0 as a whole instead of being masked.
  for (int row : kCustomRows) remap[row].keyCode = SavedButton(buttons[row]);
  remap[23].keyCode = SavedButton(buttons[kCustomRow23Element]);
}

// The port is narrowed to eight bits, so it must lie in 0..255.
void CControllerConfigProfile::Activate(int port) {
  SysPrintMsg("%s", m_data.message);
  SButtonRemap remap[kNumControlEvents];
  BuildRemap(remap);
  g_inputMgr.UpdateButtonEventMapping(remap, kNumControlEvents, static_cast<uint8_t>(port), m_data.definitionSlot);
  // The keymap is global and takes no port, so the profile activated last decides the key of event
  // 34 for every port.
  BindFixedKeys(KeymapWords(g_keymap.data()));
}

// Only event 34 depends on the profile: 0x0004 for kJoystick, 0x0008 for kFreegun. The others are
// the same for all, and event 37 gets the combined mask of the buttons that events 35 and 36 use
// singly.
void CControllerConfigProfile::BindFixedKeys(uint16_t* keymap) const {
  CGameSettings::BindKeyToEvent(keymap, 34, m_data.event34Key);
  CGameSettings::BindKeyToEvent(keymap, 35, kButtonC);
  CGameSettings::BindKeyToEvent(keymap, 36, kButtonZ);
  CGameSettings::BindKeyToEvent(keymap, 37, kButtonC | kButtonZ);
  CGameSettings::BindKeyToEvent(keymap, 40, kButton1);
}
