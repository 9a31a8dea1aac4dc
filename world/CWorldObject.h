#pragma once
// The level's world object (g_pWorld): streams the level's compartments from the
// level archive "asyncstr.rez" through the StreamManager facade, as its streaming
// table "comp_stream_data.xml" describes them: up to three base compartments in the
// three slots, and a grid of detail cells around the first avatar (at most 25, from a
// pool). Each frame it works out the wanted cells, queues acquire and release
// requests, advances the front acquire request (one asynchronous load in flight at a
// time, completed on the disc-reading thread and polled here) and releases
// compartments two rendered frames after their last draw. It also lends memory to
// movies and the front end. Created once per level by the preload step. Main thread.
//
// A load that fails or is cancelled frees what its request took and drops the
// request, with a message naming the resource; a detail cell whose load failed is
// dropped from the table for the level. A full request queue refuses the insertion
// (the per-frame update asks again the next frame).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/CRtcFile.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/OrvoStdList.h"
#include "core/StreamIndexData.h"
#include "scene/SceneNode.h"
#include "world/BorrowMemToken.h"
#include "world/CCompartment.h"

class CDrawContext;

class CWorldObject : public SceneNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kNumSlots = 3;
  static constexpr uint32_t kDetailCapacity = 25;
  static constexpr uint32_t kRequestCapacity = 29;
  static constexpr uint32_t kDetailCellId = 0xFFFFFFFF;
  // A detail cell's image may take at most this many bytes once aligned; the pool's
  // elements hold at least the floor.
  static constexpr uint32_t kMaxDetailElementBytes = 240000;
  static constexpr uint32_t kMinLargestDetailBytes = 200000;

  // AcquireCompartmentsAsync flags.
  enum : uint32_t {
    kAcquireBase = 1,
    kAcquireCentreCell = 2,
    kAcquireInnerRing = 4,  // the 3x3 ring
    kAcquireOuterRing = 8,  // the 5x5 ring
  };
  // ReleaseCompartmentsSync flags.
  enum : uint32_t { kReleaseSlots = 1, kReleaseDetail = 2 };
  // EBorrowFlags: detail cells are switched off while the memory is lent.
  enum EBorrowFlags : uint32_t { kBorrowDisablesDetail = 1 };

  enum class RequestKind : uint32_t { Slot = 0, Detail = 1 };

  struct AcquireRequest {
    RequestKind kind = RequestKind::Slot;
    int32_t x = 0, y = 0;
    uint32_t id = 0;  // base index; kDetailCellId for a cell
    uint32_t imageId = 0;
    uint32_t relocationId = 0;
    uint32_t collisionId = 0;
    uint32_t state = 0;
    uint32_t cancel = 0;
    CCompartment* compartment = nullptr;
    void* detailBlock = nullptr;
    uint8_t* visualBuffer = nullptr;
    void* relocationBuffer = nullptr;
    bool relocationFromVirtualMemory = false;
    uint8_t* collisionBuffer = nullptr;
    CRtcFile rtc;
  };
  struct ReleaseRequest {
    RequestKind kind = RequestKind::Slot;
    CCompartment* compartment = nullptr;
    uint32_t frame = 0;
  };
  struct DetailComp {
    CCompartment* compartment = nullptr;
    void* detailBlock = nullptr;
    int32_t x = 0, y = 0;
  };
  struct DetailCell {
    int32_t x = 0, y = 0;
    bool operator==(const DetailCell&) const = default;
  };

  // Opens the level archive, reads the streaming table and allocates the buffers.
  CWorldObject();
  ~CWorldObject() override;
  CWorldObject(const CWorldObject&) = delete;
  CWorldObject& operator=(const CWorldObject&) = delete;

  void Destroy() override { delete this; }
  void BeginUpdate(float dt) override;
  bool IsVisible(CDrawContext&) const { return true; }
  uint32_t GetCollisionId() const override { return 1; }
  static constexpr SceneNodeKind kSceneNodeKind{"CWorldObject"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : SceneNode::AsKind(kind);
  }
  // A bullet strikes the world: its surface's decal, sound and penetration.
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;

  // The level's shared compartment files, which the first AcquireCompartmentsAsync
  // binds.
  void SetSharedFiles(const CCompartment::SharedFiles& files) { m_sharedFiles = files; }
  // Loads the shared compartment, queues the base compartments (flag 1) and the
  // detail cells around `position` (flags 2, 4, 8).
  void AcquireCompartmentsAsync(uint32_t flags, const CVector3& position);
  // Queues one base compartment into its slot.
  void AcquireCompartmentAsync(uint32_t id);
  // Releases the slot compartments (bit 0) and the detail cells (bit 1), waiting
  // until they are gone.
  void ReleaseCompartmentsSync(uint32_t flags);

  CCompartment* GetCompartmentInSlot(uint32_t slot) const;
  // After the view's render nodes: each loaded compartment (the shared one, the slot
  // compartments, the detail cells) queues its projector passes.
  void DrawProjectors(CDrawContext& drawContext);
  // The id of the compartment in the slot, else of the last queued request for it,
  // else 0.
  uint32_t GetIdOfCompartmentInSlot(uint32_t slot) const;
  int GetNumPendingAcquireRequests() const { return static_cast<int>(m_acquireQueue.size()); }
  int GetNumPendingReleaseRequests() const { return static_cast<int>(m_releaseQueue.size()); }
  // 100 / (pending acquire requests + 1), for the loading screen.
  float GetProgressValue() const;

  // Lends `size` bytes of the second memory (callers pass flags 1 and 3,000,000
  // bytes). The token's GetBorrowedMem is null when the memory is not there; a second
  // borrow before the first is returned gets none.
  BorrowMemToken BorrowMemory(uint32_t flags, int32_t size);
  void ReturnBorrowedMemory();

  // The streaming table, the detail cells held and the pool's element size.
  const CompStreamData& GetStreamData() const { return m_streamData; }
  bool IsDetailEnabled() const { return m_detailEnabled; }
  // Whether the level archive could be opened, and its path in the level's folder.
  bool IsArchiveOpen() const { return m_streamFile >= 0; }
  const char* GetArchivePath() const { return m_archivePath; }
  uint32_t GetDetailElementBytes() const { return m_detailElementBytes; }
  const orvo_std::list<DetailComp, orvo_std::static_allocator_list_base<DetailComp>>& GetDetailCompartments() const {
    return m_detailList;
  }
  CCompartment* GetDetailCompartment(int32_t x, int32_t y) const;
  // The image and relocation ids of cell (x, y); 0 when the cell is outside the grid
  // or the table's lists, or does not exist.
  uint32_t GetCellImageId(int32_t x, int32_t y) const;

  // The detail cells to hold around a position: the centre cell (flag 2), the 3x3 ring
  // (flag 4) and the 5x5 ring (flag 8), those inside the grid that exist.
  void _ComputeSetOfDetailCellsToAcquire(const CVector3& position, uint32_t flags,
                                         std::vector<DetailCell>& out) const;

  // The load callback (disc-reading thread): sets the completed or cancelled flag.
  static void _AsyncResourceCallback(void* buffer, uint32_t length, bool ok);

 private:
  friend class BorrowMemToken;
  using AcquireQueue = orvo_std::list<AcquireRequest, orvo_std::static_allocator_list_base<AcquireRequest>>;
  using ReleaseQueue = orvo_std::list<ReleaseRequest, orvo_std::static_allocator_list_base<ReleaseRequest>>;
  using DetailList = orvo_std::list<DetailComp, orvo_std::static_allocator_list_base<DetailComp>>;
  enum CancelMode { kFromService = 0, kFromClear = 1 };

  void OpenArchive();
  void ReadStreamData();
  bool GridIsUsable() const;
  void FindBaseCollisionIds();
  void AllocateSlotBuffers();
  void CreateDetailPool();
  uint32_t _GetLargestDetailCptDataSize();
  void Pump() const;

  bool _InsertUniqueIntoAcquireRequestQueue(const AcquireRequest& request);
  bool _InsertUniqueIntoReleaseRequestQueue(const ReleaseRequest& request);
  void _ClearAcquireRequestQueueSync();
  void _ClearMootRequestsFromAcquireRequestQueueSync(uint32_t id);
  void _UpdateAcquireRequestService();
  void _UpdateReleaseRequestService();
  void _HandleAcquireRequestCancelled(AcquireRequest& request, CancelMode mode);
  void _UpdateAcquireAndReleaseRequestsForDetailCompartments(const CVector3& centre);
  void SortAcquireQueue();
  bool FrontWaitsForDetailRoom() const;
  void QueueRelease(RequestKind kind, CCompartment* compartment);

  // One step of the front request's load; true when the next step runs at once.
  bool StepAcquireRequest(AcquireRequest& request);
  // The steps, one per state of the request: each moves the request to its next state
  // and says whether that one runs at once.
  bool AcquireWaitForRoom(AcquireRequest& request);
  bool AcquireLoadImage(AcquireRequest& request);
  bool AcquireWaitForImage(AcquireRequest& request);
  bool AcquireLoadRelocation(AcquireRequest& request);
  bool AcquireWaitForRelocation(AcquireRequest& request);
  bool AcquireBuild(AcquireRequest& request);
  bool AcquireLoadCollision(AcquireRequest& request);
  bool AcquireWaitForCollision(AcquireRequest& request);
  bool AcquireBuildCollision(AcquireRequest& request);
  bool AcquireFinish(AcquireRequest& request);
  // The slot a request fills (the detail slot for a detail compartment).
  static uint32_t AcquireSlotOf(const AcquireRequest& request);
  // Starts the asynchronous load of a resource of the request into the buffer; the
  // request waits in the next state.
  void StartAcquireLoad(AcquireRequest& request, uint32_t resource, void* buffer, uint32_t next);
  // True once the load completed; a load that reported a failure drops the front
  // request.
  bool AcquireLoadDone(uint32_t resource);
  // Frees everything the request holds (its compartment, blocks and buffers).
  void FreeRequest(AcquireRequest& request);
  void FreeRelocationBuffer(AcquireRequest& request);
  void FillBaseRequest(uint32_t id, AcquireRequest& request) const;
  void QueueCellAcquire(const DetailCell& cell);
  void CancelFrontSync();
  // A load that failed: frees and drops the front request, with a message.
  void FailFrontRequest(const char* what, uint32_t resource);
  void DropFrontRequest();
  CCompartment* NewCompartment(const AcquireRequest& request);
  void DeleteCompartment(RequestKind kind, CCompartment* compartment);
  const char* ResourceName(uint32_t crc);
  uint32_t CellIndexOf(int32_t x, int32_t y) const;

  CompStreamData m_streamData;
  std::vector<uint32_t> m_baseCollisionIds;
  CCompartment* m_slots[kNumSlots] = {};
  uint8_t* m_visualBuffers[kNumSlots] = {};
  uint32_t m_visualBufferBytes[kNumSlots] = {};
  uint8_t* m_collisionBuffers[kNumSlots] = {};
  uint32_t m_collisionBufferBytes[kNumSlots] = {};
  bool m_detailEnabled = false;
  orvo_std::static_allocator<CCompartment> m_compartmentPool;
  std::optional<orvo_std::internal::static_allocator_base> m_detailDataPool;
  uint32_t m_detailElementBytes = 0;
  DetailList m_detailList;
  bool m_bulkAcquirePending = false;
  uint32_t m_borrowFlags = 0;
  void* m_borrowedBlock = nullptr;
  AcquireQueue m_acquireQueue;
  ReleaseQueue m_releaseQueue;
  bool m_sharedLoaded = false;
  CCompartment::SharedFiles m_sharedFiles;
  int32_t m_streamFile = -1;
  int32_t m_streamUser = -1;
  bool m_queueFullReported = false;
  // The archive's path in the level's folder, and its names by case-insensitive CRC,
  // for messages.
  char m_archivePath[256] = {};
  std::vector<std::pair<uint32_t, std::string>> m_resourceNames;
  char m_nameBuffer[32] = {};

  static std::atomic<bool> sAsyncResourceLoadCompleted;
  static std::atomic<bool> sAsyncResourceLoadCancelled;
};

// The world object of the running level, or null.
extern CWorldObject* g_pWorld;

// Runs the world's update until no compartment request is pending.
void WaitForCompartmentsToLoad();
