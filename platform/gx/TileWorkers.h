#pragma once
// The pixel workers: a pool of host threads that assemble primitives into triangles
// and draw them into the embedded frame buffer, screen tile by screen tile.
// The command processor's thread adds work in drawing order: primitives as loaded
// vertices with the transform-unit state and rasteriser settings they were given
// with (AddPrimitive), or triangles it assembled itself (Add), each with the fragment
// settings to draw it with. Work goes in batches; one worker assembles a batch's
// primitives (transform, assembly, culling, clipping and triangle set-up: the same
// functions as one thread's, so the same triangles and planes), several batches at
// once on different workers, and sorts the batch's triangles by the tile groups they
// touch. The screen's tiles are dealt into groups; each group has its own count of
// batches drawn, and any worker may take a group whose next batch is assembled (the
// furthest behind first) and draw that batch's triangles on the group's tiles, in
// order, so each pixel sees the triangles in the order they were given and the
// picture is the same, bit for bit, as one thread drawing them all, whichever worker
// draws which group. A worker that loses its core holds up one group, not the others.
// While the adding thread waits for the workers (Finish, TakeReferenceTriangle) it
// assembles and draws too, as a worker without groups of its own.
// Finish waits until everything added is drawn: the pipeline calls it before anything
// reads or changes the frame buffer otherwise (copies, pixel-format changes) and
// before draw-done, draw-sync tokens and breakpoints are raised.
//
// Threads: Add, AddPrimitive, Publish, PublishIfIdle, Finish, RunOnAll and
// TakeReferenceTriangle are for one thread (the command processor's); the workers are
// host threads that only ever wait on this pool's own lock, and are idle whenever
// Finish has returned. The destructor finishes and joins them.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EfbCopy.h"
#include "platform/gx/FragmentPipeline.h"
#include "platform/gx/Geometry.h"
#include "platform/gx/Rasteriser.h"
#include "platform/gx/TriangleSetup.h"

namespace kestrel::gx {

// Side of a square screen tile, in pixels. Tile (tx, ty) is in group (tx + ty) mod
// groups, so a row of tiles, and a column, spread over every group.
inline constexpr int32_t kTileSide = 32;
// Tile groups a worker: enough for the others to share out a stalled worker's part.
inline constexpr uint32_t kTileGroupsPerWorker = 8;
inline constexpr uint32_t kMaxTileGroups = 64;

class TileWorkers {
 public:
  // Starts `count` (1 or more) workers.
  explicit TileWorkers(uint32_t count);
  ~TileWorkers();
  TileWorkers(const TileWorkers&) = delete;
  TileWorkers& operator=(const TileWorkers&) = delete;

  uint32_t Count() const { return m_workerCount; }

  // Adds one triangle, to be set up and drawn with `state` (kept alive until it is
  // drawn). Only the first params.attributeCount attributes of a vertex are kept.
  void Add(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const RasterParams& params,
           const std::shared_ptr<const FragmentState>& state);
  // Adds a primitive: `batch`'s vertex data (copied here) to be loaded with `loader`,
  // whose VertexBytes for the batch's format must be the batch's vertex size, then
  // transformed with `transform`, assembled as `type`, culled and clipped with
  // `raster` (co-planar mode off) and drawn with `state`. With `asBefore` the caller
  // says `loader` and `transform` are those it gave with the primitive before, so they
  // are not compared again.
  void AddPrimitive(const PrimitiveBatch& batch, PrimitiveType type, const VertexLoader& loader,
                    const TransformUnit& transform, const RasterSettings& raster,
                    const std::shared_ptr<const FragmentState>& state, bool asBefore = false);
  // Hands the work added so far to the workers.
  void Publish();
  // Publishes when the workers have drawn everything published before, and so have
  // nothing else to do: a batch handed over early while they are busy would only
  // make more, smaller batches.
  void PublishIfIdle();
  // Publishes, then waits until the workers have drawn everything.
  void Finish();
  // Finishes, then runs job(part, JobParts()) for every part from 0 to JobParts() - 1 on
  // the workers and the calling thread, and waits for all: work split in parts, such as a
  // copy's lines.
  void RunOnAll(const EfbCopy::PartJob& job);
  // Whether anything added may still be waiting to be drawn.
  bool Pending() const;
  // Waits until everything added is assembled, then gives the last reference
  // triangle for co-planar mode recorded by the primitives added since the last call
  // (null when they recorded none): the pipeline's own rasteriser takes it before
  // co-planar mode goes on.
  const ReferenceTriangle* TakeReferenceTriangle();

 private:
  class Assembly;
  // A triangle set up by the worker that assembled it, for every group to scan its
  // part of. Area and state come first, beside the edges, so that drawing reads few
  // lines.
  struct Triangle {
    ScanArea area;        // its pixels: the set-up's box cut to the scissor, never empty
    uint32_t state;       // index into the batch's states
    TriangleSetup setup;  // only the first setup.attributeCount planes are set
  };
  // A primitive to assemble: its vertex data in the batch's bytes, its loader,
  // transform-unit state and fragment settings by index into the batch's.
  struct Primitive {
    PrimitiveType type;
    uint8_t format;
    uint32_t vertexCount;
    size_t firstByte;
    uint32_t loader;
    uint32_t transform;
    uint32_t state;
    RasterSettings raster;
  };
  // A batch's triangles are those added, then those its primitives give (a triangle
  // added after primitives starts a new batch).
  struct Batch {
    std::vector<std::shared_ptr<const FragmentState>> states;
    std::vector<VertexLoader> loaders;
    uint32_t loaderCount = 0;
    std::vector<TransformUnit> transforms;
    uint32_t transformCount = 0;
    std::vector<uint8_t> bytes;
    size_t byteCount = 0;
    uint32_t vertexCount = 0;
    std::vector<Primitive> primitives;
    std::vector<Triangle> triangles;
    uint32_t count = 0;
    // The triangles touching a tile of group g, in order: groupTriangles[groupFirst[g]]
    // up to groupTriangles[groupFirst[g + 1]].
    uint32_t groupFirst[kMaxTileGroups + 1] = {};
    std::vector<uint32_t> groupTriangles;
    // Set by the worker that assembled the primitives, with release: the triangles are
    // complete and sorted by group.
    std::atomic<bool> assembled{false};
    // The last reference triangle the primitives recorded, if any.
    bool hasReference = false;
    ReferenceTriangle reference;
  };
  // Batches are published when full (or on Finish), so that the workers wake once
  // for many triangles, whatever the settings they are drawn with. Enough of them are
  // in flight for the groups of a worker that lost its core for a while to catch up.
  static constexpr uint32_t kBatches = 32;
  static constexpr uint32_t kBatchTriangles = 256;
  static constexpr uint32_t kBatchVertices = 512;
  // A worker draws at most this many batches of a group before it looks for the group
  // furthest behind again: a worker that loses its core while it has a group holds up
  // only that group's next batch or two.
  static constexpr uint64_t kGroupRun = 2;
  // Parts per worker that a job is cut into (RunOnAll): each part is taken by whichever thread
  // comes first, so a worker that loses its core holds up a small band, not its share.
  static constexpr uint32_t kJobPartsPerWorker = 4;
  // DrawSomeGroup's worker for the adding thread, which has no groups of its own.
  static constexpr uint32_t kNoWorker = UINT32_MAX;

  // The batch being filled, opening the next free one when there is none.
  Batch& OpenBatch();
  uint32_t StateIndex(Batch& batch, const std::shared_ptr<const FragmentState>& state);
  // Sets the triangle up into the batch; one without pixels is dropped.
  static void Append(Batch& batch, const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                     const RasterParams& params, uint32_t state);
  // The bytes of a triangle with `attributeCount` attributes that set-up writes and
  // drawing reads (the lines fetched ahead).
  static size_t UsedBytes(uint32_t attributeCount);
  // Lists the batch's triangles by the groups of the tiles they touch.
  static void SortByGroup(Batch& batch, uint32_t groups);
  // Assembles the oldest published batch that no worker has taken; false when there is
  // none.
  bool AssembleNext(Assembly& assembly);
  // Parts a job is cut into.
  uint32_t JobParts() const { return m_workerCount * kJobPartsPerWorker; }
  // Runs a part of the job in hand, if any part is left; false when none is.
  bool RunJobPart();
  // Draws batches of a group no worker has whose next batch is assembled; false when
  // there is none for this worker.
  bool DrawSomeGroup(uint32_t worker, FragmentShader& shader);
  // Whether the batch is published and assembled.
  bool Ready(uint64_t batch) const;
  void DrawGroup(uint32_t group, const Batch& batch, FragmentShader& shader) const;
  // Takes the reference triangles of batches before `end` (all assembled) in order.
  void CollectReferences(uint64_t end);
  void Run(uint32_t worker);
  // Batches drawn on every group.
  uint64_t OldestUnfinished() const;
  // Something that may give a worker work happened: wakes a sleeping worker, or all
  // of them when the work is for every worker.
  void WorkChanged(bool forEveryone);
  // Progress the adding thread may be waiting for happened (groups drawing batches,
  // or else): wakes it when it is what it waits for.
  void ProgressMade(bool groupsDrawn);
  // The adding thread waits until done() holds: `awaited` is the batches every group
  // must have drawn, or kAwaitsAnything.
  template <typename Done>
  void WaitUntil(uint64_t awaited, Done done);
  // WaitUntil's sleep, without its spin first.
  template <typename Done>
  void SleepUntil(uint64_t awaited, Done done);
  // WaitUntil, the adding thread first assembling batches and drawing groups itself
  // while any are free to take: it is on a core already, where a sleeping worker
  // must first be scheduled again. One short spin covers both the end and new work
  // to take; then it sleeps.
  template <typename Done>
  void HelpUntil(uint64_t awaited, Done done);

  const uint32_t m_workerCount;
  const uint32_t m_groupCount;
  // Filled by the adding thread; the workers read a batch only once it is published
  // and the adding thread reuses it only once every group has drawn it.
  Batch m_batches[kBatches];
  Batch* m_open = nullptr;  // the batch being filled, unpublished
  uint64_t m_published = 0;  // batches published so far (adding thread's)
  uint64_t m_finished = 0;   // drawn on every group (adding thread's view)
  std::atomic<uint64_t> m_publishedNow{0};  // m_published, stored with release
  // The next batch whose primitives no worker has taken to assemble.
  std::atomic<uint64_t> m_assembleNext{0};
  // Per group: batches drawn, times two, plus one while a worker has the group (only
  // that worker draws on the group's tiles).
  std::unique_ptr<std::atomic<uint64_t>[]> m_groups;
  // The job every worker helps with (RunOnAll): the next part to take (the part count
  // when none is left) and the parts finished.
  const EfbCopy::PartJob* m_job = nullptr;
  std::atomic<uint32_t> m_jobNext;
  std::atomic<uint32_t> m_jobFinished{0};

  // Sleeping: a worker sleeps once m_workEvents has not moved while it found no work
  // and then spun for a while (SpinWait.h); the adding thread spins, then sleeps while
  // m_adderAwaits says what it waits for.
  std::mutex m_lock;                        // guards the sleeps and m_stop
  std::condition_variable m_workAvailable;  // workers wait for m_workEvents to move
  std::condition_variable m_progress;       // the adding thread waits for progress
  std::atomic<uint64_t> m_workEvents{0};
  std::atomic<uint32_t> m_sleepingWorkers{0};
  // When sleeping workers were last called (steady clock ticks): a woken worker
  // learns from it how long work kept away.
  std::atomic<int64_t> m_lastWakeCall{0};
  static constexpr uint64_t kAwaitsNothing = UINT64_MAX;
  static constexpr uint64_t kAwaitsAnything = UINT64_MAX - 1;
  std::atomic<uint64_t> m_adderAwaits{kAwaitsNothing};
  bool m_stop = false;
  // The adding thread's fragment shader and geometry stage, for HelpUntil.
  std::unique_ptr<FragmentShader> m_adderShader;
  std::unique_ptr<Assembly> m_adderAssembly;
  // Adding thread's: batches whose reference triangles are collected, and the last one.
  uint64_t m_collected = 0;
  bool m_hasReference = false;
  ReferenceTriangle m_reference;
  std::vector<std::thread> m_threads;
};

}  // namespace kestrel::gx
