/*
 * Publishes the current screen's size and 2D mapping as statics and paces frames by counting
 * vertical retraces. WaitForRetraces reads the count into m_sFrameNum, then
 * CountRetracesSinceLastWait turns it into a frame length and starts the next interval.
 * SetVideoTiming can change the size, so it has to run before the methods that read it.
 */
#include "render/CScreen.h"

#include <cmath>

#include "core/GameTicks.h"
#include "platform/vi/VI.h"
#include "render/CDrawContext.h"

CScreen* CScreen::m_spScreen = nullptr;
int32_t CScreen::m_sWidth = 0;
int32_t CScreen::m_sHeight = 0;
float CScreen::m_sWidthScale = 0.0f;
float CScreen::m_sHeightScale = 0.0f;
float CScreen::m_2dXScale = 1.0f;
float CScreen::m_2dYScale = 1.0f;
float CScreen::m_2dXDisp = 0.0f;
float CScreen::m_2dYDisp = 0.0f;
float CScreen::m_sTickPerSecond = kTicksPerSecond;
float CScreen::m_sTickPerSecondInv = kSecondsPerTick;
float CScreen::m_sTickValue = 1.0f;
int32_t CScreen::m_VblanksToWait = 1;
uint32_t CScreen::m_sFrameNum = 0;
int32_t CScreen::m_sVideoMode = 0;
int32_t g_beginEndNestLevel = 0;

namespace {

CScreen* s_previousScreen = nullptr;  // current before the last switch
uint32_t s_waitFrameNum = 0;          // retrace count at the last Wait
bool s_swap = false;                  // set by the first Flip

}  // namespace

CScreen::~CScreen() {
  // Only one earlier screen is remembered. Destroying the current one brings it back; destroying
  // the remembered one clears it, so no dangling pointer is restored later.
  if (m_spScreen == this) {
    m_spScreen = s_previousScreen;
    s_previousScreen = nullptr;
  } else if (s_previousScreen == this) {
    s_previousScreen = nullptr;
  }
}

void CScreen::SetCurrent() {
  m_sWidth = m_width;
  m_sHeight = m_height;
  m_sWidthScale = static_cast<float>(m_width) / 640.0f;
  m_sHeightScale = static_cast<float>(m_height) / 448.0f;
  // A repeated call only refreshes the sizes. Without this test the screen would be remembered as
  // its own predecessor.
  if (m_spScreen != this) {
    s_previousScreen = m_spScreen;
    m_spScreen = this;
  }
}

void CScreen::Flip() { s_swap = true; }

// The base screen has no video output to pace: it only counts.
int CScreen::Wait() { return CountRetracesSinceLastWait(); }

uint32_t CScreen::GetDepthBufferMax() const {
  switch (static_cast<int32_t>(m_depthFormat)) {
    case 0: return 0x7FFF;
    case 1: return 0x7FFFFF;
    case 2: return 0x7FFFFFFF;
    default: return 0;
  }
}

const CMatrix& CScreen::GetTMViewToScreen() const {
  // Size and depth format are read only on the first call, so a later SetVideoTiming does not
  // reach the matrix.
  if (m_viewToScreenBuilt) return m_viewToScreen;
  const float depth = static_cast<float>(GetDepthBufferMax()) / 32.0f;
  m_viewToScreen = CMatrix(true);
  m_viewToScreen.m[0][0] = static_cast<float>(m_width / 2);
  m_viewToScreen.m[1][1] = -static_cast<float>(m_height / 2);
  m_viewToScreen.m[2][2] = -depth;
  m_viewToScreen.m[3][0] = 2048.0f;
  m_viewToScreen.m[3][1] = 2048.0f;
  m_viewToScreen.m[3][2] = depth;
  m_viewToScreenBuilt = true;
  return m_viewToScreen;
}

void CScreen::ResetTimer() {
  const uint32_t count = VIGetRetraceCount();
  s_waitFrameNum = count;
  // One ahead of the last wait, so a count taken before the next read gives 1 however long the
  // pause was.
  m_sFrameNum = count + 1;
}

uint32_t CScreen::GetVSyncs() {
  m_sFrameNum = VIGetRetraceCount();
  return m_sFrameNum;
}

void CScreen::SetVideoTiming(uint32_t loaderTvFormat) {
  if (loaderTvFormat != VI_PAL) return;
  m_width = 512;
  m_height = 528;
  m_sTickPerSecond = 50.0f;
  m_sTickPerSecondInv = 0.02f;
  m_sTickValue = 1.1988f;
  m_sVideoMode = 1;
}

// Single precision throughout, so the offsets come out as whole pixels (22 and 24
// on 640 x 448, 18 and 28 on 512 x 528).
void CScreen::SetTitleSafeMapping() const {
  const float width = static_cast<float>(m_width);
  const float height = static_cast<float>(m_height);
  const float mx = 0.03515625f * width;
  const float my = 0.0541667f * height;
  const float left = std::trunc(mx);
  const float right = std::trunc(width - mx);
  const float top = std::trunc(my);
  const float bottom = std::trunc(height - my);
  // On a width of 640, mx is 22.5, so left is 22 and right 617; the scale becomes 595/640 and the
  // offset 617 - 595 = 22.
  m_2dXScale = (right - left) / width;
  m_2dYScale = (bottom - top) / height;
  m_2dXDisp = right - width * m_2dXScale;
  m_2dYDisp = bottom - height * m_2dYScale;
}

void CScreen::ForgetFlipForTests() { s_swap = false; }

void CScreen::DeleteDrawContext(CDrawContext* drawContext) { delete drawContext; }

// Once a frame has been flipped: waits, reading the retrace count, until
// m_VblanksToWait retraces have passed since the last Wait (at once when the frame
// took longer).
bool CScreen::WaitForRetraces() {
  if (!s_swap) return false;
  // A negative setting becomes 0, no wait; cast directly it would turn into a huge unsigned count.
  const uint32_t needed = m_VblanksToWait > 0 ? static_cast<uint32_t>(m_VblanksToWait) : 0;
  m_sFrameNum = VIGetRetraceCount();
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFF to 1 is 2 retraces.
  while (m_sFrameNum - s_waitFrameNum < needed) {
    VIWaitForRetrace();
    m_sFrameNum = VIGetRetraceCount();
  }
  return true;
}

// Relies on the last value read into m_sFrameNum and does not read the counter itself; two calls
// with no read between differ by 0, which is returned as 1.
int CScreen::CountRetracesSinceLastWait() {
  const int result = static_cast<int>(m_sFrameNum - s_waitFrameNum);
  s_waitFrameNum = m_sFrameNum;
  return result < 1 ? 1 : result;
}
