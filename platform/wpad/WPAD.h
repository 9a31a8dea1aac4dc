#pragma once
// The remote controllers: four radio channels, each with a remote that may carry an
// extension (a Nunchuk, or a Classic Controller). What the game calls of the console's
// remote library, in Kestrel's own names and values where the game gives none.
//
// Each channel is fed by one host input source (HostInput.h): a keyboard and mouse, a
// game controller, an input file, or nothing. A channel takes a fresh sample from its
// source at every WPADProbe; WPADRead, WPADReadClassic and KPADRead return what that
// probe saw, so the reads that follow one probe agree with each other.
//
// Units (fixed, so that the game's thresholds keep their meaning):
// - accelerations are counts of kWpadCountsPerG (100) to one g on each axis, signed,
//   0 at zero g; a remote held level and still reads (0, -100, 0): y is the remote's
//   up axis, x its right, z its pointing direction;
// - the Nunchuk stick reads -128..127 on each axis, right and up positive, and
//   WPADClampStick's mode WPAD_STICK_CLAMP_RANGE limits each axis to +-kWpadStickRange
//   (58), the range the game divides by;
// - the pointer camera sees 1024 x 768; infrared objects are in its coordinates.
//
// Main thread (the game's input update); the sources take their samples on it too.

#include <cstdint>

// WPADProbe's results.
inline constexpr int32_t WPAD_ERR_NONE = 0;
inline constexpr int32_t WPAD_ERR_NO_CONTROLLER = -1;
inline constexpr int32_t WPAD_ERR_BUSY = -2;
inline constexpr int32_t WPAD_ERR_TRANSFER = -3;

// Extension types WPADProbe reports.
inline constexpr uint32_t WPAD_DEV_NONE = 0;
inline constexpr uint32_t WPAD_DEV_NUNCHUK = 1;
inline constexpr uint32_t WPAD_DEV_CLASSIC = 2;
inline constexpr uint32_t WPAD_DEV_NOT_FOUND = 255;  // the extension is still being identified

inline constexpr int32_t WPAD_MAX_CONTROLLERS = 4;
inline constexpr int32_t WPAD_DPD_MAX_OBJECTS = 4;

// The remote's buttons in the raw status (Kestrel's bit values).
inline constexpr uint16_t WPAD_BUTTON_LEFT = 0x0001;
inline constexpr uint16_t WPAD_BUTTON_RIGHT = 0x0002;
inline constexpr uint16_t WPAD_BUTTON_DOWN = 0x0004;
inline constexpr uint16_t WPAD_BUTTON_UP = 0x0008;
inline constexpr uint16_t WPAD_BUTTON_PLUS = 0x0010;
inline constexpr uint16_t WPAD_BUTTON_2 = 0x0100;
inline constexpr uint16_t WPAD_BUTTON_1 = 0x0200;
inline constexpr uint16_t WPAD_BUTTON_B = 0x0400;
inline constexpr uint16_t WPAD_BUTTON_A = 0x0800;
inline constexpr uint16_t WPAD_BUTTON_MINUS = 0x1000;
inline constexpr uint16_t WPAD_BUTTON_Z = 0x2000;  // the Nunchuk's
inline constexpr uint16_t WPAD_BUTTON_C = 0x4000;  // the Nunchuk's
inline constexpr uint16_t WPAD_BUTTON_HOME = 0x8000;

// The Classic Controller's HOME button in its status.
inline constexpr uint16_t WPAD_CL_BUTTON_HOME = 0x0800;

inline constexpr int32_t kWpadCountsPerG = 100;
inline constexpr int32_t kWpadStickRange = 58;
inline constexpr int32_t kWpadCameraWidth = 1024;
inline constexpr int32_t kWpadCameraHeight = 768;

// One infrared object the pointer camera sees; size 0 marks an empty slot.
struct DPDObject {
  int16_t x = 0;
  int16_t y = 0;
  uint16_t size = 0;
  uint8_t traceId = 0;
};

// The raw status of a remote with a Nunchuk.
struct WPADFSStatus {
  uint16_t button = 0;
  int16_t accX = 0, accY = 0, accZ = 0;
  DPDObject obj[WPAD_DPD_MAX_OBJECTS];
  uint8_t dev = WPAD_DEV_NONE;  // extension type
  int8_t err = WPAD_ERR_NONE;
  int16_t fsAccX = 0, fsAccY = 0, fsAccZ = 0;  // the Nunchuk's acceleration
  int8_t fsStickX = 0, fsStickY = 0;
};

// The raw status of a remote with a Classic Controller.
struct WPADCLStatus {
  uint16_t button = 0;  // the remote's buttons
  int16_t accX = 0, accY = 0, accZ = 0;
  DPDObject obj[WPAD_DPD_MAX_OBJECTS];
  uint8_t dev = WPAD_DEV_NONE;
  int8_t err = WPAD_ERR_NONE;
  uint16_t clButton = 0;  // the Classic Controller's buttons
};

// Memory the library takes for its channels: an allocator returns a block or null,
// the release reports success.
using WPADAlloc = void* (*)(uint32_t size);
using WPADFree = uint8_t (*)(void* block);

// WPADClampStick's mode: each axis limited to +-kWpadStickRange.
inline constexpr uint32_t WPAD_STICK_CLAMP_RANGE = 2;

// WPADControlMotor's commands.
inline constexpr uint32_t WPAD_MOTOR_STOP = 0;
inline constexpr uint32_t WPAD_MOTOR_RUMBLE = 1;

// Takes a fresh sample of the channel. WPAD_ERR_NONE with the extension type when a
// remote answers, WPAD_ERR_NO_CONTROLLER when none does (type WPAD_DEV_NONE). A
// channel outside 0 to 3 has no controller.
int32_t WPADProbe(int32_t channel, uint32_t* type);
// The status of the last probe; err is the probe's result (the rest is zero without
// a controller). The pointer objects are empty while the pointer camera is off.
void WPADRead(int32_t channel, WPADFSStatus* status);
// The same for a remote with a Classic Controller; err is WPAD_ERR_NO_CONTROLLER
// unless the extension is one.
void WPADReadClassic(int32_t channel, WPADCLStatus* status);
void WPADClampStick(int32_t channel, WPADFSStatus* status, uint32_t mode);
void WPADControlMotor(int32_t channel, uint32_t command);
bool WPADIsDpdEnabled(int32_t channel);
// Kestrel's own: whether the last probe found a key or button of the host held that
// works neither the remote's buttons nor its stick (a key the key map leaves unbound,
// a game controller's spare button). No remote's part gives it, so play never sees
// it; a wait for any input ends on it. False without a remote on the channel.
bool WPADIsOtherKeyHeld(int32_t channel);
// Installs the allocator the library takes its channel memory from (KPADInit uses it).
void WPADRegisterAllocator(WPADAlloc alloc, WPADFree release);
