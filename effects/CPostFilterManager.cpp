/*
 * Builds the level's screen filters, keeps them in two ordered lists and runs each list at its own
 * point in a view's drawing. BeginUpdate steps the listed filters. For a drawn view, Draw queues
 * two commands that carry the manager's address, then lets the filters prepare. When those
 * commands run, the Execute functions turn the address back into the manager and apply the
 * matching list. The lists hold plain pointers, so Shutdown empties them before it shuts the
 * filters down.
 */
#include "effects/CPostFilterManager.h"

#include "core/Print.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "effects/CScreenFilters.h"
#include "platform/arena/ConsoleAddress.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"

// Null before Init and after Shutdown; Startup, AddPostFilter, ClearPostFilters, Reset and
// Shutdown then do nothing.
CPostFilterManager* CPostFilterManager::m_pSingleton = nullptr;

namespace {

CPostFilterManager* ManagerOf(const uint32_t* arguments) {
  return arguments != nullptr ? kestrel::ToHost<CPostFilterManager>(arguments[0]) : nullptr;
}

}  // namespace

void CPostFilterManager::Init() {
  // Made first, because AddPostFilter drops its filter while there is no manager. A second Init
  // keeps the existing one.
  if (m_pSingleton == nullptr) m_pSingleton = new CPostFilterManager;
  CBloomFilter::Init();
  CBlurFilter::Init();
  CGrain::Init();
  CEndOfLevelFilter::Init();
  CSniperScopeFilter::Init();
  CBlackAndWhiteFilter::Init();
  // Needs the bloom and blur singletons, so it follows their Init calls.
  CBloomFilter::GetSingleton()->ResetSettings();
  CBlurFilter::GetSingleton()->ResetSettings();
  Startup();
}

void CPostFilterManager::Startup() {
  if (m_pSingleton != nullptr) CScene::g_scene.Add(*m_pSingleton, nullptr);
}

// Order of adding is order of applying. Duplicates are not detected: a filter added twice is
// updated and applied twice.
void CPostFilterManager::AddPostFilter(CFilter* filter, EApplicationTime time) {
  if (m_pSingleton == nullptr || filter == nullptr) return;
  if (time != kBeforeHands && time != kAfterHands) return;
  FilterList& list = m_pSingleton->m_lists[time];
  // With eight filters held, a ninth is reported and dropped; the list stays as it was.
  if (list.count == kListCapacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CPostFilterManager: list %d holds %d filters; one more is not added\n",
                 static_cast<int>(time), kListCapacity);
    return;
  }
  list.filters[list.count++] = filter;
}

void CPostFilterManager::ClearPostFilters() {
  if (m_pSingleton == nullptr) return;
  // Forgets the pointers and zeroes the counts; the filters themselves are not deleted.
  for (FilterList& list : m_pSingleton->m_lists) list = FilterList{};
}

void CPostFilterManager::Reset() {
  if (m_pSingleton == nullptr) return;
  // A restart keeps the lists and their order; only the state inside the filters is reset.
  for (const FilterList& list : m_pSingleton->m_lists) {
    for (int i = 0; i < list.count; ++i) list.filters[i]->Reset();
  }
  CScene::g_scene.Add(*m_pSingleton, nullptr);
  CScene::g_scene.Add(m_pSingleton->m_renderNode);
}

void CPostFilterManager::Shutdown() {
  if (m_pSingleton == nullptr) return;
  CScene::g_scene.Remove(*m_pSingleton);
  // Must come while m_pSingleton is still set, or the call would return without clearing.
  ClearPostFilters();
  CBloomFilter::Shutdown();
  CBlurFilter::Shutdown();
  CGrain::Shutdown();
  CEndOfLevelFilter::Shutdown();
  CSniperScopeFilter::Shutdown();
  CBlackAndWhiteFilter::Shutdown();
  CPostFilterManager* manager = m_pSingleton;
  m_pSingleton = nullptr;
  // Destroyed here; whatever else waits in the destructor queue keeps its frames.
  if (!CDestructorQueue::IsQueued(manager)) manager->Destroy();
}

void CPostFilterManager::Destroy() { delete this; }

void CPostFilterManager::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  for (const FilterList& list : m_lists) {
    for (int i = 0; i < list.count; ++i) list.filters[i]->Update(dt);
  }
}

// Any other time value counts as 0, which also keeps GetFilter from indexing outside m_lists.
int CPostFilterManager::GetFilterCount(EApplicationTime time) const {
  return time == kBeforeHands || time == kAfterHands ? m_lists[time].count : 0;
}

CFilter* CPostFilterManager::GetFilter(EApplicationTime time, int index) const {
  if (index < 0 || index >= GetFilterCount(time)) return nullptr;
  return m_lists[time].filters[index];
}

void CPostFilterManager::RenderNode::Draw(CDrawContext& drawContext) {
  if (m_drawEnabled == 0) return;
  for (int bin : {kBeforeHandsBin, kAfterHandsBin}) {
    CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
    // A failed allocation skips only that bin; the other command and the preparation below still
    // go ahead.
    if (command == nullptr) continue;
    command->execute = bin == kBeforeHandsBin ? &ExecuteDraw : &ExecuteDrawPostHands;
    // Command arguments are 32-bit words, so the manager travels as a console address that
    // ManagerOf converts back.
    command->args[0] = kestrel::ToConsole(&m_manager);
    drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(bin), command);
  }
  for (const FilterList& list : m_manager.m_lists) {
    for (int i = 0; i < list.count; ++i) list.filters[i]->Prepare(drawContext);
  }
}

void CPostFilterManager::ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments) {
  CPostFilterManager* manager = ManagerOf(arguments);
  if (manager != nullptr && drawContext != nullptr) manager->ApplyBeforeHands(*drawContext);
}

void CPostFilterManager::ExecuteDrawPostHands(CDrawContext* drawContext, uint32_t* arguments) {
  CPostFilterManager* manager = ManagerOf(arguments);
  if (manager != nullptr && drawContext != nullptr) manager->ApplyAfterHands(*drawContext);
}

void CPostFilterManager::ApplyBeforeHands(CDrawContext& drawContext) {
  const FilterList& list = m_lists[kBeforeHands];
  CFilter* heldBack = nullptr;
  for (int i = 0; i < list.count; ++i) {
    CFilter* filter = list.filters[i];
    const CBloomFilter* bloom = filter->AsBloomFilter();
    // The flag is read at each apply. With A, bloom, B in the list and the flag at 1, the order
    // becomes A, B, bloom.
    if (bloom != nullptr && bloom->m_applyLast == 1) {
      heldBack = filter;
      continue;
    }
    filter->Apply(drawContext);
  }
  if (heldBack != nullptr) heldBack->Apply(drawContext);
}

void CPostFilterManager::ApplyAfterHands(CDrawContext& drawContext) {
  const FilterList& list = m_lists[kAfterHands];
  for (int i = 0; i < list.count; ++i) list.filters[i]->Apply(drawContext);
}
