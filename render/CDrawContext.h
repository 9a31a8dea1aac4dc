#pragma once
// The per-view object every 3D view is drawn through. It keeps the view's camera,
// viewport and screen with the matrices derived from them, a pool of 512 draw
// commands and 38 render bins. Drawables take an empty command, fill it and file it
// into a bin; the scene's draw then runs the bins in index order, each non-empty
// bin bracketed by its optional init and cleanup callbacks. Main thread only.
//
// Matrices use row vectors (p' = p x M). The pool is allocated once; filing and
// resetting never allocate.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "render/CShadowDC.h"

class CCamera;
class CFog;
class CLight;
class CProjector;
class CScreen;
class CViewport;
namespace ZQGL {
class TAR;
}

// The bin a command is filed into, 0 to 37; lower bins run first.
enum ERenderBins : int32_t {};

class CDrawContext {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kRenderBinCount = 38;
  static constexpr int kCommandPoolSize = 512;
  static constexpr int kShadowSlotCount = 5;
  static constexpr int kVisibleListSize = 128;  // entries of the scene's visible lists

  // Called with the context and the first of the command's four argument words.
  using ExecuteFunction = void (*)(CDrawContext* context, uint32_t* arguments);
  using BinCallback = void (*)(void* argument);

  // 0: all bins; 1: bin 0 only.
  enum ECommandType : int32_t { COMMANDS_ALL_BINS = 0, COMMANDS_FIRST_BIN = 1 };

  struct DrawCommandElement {
    uint8_t data[64];     // the drawable's own; the context never reads or clears it
    float sortKey1;       // larger runs first
    float sortKey2;       // breaks ties of sortKey1, larger first
    uint32_t args[4];     // values or console addresses (ToConsole), the drawable's
    ExecuteFunction execute;
    DrawCommandElement* next;  // following command of the same bin
  };

  struct RenderBin {
    DrawCommandElement* first = nullptr;
    int32_t count = 0;
  };

  struct BinCallbacks {
    BinCallback init = nullptr;
    BinCallback cleanup = nullptr;
    void* initArgument = nullptr;
    void* cleanupArgument = nullptr;
  };

  CDrawContext(const CCamera& camera, const CViewport& viewport, const CScreen& screen);
  virtual ~CDrawContext();
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  virtual void BeginDraw(bool clear) = 0;
  virtual void EndDraw() = 0;
  virtual void ClearZBuffer() = 0;
  virtual void ClearAlphaBuffer(int alpha) = 0;
  virtual bool IsSphereInView(const CVector3& centre, float radius) = 0;

  // Keeps the camera and recomputes world-to-clip only; a caller changing both the
  // camera and the viewport sets the camera first.
  void SetCamera(CCamera& camera);
  // Keeps the viewport and recomputes clip-to-screen and world-to-screen.
  void SetViewport(CViewport& viewport);
  // World point to screen: x and y in screen units of the bound viewport, z the
  // clip-space z, not divided.
  void ProjectPoint(const CVector3& world, CVector3& screen) const;

  // The next free command with zero keys and arguments and no link, or null when
  // all 512 are handed out this frame. Its data and execute function are as left.
  DrawCommandElement* AllocateEmptyDrawCommand();
  // Files a command into a bin by its keys; null commands and bins outside 0 to 37
  // are ignored.
  void AddPreAllocatedCommand(ERenderBins bin, DrawCommandElement* command);
  void InitCommands(ECommandType type);
  void ExecCommands(ECommandType type);

  void SetBinCallbacks(ERenderBins bin, const BinCallbacks& callbacks);
  const RenderBin& GetBin(int bin) const { return m_bins[bin]; }
  int GetAllocatedCommandCount() const { return m_commandsUsed; }
  DrawCommandElement* GetCurrentCommand() const { return m_currentCommand; }

  // The texture of shadow slot 0 to 4.
  ZQGL::TAR* GetShadowTexture(int slot) const { return m_shadows[slot].GetTexture(); }
  CShadowDC& GetShadowSlot(int slot) { return m_shadows[slot]; }

  const CMatrix& GetTMWorldToClip() const { return m_worldToClip; }
  const CMatrix& GetTMClipToScreen() const { return m_clipToScreen; }
  const CMatrix& GetTMWorldToScreen() const { return m_worldToScreen; }
  CCamera* GetCamera() const { return m_camera; }
  CViewport* GetViewport() const { return m_viewport; }
  const CScreen* GetScreen() const { return m_screen; }

  // Set by the scene's draw each frame.
  void SetFog(CFog* fog) { m_fog = fog; }
  CFog* GetFog() const { return m_fog; }
  void SetVisibleLights(CLight** lights) { m_visibleLights = lights; }
  CLight** GetVisibleLights() const { return m_visibleLights; }
  void SetVisibleProjectors(CProjector** projectors) { m_visibleProjectors = projectors; }
  CProjector** GetVisibleProjectors() const { return m_visibleProjectors; }

 protected:
  const CViewport* GetAppliedViewport() const { return m_appliedViewport; }
  void SetAppliedViewport(const CViewport* viewport) { m_appliedViewport = viewport; }

 private:
  void ComputeWorldToClip();
  void ComputeClipToScreen();
  void FileIntoBin(RenderBin& bin, DrawCommandElement* command);
  void ExecBin(int bin);

  CMatrix m_worldToClip{true};
  CMatrix m_clipToScreen{true};
  CMatrix m_worldToScreen{true};
  DrawCommandElement* m_currentCommand = nullptr;
  const CMatrix* m_worldToView = nullptr;
  const CMatrix* m_projection = nullptr;
  const CMatrix* m_clipToView = nullptr;
  const CMatrix* m_viewToScreen = nullptr;
  CCamera* m_camera = nullptr;
  CFog* m_fog = nullptr;
  CLight** m_visibleLights = nullptr;
  CProjector** m_visibleProjectors = nullptr;
  CViewport* m_viewport = nullptr;
  const CViewport* m_appliedViewport = nullptr;
  const CScreen* m_screen = nullptr;
  DrawCommandElement* m_commandPool = nullptr;
  int32_t m_commandsUsed = 0;
  RenderBin m_bins[kRenderBinCount];
  BinCallbacks m_binCallbacks[kRenderBinCount];
  CShadowDC m_shadows[kShadowSlotCount];
};

// The game's main 3D draw context, made and deleted by the frame loop; null until
// the first level load.
extern CDrawContext* g_pDrawContext;
