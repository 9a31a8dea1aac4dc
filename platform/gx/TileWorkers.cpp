#include "platform/gx/TileWorkers.h"

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::gx {

namespace {

// About 20 microseconds of checking before a wait goes to sleep.
constexpr int kSpinChecks = 2000;

inline void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

}  // namespace

template <typename Done>
bool TileWorkers::SpinUntil(Done done) {
  for (int i = 0; i < kSpinChecks; ++i) {
    if (done()) return true;
    Pause();
  }
  return false;
}

uint64_t TileWorkers::OldestUnfinishedNow() const {
  uint64_t oldest = UINT64_MAX;
  for (size_t w = 0; w < m_done.size(); ++w) oldest = std::min(oldest, m_doneNow[w].load(std::memory_order_acquire));
  return oldest;
}

TileWorkers::TileWorkers(uint32_t count)
    : m_done(std::max(count, 1u), 0), m_doneNow(std::make_unique<std::atomic<uint64_t>[]>(m_done.size())) {
  for (uint32_t w = 0; w < m_done.size(); ++w) m_threads.emplace_back([this, w] { Run(w); });
}

TileWorkers::~TileWorkers() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_workAvailable.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

uint64_t TileWorkers::OldestUnfinished() const {
  return *std::min_element(m_done.begin(), m_done.end());
}

void TileWorkers::Add(const TriangleSetup& setup, const ScanArea& area,
                      const std::shared_ptr<const FragmentState>& state) {
  if (m_open != nullptr && m_open->count == kBatchTriangles) Publish();
  if (m_open == nullptr) {
    // The slot is free once every worker has drawn the batch that used it last.
    SpinUntil([this] { return m_published - OldestUnfinishedNow() < kBatches; });
    std::unique_lock<std::mutex> lock(m_lock);
    m_workDone.wait(lock, [this] { return m_published - OldestUnfinished() < kBatches; });
    m_finished = OldestUnfinished();
    lock.unlock();
    m_open = &m_batches[m_published % kBatches];
    m_open->states.clear();
    m_open->count = 0;
  }
  if (m_open->states.empty() || m_open->states.back() != state) m_open->states.push_back(state);
  if (m_open->triangles.size() == m_open->count) m_open->triangles.emplace_back();
  Triangle& t = m_open->triangles[m_open->count++];
  TriangleSetup& s = t.setup;
  std::copy(std::begin(setup.edges), std::end(setup.edges), s.edges);
  s.minX = setup.minX, s.maxX = setup.maxX, s.minY = setup.minY, s.maxY = setup.maxY;
  s.depth = setup.depth;
  s.invW = setup.invW;
  s.attributeCount = setup.attributeCount;
  std::copy_n(setup.attributes, setup.attributeCount, s.attributes);
  t.area = area;
  t.state = static_cast<uint32_t>(m_open->states.size() - 1);
}

void TileWorkers::Publish() {
  if (m_open == nullptr) return;
  m_open = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_published;
    m_publishedNow.store(m_published, std::memory_order_release);
  }
  m_workAvailable.notify_all();
}

void TileWorkers::Finish() {
  Publish();
  if (m_finished == m_published) return;
  SpinUntil([this] { return OldestUnfinishedNow() == m_published; });
  std::unique_lock<std::mutex> lock(m_lock);
  m_workDone.wait(lock, [this] { return OldestUnfinished() == m_published; });
  m_finished = m_published;
  // Fragment settings are let go once drawn, so textures are not held past their use.
  for (Batch& batch : m_batches) batch.states.clear();
}

void TileWorkers::Run(uint32_t worker) {
  FragmentShader shader;
  uint64_t next = 0;
  for (;;) {
    if (!SpinUntil([&] { return m_publishedNow.load(std::memory_order_acquire) > next; })) {
      std::unique_lock<std::mutex> lock(m_lock);
      m_workAvailable.wait(lock, [&] { return m_stop || m_published > next; });
      if (m_published <= next) return;  // stopping, nothing left
    }
    DrawBatch(worker, m_batches[next % kBatches], shader);
    ++next;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_done[worker] = next;
      m_doneNow[worker].store(next, std::memory_order_release);
    }
    m_workDone.notify_all();
  }
}

void TileWorkers::DrawBatch(uint32_t worker, const Batch& batch, FragmentShader& shader) const {
  const auto count = static_cast<int32_t>(m_threads.size());
  for (uint32_t i = 0; i < batch.count; ++i) {
    const Triangle& t = batch.triangles[i];
    shader.Use(*batch.states[t.state]);
    const ScanArea& area = t.area;
    for (int32_t ty = area.y0 / kTileSide; ty <= area.y1 / kTileSide; ++ty) {
      // The first tile of this row that is the worker's, then every count-th.
      const int32_t tx0 = area.x0 / kTileSide;
      int32_t tx = tx0 + ((static_cast<int32_t>(worker) - (tx0 + ty)) % count + count) % count;
      for (; tx <= area.x1 / kTileSide; tx += count) {
        ScanArea part = area;
        part.x0 = std::max(area.x0, tx * kTileSide);
        part.x1 = std::min(area.x1, tx * kTileSide + kTileSide - 1);
        part.y0 = std::max(area.y0, ty * kTileSide);
        part.y1 = std::min(area.y1, ty * kTileSide + kTileSide - 1);
        shader.Scan(t.setup, part);
      }
    }
  }
  shader.Flush();
}

}  // namespace kestrel::gx
