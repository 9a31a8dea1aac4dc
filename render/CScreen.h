#pragma once
// The screen: the one object that owns the console's video output. CScreen is the
// base; it publishes, as class statics, the screen size, the title-safe mapping of
// the 2D layer and the length of a video frame in game ticks, and paces frames on
// the vertical retrace. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "render/CColor.h"

class CCamera;
class CDrawContext;
class CViewport;

enum EScreenWidth : int32_t { SCREEN_WIDTH_640 = 640 };
// Stored only; the values are those the start-up passes.
enum EFrameFormat : int32_t {};
enum EDepthFormat : int32_t {};

class CScreen {
 public:
  constexpr CScreen(EScreenWidth width, EFrameFormat frameFormat, EDepthFormat depthFormat)
      : m_width(width), m_frameFormat(frameFormat), m_depthFormat(depthFormat) {}
  virtual ~CScreen();

  // Start-up calls it before SetCurrent; there is nothing to do.
  static void Init() {}
  // Makes this screen current and publishes its size.
  virtual void SetCurrent();
  // Asks for the drawn frame to be shown: from the first Flip on, every Wait paces
  // and swaps (the request is never withdrawn).
  virtual void Flip();
  // Ends a frame; returns the number of retraces since the previous Wait, at least 1.
  virtual int Wait();
  virtual void SetClear(bool clear) { m_clear = clear; }
  virtual bool GetClear() const { return m_clear; }
  virtual void SetClearColor(const CColor& color) { m_clearColor = color; }
  virtual const CColor& GetClearColor() const { return m_clearColor; }
  // A screen without video output has no graphics objects to give back, no 2D draw
  // context and makes no draw contexts; DeleteDrawContext only destroys the context.
  virtual void Shutdown() {}
  virtual CDrawContext* GetOrthographicDrawContext() const { return nullptr; }
  virtual CDrawContext* NewDrawContext(const CCamera&, const CViewport&) { return nullptr; }
  virtual CDrawContext* NewTextureContext(const CCamera&, const CViewport&) { return nullptr; }
  virtual void DeleteDrawContext(CDrawContext* drawContext);
  // View (pixel) to screen (GPU window) space, row vectors: diagonal (w/2, -h/2,
  // -D/32, 1) and position row (2048, 2048, D/32, 1), with w/2 and h/2 in integer
  // division and D the depth maximum. Built on first use, never rebuilt.
  virtual const CMatrix& GetTMViewToScreen() const;
  // Nothing to clear or capture on this screen.
  virtual void Clear() {}
  virtual int CaptureCB() { return 0; }

  // The largest depth value of the depth format: 0x7FFF, 0x7FFFFF or 0x7FFFFFFF for
  // formats 0, 1 and 2, 0 for any other.
  uint32_t GetDepthBufferMax() const;
  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  EFrameFormat GetFrameFormat() const { return m_frameFormat; }

  // Restarts the frame timer after a long pause (a load), so that the next frame
  // counts one retrace.
  static void ResetTimer();
  // Reads the retrace count into m_sFrameNum and returns it.
  static uint32_t GetVSyncs();
  static bool IsScreenshotActive() { return false; }

  // The video timing of a TV format as the console loader reports it (EURGB60 folded
  // to PAL): PAL frames are 1/50 s, 1.1988 ticks of 1/59.94 s, on a 512 x 528 screen.
  void SetVideoTiming(uint32_t loaderTvFormat);
  // The title-safe scale and offset of the 2D layer for this screen's size.
  void SetTitleSafeMapping() const;

  // Tests: forget every Flip, so that Wait stops pacing again.
  static void ForgetFlipForTests();

  static CScreen* m_spScreen;
  static int32_t m_sWidth;
  static int32_t m_sHeight;
  static float m_sWidthScale;
  static float m_sHeightScale;
  static float m_2dXScale;
  static float m_2dYScale;
  static float m_2dXDisp;
  static float m_2dYDisp;
  // Video frames per second, seconds per frame, and game ticks (1/59.94 s) per frame.
  static float m_sTickPerSecond;
  static float m_sTickPerSecondInv;
  static float m_sTickValue;
  // Retraces per presented frame: 2 in a level, 1 while the HOME menu shows.
  static int32_t m_VblanksToWait;
  // The retrace count last read.
  static uint32_t m_sFrameNum;
  // 0: 60 Hz; 1: PAL 50 Hz.
  static int32_t m_sVideoMode;

 protected:
  int CountRetracesSinceLastWait();
  // True when a frame has been flipped and the retraces were waited for.
  bool WaitForRetraces();

 private:
  CColor m_clearColor{0, 0, 0, 255};
  int32_t m_width = 0;
  int32_t m_height = 448;
  EFrameFormat m_frameFormat;
  EDepthFormat m_depthFormat;
  bool m_clear = true;
  mutable CMatrix m_viewToScreen{true};
  mutable bool m_viewToScreenBuilt = false;
};

// Render frames begun and still open.
extern int32_t g_beginEndNestLevel;
