#include "platform/gx/TileWorkers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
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

// A worker's geometry stage: its own rasteriser (settings per primitive, co-planar
// mode off) hands the triangles to the batch being assembled.
class TileWorkers::Assembly final : public TriangleSink {
 public:
  Assembly(FragmentSink& unused, uint32_t workers)
      : m_rasteriser(unused), m_assembler(m_rasteriser), m_workers(workers) {
    m_rasteriser.SetTriangleSink(this);
  }

  void Run(Batch& batch) {
    m_batch = &batch;
    m_rasteriser.SetReferenceTriangle(nullptr);
    for (const Primitive& p : batch.primitives) {
      if (m_host.size() < p.vertexCount) m_host.resize(p.vertexCount);
      // The data was checked to be whole vertices of the format, so it loads.
      const VertexLoader& loader = batch.loaders[p.loader];
      const size_t size = size_t{p.vertexCount} * loader.VertexBytes(p.format);
      if (loader.LoadVertices(p.format, &batch.bytes[p.firstByte], size, p.vertexCount, m_host.data()) == 0) continue;
      m_rasteriser.SetSettings(p.raster);
      m_state = p.state;
      TransformVertices(batch.transforms[p.transform], m_host.data(), p.vertexCount, m_clip);
      m_assembler.Draw(p.type, m_clip.data(), p.vertexCount);
    }
    const ReferenceTriangle* reference = m_rasteriser.LastReferenceTriangle();
    batch.hasReference = reference != nullptr;
    if (reference != nullptr) batch.reference = *reference;
    m_batch = nullptr;
  }

 private:
  void Triangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                const RasterParams& params) override {
    Append(*m_batch, m_workers, a, b, c, params, m_state);
  }

  Rasteriser m_rasteriser;
  PrimitiveAssembler m_assembler;
  std::vector<HostVertex> m_host;
  std::vector<ClipVertex> m_clip;
  Batch* m_batch = nullptr;
  uint32_t m_state = 0;
  uint32_t m_workers;
};

TileWorkers::Batch& TileWorkers::OpenBatch() {
  if (m_open != nullptr) return *m_open;
  // The slot is free once every worker has drawn the batch that used it last.
  SpinUntil([this] { return m_published - OldestUnfinishedNow() < kBatches; });
  std::unique_lock<std::mutex> lock(m_lock);
  m_workDone.wait(lock, [this] { return m_published - OldestUnfinished() < kBatches; });
  m_finished = OldestUnfinished();
  lock.unlock();
  if (m_published >= kBatches) CollectReferences(m_published - kBatches + 1);
  Batch& batch = m_batches[m_published % kBatches];
  batch.states.clear();
  batch.loaderCount = 0;
  batch.transformCount = 0;
  batch.byteCount = 0;
  batch.vertexCount = 0;
  batch.primitives.clear();
  batch.count = 0;
  batch.assembled.store(false, std::memory_order_relaxed);
  batch.hasReference = false;
  batch.job = nullptr;
  m_open = &batch;
  return batch;
}

uint32_t TileWorkers::StateIndex(Batch& batch, const std::shared_ptr<const FragmentState>& state) {
  if (batch.states.empty() || batch.states.back() != state) batch.states.push_back(state);
  return static_cast<uint32_t>(batch.states.size() - 1);
}

namespace {

// The workers owning a tile under pixels [x0, x1] x [y0, y1], as bits (tile (tx, ty)
// belongs to worker (tx + ty) mod workers).
uint64_t TileOwners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t workers) {
  const auto count = static_cast<int32_t>(workers);
  const int32_t tx0 = x0 / kTileSide, tx1 = x1 / kTileSide, ty0 = y0 / kTileSide, ty1 = y1 / kTileSide;
  if (workers > 64 || tx1 - tx0 + 1 >= count) return ~uint64_t{0};
  uint64_t owners = 0;
  // Each row of tiles moves the owners on by one: after `count` rows they repeat.
  for (int32_t ty = ty0; ty <= ty1 && ty - ty0 < count; ++ty)
    for (int32_t tx = tx0; tx <= tx1; ++tx) owners |= uint64_t{1} << (((tx + ty) % count + count) % count);
  return owners;
}

}  // namespace

void TileWorkers::Append(Batch& batch, uint32_t workers, const WindowVertex& a, const WindowVertex& b,
                         const WindowVertex& c, const RasterParams& params, uint32_t state) {
  // The pixels the triangle may cover, as its set-up will give them: a triangle
  // without any is dropped here, and only a worker owning a tile under them sets it up.
  const PixelBox box = WindowPixelBox(a, b, c);
  const int32_t x0 = std::max(params.bounds.x0, box.minX), x1 = std::min(params.bounds.x1, box.maxX);
  const int32_t y0 = std::max(params.bounds.y0, box.minY), y1 = std::min(params.bounds.y1, box.maxY);
  if (x0 > x1 || y0 > y1) return;
  if (batch.triangles.size() == batch.count) {
    batch.triangles.emplace_back();
    batch.owners.emplace_back();
  }
  Triangle& t = batch.triangles[batch.count++];
  const WindowVertex* corners[3] = {&a, &b, &c};
  const uint32_t attributes = std::min(params.attributeCount, kVertexAttributes);
  for (int i = 0; i < 3; ++i) {
    WindowVertex& v = t.vertices[i];
    v.x = corners[i]->x, v.y = corners[i]->y, v.depth = corners[i]->depth, v.invW = corners[i]->invW;
    std::copy_n(corners[i]->attributes, attributes, v.attributes);
  }
  t.params = params;
  t.state = state;
  t.x0 = x0, t.y0 = y0, t.x1 = x1, t.y1 = y1;
  batch.owners[batch.count - 1] = TileOwners(x0, y0, x1, y1, workers);
}

void TileWorkers::Add(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const RasterParams& params,
                      const std::shared_ptr<const FragmentState>& state) {
  if (m_open != nullptr && (m_open->count >= kBatchTriangles || !m_open->primitives.empty())) Publish();
  Batch& batch = OpenBatch();
  Append(batch, static_cast<uint32_t>(m_done.size()), a, b, c, params, StateIndex(batch, state));
}

namespace {

// Index of `value` in list's first `count` entries, added unless it equals the last:
// consecutive primitives mostly share their loader and transform-unit state, so each
// is kept once. Compared as bytes (a copy compares equal; padding that differs only
// keeps a second copy).
template <typename T>
uint32_t KeepOnce(std::vector<T>& list, uint32_t& count, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count == 0 || std::memcmp(static_cast<const void*>(&list[count - 1]), static_cast<const void*>(&value),
                                sizeof value) != 0) {
    if (list.size() == count) {
      list.push_back(value);
    } else {
      list[count] = value;
    }
    ++count;
  }
  return count - 1;
}

}  // namespace

void TileWorkers::AddPrimitive(const PrimitiveBatch& primitive, PrimitiveType type, const VertexLoader& loader,
                               const TransformUnit& transform, const RasterSettings& raster,
                               const std::shared_ptr<const FragmentState>& state) {
  const uint32_t count = primitive.vertexCount;
  if (m_open != nullptr && m_open->vertexCount > 0 && m_open->vertexCount + count > kBatchVertices) Publish();
  Batch& batch = OpenBatch();
  const size_t size = size_t{count} * primitive.vertexSize;
  if (batch.bytes.size() < batch.byteCount + size) batch.bytes.resize(batch.byteCount + size);
  std::copy_n(primitive.vertices, size, batch.bytes.begin() + static_cast<std::ptrdiff_t>(batch.byteCount));
  batch.primitives.push_back(Primitive{type, primitive.format, count, batch.byteCount,
                                       KeepOnce(batch.loaders, batch.loaderCount, loader),
                                       KeepOnce(batch.transforms, batch.transformCount, transform),
                                       StateIndex(batch, state), raster});
  batch.byteCount += size;
  batch.vertexCount += count;
}

bool TileWorkers::AssembleNext(Assembly& assembly) {
  uint64_t n = m_assembleNext.load(std::memory_order_relaxed);
  while (n < m_publishedNow.load(std::memory_order_acquire)) {
    if (m_assembleNext.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) {
      Batch& batch = m_batches[n % kBatches];
      assembly.Run(batch);
      batch.assembled.store(true, std::memory_order_release);
      return true;
    }
  }
  return false;
}

void TileWorkers::CollectReferences(uint64_t end) {
  for (; m_collected < end; ++m_collected) {
    const Batch& batch = m_batches[m_collected % kBatches];
    if (!batch.hasReference) continue;
    m_hasReference = true;
    m_reference = batch.reference;
  }
}

const ReferenceTriangle* TileWorkers::TakeReferenceTriangle() {
  Finish();
  CollectReferences(m_published);
  const bool has = m_hasReference;
  m_hasReference = false;
  return has ? &m_reference : nullptr;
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

void TileWorkers::RunOnAll(const EfbCopy::PartJob& job) {
  Publish();
  // A batch without triangles or primitives that carries the job: it goes through
  // the workers in order like any other, and Finish waits for every worker's part.
  OpenBatch().job = &job;
  Finish();
}

void TileWorkers::Run(uint32_t worker) {
  FragmentShader shader;
  TriangleSetup setup;
  Assembly assembly(shader, static_cast<uint32_t>(m_done.size()));
  uint64_t next = 0;
  for (;;) {
    if (!SpinUntil([&] { return m_publishedNow.load(std::memory_order_acquire) > next; })) {
      std::unique_lock<std::mutex> lock(m_lock);
      m_workAvailable.wait(lock, [&] { return m_stop || m_published > next; });
      if (m_published <= next) return;  // stopping, nothing left
    }
    const Batch& batch = m_batches[next % kBatches];
    // While another worker assembles this batch, this one assembles later ones.
    for (int waits = 0; !batch.assembled.load(std::memory_order_acquire);) {
      if (AssembleNext(assembly)) continue;
      Pause();
      if (++waits % kSpinChecks == 0) std::this_thread::yield();
    }
    if (batch.job != nullptr) {
      (*batch.job)(worker, Count());
    } else {
      DrawBatch(worker, batch, shader, setup);
    }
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
    if (worker < 64 && (batch.owners[i] >> worker & 1) == 0) continue;
    const Triangle& t = batch.triangles[i];
    const int32_t x0 = t.x0, x1 = t.x1, y0 = t.y0, y1 = t.y1;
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
