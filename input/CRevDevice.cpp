// Reading a remote: the status through the remote library, the buttons and stick into
// the game's device state, and the pointer rebuilt from the infrared dots.

#include "input/CRevDevice.h"

#include <cstring>

#include "input/ChannelConnection.h"
#include "input/TruncateClamped.h"
#include "input/DirectionDetection.h"
#include "platform/wpad/KPAD.h"

// GetRevolutionData brings a remote's pointer camera in line with this setting at its next
// successful probe.
bool CRevDevice::sm_bDPDsEnabled = true;
// Shared by all remotes. An update can raise it but does not lower it, so a remote without HOME
// pressed cannot wipe out another's press.
bool CRevDevice::sm_bAnyRemoteHoldsHome = false;

namespace {

constexpr int32_t kCameraWidth = kWpadCameraWidth;
constexpr int32_t kCameraHeight = kWpadCameraHeight;
constexpr float kStickRange = static_cast<float>(kWpadStickRange);

// The remote's raw buttons and the game's bit and analog byte for each.
struct ButtonTranslation {
  uint16_t raw;
  uint16_t game;
  uint8_t analog;
};
// These tables are read in both directions, by Translate and by the reverse lookups below, so a
// changed row changes both.
constexpr ButtonTranslation kRemoteButtons[] = {
    {WPAD_BUTTON_A, kButtonA, kAnalogA}, {WPAD_BUTTON_B, kButtonB, kAnalogB},
    {WPAD_BUTTON_1, kButton1, kAnalog1}, {WPAD_BUTTON_2, kButton2, kAnalog2},
};
constexpr ButtonTranslation kNunchukButtons[] = {{WPAD_BUTTON_C, kButtonC, kAnalogC},
                                                 {WPAD_BUTTON_Z, kButtonZ, kAnalogZ}};
constexpr ButtonTranslation kPadButtons[] = {
    {WPAD_BUTTON_UP, kButtonPadUp, kAnalogPadUp},         {WPAD_BUTTON_DOWN, kButtonPadDown, kAnalogPadDown},
    {WPAD_BUTTON_LEFT, kButtonPadLeft, kAnalogPadLeft},   {WPAD_BUTTON_RIGHT, kButtonPadRight, kAnalogPadRight},
    {WPAD_BUTTON_PLUS, kButtonPlus, kAnalogPlus},         {WPAD_BUTTON_MINUS, kButtonMinus, kAnalogMinus},
    {WPAD_BUTTON_HOME, kButtonHome, kAnalogHome},
};

// Only adds button bits, so the caller must clear the buttons first; the analog byte is written
// either way.
void Translate(SInputState& state, const ButtonTranslation& t, bool held) {
  if (held) state.buttons = static_cast<uint16_t>(state.buttons | t.game);
  state.analog[t.analog] = held ? 255 : 0;
}

// A stick value (-58..58) as its analog byte: 1 to 255 about 128.
uint8_t StickByte(float unit) { return static_cast<uint8_t>(TruncateClamped(1.0f + 127.0f * (1.0f + unit), 0, 255)); }

// Widened to 64 bits before multiplying, so the squares cannot overflow.
int64_t Squared(int32_t dx, int32_t dy) { return int64_t{dx} * dx + int64_t{dy} * dy; }

// On the camera's image, with only the horizontal coordinate clamped first.
bool OnSensor(int32_t x, int32_t y) {
  x = x < 0 ? 0 : x > kCameraWidth ? kCameraWidth : x;
  return x >= 0 && x <= kCameraWidth && y >= 0 && y <= kCameraHeight;
}

}  // namespace

// Accepts a mask of several game buttons and joins their raw bits; bits in none of the tables are
// dropped.
uint16_t CRevDevice::RemoteButtonsOf(uint16_t gameButtons) {
  uint16_t raw = 0;
  const auto add = [&](const auto& translations) {
    for (const ButtonTranslation& t : translations) {
      if ((gameButtons & t.game) != 0) raw = static_cast<uint16_t>(raw | t.raw);
    }
  };
  add(kRemoteButtons);
  add(kNunchukButtons);
  add(kPadButtons);
  return raw;
}

// Gives 0 for an analog index that belongs to no button.
uint16_t CRevDevice::RemoteButtonOfAnalog(uint8_t analog) {
  uint16_t raw = 0;
  const auto find = [&](const auto& translations) {
    for (const ButtonTranslation& t : translations) {
      if (t.analog == analog) raw = t.raw;
    }
  };
  find(kRemoteButtons);
  find(kNunchukButtons);
  find(kPadButtons);
  return raw;
}

void CRevDevice::Reset() {
  m_state.buttons = 0;
  std::memset(m_state.analog, 0, sizeof m_state.analog);
  m_status = WPADFSStatus{};
  m_pointer[0] = m_pointer[1] = 0.0f;
  m_previousPointer[0] = m_previousPointer[1] = 0.0f;
  m_state.pointer[0] = m_state.pointer[1] = 0.0f;
  std::memcpy(m_eventTable, masterEventTable.data(), sizeof m_eventTable);
  ResetRumbleLimit();
}

void CRevDevice::ResetRumbleLimit() {
  m_tooLong = false;
  m_wasVibrating = false;
  m_continuousTime = 0.0f;
  m_gapTime = 0.0f;
  m_coolDownTime = 0.0f;
}

// On a failed probe it returns before reading, so buttons, stick and dots keep their last values
// in the status. The accelerations are cleared first and therefore read 0 in that case. The probe
// result goes back to the caller, which needs it to judge the extension.
int32_t CRevDevice::GetRevolutionData(WPADFSStatus* status) {
  status->accX = status->accY = status->accZ = 0;
  status->fsAccX = status->fsAccY = status->fsAccZ = 0;
  uint32_t type = WPAD_DEV_NONE;
  const int32_t probe = WPADProbe(m_channel, &type);
  if (probe != WPAD_ERR_NONE) return probe;
  const bool remoteDpd = WPADIsDpdEnabled(m_channel);
  if (sm_bDPDsEnabled && !remoteDpd) KPADEnableDPD(m_channel);
  if (!sm_bDPDsEnabled && remoteDpd) KPADDisableDPD(m_channel);
  KPADStatus sample;
  // The sample is used only when the read delivered one; otherwise it holds nothing to detect a
  // direction from.
  if (KPADRead(m_channel, &sample, 1) > 0) updateDirectionDetection(m_channel, sample);
  WPADRead(m_channel, status);
  // Works on the status in place, so it has to follow the read and come before TranslateButtons
  // scales the stick.
  WPADClampStick(m_channel, status, WPAD_STICK_CLAMP_RANGE);
  return probe;
}

// The order matters: the dots must be pushed before averaging, which starts from the newest
// pointer sample. Without a channel the whole state stays as it was.
void CRevDevice::Update() {
  if (m_channel < 0) return;
  const int32_t probe = GetRevolutionData(&m_status);
  m_state.objectCount = 0;
  for (const DPDObject& object : m_status.obj) {
    // The first empty object ends the list; PushDpd relies on the same packing.
    if (object.size == 0) break;
    m_state.objects[m_state.objectCount++] = SInputPoint{object.x, object.y};
  }
  PushDpd(m_status.obj);
  AveragePointer();
  TranslateButtons(probe);
  const int16_t accelerations[6] = {m_status.accX,   m_status.accY,   m_status.accZ,
                                    m_status.fsAccX, m_status.fsAccY, m_status.fsAccZ};
  for (int i = 0; i < 6; ++i) m_state.accelerations[i] = accelerations[i];
}

void CRevDevice::AveragePointer() {
  m_previousPointer[0] = m_pointer[0];
  m_previousPointer[1] = m_pointer[1];
  // The newest sample and the two before it (also before three exist).
  float sumX = 0.0f, sumY = 0.0f;
  for (int back = 0; back < 3; ++back) {
    // Adding kHistory keeps the index from going negative: with the newest sample at 0, the one
    // two back is at kHistory - 2.
    const SInputPoint& sample = m_pointerHistory[(m_pointerIndex - back + kHistory) % kHistory];
    sumX += static_cast<float>(sample.x);
    sumY += static_cast<float>(sample.y);
  }
  m_pointer[0] = m_state.pointer[0] = sumX / 3.0f;
  m_pointer[1] = m_state.pointer[1] = sumY / 3.0f;
}

void CRevDevice::TranslateButtons(int32_t probe) {
  const uint16_t raw = m_status.button;
  m_state.buttons = 0;
  for (const ButtonTranslation& t : kRemoteButtons) Translate(m_state, t, (raw & t.raw) != 0);
  // The stick: right and up positive, each byte 1 to 255 about 128, the vertical one
  // inverted (1 up).
  m_state.analog[kAnalogStickX] = StickByte(static_cast<float>(m_status.fsStickX) / kStickRange);
  // A stick halfway up gives a unit of -0.5 and so 1 + 127 * 0.5 = 64.5 before conversion to a
  // byte.
  m_state.analog[kAnalogStickY] = StickByte(-static_cast<float>(m_status.fsStickY) / kStickRange);
  m_state.analog[kAnalogSecondStickX] = 0;
  m_state.analog[kAnalogSecondStickY] = 0;
  // The probe is tested as well because after a failed one the status still describes the last
  // read. Without a Nunchuk, C and Z are written as released.
  const bool nunchuk = m_status.err == WPAD_ERR_NONE && probe == WPAD_ERR_NONE && m_status.dev == WPAD_DEV_NUNCHUK;
  for (const ButtonTranslation& t : kNunchukButtons) Translate(m_state, t, nunchuk && (raw & t.raw) != 0);
  for (const ButtonTranslation& t : kPadButtons) Translate(m_state, t, (raw & t.raw) != 0);
  if (raw & WPAD_BUTTON_HOME) sm_bAnyRemoteHoldsHome = true;
  // A Classic Controller reports HOME in its own button word, so it is fetched separately; its
  // other buttons are not used here.
  if (m_status.dev == WPAD_DEV_CLASSIC) {
    WPADCLStatus classic;
    WPADReadClassic(m_channel, &classic);
    if (classic.err == WPAD_ERR_NONE && probe == WPAD_ERR_NONE && (classic.clButton & WPAD_CL_BUTTON_HOME)) {
      m_state.buttons = static_cast<uint16_t>(m_state.buttons | kButtonHome);
      m_state.analog[kAnalogHome] = 255;
    }
  }
}

// Turns the dots seen into a pair, completing it from history when one or both are missing, and
// stores the pair and its midpoint. Each call adds exactly one entry to both histories, which
// AveragePointer and later calls build on.
void CRevDevice::PushDpd(const DPDObject* objects) {
  int32_t x[2] = {0, 0}, y[2] = {0, 0};
  int seen = 0;
  while (seen < 2 && objects[seen].size != 0) {
    // Both axes are mirrored: a dot at the camera's 0, 0 ends up at the full width and height.
    x[seen] = kCameraWidth - objects[seen].x;
    y[seen] = kCameraHeight - objects[seen].y;
    ++seen;
  }
  const DotPair last = GetNewestDotPair();
  DotPair pair{};
  if (seen == 2) {
    pair = DotPair{x[0], y[0], x[1], y[1]};
  } else if (seen == 0) {
    const DotPair older = m_dotHistory[(m_dotIndex - 5 + kHistory) % kHistory];
    // With no dot, each coordinate moves on by about a tenth of its change over the last five
    // entries: from 80 to 100 gives 10 / 5 = 2, so 102. Changes below 10 add nothing, because the
    // division drops the remainder.
    const auto extrapolate = [](int32_t c, int32_t c5) { return c + static_cast<int32_t>(0.5 * (c - c5)) / 5; };
    pair = DotPair{extrapolate(last.x0, older.x0), extrapolate(last.y0, older.y0), extrapolate(last.x1, older.x1),
                   extrapolate(last.y1, older.y1)};
  } else {
    // One dot: its partner lies the last pair's span away, on one side or the other.
    const int32_t sx = last.x1 - last.x0, sy = last.y1 - last.y0;
    const int32_t ax = x[0] + sx, ay = y[0] + sy;  // the seen dot is the first
    const int32_t bx = x[0] - sx, by = y[0] - sy;  // the seen dot is the second
    const DotPair asFirst{x[0], y[0], ax, ay};
    const DotPair asSecond{bx, by, x[0], y[0]};
    // One dot is most likely alone because its partner left the image, so the reading that puts
    // the partner outside is taken at once.
    if (!OnSensor(ax, ay)) {
      pair = asFirst;
    } else if (!OnSensor(bx, by)) {
      pair = asSecond;
    } else {
      // Both partners would be visible, so the reading closer to the last pair wins. If that was
      // 400 and 600 at equal height and the dot is at 620, reading it as first gives 620 and 820,
      // a distance of 96800; as second, 420 and 620 give 800 and win.
      const int64_t first = Squared(x[0] - last.x0, y[0] - last.y0) + Squared(ax - last.x1, ay - last.y1);
      const int64_t second = Squared(bx - last.x0, by - last.y0) + Squared(x[0] - last.x1, y[0] - last.y1);
      pair = first < second ? asFirst : asSecond;
    }
  }
  // Advanced before storing, so the index points at the newest entry between calls.
  m_dotIndex = (m_dotIndex + 1) % kHistory;
  m_dotHistory[m_dotIndex] = pair;
  if (m_dotCount < kHistory) ++m_dotCount;
  m_pointerIndex = (m_pointerIndex + 1) % kHistory;
  m_pointerHistory[m_pointerIndex] = SInputPoint{pair.x0 + (pair.x1 - pair.x0) / 2, pair.y0 + (pair.y1 - pair.y0) / 2};
  if (m_pointerCount < kHistory) ++m_pointerCount;
}

// The debounced answer changes only when the recorded probes add up to 8 or to 0; a sum between,
// such as 5, keeps the previous one, so a brief dropout does not count as a disconnection. The
// direct answer probes now and falls back on the stored one while the channel is busy.
bool CRevDevice::IsSupported(int32_t channel, bool debounced) {
  if (channel < 0 || channel >= kNumChannels) return false;
  ChannelConnection& connection = g_channelConnections[channel];
  if (debounced) {
    int found = 0;
    for (uint8_t probe : connection.probes) found += probe;
    if (found == 8) connection.supported = true;
    if (found == 0) connection.supported = false;
    return connection.supported;
  }
  uint32_t type = WPAD_DEV_NONE;
  const int32_t probe = WPADProbe(channel, &type);
  if (probe == WPAD_ERR_BUSY) return connection.supported;
  return probe != WPAD_ERR_NO_CONTROLLER && probe != WPAD_ERR_TRANSFER;
}

// True for a remote that answers with anything but a Nunchuk, a bare one included. An extension
// type of not found does not count as missing, and a busy channel gives the stored answer.
bool CRevDevice::IsMissingNunchuk(int32_t channel) {
  if (channel < 0 || channel >= kNumChannels) return false;
  ChannelConnection& connection = g_channelConnections[channel];
  uint32_t type = WPAD_DEV_NONE;
  const int32_t probe = WPADProbe(channel, &type);
  if (probe == WPAD_ERR_BUSY) return connection.nunchukMissing;
  if (probe != WPAD_ERR_NONE) return false;
  return type != WPAD_DEV_NUNCHUK && type != WPAD_DEV_NOT_FOUND;
}
