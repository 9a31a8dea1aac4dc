/*
 * Turns controller states into the button and pointer events the movies read. FeedControllers runs
 * the path for each channel: StagePointer places the pointer, ButtonWord reduces the buttons and
 * stick to one word, and QueueChanges compares that word with the last one and queues the
 * differences. The remembered words and pointers are kept by channel, while the events carry an id
 * made from the port.
 */
#include "ui/frontend/CVyxPadInput.h"

#include <algorithm>

#include "input/CInputManager.h"
#include "input/SInputState.h"
#include "render/CScreen.h"
#include "vui/Vyx.h"

namespace {

constexpr int32_t kStageWidth = 854;
constexpr float kPointerWidth = 1024.0f;
constexpr float kPointerHeight = 768.0f;

struct PadBit {
  uint32_t bit;
  int32_t type;
};

// The table order is the order of events within a frame: A and up pressed together queue 302
// before 14.
constexpr PadBit kPadQueueOrder[] = {
    {CVyxPadInput::kA, 302},     {CVyxPadInput::kUp, 14},     {CVyxPadInput::kDown, 15},
    {CVyxPadInput::kLeft, 1},    {CVyxPadInput::kRight, 2},   {CVyxPadInput::kMinus, 306},
    {CVyxPadInput::kTwo, 308},   {CVyxPadInput::kOne, 309},   {CVyxPadInput::kPlus, 301},
    {CVyxPadInput::kB, 303},     {CVyxPadInput::kC, 304},     {CVyxPadInput::kZ, 305},
};

uint32_t s_previousWords[CVyxPadInput::kChannels] = {};
struct PadPointer {
  // False until a position was sent, so that a first position of 0, 0 still counts as a change.
  bool known = false;
  int32_t x = 0;
  int32_t y = 0;
};
PadPointer s_previousPointers[CVyxPadInput::kChannels];

// A stick byte as 1.0 at byte 1 (left, or up) down to -1.0 at byte 255.
float PadStickValue(uint8_t b) { return -((static_cast<float>(b) - 1.0f) / 127.0f - 1.0f); }

}  // namespace

uint32_t CVyxPadInput::ButtonWord(const SInputState* state) {
  if (state == nullptr) return 0;
  const uint16_t buttons = state->buttons;
  // Byte 128 gives 0. Against the limits below, bytes up to 64 count as left or up and bytes from
  // 192 as right or down.
  const float stickX = PadStickValue(state->analog[kAnalogStickX]);
  const float stickY = PadStickValue(state->analog[kAnalogStickY]);
  uint32_t word = 0;
  // Stick and pad share one bit, so letting go of one while the other still holds the direction
  // queues no release.
  if (stickY > 0.5f || (buttons & kButtonPadUp)) word |= kUp;
  if (stickY < -0.5f || (buttons & kButtonPadDown)) word |= kDown;
  if (stickX > 0.5f || (buttons & kButtonPadLeft)) word |= kLeft;
  if (stickX < -0.5f || (buttons & kButtonPadRight)) word |= kRight;
  if (buttons & kButtonA) word |= kA;
  if (buttons & kButtonZ) word |= kZ;
  if (buttons & kButtonC) word |= kC;
  if (buttons & kButtonB) word |= kB;
  if (buttons & kButtonPlus) word |= kPlus;
  if (buttons & kButtonMinus) word |= kMinus;
  if (buttons & kButton2) word |= kTwo;
  if (buttons & kButton1) word |= kOne;
  return word;
}

int32_t CVyxPadInput::ControllerOfPort(int32_t port) { return port >= 0 && port < kChannels ? port + 2 : 2; }

void CVyxPadInput::QueueChanges(uint32_t previous, uint32_t word, int32_t controller) {
  // With previous 0x11 and word 0x12, A stays held, pressed is 0x2 and released is 0x1: the
  // release of 14 is queued, then the press of 15.
  const uint32_t pressed = word & ~previous;
  const uint32_t released = previous & ~word;
  for (const PadBit& b : kPadQueueOrder) {
    if (pressed & b.bit) {
      VyxAddToInputQueue(b.type, 0, controller);
    } else if ((released & b.bit) && b.bit != kPlus) {
      VyxAddToInputQueue(b.type, 1, controller);
    }
  }
}

bool CVyxPadInput::StagePointer(const SInputState* state, int32_t width, int32_t height, int32_t& x, int32_t& y) {
  if (state == nullptr) return false;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // A screen 640 wide starts 107 pixels into the stage, so x stays within 107 to 747 and a pointer
  // at 512 lands on 427, the stage's middle.
  const float left = static_cast<float>(kStageWidth - width) / 2.0f;
  const float sx = std::clamp(state->pointer[0] / kPointerWidth * w + left, left, left + w);
  const float sy = std::clamp(state->pointer[1] / kPointerHeight * h, 0.0f, h);
  x = static_cast<int32_t>(sx);
  y = static_cast<int32_t>(sy);
  return true;
}

void CVyxPadInput::FeedControllers() {
  const CDeviceManager& devices = g_inputMgr.GetDeviceManager();
  for (int32_t channel = 0; channel < kChannels; ++channel) {
    const int8_t port = devices.GetPortNum(static_cast<uint8_t>(channel));
    // A skipped channel keeps its last word, so its next button changes are measured from the last
    // frame in which its port was active.
    if (port < 0 || !CInputManager::IsActive(port)) continue;
    const SInputState* state = devices.GetDeviceState(static_cast<uint8_t>(channel));
    const int32_t controller = ControllerOfPort(port);
    int32_t x = 0, y = 0;
    PadPointer& last = s_previousPointers[channel];
    // Positions are compared as whole stage pixels, so movement smaller than a pixel sends
    // nothing. Without a state the pointer is left alone, but the word below becomes 0.
    if (StagePointer(state, CScreen::m_sWidth, CScreen::m_sHeight, x, y) && (!last.known || x != last.x || y != last.y)) {
      VyxSetWandPosition(x, y, controller);
      last = PadPointer{true, x, y};
    }
    const uint32_t word = ButtonWord(state);
    QueueChanges(s_previousWords[channel], word, controller);
    s_previousWords[channel] = word;
  }
}

// Queues no releases for buttons held at the time; it only clears the memory the next frame
// compares with.
void CVyxPadInput::Reset() {
  std::fill(std::begin(s_previousWords), std::end(s_previousWords), 0u);
  std::fill(std::begin(s_previousPointers), std::end(s_previousPointers), PadPointer{});
}
