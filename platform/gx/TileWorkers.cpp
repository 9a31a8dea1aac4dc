#include "platform/gx/TileWorkers.h"

#include <algorithm>
#include <chrono>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/gx/ShortTimeSlice.h"
#include "platform/gx/SpinWait.h"

namespace kestrel::gx {

namespace {

// A group's word: batches drawn times two, plus one while a worker has the group.
constexpr uint64_t kClaimed = 1;
uint64_t Drawn(uint64_t word) { return word >> 1; }

// Fetches `bytes` bytes at `at` into this core's cache, to read or to write.
void Prefetch(const void* at, size_t bytes, bool forWriting) {
  const char* line = static_cast<const char*>(at);
  for (size_t offset = 0; offset < bytes; offset += 64) {
    if (forWriting) {
      __builtin_prefetch(line + offset, 1);
    } else {
      __builtin_prefetch(line + offset, 0);
    }
  }
}

uint32_t TileGroupCount(uint32_t workers) { return std::min(kMaxTileGroups, workers * kTileGroupsPerWorker); }

// The groups owning a tile under pixels [x0, x1] x [y0, y1], as bits (tile (tx, ty)
// is in group (tx + ty) mod groups).
uint64_t TileGroups(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t groups) {
  const auto count = static_cast<int32_t>(groups);
  const int32_t tx0 = x0 / kTileSide, tx1 = x1 / kTileSide, ty0 = y0 / kTileSide, ty1 = y1 / kTileSide;
  if (tx1 - tx0 + 1 >= count) return groups == 64 ? ~uint64_t{0} : (uint64_t{1} << groups) - 1;
  uint64_t owners = 0;
  // Each row of tiles moves the groups on by one: after `count` rows they repeat.
  for (int32_t ty = ty0; ty <= ty1 && ty - ty0 < count; ++ty)
    for (int32_t tx = tx0; tx <= tx1; ++tx) owners |= uint64_t{1} << (((tx + ty) % count + count) % count);
  return owners;
}

}  // namespace

bool TileWorkers::Pending() const { return m_open != nullptr || OldestUnfinished() != m_published; }

uint64_t TileWorkers::OldestUnfinished() const {
  uint64_t oldest = UINT64_MAX;
  for (uint32_t g = 0; g < m_groupCount; ++g) oldest = std::min(oldest, Drawn(m_groups[g].load()));
  return oldest;
}

// Sleepers and wakers order their checks with sequentially consistent operations: a
// sleeper announces itself, then checks; a waker changes the state, then looks for
// sleepers. One of the two sees the other.
void TileWorkers::WorkChanged(bool forEveryone) {
  m_workEvents.fetch_add(1);
  if (m_sleepingWorkers.load() == 0) return;
  m_lastWakeCall.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  { std::lock_guard<std::mutex> lock(m_lock); }
  if (forEveryone) {
    m_workAvailable.notify_all();
  } else {
    m_workAvailable.notify_one();
  }
}

void TileWorkers::ProgressMade(bool groupsDrawn) {
  const uint64_t awaited = m_adderAwaits.load();
  if (awaited == kAwaitsNothing) return;
  // A wait for the groups is woken only once they have got there.
  if (awaited != kAwaitsAnything && (!groupsDrawn || OldestUnfinished() < awaited)) return;
  { std::lock_guard<std::mutex> lock(m_lock); }
  m_progress.notify_one();
}

template <typename Done>
void TileWorkers::WaitUntil(uint64_t awaited, Done done) {
  if (SpinUntil(done)) return;
  SleepUntil(awaited, done);
}

template <typename Done>
void TileWorkers::SleepUntil(uint64_t awaited, Done done) {
  std::unique_lock<std::mutex> lock(m_lock);
  m_adderAwaits.store(awaited);
  m_progress.wait(lock, done);
  m_adderAwaits.store(kAwaitsNothing);
}

// A worker's geometry stage: its own rasteriser (settings per primitive, co-planar
// mode off) hands the triangles to the batch being assembled, which sets them up.
class TileWorkers::Assembly final : public TriangleSink {
 public:
  Assembly(FragmentSink& unused, uint32_t groups) : m_rasteriser(unused), m_groups(groups) {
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
      m_rasteriser.DrawPrimitive(p.type, m_clip.data(), p.vertexCount);
    }
    const ReferenceTriangle* reference = m_rasteriser.LastReferenceTriangle();
    batch.hasReference = reference != nullptr;
    if (reference != nullptr) batch.reference = *reference;
    SortByGroup(batch, m_groups);
    m_batch = nullptr;
  }

 private:
  void Triangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                const RasterParams& params) override {
    Append(*m_batch, a, b, c, params, m_state);
  }

  Rasteriser m_rasteriser;
  std::vector<HostVertex> m_host;
  std::vector<ClipVertex> m_clip;
  Batch* m_batch = nullptr;
  uint32_t m_state = 0;
  uint32_t m_groups;
};

TileWorkers::TileWorkers(uint32_t count)
    : m_workerCount(std::max(count, 1u)),
      m_groupCount(TileGroupCount(m_workerCount)),
      m_groups(std::make_unique<std::atomic<uint64_t>[]>(m_groupCount)),
      m_jobNext(JobParts()),
      m_adderShader(std::make_unique<FragmentShader>()),
      m_adderAssembly(std::make_unique<Assembly>(*m_adderShader, m_groupCount)) {
  for (uint32_t g = 0; g < m_groupCount; ++g) m_groups[g].store(0, std::memory_order_relaxed);
  for (uint32_t w = 0; w < m_workerCount; ++w) m_threads.emplace_back([this, w] { Run(w); });
}

TileWorkers::~TileWorkers() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  WorkChanged(true);
  for (std::thread& thread : m_threads) thread.join();
}

TileWorkers::Batch& TileWorkers::OpenBatch() {
  if (m_open != nullptr) return *m_open;
  // The slot is free once every group has drawn the batch that used it last.
  if (m_published - m_finished >= kBatches) {
    WaitUntil(m_published - kBatches + 1, [this] { return m_published - OldestUnfinished() < kBatches; });
    m_finished = OldestUnfinished();
  }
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
  m_open = &batch;
  return batch;
}

uint32_t TileWorkers::StateIndex(Batch& batch, const std::shared_ptr<const FragmentState>& state) {
  if (batch.states.empty() || batch.states.back() != state) batch.states.push_back(state);
  return static_cast<uint32_t>(batch.states.size() - 1);
}

void TileWorkers::Append(Batch& batch, const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                         const RasterParams& params, uint32_t state) {
  if (batch.triangles.size() <= batch.count + 1) batch.triangles.resize(batch.count + 2);
  // The slot after this one is made ready to be written while this one is set up.
  Prefetch(&batch.triangles[batch.count + 1], UsedBytes(params.attributeCount), true);
  Triangle& t = batch.triangles[batch.count];
  if (!SetUpForScan(a, b, c, params, t.setup, t.area)) return;
  t.state = state;
  ++batch.count;
}

size_t TileWorkers::UsedBytes(uint32_t attributeCount) {
  return offsetof(Triangle, setup) + offsetof(TriangleSetup, attributes) +
         sizeof(AttributePlane) * std::min(attributeCount, kVertexAttributes);
}

void TileWorkers::SortByGroup(Batch& batch, uint32_t groups) {
  // Counted first, then placed: each group's list keeps the triangles' order.
  uint32_t* first = batch.groupFirst;
  std::fill_n(first, groups + 1, 0u);
  size_t total = 0;
  for (uint32_t i = 0; i < batch.count; ++i) {
    const ScanArea& area = batch.triangles[i].area;
    for (uint64_t bits = TileGroups(area.x0, area.y0, area.x1, area.y1, groups); bits != 0; bits &= bits - 1) {
      ++first[std::countr_zero(bits) + 1];
      ++total;
    }
  }
  for (uint32_t g = 0; g < groups; ++g) first[g + 1] += first[g];
  if (batch.groupTriangles.size() < total) batch.groupTriangles.resize(total);
  uint32_t next[kMaxTileGroups];
  std::copy_n(first, groups, next);
  for (uint32_t i = 0; i < batch.count; ++i) {
    const ScanArea& area = batch.triangles[i].area;
    for (uint64_t bits = TileGroups(area.x0, area.y0, area.x1, area.y1, groups); bits != 0; bits &= bits - 1) {
      batch.groupTriangles[next[std::countr_zero(bits)]++] = i;
    }
  }
}

void TileWorkers::Add(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const RasterParams& params,
                      const std::shared_ptr<const FragmentState>& state) {
  if (m_open != nullptr && (m_open->count >= kBatchTriangles || !m_open->primitives.empty())) Publish();
  Batch& batch = OpenBatch();
  Append(batch, a, b, c, params, StateIndex(batch, state));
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
                               const std::shared_ptr<const FragmentState>& state, bool asBefore) {
  const uint32_t count = primitive.vertexCount;
  if (m_open != nullptr && m_open->vertexCount > 0 && m_open->vertexCount + count > kBatchVertices) Publish();
  Batch& batch = OpenBatch();
  const size_t size = size_t{count} * primitive.vertexSize;
  if (batch.bytes.size() < batch.byteCount + size) batch.bytes.resize(batch.byteCount + size);
  std::copy_n(primitive.vertices, size, batch.bytes.begin() + static_cast<std::ptrdiff_t>(batch.byteCount));
  // The batch's last primitive holds the previous loader and transform-unit state.
  const bool kept = asBefore && !batch.primitives.empty();
  const uint32_t loaderIndex = kept ? batch.primitives.back().loader : KeepOnce(batch.loaders, batch.loaderCount, loader);
  const uint32_t transformIndex =
      kept ? batch.primitives.back().transform : KeepOnce(batch.transforms, batch.transformCount, transform);
  batch.primitives.push_back(Primitive{type, primitive.format, count, batch.byteCount, loaderIndex, transformIndex,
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
      batch.assembled.store(true);
      WorkChanged(true);
      ProgressMade(false);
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
  Publish();
  // Batches are assembled in any order; their reference triangles are taken in order.
  const auto assembled = [this] {
    for (uint64_t n = m_collected; n < m_published; ++n) {
      if (!m_batches[n % kBatches].assembled.load()) return false;
    }
    return true;
  };
  HelpUntil(kAwaitsAnything, assembled);
  CollectReferences(m_published);
  const bool has = m_hasReference;
  m_hasReference = false;
  return has ? &m_reference : nullptr;
}

void TileWorkers::Publish() {
  if (m_open == nullptr) return;
  m_open = nullptr;
  ++m_published;
  m_publishedNow.store(m_published, std::memory_order_release);
  // A batch to assemble is one worker's work, but every group's drawing follows it:
  // sleeping workers are woken now, while it is assembled, not one wake-up after
  // another (on a busy machine a woken thread may wait milliseconds for a core).
  WorkChanged(true);
}

void TileWorkers::PublishIfIdle() {
  if (m_open != nullptr && OldestUnfinished() == m_published) Publish();
}

template <typename Done>
void TileWorkers::HelpUntil(uint64_t awaited, Done done) {
  for (;;) {
    const uint64_t seen = m_workEvents.load();
    if (done()) return;
    if (AssembleNext(*m_adderAssembly) || DrawSomeGroup(kNoWorker, *m_adderShader)) continue;
    // Nothing to take: the rest is in workers' hands. A short spin catches the end or
    // work they make ready soon (a batch assembled); after it the thread sleeps until
    // the end, without a second spin.
    if (!SpinUntil([&] { return done() || m_workEvents.load(std::memory_order_relaxed) != seen; })) break;
  }
  SleepUntil(awaited, done);
}

void TileWorkers::Finish() {
  Publish();
  if (m_finished == m_published) return;
  HelpUntil(m_published, [this] { return OldestUnfinished() == m_published; });
  m_finished = m_published;
  // Fragment settings are let go once drawn, so textures are not held past their use.
  for (Batch& batch : m_batches) batch.states.clear();
}

void TileWorkers::RunOnAll(const EfbCopy::PartJob& job) {
  Finish();
  m_job = &job;
  m_jobFinished.store(0);
  m_jobNext.store(0);
  WorkChanged(true);
  // This thread takes parts too, rather than wait idle.
  while (RunJobPart()) {
  }
  WaitUntil(kAwaitsAnything, [this] { return m_jobFinished.load() == JobParts(); });
}

bool TileWorkers::RunJobPart() {
  const uint32_t parts = JobParts();
  uint32_t part = m_jobNext.load();
  while (part < parts) {
    if (m_jobNext.compare_exchange_weak(part, part + 1)) {
      (*m_job)(part, parts);
      m_jobFinished.fetch_add(1);
      ProgressMade(false);
      return true;
    }
  }
  return false;
}

bool TileWorkers::Ready(uint64_t batch) const {
  return batch < m_publishedNow.load(std::memory_order_acquire) && m_batches[batch % kBatches].assembled.load();
}

bool TileWorkers::DrawSomeGroup(uint32_t worker, FragmentShader& shader) {
  // A worker keeps to its own groups (g mod workers == worker), whose tiles stay in its
  // cache, and takes another's group only when that group is behind all of its own:
  // its worker is slow or lost its core. Of those, the one furthest behind that no
  // worker has and whose next batch is ready.
  uint64_t ownOldest = UINT64_MAX;
  for (uint32_t g = worker; worker != kNoWorker && g < m_groupCount; g += m_workerCount) {
    ownOldest = std::min(ownOldest, Drawn(m_groups[g].load(std::memory_order_relaxed)));
  }
  uint32_t best = m_groupCount;
  uint64_t bestWord = 0;
  uint64_t knownReady = UINT64_MAX;  // groups mostly share their next batch: checked once
  for (uint32_t g = 0; g < m_groupCount; ++g) {
    const uint64_t word = m_groups[g].load(std::memory_order_relaxed);
    if ((word & kClaimed) != 0 || (best < m_groupCount && word >= bestWord)) continue;
    const uint64_t next = Drawn(word);
    if (g % m_workerCount != worker && next >= ownOldest) continue;
    if (next != knownReady) {
      if (!Ready(next)) continue;
      knownReady = next;
    }
    best = g;
    bestWord = word;
  }
  if (best == m_groupCount) return false;
  std::atomic<uint64_t>& group = m_groups[best];
  uint64_t word = bestWord;
  if (!group.compare_exchange_strong(word, word | kClaimed)) return true;  // taken meanwhile: look again
  uint64_t next = Drawn(word);
  for (uint64_t run = 0; run < kGroupRun && Ready(next); ++run, ++next) {
    DrawGroup(best, m_batches[next % kBatches], shader);
  }
  // The group's pixels are written before its count says so.
  shader.Flush();
  group.store(next << 1);
  ProgressMade(true);
  // More of it may have become ready while it was held, with no worker looking.
  if (Ready(next)) WorkChanged(false);
  return true;
}

void TileWorkers::DrawGroup(uint32_t group, const Batch& batch, FragmentShader& shader) const {
  const auto count = static_cast<int32_t>(m_groupCount);
  const uint32_t* list = batch.groupTriangles.data();
  const uint32_t end = batch.groupFirst[group + 1];
  // Another worker set the triangles up: each is fetched two triangles ahead.
  constexpr uint32_t kAhead = 2;
  const uint32_t begin = batch.groupFirst[group];
  for (uint32_t k = begin; k < std::min(begin + kAhead, end); ++k) {
    Prefetch(&batch.triangles[list[k]], UsedBytes(kColorAttributes), false);
  }
  for (uint32_t k = begin; k < end; ++k) {
    const Triangle& t = batch.triangles[list[k]];
    if (k + kAhead < end) Prefetch(&batch.triangles[list[k + kAhead]], UsedBytes(t.setup.attributeCount), false);
    const ScanArea& area = t.area;
    shader.Use(*batch.states[t.state]);
    for (int32_t ty = area.y0 / kTileSide; ty <= area.y1 / kTileSide; ++ty) {
      // The first tile of this row that is the group's, then every count-th.
      const int32_t tx0 = area.x0 / kTileSide;
      int32_t tx = tx0 + ((static_cast<int32_t>(group) - (tx0 + ty)) % count + count) % count;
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
}

void TileWorkers::Run(uint32_t worker) {
  // Woken many times a frame: see ShortTimeSlice.h.
  AskShortTimeSlice();
  FragmentShader shader;
  Assembly assembly(shader, m_groupCount);
  AdaptiveSpin spin;
  for (;;) {
    const uint64_t seen = m_workEvents.load();
    if (RunJobPart() || AssembleNext(assembly) || DrawSomeGroup(worker, shader)) continue;
    if (SpinUntil([&] { return m_workEvents.load(std::memory_order_relaxed) != seen; }, spin.Microseconds())) continue;
    const auto asleep = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_lock);
    m_sleepingWorkers.fetch_add(1);
    m_workAvailable.wait(lock, [&] { return m_stop || m_workEvents.load() != seen; });
    m_sleepingWorkers.fetch_sub(1);
    if (m_stop) return;
    lock.unlock();
    // How long the work kept away: until the wake-up call, not until this thread got
    // a core again, which on a busy machine says nothing about how soon work comes.
    const std::chrono::steady_clock::duration called{m_lastWakeCall.load(std::memory_order_relaxed)};
    spin.Slept(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(called - asleep.time_since_epoch()).count()));
  }
}

}  // namespace kestrel::gx
