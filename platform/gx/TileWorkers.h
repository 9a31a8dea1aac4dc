#pragma once
// The pixel workers: a pool of host threads that set up triangles and draw them into
// the embedded frame buffer, each worker the screen tiles it owns. The command processor's
// thread adds triangles in drawing order (Add), with the fragment settings to draw them
// with; every worker takes every batch in that order and scans only its own tiles, so
// each pixel sees the triangles in the order they were given and the picture is the
// same, bit for bit, as one thread drawing them all. Finish waits until everything
// added is drawn: the pipeline calls it before anything reads or changes the frame
// buffer otherwise (copies, pixel-format changes) and before draw-done, draw-sync
// tokens and breakpoints are raised.
//
// Threads: Add, Publish and Finish are for one thread (the command processor's); the
// workers are host threads that only ever wait on this pool's own lock, and are idle
// whenever Finish has returned. The destructor finishes and joins them.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gx/FragmentPipeline.h"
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
  // Hands the triangles added so far to the workers.
  void Publish();
  // Publishes, then waits until the workers have drawn everything.
  void Finish();
  // Whether anything added may still be waiting to be drawn.
  bool Pending() const { return m_open != nullptr || m_published != m_finished; }

 private:
  // A triangle as the rasteriser handed it on: each worker that owns a tile under
  // its pixel box sets it up itself, so set-up runs on the workers, not on the
  // command processor's thread.
  struct Triangle {
    WindowVertex vertices[3];  // only the first params.attributeCount attributes are copied
    RasterParams params;
    uint32_t state;  // index into the batch's states
  };
  struct Batch {
    std::vector<std::shared_ptr<const FragmentState>> states;
    std::vector<Triangle> triangles;
    uint32_t count = 0;
  };
  // Batches are published when full (or on Finish), so that the workers wake once
  // for many triangles, whatever the settings they are drawn with.
  static constexpr uint32_t kBatches = 16;
  static constexpr uint32_t kBatchTriangles = 256;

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
  std::unique_ptr<std::atomic<uint64_t>[]> m_doneNow;
  std::vector<std::thread> m_threads;
};

}  // namespace kestrel::gx
