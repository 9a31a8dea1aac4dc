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

void TileWorkers::Add(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const RasterParams& params,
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
  const WindowVertex* corners[3] = {&a, &b, &c};
  const uint32_t attributes = std::min(params.attributeCount, kVertexAttributes);
  for (int i = 0; i < 3; ++i) {
    WindowVertex& v = t.vertices[i];
    v.x = corners[i]->x, v.y = corners[i]->y, v.depth = corners[i]->depth, v.invW = corners[i]->invW;
    std::copy_n(corners[i]->attributes, attributes, v.attributes);
  }
  t.params = params;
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
  TriangleSetup setup;
  uint64_t next = 0;
  for (;;) {
    if (!SpinUntil([&] { return m_publishedNow.load(std::memory_order_acquire) > next; })) {
      std::unique_lock<std::mutex> lock(m_lock);
      m_workAvailable.wait(lock, [&] { return m_stop || m_published > next; });
      if (m_published <= next) return;  // stopping, nothing left
    }
    DrawBatch(worker, m_batches[next % kBatches], shader, setup);
    ++next;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_done[worker] = next;
      m_doneNow[worker].store(next, std::memory_order_release);
    }
    m_workDone.notify_all();
  }
}

void TileWorkers::DrawBatch(uint32_t worker, const Batch& batch, FragmentShader& shader, TriangleSetup& setup) const {
  const auto count = static_cast<int32_t>(m_threads.size());
  for (uint32_t i = 0; i < batch.count; ++i) {
    const Triangle& t = batch.triangles[i];
    // The pixels the triangle may cover, as its set-up will give them; only a worker
    // owning a tile under them sets it up.
    const PixelBox box = WindowPixelBox(t.vertices[0], t.vertices[1], t.vertices[2]);
    const ScanArea& bounds = t.params.bounds;
    const int32_t x0 = std::max(bounds.x0, box.minX), x1 = std::min(bounds.x1, box.maxX);
    const int32_t y0 = std::max(bounds.y0, box.minY), y1 = std::min(bounds.y1, box.maxY);
    if (x0 > x1 || y0 > y1) continue;
    bool setUp = false;
    bool empty = false;  // set up and found without area
    ScanArea area;
    for (int32_t ty = y0 / kTileSide; ty <= y1 / kTileSide && !empty; ++ty) {
      // The first tile of this row that is the worker's, then every count-th.
      const int32_t tx0 = x0 / kTileSide;
      int32_t tx = tx0 + ((static_cast<int32_t>(worker) - (tx0 + ty)) % count + count) % count;
      for (; tx <= x1 / kTileSide; tx += count) {
        if (!setUp) {
          if (!SetUpForScan(t.vertices[0], t.vertices[1], t.vertices[2], t.params, setup, area)) {
            empty = true;
            break;
          }
          setUp = true;
          shader.Use(*batch.states[t.state]);
        }
        ScanArea part = area;
        part.x0 = std::max(area.x0, tx * kTileSide);
        part.x1 = std::min(area.x1, tx * kTileSide + kTileSide - 1);
        part.y0 = std::max(area.y0, ty * kTileSide);
        part.y1 = std::min(area.y1, ty * kTileSide + kTileSide - 1);
        shader.Scan(setup, part);
      }
    }
  }
  shader.Flush();
}

}  // namespace kestrel::gx
