#pragma once
// The pixel workers: a pool of host threads that assemble primitives into triangles
// and draw them into the embedded frame buffer, each worker the screen tiles it owns.
// The command processor's thread adds work in drawing order: primitives as loaded
// vertices with the transform-unit state and rasteriser settings they were given
// with (AddPrimitive), or triangles it assembled itself (Add), each with the fragment
// settings to draw it with. Work goes in batches; one worker assembles a batch's
// primitives (transform, assembly, culling, clipping: the same geometry stage as one
// thread's, so the same triangles), several batches at once on different workers,
// and every worker then takes every batch in order and scans only its own tiles, so
// each pixel sees the triangles in the order they were given and the picture is the
// same, bit for bit, as one thread drawing them all. Finish waits until everything
// added is drawn: the pipeline calls it before anything reads or changes the frame
// buffer otherwise (copies, pixel-format changes) and before draw-done, draw-sync
// tokens and breakpoints are raised.
//
// Threads: Add, AddPrimitive, Publish and Finish are for one thread (the command
// processor's); the workers are host threads that only ever wait on this pool's own
// lock, and are idle whenever Finish has returned. RunOnAll is for the adding thread too. The destructor finishes and joins
// them.

#include <atomic>
#include <condition_variable>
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

// Side of a square screen tile, in pixels. Tile (tx, ty) belongs to worker
// (tx + ty) mod count, so a row of tiles, and a column, spread over every worker.
inline constexpr int32_t kTileSide = 32;

class TileWorkers {
 public:
  // Starts `count` (1 or more) workers.
  explicit TileWorkers(uint32_t count);
  ~TileWorkers();
  TileWorkers(const TileWorkers&) = delete;
  TileWorkers& operator=(const TileWorkers&) = delete;

  uint32_t Count() const { return static_cast<uint32_t>(m_threads.size()); }

  // Adds one triangle, to be set up and drawn with `state` (kept alive until it is
  // drawn). Only the first params.attributeCount attributes of a vertex are kept.
  void Add(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const RasterParams& params,
           const std::shared_ptr<const FragmentState>& state);
  // Adds a primitive: `batch`'s vertex data (copied here) to be loaded with `loader`,
  // whose VertexBytes for the batch's format must be the batch's vertex size, then
  // transformed with `transform`, assembled as `type`, culled and clipped with
  // `raster` (co-planar mode off) and drawn with `state`.
  void AddPrimitive(const PrimitiveBatch& batch, PrimitiveType type, const VertexLoader& loader,
                    const TransformUnit& transform, const RasterSettings& raster,
                    const std::shared_ptr<const FragmentState>& state);
  // Hands the work added so far to the workers.
  void Publish();
  // Publishes, then waits until the workers have drawn everything.
  void Finish();
  // Finishes, then runs job(worker, Count()) on every worker and waits for all: work
  // split in one part a worker, such as a copy's lines.
  void RunOnAll(const EfbCopy::PartJob& job);
  // Whether anything added may still be waiting to be drawn.
  bool Pending() const { return m_open != nullptr || m_published != m_finished; }
  // Finishes, then gives the last reference triangle for co-planar mode recorded by
  // the primitives added since the last call (null when they recorded none): the
  // pipeline's own rasteriser takes it before co-planar mode goes on.
  const ReferenceTriangle* TakeReferenceTriangle();

 private:
  class Assembly;
  // A triangle as the rasteriser handed it on: each worker that owns a tile under
  // its pixel box sets it up itself, so set-up runs on the workers, not on the
  // command processor's thread.
  struct Triangle {
    WindowVertex vertices[3];  // only the first params.attributeCount attributes are copied
    RasterParams params;
    uint32_t state;  // index into the batch's states
    // The pixels it may cover (its set-up's pixel box cut to the scissor, never
    // empty), worked out once as it is added.
    int32_t x0, y0, x1, y1;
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
    // Per triangle, bit w set when worker w owns a tile under its pixels (every bit
    // with more than 64 workers): the others pass it by on one test, kept apart from
    // the triangles so that passing by reads little memory.
    std::vector<uint64_t> owners;
    uint32_t count = 0;
    // Set by the worker that assembled the primitives, with release: the triangles are
    // complete.
    std::atomic<bool> assembled{false};
    // The last reference triangle the primitives recorded, if any.
    bool hasReference = false;
    ReferenceTriangle reference;
    // Set for a batch that is a job every worker runs its part of instead of drawing.
    const EfbCopy::PartJob* job = nullptr;
  };
  // Batches are published when full (or on Finish), so that the workers wake once
  // for many triangles, whatever the settings they are drawn with. Enough of them are
  // in flight for a worker that lost its core for a while to catch up.
  static constexpr uint32_t kBatches = 32;
  static constexpr uint32_t kBatchTriangles = 256;
  static constexpr uint32_t kBatchVertices = 512;

  // The batch being filled, opening the next free one when there is none.
  Batch& OpenBatch();
  uint32_t StateIndex(Batch& batch, const std::shared_ptr<const FragmentState>& state);
  static void Append(Batch& batch, uint32_t workers, const WindowVertex& a, const WindowVertex& b,
                     const WindowVertex& c, const RasterParams& params, uint32_t state);
  // Assembles the oldest published batch that no worker has taken; false when there is
  // none.
  bool AssembleNext(Assembly& assembly);
  // Takes the reference triangles of batches before `end` (all finished) in order.
  void CollectReferences(uint64_t end);
  void Run(uint32_t worker);
  void DrawBatch(uint32_t worker, const Batch& batch, FragmentShader& shader, TriangleSetup& setup) const;
  uint64_t OldestUnfinished() const;  // with m_lock held
  uint64_t OldestUnfinishedNow() const;
  // Spins a little while `done` is false; true when it became true.
  template <typename Done>
  static bool SpinUntil(Done done);

  // Filled by the adding thread; the workers read a batch only once it is published
  // and the adding thread reuses it only once every worker has finished it (both
  // under m_lock).
  Batch m_batches[kBatches];
  Batch* m_open = nullptr;  // the batch being filled, unpublished

  mutable std::mutex m_lock;                // guards everything below
  std::condition_variable m_workAvailable;  // workers wait for m_published to move
  std::condition_variable m_workDone;       // the adding thread waits for m_done
  uint64_t m_published = 0;                 // batches published so far
  uint64_t m_finished = 0;                  // every worker has drawn these (adding thread's view)
  std::vector<uint64_t> m_done;             // per worker: batches drawn
  bool m_stop = false;
  // The same counts without the lock, for a short spin before sleeping: a thread woken
  // from sleep on a busy host may wait long for a core, so a wait that ends soon is
  // better spent awake. Published with release, read with acquire.
  std::atomic<uint64_t> m_publishedNow{0};
  // The next batch whose primitives no worker has taken to assemble.
  std::atomic<uint64_t> m_assembleNext{0};
  // Adding thread's: batches whose reference triangles are collected, and the last one.
  uint64_t m_collected = 0;
  bool m_hasReference = false;
  ReferenceTriangle m_reference;
  std::unique_ptr<std::atomic<uint64_t>[]> m_doneNow;
  std::vector<std::thread> m_threads;
};

}  // namespace kestrel::gx
