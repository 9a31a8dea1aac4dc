#include "render/CDrawContext.h"

#include "core/VOP.h"
#include "render/CCamera.h"
#include "render/CScreen.h"
#include "render/CViewport.h"

CDrawContext* g_pDrawContext = nullptr;

// The context drives its camera's projection-changed flag and its viewport's changed
// flag, so it keeps them writable although it is built from const references.
CDrawContext::CDrawContext(const CCamera& camera, const CViewport& viewport, const CScreen& screen)
    : m_viewToScreen(&screen.GetTMViewToScreen()),
      m_camera(const_cast<CCamera*>(&camera)),
      m_viewport(const_cast<CViewport*>(&viewport)),
      m_screen(&screen) {
  m_worldToView = &camera.GetWorldToCamera();
  m_projection = &camera.GetCameraToClip();
  m_clipToView = &viewport.GetTMClipToView();
  ComputeWorldToClip();
  ComputeClipToScreen();
  m_commandPool = static_cast<DrawCommandElement*>(
      VOP_alloc("CDrawContext command pool", kCommandPoolSize * static_cast<int32_t>(sizeof(DrawCommandElement)), 0));
}

CDrawContext::~CDrawContext() {
  if (m_commandPool != nullptr) VOP_free(m_commandPool);
  m_commandPool = nullptr;
}

void CDrawContext::ComputeWorldToClip() { m_worldToClip.Multiply(*m_worldToView, *m_projection); }

void CDrawContext::ComputeClipToScreen() {
  m_clipToScreen.Multiply(*m_clipToView, *m_viewToScreen);
  m_worldToScreen.Multiply(m_worldToClip, m_clipToScreen);
}

void CDrawContext::SetCamera(CCamera& camera) {
  m_camera = &camera;
  m_worldToView = &camera.GetWorldToCamera();
  m_projection = &camera.GetCameraToClip();
  ComputeWorldToClip();
}

void CDrawContext::SetViewport(CViewport& viewport) {
  m_viewport = &viewport;
  m_clipToView = &viewport.GetTMClipToView();
  ComputeClipToScreen();
}

void CDrawContext::ProjectPoint(const CVector3& world, CVector3& screen) const {
  CMatrix worldToClip;
  worldToClip.Multiply(*m_worldToView, *m_projection);
  const float in[4] = {world.x, world.y, world.z, 1.0f};
  float clip[4];
  for (int column = 0; column < 4; ++column) {
    clip[column] = 0.0f;
    for (int row = 0; row < 4; ++row) clip[column] += in[row] * worldToClip.m[row][column];
  }
  // A point in the camera plane (w exactly 0) is taken undivided.
  const float s = clip[3] == 0.0f ? 1.0f : 1.0f / clip[3];
  const CViewport& v = *m_viewport;
  screen.x = v.Left() + (1.0f + s * clip[0]) * 0.5f * v.Width();
  screen.y = v.Top() + (1.0f - s * clip[1]) * 0.5f * v.Height();
  screen.z = clip[2];
}

CDrawContext::DrawCommandElement* CDrawContext::AllocateEmptyDrawCommand() {
  if (m_commandPool == nullptr || m_commandsUsed >= kCommandPoolSize) return nullptr;
  DrawCommandElement* command = &m_commandPool[m_commandsUsed++];
  command->sortKey1 = 0.0f;
  command->sortKey2 = 0.0f;
  for (uint32_t& argument : command->args) argument = 0;
  command->next = nullptr;
  return command;
}

namespace {

// Whether filing walks past `existing`: the list runs by first key descending, then
// second key descending, and a command goes in front of its equals. A NaN first key
// compares as equal; a NaN second key stops the walk.
bool FilesBehind(const CDrawContext::DrawCommandElement& added, const CDrawContext::DrawCommandElement& existing) {
  if (added.sortKey1 < existing.sortKey1) return true;
  if (added.sortKey1 > existing.sortKey1) return false;
  return added.sortKey2 < existing.sortKey2;
}

}  // namespace

void CDrawContext::FileIntoBin(RenderBin& bin, DrawCommandElement* command) {
  DrawCommandElement* previous = nullptr;
  DrawCommandElement* current = bin.first;
  while (current != nullptr && FilesBehind(*command, *current)) {
    previous = current;
    current = current->next;
  }
  command->next = current;
  if (previous == nullptr) {
    bin.first = command;
  } else {
    previous->next = command;
  }
  ++bin.count;
}

// Bin numbers come from data (render-node, particle and static-mesh settings), so a
// number outside the bins is dropped rather than written past them.
void CDrawContext::AddPreAllocatedCommand(ERenderBins bin, DrawCommandElement* command) {
  if (command == nullptr) return;
  const int index = static_cast<int>(bin);
  if (index < 0 || index >= kRenderBinCount) return;
  FileIntoBin(m_bins[index], command);
}

void CDrawContext::SetBinCallbacks(ERenderBins bin, const BinCallbacks& callbacks) {
  const int index = static_cast<int>(bin);
  if (index < 0 || index >= kRenderBinCount) return;
  m_binCallbacks[index] = callbacks;
}

// Bin 0 alone keeps the pool: the other bins may still hold commands handed out.
void CDrawContext::InitCommands(ECommandType type) {
  if (type == COMMANDS_FIRST_BIN) {
    m_bins[0] = RenderBin{};
    return;
  }
  for (RenderBin& bin : m_bins) bin = RenderBin{};
  m_commandsUsed = 0;
}

void CDrawContext::ExecBin(int bin) {
  DrawCommandElement* command = m_bins[bin].first;
  if (command == nullptr) return;
  const BinCallbacks& callbacks = m_binCallbacks[bin];
  if (callbacks.init != nullptr) callbacks.init(callbacks.initArgument);
  for (; command != nullptr; command = command->next) {
    m_currentCommand = command;
    if (command->execute != nullptr) command->execute(this, command->args);
  }
  if (callbacks.cleanup != nullptr) callbacks.cleanup(callbacks.cleanupArgument);
}

void CDrawContext::ExecCommands(ECommandType type) {
  DrawCommandElement* const saved = m_currentCommand;
  const int binCount = type == COMMANDS_FIRST_BIN ? 1 : kRenderBinCount;
  for (int bin = 0; bin < binCount; ++bin) ExecBin(bin);
  m_currentCommand = saved;
}
