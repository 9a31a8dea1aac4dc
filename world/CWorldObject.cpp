/*
 * Streams a level's compartments in and out of preallocated memory while the game runs. The front
 * entry of the acquire queue steps through image, relocation and collision loads from the level
 * archive, then its compartment moves into a slot or the detail list. A second queue holds
 * unwanted compartments until they have gone undrawn long enough, which makes room for waiting
 * acquires. With detail cells on, a frame picks the wanted cells around a point ahead of the
 * avatar, matches both queues to them, then serves releases before acquires. One pair of static
 * flags reports load results, so one load runs at a time.
 */
#include "world/CWorldObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/AllocInfo.h"
#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/MEM2.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "core/RezFileHandler.h"
#include "core/Services.h"
#include "core/StreamManager.h"
#include "core/UpdateVESK.h"
#include "core/VOP.h"
#include "core/VirtualMemory.h"
#include "core/XmlGameDataHandlers.h"
#include "core/XmlReader.h"
#include "game/Services.h"
#include "gfxlib/RenderContext.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "world/CCompartment.h"
#include "world/CompartmentCollision.h"

// The destructor clears this only when it still points at the dying object, so a different world
// already stored here survives.
CWorldObject* g_pWorld = nullptr;

// One pair serves all requests, because only the front request loads. StartAcquireLoad clears both
// before a load, and the callback then sets one of them.
std::atomic<bool> CWorldObject::sAsyncResourceLoadCompleted{false};
std::atomic<bool> CWorldObject::sAsyncResourceLoadCancelled{false};

namespace {

constexpr char kArchiveName[] = "asyncstr.rez";
constexpr char kStreamDataName[] = "comp_stream_data.xml";
constexpr uint32_t kBufferFlags = 0x580;
constexpr uint32_t kGeneralFlags = 0x400;
constexpr uint32_t kBorrowBufferFlags = 0x480;
// A relocation archive of exactly 65536 bytes still comes from VOP_alloc; 65537 bytes go to
// virtual memory.
constexpr uint32_t kVirtualMemoryThreshold = 65536;
constexpr uint32_t kDetailSlot = 2;
using kestrel::core::kRadiansToDegrees;

// Load steps of an acquire request.
enum State : uint32_t {
  // A request in this state holds no memory and no load, so the queue code erases or reorders it
  // freely. Once past it, a request has to go through cancellation or failure to give back what it
  // took.
  kWaitForRoom = 0,
  kLoadImage = 1,
  kWaitForImage = 2,
  kLoadRelocation = 3,
  kWaitForRelocation = 4,
  kBuild = 5,
  kLoadCollision = 6,
  kWaitForCollision = 7,
  kBuildCollision = 8,
  kFinish = 9,
};
// Cancellation steps.
enum Cancel : uint32_t { kNotCancelled = 0, kCancelRequested = 1, kCancelWaiting = 2, kCancelFree = 3, kCancelled = 4 };

// Offsets from the centre cell: 8 neighbours here and 16 cells at distance two below, so the
// centre and both rings cover a block of 5 by 5, or 25 cells.
constexpr CWorldObject::DetailCell kInnerRing[] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
constexpr CWorldObject::DetailCell kOuterRing[] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1},
                                                   {2, 0},   {2, 1},   {2, 2},  {1, 2},  {0, 2},  {-1, 2},
                                                   {-2, 2},  {-2, 1},  {-2, 0}, {-2, -1}};

// Slot 0 holds base compartment 0; odd ids slot 2, even ids slot 1. A detail request
// (id 0xFFFFFFFF) counts as slot 2.
uint32_t SlotOf(uint32_t id) { return id == 0 ? 0 : (id & 1) + 1; }

// The alignment must be a power of two, as the mask relies on it. Address 0x1001 with alignment
// 128 becomes 0x1080. The result moves up by at most alignment - 1 bytes, so buffers need that
// much spare room.
template <typename T>
T* AlignUp(void* block, uintptr_t alignment) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(block);
  return reinterpret_cast<T*>((address + alignment - 1) & ~(alignment - 1));
}

// Finds the first archive resource whose name contains `part`; its name, or empty.
std::string FindResource(const char* part) {
  char name[128];
  const uint32_t count = StreamManager::GetNumResources();
  for (uint32_t i = 0; i < count; ++i) {
    // GetResourceName answers 0 when it has filled in the name. The match is case-sensitive, and
    // the first hit in archive order wins.
    if (StreamManager::GetResourceName(i, name, sizeof name) == 0 && std::strstr(name, part) != nullptr) return name;
  }
  return {};
}

}  // namespace

// ---- Construction -----------------------------------------------------------------------

CWorldObject::CWorldObject() : m_detailList(kDetailCapacity), m_acquireQueue(kRequestCapacity), m_releaseQueue(kRequestCapacity) {
  // The compartment pool, the detail list and the image block pool share one capacity, so a
  // request that got a pooled compartment also finds a list entry when it finishes.
  m_compartmentPool.set_size(kDetailCapacity);
  // The order matters: the table is read from the open archive, the collision ids are sized from
  // the table, and the slot buffers are sized from both.
  OpenArchive();
  ReadStreamData();
  FindBaseCollisionIds();
  AllocateSlotBuffers();
  // Queries for a cell answer "none" while this flag is off, so a grid that fails its check is not
  // used for indexing. CreateDetailPool can still turn the flag off when its memory is refused.
  m_detailEnabled = m_streamData.cellIds[0].Count() > 0 && GridIsUsable();
  if (m_detailEnabled) CreateDetailPool();
  m_streamUser = StreamManager::RegisterUser();
}

void CWorldObject::OpenArchive() {
  const char* folder =
      kestrel::core::g_services.currentLevelDataPath != nullptr ? kestrel::core::g_services.currentLevelDataPath() : nullptr;
  std::snprintf(m_archivePath, sizeof m_archivePath, "%s\\%s", folder != nullptr ? folder : "", kArchiveName);
  m_streamFile = StreamManager::OpenFile(m_archivePath);
  // A negative handle is not fatal: ReadStreamData and FindBaseCollisionIds test it and leave the
  // archive alone.
  if (m_streamFile < 0) return;
  char name[128];
  const uint32_t count = StreamManager::GetNumResources();
  for (uint32_t i = 0; i < count; ++i) {
    // Resources are addressed by the CRC of their name. Keeping the pair lets ResourceName turn an
    // id back into readable text for messages.
    if (StreamManager::GetResourceName(i, name, sizeof name) == 0)
      m_resourceNames.emplace_back(ZQ::CRC32::CalcIString(name), name);
  }
}

void CWorldObject::ReadStreamData() {
  if (m_streamFile < 0) return;
  const std::string name = FindResource(kStreamDataName);
  if (name.empty()) return;  // no table: no base compartments, no detail cells
  const uint32_t id = ZQ::CRC32::CalcIString(name.c_str());
  const uint32_t size = StreamManager::GetSize(id);
  const void* data = StreamManager::LoadSync(id, 1, nullptr);
  if (data == nullptr) return;
  // The XML handler fills whichever table is current, so the pointer is set just for the parse and
  // cleared afterwards. Otherwise it would keep pointing into this object after its destruction.
  Xml::CompStreamDataHandler::SetCurrentCompStreamData(&m_streamData);
  Xml::BufferReader(static_cast<const char*>(data), size, Xml::kParseModeFinal, name.c_str());
  Xml::CompStreamDataHandler::SetCurrentCompStreamData(nullptr);
  // Balances the LoadSync above, and must follow the parse, which reads the loaded bytes.
  StreamManager::Deref(id);
}

// Only base compartment 0 has a collision file: "%d_%d_Coll_C0.cdb" of the level.
void CWorldObject::FindBaseCollisionIds() {
  const int32_t count = m_streamData.globalIds[0].Count();
  // One entry for each base compartment, with 0 for no collision. FillBaseRequest indexes this by
  // id without a check, so it has to match the id list in length even when there is no archive.
  m_baseCollisionIds.assign(static_cast<size_t>(count), 0);
  if (count == 0 || m_streamFile < 0) return;
  kestrel::game::CurrentLevelInfo level;
  if (kestrel::game::g_services.currentLevel != nullptr) kestrel::game::g_services.currentLevel(&level);
  char file[64];
  std::snprintf(file, sizeof file, "%d_%d_Coll_C0.cdb", level.numbers[0], level.numbers[1]);
  const std::string name = FindResource(file);
  if (!name.empty()) m_baseCollisionIds[0] = ZQ::CRC32::CalcIString(name.c_str());
}

// Several base ids share a slot, so each buffer is sized for the largest file that can land in it.
// If ids 1 and 3 have images of 1000 and 3000 bytes, slot 2 gets 3000 + 127 = 3127 bytes. The
// buffers live as long as the world; loading a compartment reuses them.
void CWorldObject::AllocateSlotBuffers() {
  const int32_t count = m_streamData.globalIds[0].Count();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t slot = SlotOf(static_cast<uint32_t>(i));
    const uint32_t imageId = m_streamData.globalIds[0].At(i);
    if (imageId != 0) {
      const uint32_t size = StreamManager::GetSize(imageId);
      if (size != 0) m_visualBufferBytes[slot] = std::max(m_visualBufferBytes[slot], size + 0x7F);
    }
    const uint32_t collisionId = m_baseCollisionIds[static_cast<size_t>(i)];
    if (collisionId != 0) {
      const uint32_t size = StreamManager::GetSize(collisionId);
      if (size != 0) m_collisionBufferBytes[slot] = std::max(m_collisionBufferBytes[slot], size + 0xF);
    }
    Pump();
  }
  for (int slot = 0; slot < kNumSlots; ++slot) {
    // The +0x7F and +0xF leave room for the 128- and 16-byte alignment of the loads.
    if (m_visualBufferBytes[slot] != 0)
      m_visualBuffers[slot] =
          static_cast<uint8_t*>(MEM2_alloc("CWorldObject visual", static_cast<int32_t>(m_visualBufferBytes[slot]), kBufferFlags));
    // Zeroing the size after a failed allocation keeps buffer and size in step, so the room checks
    // before a load refuse it instead of writing to null.
    if (m_visualBuffers[slot] == nullptr) m_visualBufferBytes[slot] = 0;
    if (m_collisionBufferBytes[slot] != 0)
      m_collisionBuffers[slot] = static_cast<uint8_t*>(
          MEM2_alloc("CWorldObject collision", static_cast<int32_t>(m_collisionBufferBytes[slot]), kBufferFlags));
    if (m_collisionBuffers[slot] == nullptr) m_collisionBufferBytes[slot] = 0;
    Pump();
  }
}

// Has a side effect besides finding the maximum: cells whose image is too large for a pool element
// are removed from the table.
uint32_t CWorldObject::_GetLargestDetailCptDataSize() {
  uint32_t largest = 0;
  const int32_t cells = std::min(m_streamData.cellIds[0].Count(), m_streamData.cellIds[1].Count());
  for (int32_t i = 0; i < cells; ++i) {
    const uint32_t imageId = m_streamData.cellIds[0].At(i);
    if (imageId == 0) continue;
    const uint32_t size = StreamManager::GetSize(imageId);
    // Rounds size + 127 up to a multiple of 4, as CreateDetailPool does: 1000 bytes give 1130,
    // masked to 1128. The 64-bit sum keeps a size near the 32-bit limit from wrapping and passing
    // the test below.
    const uint64_t aligned = (uint64_t{size} + 130) & ~uint64_t{3};
    if (aligned > kMaxDetailElementBytes) {
      PRINT_string(PRINT_CHANNEL_ALERT, "CWorldObject: %s: compartment %d, %s, at %u bytes (after alignment) is "
                   "too large; the cell is dropped\n",
                   m_archivePath, i + 1, ResourceName(imageId), static_cast<uint32_t>(aligned));
      // A zero image id marks the cell absent for GetCellImageId, so it is not requested later.
      m_streamData.cellIds[0].Set(i, 0);
      m_streamData.cellIds[1].Set(i, 0);
      continue;
    }
    largest = std::max(largest, size);
  }
  // The floor gives a usable element size even when no cell has an image.
  return std::max(largest, kMinLargestDetailBytes);
}

void CWorldObject::CreateDetailPool() {
  // Each element has room for the largest image plus up to 127 bytes of shift to a 128-byte
  // boundary, which is the room AcquireLoadImage checks for.
  m_detailElementBytes = (_GetLargestDetailCptDataSize() + 130) & ~3u;
  m_detailDataPool.emplace(m_detailElementBytes);
  if (!m_detailDataPool->set_size(kDetailCapacity)) m_detailEnabled = false;
  SysPrintMsg("Detail compartments are using %d bytes of memory.\n",
              static_cast<int>(kDetailCapacity * m_detailElementBytes));
  Pump();
}

// Called between the steps of long blocking work such as buffer allocation and synchronous
// release; does nothing when the hook is not set.
void CWorldObject::Pump() const {
  if (kestrel::core::g_services.stringLoadPump != nullptr) kestrel::core::g_services.stringLoadPump();
}

CWorldObject::~CWorldObject() {
  // Compartments go first, since their images and collision data were loaded in place into the
  // buffers freed below. This call also cancels a load still writing into one of them.
  ReleaseCompartmentsSync(kReleaseSlots | kReleaseDetail);
  for (int slot = 0; slot < kNumSlots; ++slot) {
    if (m_visualBuffers[slot] != nullptr) MEM2_free(m_visualBuffers[slot]);
    if (m_collisionBuffers[slot] != nullptr) MEM2_free(m_collisionBuffers[slot]);
  }
  // Shared data is unloaded only if this world loaded it through AcquireCompartmentsAsync.
  if (m_sharedLoaded) CCompartment::UnLoadShared();
  ReturnBorrowedMemory();
  m_streamData.Release();
  if (g_pWorld == this) g_pWorld = nullptr;
}

void CWorldObject::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  CompartmentCollision::HandleWorldBulletCollision(bullet, collision);
}

// ---- Queries --------------------------------------------------------------------------

uint32_t CWorldObject::CellIndexOf(int32_t x, int32_t y) const {
  return static_cast<uint32_t>(x + y * m_streamData.numX);
}

uint32_t CWorldObject::GetCellImageId(int32_t x, int32_t y) const {
  if (!m_detailEnabled || x < 0 || y < 0 || x >= m_streamData.numX || y >= m_streamData.numY) return 0;
  // Computed in 64 bits so the comparison with the list lengths is made on the true index.
  const int64_t index = int64_t{x} + int64_t{y} * m_streamData.numX;
  // The lists hold as many cells as the table announced, which need not be the grid.
  if (index >= m_streamData.cellIds[0].Count() || index >= m_streamData.cellIds[1].Count()) return 0;
  return m_streamData.cellIds[0].At(static_cast<int32_t>(index));
}

CCompartment* CWorldObject::GetCompartmentInSlot(uint32_t slot) const {
  return slot < kNumSlots ? m_slots[slot] : nullptr;
}

// Falls back to the queue when the slot is empty; with several requests for the slot the last one
// wins. An answer of 0 is ambiguous: it can mean base compartment 0, an empty slot or a slot
// number out of range.
uint32_t CWorldObject::GetIdOfCompartmentInSlot(uint32_t slot) const {
  if (slot >= kNumSlots) return 0;
  if (m_slots[slot] != nullptr) return static_cast<uint32_t>(m_slots[slot]->GetId());
  uint32_t id = 0;
  for (const AcquireRequest& request : m_acquireQueue)
    if (SlotOf(request.id) == slot) id = request.id;
  return id;
}

// Not a share of work done but a value that rises as the queue drains: three pending requests give
// 25, one gives 50, none gives 100.
float CWorldObject::GetProgressValue() const {
  return 100.0f / static_cast<float>(m_acquireQueue.size() + 1);
}

// A compartment waiting for its release is still in the list and is found here, so its cell is not
// requested a second time.
CCompartment* CWorldObject::GetDetailCompartment(int32_t x, int32_t y) const {
  for (const DetailComp& detail : m_detailList)
    if (detail.x == x && detail.y == y) return detail.compartment;
  return nullptr;
}

// The fallback text lives in one member buffer that the next unnamed lookup overwrites, so a
// caller should use the result before asking for another name.
const char* CWorldObject::ResourceName(uint32_t crc) {
  for (const auto& [id, name] : m_resourceNames)
    if (id == crc) return name.c_str();
  // A name the streaming table gives that the archive does not hold.
  if (const char* name = m_streamData.NameOf(crc)) return name;
  std::snprintf(m_nameBuffer, sizeof m_nameBuffer, "resource %08X", crc);
  return m_nameBuffer;
}

// A grid the cells can be found in: a positive, finite cell size and at least one
// cell each way, every cell numbered within 32 bits. A table whose grid is not is
// refused with the value that is wrong: the level has no detail cells.
bool CWorldObject::GridIsUsable() const {
  const CompStreamData& data = m_streamData;
  const char* table = kStreamDataName;
  // The finite test also catches NaN, which would slip through the comparison with zero. The size
  // is a divisor when a position is turned into a cell.
  if (!std::isfinite(data.cellSize) || data.cellSize <= 0.0f) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CWorldObject: %s: %s gives a cell size of %g, not a positive finite number; the level has no "
                 "detail cells\n",
                 m_archivePath, table, static_cast<double>(data.cellSize));
    return false;
  }
  // The product is widened first: 65536 x 65536 is 4294967296, which would overflow as a 32-bit
  // multiplication and escape the test.
  if (data.numX <= 0 || data.numY <= 0 || int64_t{data.numX} * data.numY > INT32_MAX) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CWorldObject: %s: %s gives a grid of %d x %d cells, which cannot be numbered; the level has no "
                 "detail cells\n",
                 m_archivePath, table, data.numX, data.numY);
    return false;
  }
  return true;
}

// Reads the front without looking whether there is one, so the caller has to test for an empty
// queue first, as BeginUpdate does.
bool CWorldObject::FrontWaitsForDetailRoom() const {
  const AcquireRequest& front = *m_acquireQueue.begin();
  return front.kind == RequestKind::Detail && front.state == kWaitForRoom &&
         m_compartmentPool.used() >= m_compartmentPool.capacity();
}

// ---- Per frame ----------------------------------------------------------------------------

void CWorldObject::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  // The bulk acquisition holds the cell update back until it is done, unless its
  // front request waits for a pooled compartment that only the update can free.
  if (m_bulkAcquirePending && (m_acquireQueue.empty() || FrontWaitsForDetailRoom())) m_bulkAcquirePending = false;
  if (m_detailEnabled && !m_bulkAcquirePending) {
    const SceneNode* avatar = CScene::g_scene.GetAvatar(0);
    CVector3 centre = avatar != nullptr ? avatar->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
    // A narrower view (zoomed in) looks up to two cells ahead.
    if (const CCamera* camera = CScene::g_scene.GetCamera(0)) {
      const float cellSize = m_streamData.cellSize;
      // A zoom factor of 1 or more gives no shift, 0.5 gives 1.5 cells, and from about 0.33 down
      // the clamp holds it at 2 cells.
      const float distance = std::clamp((1.0f - camera->GetZoomFactor()) * 3.0f * cellSize, 0.0f, 2.0f * cellSize);
      CVector3 forward;
      camera->GetForward(forward);
      centre = centre + forward * distance;
    }
    _UpdateAcquireAndReleaseRequestsForDetailCompartments(centre);
  }
  // Releases run before acquires, so a slot or pooled compartment freed now can be taken by a
  // waiting request in the same frame.
  _UpdateReleaseRequestService();
  _UpdateAcquireRequestService();
  CCompartment::GetShared().BeginUpdate(dt);
  for (CCompartment* compartment : m_slots)
    if (compartment != nullptr) compartment->BeginUpdate(dt);
  for (DetailComp& detail : m_detailList) detail.compartment->BeginUpdate(dt);
}

void CWorldObject::_ComputeSetOfDetailCellsToAcquire(const CVector3& position, uint32_t flags,
                                                     std::vector<DetailCell>& out) const {
  out.clear();
  out.reserve(kDetailCapacity);
  // An empty result while memory is lent out makes the per-frame update release the loaded detail
  // compartments and drop their requests.
  if ((m_borrowFlags & kBorrowDisablesDetail) != 0 || !m_detailEnabled) return;
  // Truncation toward zero, saturated to the int range.
  const auto cell = [](float offset, float size) {
    // An offset of 250 with a cell size of 100 gives cell 2. NaN becomes INT32_MIN, so each cell
    // around it is negative and gets rejected by add.
    const float v = std::trunc(offset / size);
    return v >= 2147483647.0f ? 2147483647 : (v <= -2147483648.0f || v != v ? INT32_MIN : static_cast<int32_t>(v));
  };
  const int32_t cx = cell(position.x - m_streamData.minX, m_streamData.cellSize);
  const int32_t cy = cell(position.y - m_streamData.minY, m_streamData.cellSize);
  const auto add = [&](int32_t dx, int32_t dy) {
    // The sum is taken in 64 bits because a centre saturated at INT32_MAX plus an offset of 2
    // would overflow.
    const int64_t x = int64_t{cx} + dx, y = int64_t{cy} + dy;
    if (x < 0 || y < 0 || x > INT32_MAX || y > INT32_MAX) return;
    if (GetCellImageId(static_cast<int32_t>(x), static_cast<int32_t>(y)) != 0)
      out.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
  };
  // Cells are added from the centre outwards, so requests queued straight from this list load the
  // nearest cells first.
  if ((flags & kAcquireCentreCell) != 0) add(0, 0);
  if ((flags & kAcquireInnerRing) != 0)
    for (const DetailCell& offset : kInnerRing) add(offset.x, offset.y);
  if ((flags & kAcquireOuterRing) != 0)
    for (const DetailCell& offset : kOuterRing) add(offset.x, offset.y);
}

// Brings both queues in line with the wanted set. Rescues come first, so a returning cell keeps
// its loaded compartment. Then unwanted compartments are queued for release, unwanted requests are
// dropped, and cells that are still absent are requested.
void CWorldObject::_UpdateAcquireAndReleaseRequestsForDetailCompartments(const CVector3& centre) {
  std::vector<DetailCell> wanted;
  _ComputeSetOfDetailCellsToAcquire(centre, kAcquireCentreCell | kAcquireInnerRing | kAcquireOuterRing, wanted);
  const auto isWanted = [&](int32_t x, int32_t y) {
    return std::find(wanted.begin(), wanted.end(), DetailCell{x, y}) != wanted.end();
  };
  // A cell wanted again before its release ran is rescued.
  for (const DetailCell& cell : wanted) {
    for (auto it = m_releaseQueue.begin(); it != m_releaseQueue.end(); ++it) {
      if (it->kind != RequestKind::Detail || it->compartment->GetCellX() != cell.x ||
          it->compartment->GetCellY() != cell.y)
        continue;
      it->compartment->EnableDrawing(true);
      // Erasing ends the walk for this cell, which is enough because a compartment has at most one
      // release request.
      m_releaseQueue.erase(it);
      break;
    }
  }
  for (DetailComp& detail : m_detailList) {
    if (isWanted(detail.x, detail.y)) continue;
    // Runs again each frame until the compartment is gone; the queue ignores the repeats, so the
    // frame noted by the first request stands.
    QueueRelease(RequestKind::Detail, detail.compartment);
  }
  for (auto it = m_acquireQueue.begin(); it != m_acquireQueue.end();) {
    if (it->kind != RequestKind::Detail || isWanted(it->x, it->y)) {
      // A request that has not started can be erased outright. One that has started is only
      // marked, because its load may still be writing; the acquire service finishes the
      // cancellation.
      ++it;
    } else if (it->state == kWaitForRoom) {
      it = m_acquireQueue.erase(it);
    } else {
      if (it->cancel == kNotCancelled) it->cancel = kCancelRequested;
      ++it;
    }
  }
  // Cells already queued are filtered out by the insert. A cancelled request for the same cell
  // does not count, so a cell that is wanted again gets a new one behind it.
  for (const DetailCell& cell : wanted)
    if (GetDetailCompartment(cell.x, cell.y) == nullptr) QueueCellAcquire(cell);
  if (m_acquireQueue.size() > 1) SortAcquireQueue();
}

// The request in progress stays in front; the others go by the angle between the
// camera's forward direction and the direction to their cell, smallest first.
void CWorldObject::SortAcquireQueue() {
  // The queue must not be empty, since its first entry is read below. Without a camera the angles
  // are all 0 and the stable sort keeps the present order.
  const CCamera* camera = CScene::g_scene.GetCamera(0);
  const auto angle = [&](const AcquireRequest& request) {
    if (camera == nullptr) return 0.0f;
    const float cellSize = m_streamData.cellSize;
    // The half cell aims at the cell's centre: with minX 0 and cells of 100, x 2 gives 250.
    const float cx = m_streamData.minX + (static_cast<float>(request.x) + 0.5f) * cellSize;
    const float cy = m_streamData.minY + (static_cast<float>(request.y) + 0.5f) * cellSize;
    const CVector3 position = camera->GetPosition();
    CVector3 forward;
    camera->GetForward(forward);
    const float tx = cx - position.x, ty = cy - position.y;
    const float toLength = std::sqrt(tx * tx + ty * ty);
    const float forwardLength = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    // Within one unit of the cell's centre, or looking almost straight up or down, the angle means
    // nothing and the lengths could divide by zero. Such a request sorts first.
    if (toLength < 1.0f || forwardLength < 0.1f) return 0.0f;
    // Rounding can push the quotient slightly past 1, where acos returns NaN, and NaN would break
    // the ordering the sort depends on. Facing east with the cell due north gives 0, so 90
    // degrees.
    const float cosine = std::clamp((tx * forward.x + ty * forward.y) / (toLength * forwardLength), -1.0f, 1.0f);
    return std::acos(cosine) * kRadiansToDegrees;
  };
  // Only the front request can have started: every other one waits with nothing
  // taken, so their plain fields can be reordered in place. Moving the first minimum
  // to the front and then sorting the rest stably is a stable sort by angle.
  struct Waiting {
    RequestKind kind;
    int32_t x, y;
    uint32_t id, imageId, relocationId, collisionId, cancel;
    float angle;
  };
  std::vector<Waiting> waiting;
  waiting.reserve(m_acquireQueue.size());
  auto first = m_acquireQueue.begin();
  if (first->state != kWaitForRoom) ++first;
  for (auto it = first; it != m_acquireQueue.end(); ++it)
    waiting.push_back({it->kind, it->x, it->y, it->id, it->imageId, it->relocationId, it->collisionId, it->cancel,
                       angle(*it)});
  std::stable_sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) { return a.angle < b.angle; });
  auto it = first;
  for (const Waiting& w : waiting) {
    // The fields are written back one by one over the existing entries. A new field of
    // AcquireRequest that is set before loading starts must be added here and to Waiting, or it
    // stays with the wrong request.
    it->kind = w.kind;
    it->x = w.x;
    it->y = w.y;
    it->id = w.id;
    it->imageId = w.imageId;
    it->relocationId = w.relocationId;
    it->collisionId = w.collisionId;
    it->cancel = w.cancel;
    ++it;
  }
}

// ---- Queues ---------------------------------------------------------------------------------

bool CWorldObject::_InsertUniqueIntoAcquireRequestQueue(const AcquireRequest& request) {
  for (const AcquireRequest& queued : m_acquireQueue) {
    if (queued.kind == request.kind && queued.id == request.id && queued.imageId == request.imageId &&
        queued.cancel == kNotCancelled)
      return true;
  }
  if (m_acquireQueue.size() >= m_acquireQueue.capacity()) {
    // Full: refused; the per-frame update asks again.
    if (!m_queueFullReported)
      PRINT_string(PRINT_CHANNEL_ALERT, "CWorldObject: the acquire queue is full (%u); request for %s refused\n",
                   kRequestCapacity, ResourceName(request.imageId));
    // Limits the message to one for each full spell, as the per-frame update would otherwise
    // repeat it; the next accepted request arms it again.
    m_queueFullReported = true;
    return false;
  }
  m_queueFullReported = false;
  // The entry is built in place and only the plain fields are copied, so it starts with its
  // default state and without buffers.
  auto at = m_acquireQueue.emplace(m_acquireQueue.end());
  if (at == m_acquireQueue.end()) return false;
  at->kind = request.kind;
  at->x = request.x;
  at->y = request.y;
  at->id = request.id;
  at->imageId = request.imageId;
  at->relocationId = request.relocationId;
  at->collisionId = request.collisionId;
  return true;
}

bool CWorldObject::_InsertUniqueIntoReleaseRequestQueue(const ReleaseRequest& request) {
  // One request per compartment: a second one, still queued after the first freed the
  // compartment, could free the pooled compartment that took its place.
  for (const ReleaseRequest& queued : m_releaseQueue) {
    if (queued.kind == request.kind && queued.compartment == request.compartment) return true;
  }
  if (m_releaseQueue.size() >= m_releaseQueue.capacity()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CWorldObject: the release queue is full (%u); release refused\n",
                 kRequestCapacity);
    return false;
  }
  return m_releaseQueue.push_back(request);
}

// Queues the compartment's release (once) and stops drawing it.
void CWorldObject::QueueRelease(RequestKind kind, CCompartment* compartment) {
  // The last drawn frame is read before drawing is switched off. The release service counts from
  // it, so the compartment must not be drawn again while it is queued. If the queue refuses the
  // request, drawing stays on.
  if (_InsertUniqueIntoReleaseRequestQueue({kind, compartment, compartment->GetLastDrawnFrame()}))
    compartment->EnableDrawing(false);
}

// Gives up the archive so another user can take it between requests. The pop destroys the entry,
// so references to the front request are dead after this call.
void CWorldObject::DropFrontRequest() {
  StreamManager::ReleaseUse();
  m_acquireQueue.pop_front();
}

// Cancels the front request, which has started, and waits until its load is over.
void CWorldObject::CancelFrontSync() {
  AcquireRequest& front = m_acquireQueue.front();
  if (front.cancel == kNotCancelled) front.cancel = kCancelRequested;
  _HandleAcquireRequestCancelled(front, kFromClear);
  DropFrontRequest();
}

// Only the front request can have started; the others hold nothing and can simply be cleared.
void CWorldObject::_ClearAcquireRequestQueueSync() {
  if (!m_acquireQueue.empty() && m_acquireQueue.front().state != kWaitForRoom) CancelFrontSync();
  m_acquireQueue.clear();
}

// Drops requests aimed at the slot of this id. For an odd id that includes detail requests, whose
// id also maps to slot 2; the per-frame update asks again for cells it still wants.
void CWorldObject::_ClearMootRequestsFromAcquireRequestQueueSync(uint32_t id) {
  const uint32_t slot = SlotOf(id);
  if (!m_acquireQueue.empty() && m_acquireQueue.front().state != kWaitForRoom &&
      SlotOf(m_acquireQueue.front().id) == slot)
    CancelFrontSync();
  for (auto it = m_acquireQueue.begin(); it != m_acquireQueue.end();) {
    if (SlotOf(it->id) == slot && it->state == kWaitForRoom)
      it = m_acquireQueue.erase(it);
    else
      ++it;
  }
}

// ---- Cancellation and failure -----------------------------------------------------------------

void CWorldObject::_HandleAcquireRequestCancelled(AcquireRequest& request, CancelMode mode) {
  // Moves through as many cancellation steps as it can in one call. From the service it returns
  // when it would have to wait and is called again next frame; from a clear it stays until the
  // request is freed.
  for (;;) {
    switch (request.cancel) {
      case kCancelRequested: {
        // Only these three states can have a load in flight. In the others nothing is writing to
        // the buffers, so the request can be freed at once.
        const bool loading = request.state == kWaitForImage || request.state == kWaitForRelocation ||
                             request.state == kWaitForCollision;
        if (!loading || sAsyncResourceLoadCompleted.load()) {
          request.cancel = kCancelFree;
          continue;
        }
        request.cancel = kCancelWaiting;
        // The service lets the load run to its end; only a blocking clear takes it out of the
        // stream queue.
        if (mode == kFromService) return;
        const uint32_t id = request.state == kWaitForImage        ? request.imageId
                            : request.state == kWaitForRelocation ? request.relocationId
                                                                  : request.collisionId;
        StreamManager::Dequeue(id);
        continue;
      }
      case kCancelWaiting:
        // The load writes into the request's buffer until it reports.
        if (sAsyncResourceLoadCompleted.load() || sAsyncResourceLoadCancelled.load()) {
          request.cancel = kCancelFree;
          continue;
        }
        if (mode == kFromService) return;
        RezWaitPass();
        continue;
      case kCancelFree:
        FreeRequest(request);
        request.cancel = kCancelled;
        return;
      default:
        return;
    }
  }
}

void CWorldObject::FreeRequest(AcquireRequest& request) {
  // The compartment goes before the block its image lies in.
  if (request.compartment != nullptr) DeleteCompartment(request.kind, request.compartment);
  request.compartment = nullptr;
  if (request.detailBlock != nullptr && m_detailDataPool) m_detailDataPool->deallocate(request.detailBlock);
  request.detailBlock = nullptr;
  // This points into the detail block or a slot buffer, so it is cleared and not freed; the same
  // holds for the collision buffer.
  request.visualBuffer = nullptr;
  FreeRelocationBuffer(request);
  request.collisionBuffer = nullptr;
}

// Runs on success as well as on failure. The archive object lets go of the buffer before the
// memory is returned, and clearing the pointer leaves a later call nothing to free twice.
void CWorldObject::FreeRelocationBuffer(AcquireRequest& request) {
  request.rtc.DeallocateArchiveBuffer();
  if (request.relocationBuffer != nullptr) {
    // Must match the allocator picked in AcquireLoadRelocation.
    if (request.relocationFromVirtualMemory)
      VirtualMemory::GetSingleton().Free(request.relocationBuffer);
    else
      VOP_free(request.relocationBuffer);
  }
  request.relocationBuffer = nullptr;
}

void CWorldObject::FillBaseRequest(uint32_t id, AcquireRequest& request) const {
  request.id = id;
  request.imageId = m_streamData.globalIds[0].At(static_cast<int32_t>(id));
  request.relocationId = m_streamData.globalIds[1].At(static_cast<int32_t>(id));
  // The id has to be below the number of base compartments; both public acquire calls check that
  // first.
  request.collisionId = m_baseCollisionIds[id];
}

void CWorldObject::QueueCellAcquire(const DetailCell& cell) {
  AcquireRequest request;
  request.kind = RequestKind::Detail;
  request.x = cell.x;
  request.y = cell.y;
  request.id = kDetailCellId;
  request.imageId = GetCellImageId(cell.x, cell.y);
  request.relocationId = m_streamData.cellIds[1].At(static_cast<int32_t>(CellIndexOf(cell.x, cell.y)));
  _InsertUniqueIntoAcquireRequestQueue(request);
}

// For the front request only. The dropping comes last because the request is still read up to that
// point; callers must return false afterwards without touching it.
void CWorldObject::FailFrontRequest(const char* what, uint32_t resource) {
  AcquireRequest& request = m_acquireQueue.front();
  PRINT_string(PRINT_CHANNEL_ALERT, "CWorldObject: %s: %s: %s; the compartment is dropped\n", m_archivePath,
               ResourceName(resource), what);
  FreeRequest(request);
  // A detail cell that cannot be loaded counts as absent for the rest of the level,
  // so the per-frame update does not ask for it again.
  if (request.kind == RequestKind::Detail) {
    const int32_t index = static_cast<int32_t>(CellIndexOf(request.x, request.y));
    m_streamData.cellIds[0].Set(index, 0);
    m_streamData.cellIds[1].Set(index, 0);
  }
  DropFrontRequest();
}

CCompartment* CWorldObject::NewCompartment(const AcquireRequest& request) {
  if (request.kind == RequestKind::Slot) {
    CCompartment* compartment = new CCompartment;
    // Cell -1, -1 stands for a base compartment, which has no place in the grid.
    if (compartment != nullptr) compartment->Init(-1, -1, static_cast<int>(request.id));
    return compartment;
  }
  if (m_compartmentPool.used() >= m_compartmentPool.capacity()) return nullptr;
  CCompartment* compartment = m_compartmentPool.construct();
  if (compartment == nullptr) return nullptr;
  compartment->SetFadeParameters(m_streamData.origin[0], m_streamData.origin[1]);
  // Detail ids start at 1: with numX 10, cell (3, 2) has index 23 and id 24.
  compartment->Init(request.x, request.y, static_cast<int>(CellIndexOf(request.x, request.y)) + 1);
  return compartment;
}

// Base compartments come from new and detail ones from the pool, so the kind has to be the one
// they were made with.
void CWorldObject::DeleteCompartment(RequestKind kind, CCompartment* compartment) {
  if (kind == RequestKind::Slot)
    delete compartment;
  else
    m_compartmentPool.destroy(compartment);
}

// ---- The acquire service -----------------------------------------------------------------------

void CWorldObject::_AsyncResourceCallback(void*, uint32_t, bool ok) {
  (ok ? sAsyncResourceLoadCompleted : sAsyncResourceLoadCancelled).store(true);
}

void CWorldObject::_UpdateAcquireRequestService() {
  if (m_acquireQueue.empty()) return;
  const int32_t user = StreamManager::GetCurrentUser();
  // -1 means the archive is free. Waiting here keeps two users from mixing their loads.
  if (user != -1 && user != m_streamUser) return;  // another user holds the archive
  AcquireRequest& front = m_acquireQueue.front();
  if (front.cancel != kNotCancelled) {
    _HandleAcquireRequestCancelled(front, kFromService);
    // Reached only once the request is fully freed; until then the front stays, and the requests
    // behind it wait.
    if (front.cancel == kCancelled) DropFrontRequest();
    return;
  }
  // A step returns true when the next one can run at once. False means a load is pending, there is
  // no room, the work is put off to the next frame, or the request has left the queue, so the
  // front is fetched anew for each step.
  while (StepAcquireRequest(m_acquireQueue.front())) {
    UpdateVESK();
    THREAD_yieldticks(0);
  }
}

bool CWorldObject::StepAcquireRequest(AcquireRequest& request) {
  switch (request.state) {
    case kWaitForRoom: return AcquireWaitForRoom(request);
    case kLoadImage: return AcquireLoadImage(request);
    case kWaitForImage: return AcquireWaitForImage(request);
    case kLoadRelocation: return AcquireLoadRelocation(request);
    case kWaitForRelocation: return AcquireWaitForRelocation(request);
    case kBuild: return AcquireBuild(request);
    case kLoadCollision: return AcquireLoadCollision(request);
    case kWaitForCollision: return AcquireWaitForCollision(request);
    case kBuildCollision: return AcquireBuildCollision(request);
    case kFinish:
    default: return AcquireFinish(request);
  }
}

uint32_t CWorldObject::AcquireSlotOf(const AcquireRequest& request) {
  return request.kind == RequestKind::Detail ? kDetailSlot : SlotOf(request.id);
}

void CWorldObject::StartAcquireLoad(AcquireRequest& request, uint32_t resource, void* buffer, uint32_t next) {
  StreamManager::SetFileHandle(m_streamFile, m_streamUser);
  // Flags and state are set before the load is issued, because the callback may report at any
  // moment afterwards and a late clear would erase its answer.
  sAsyncResourceLoadCompleted.store(false);
  sAsyncResourceLoadCancelled.store(false);
  request.state = next;
  StreamManager::LoadAsyncInBuffer(resource, buffer, _AsyncResourceCallback);
}

// False covers two cases: still loading, or failed with the request already removed. Callers
// therefore return at once and do not look at the request again.
bool CWorldObject::AcquireLoadDone(uint32_t resource) {
  if (sAsyncResourceLoadCompleted.load()) return true;
  if (sAsyncResourceLoadCancelled.load()) FailFrontRequest("the load failed", resource);
  return false;
}

bool CWorldObject::AcquireWaitForRoom(AcquireRequest& request) {
  // A detail request waits for a pooled compartment, a base request for its slot to be emptied. An
  // occupied slot means its buffers still hold the old compartment's data, so loading sooner would
  // overwrite it.
  const bool full = request.kind == RequestKind::Detail ? m_compartmentPool.used() >= m_compartmentPool.capacity()
                                                        : m_slots[AcquireSlotOf(request)] != nullptr;
  if (full) return false;
  request.state = kLoadImage;
  return true;
}

bool CWorldObject::AcquireLoadImage(AcquireRequest& request) {
  // The request takes the archive here and holds it until it is done: sizes and
  // loads below are the current archive slot's.
  StreamManager::SetFileHandle(m_streamFile, m_streamUser);
  // Only a base request gets here without an image, as cells without one are not queued; it goes
  // straight to its collision file.
  if (request.imageId == 0) {
    request.state = kLoadCollision;
    return true;
  }
  const uint32_t size = StreamManager::GetSize(request.imageId);
  uint32_t room = 0;
  uint8_t* block = nullptr;
  if (request.kind == RequestKind::Detail) {
    request.detailBlock = m_detailDataPool ? m_detailDataPool->allocate() : nullptr;
    block = static_cast<uint8_t*>(request.detailBlock);
    room = m_detailElementBytes;
  } else {
    const uint32_t slot = AcquireSlotOf(request);
    block = m_visualBuffers[slot];
    room = m_visualBufferBytes[slot];
  }
  // A size of 0 counts as missing. The sum is widened so that a huge size cannot wrap; an image of
  // 1000 bytes needs 1127 bytes of room for any shift to the boundary.
  if (size == 0 || block == nullptr || uint64_t{size} + 127 > room) {
    FailFrontRequest(size == 0 ? "not in the level archive" : "no room to load it", request.imageId);
    return false;
  }
  request.visualBuffer = AlignUp<uint8_t>(block, 128);
  StartAcquireLoad(request, request.imageId, request.visualBuffer, kWaitForImage);
  return false;
}

bool CWorldObject::AcquireWaitForImage(AcquireRequest& request) {
  if (!AcquireLoadDone(request.imageId)) return false;
  request.state = kLoadRelocation;
  return true;
}

bool CWorldObject::AcquireLoadRelocation(AcquireRequest& request) {
  const uint32_t size = request.relocationId != 0 ? StreamManager::GetSize(request.relocationId) : 0;
  if (size == 0) {  // no relocation archive: the models link from their modules alone
    request.state = kBuild;
    return true;
  }
  // Remembered in the request, since the buffer is freed in a later step or during cancellation.
  request.relocationFromVirtualMemory = size > kVirtualMemoryThreshold;
  request.relocationBuffer =
      request.relocationFromVirtualMemory
          ? VirtualMemory::GetSingleton().Alloc("CWorldObject relocation", static_cast<int32_t>(size), kGeneralFlags)
          : VOP_alloc("CWorldObject relocation", static_cast<int32_t>(size), kGeneralFlags);
  if (request.relocationBuffer == nullptr) {
    FailFrontRequest("no memory for its relocation archive", request.relocationId);
    return false;
  }
  request.rtc.SetArchiveBuffer(request.relocationBuffer, size, nullptr, ResourceName(request.relocationId));
  StartAcquireLoad(request, request.relocationId, request.relocationBuffer, kWaitForRelocation);
  return false;
}

bool CWorldObject::AcquireWaitForRelocation(AcquireRequest& request) {
  if (!AcquireLoadDone(request.relocationId)) return false;
  request.rtc.Dearchive();
  request.state = kBuild;
  // The request goes on, but the build is left to the next frame so that it does not share one
  // with the unpacking above.
  return false;
}

bool CWorldObject::AcquireBuild(AcquireRequest& request) {
  request.compartment = NewCompartment(request);
  if (request.compartment == nullptr) {
    FailFrontRequest("no compartment to build", request.imageId);
    return false;
  }
  const uint32_t size = StreamManager::GetSize(request.imageId);
  // The relocation archive is passed only if one was loaded. The image stays where it was read, so
  // its buffer must outlive the compartment.
  if (!request.compartment->InitVisual(reinterpret_cast<CPTHeader*>(request.visualBuffer), size,
                                       request.relocationBuffer != nullptr ? &request.rtc : nullptr,
                                       ResourceName(request.imageId))) {
    if (request.kind == RequestKind::Detail || request.collisionId == 0) {
      FailFrontRequest("the image is refused", request.imageId);
      return false;
    }
    // A base compartment's collision file is its own resource: the compartment keeps
    // it and draws nothing.
    PRINT_string(PRINT_CHANNEL_ALERT, "CWorldObject: %s: %s: the image is refused; the compartment keeps its collision\n",
                 m_archivePath, ResourceName(request.imageId));
  }
  // Stays hidden until AcquireFinish has put it in its slot or list.
  request.compartment->EnableDrawing(false);
  // The relocation data is used for linking in InitVisual alone, so its memory goes back before
  // the collision load.
  FreeRelocationBuffer(request);
  request.state = request.kind != RequestKind::Detail && request.collisionId != 0 ? kLoadCollision : kFinish;
  return true;
}

bool CWorldObject::AcquireLoadCollision(AcquireRequest& request) {
  const uint32_t slot = AcquireSlotOf(request);
  const uint32_t size = request.collisionId != 0 ? StreamManager::GetSize(request.collisionId) : 0;
  // No compartment exists yet when the image step was skipped.
  if (request.compartment == nullptr) request.compartment = NewCompartment(request);
  if (request.compartment == nullptr) {
    FailFrontRequest("no compartment to build", request.collisionId);
    return false;
  }
  // Unlike a missing image this does not fail the request. A file of 1000 bytes needs 1015 bytes
  // of room for the 16-byte alignment.
  if (size == 0 || m_collisionBuffers[slot] == nullptr || uint64_t{size} + 15 > m_collisionBufferBytes[slot]) {
    if (request.collisionId != 0)
      PRINT_string(PRINT_CHANNEL_ALERT, "CWorldObject: %s: not loaded; the compartment has no collision\n",
                   ResourceName(request.collisionId));
    request.state = kFinish;
    return true;
  }
  request.collisionBuffer = AlignUp<uint8_t>(m_collisionBuffers[slot], 16);
  StartAcquireLoad(request, request.collisionId, request.collisionBuffer, kWaitForCollision);
  return false;
}

bool CWorldObject::AcquireWaitForCollision(AcquireRequest& request) {
  if (!AcquireLoadDone(request.collisionId)) return false;
  request.state = kBuildCollision;
  return true;
}

bool CWorldObject::AcquireBuildCollision(AcquireRequest& request) {
  request.compartment->InitCollision(request.collisionBuffer, StreamManager::GetSize(request.collisionId),
                                     ResourceName(request.collisionId));
  request.state = kFinish;
  return true;
}

// Hands the compartment and its block to the detail list or the slot. The request's pointers are
// then cleared so that nothing has two owners. Returns false because the request is gone after the
// drop.
bool CWorldObject::AcquireFinish(AcquireRequest& request) {
  CCompartment* compartment = request.compartment;
  if (request.kind == RequestKind::Detail) {
    m_detailList.push_back({compartment, request.detailBlock, request.x, request.y});
  } else {
    // The slot is empty here, since the request did not leave its first state before that.
    m_slots[AcquireSlotOf(request)] = compartment;
  }
  compartment->EnableDrawing(true);
  request.compartment = nullptr;
  request.detailBlock = nullptr;
  DropFrontRequest();
  return false;
}

// ---- The release service ---------------------------------------------------------------------------

void CWorldObject::_UpdateReleaseRequestService() {
  const int64_t current = ZQGL::RenderContext::gCurrentFrameNumber;
  for (auto it = m_releaseQueue.begin(); it != m_releaseQueue.end();) {
    // Not drawn for two rendered frames; a compartment never drawn is no longer read.
    if (it->frame != 0 && int64_t{it->frame} + 2 > current) {
      ++it;
      continue;
    }
    if (it->kind == RequestKind::Slot) {
      // The slot buffers are not freed; an empty slot is the sign that the next request may load
      // into them.
      for (CCompartment*& slot : m_slots) {
        if (slot != it->compartment) continue;
        delete slot;
        slot = nullptr;
      }
    } else {
      for (auto detail = m_detailList.begin(); detail != m_detailList.end(); ++detail) {
        if (detail->compartment != it->compartment) continue;
        // The compartment is destroyed before its image block is returned, as it may refer to that
        // block until then.
        m_compartmentPool.destroy(detail->compartment);
        if (m_detailDataPool) m_detailDataPool->deallocate(detail->detailBlock);
        m_detailList.erase(detail);
        break;
      }
    }
    it = m_releaseQueue.erase(it);
  }
}

// ---- Public operations ---------------------------------------------------------------------------------

void CWorldObject::AcquireCompartmentsAsync(uint32_t flags, const CVector3& position) {
  // The shared files are loaded on the first call; later calls only set the shared render node up
  // again.
  if (m_sharedLoaded) {
    CCompartment::ReInitSharedRenderNode();
  } else {
    CCompartment::LoadShared(m_sharedFiles);
    m_sharedLoaded = true;
  }
  if ((flags & kAcquireBase) != 0) {
    const int32_t count = m_streamData.globalIds[0].Count();
    // Ids 0, 1 and 2 fall into slots 0, 2 and 1, so no two of these requests compete for a slot.
    for (int32_t i = 0; i < count && i < kNumSlots; ++i) {
      AcquireRequest request;
      FillBaseRequest(static_cast<uint32_t>(i), request);
      if (request.imageId != 0 || request.collisionId != 0) _InsertUniqueIntoAcquireRequestQueue(request);
    }
  }
  if (m_detailEnabled && (flags & (kAcquireCentreCell | kAcquireInnerRing | kAcquireOuterRing)) != 0) {
    std::vector<DetailCell> cells;
    _ComputeSetOfDetailCellsToAcquire(position, flags, cells);
    for (const DetailCell& cell : cells) QueueCellAcquire(cell);
  }
  // Without this the next update would cancel requested cells that lie outside the area around the
  // avatar.
  m_bulkAcquirePending = true;
}

void CWorldObject::AcquireCompartmentAsync(uint32_t id) {
  const int32_t count = m_streamData.globalIds[0].Count();
  if (id >= static_cast<uint32_t>(count)) return;
  const uint32_t slot = SlotOf(id);
  if (CCompartment* held = m_slots[slot]) {
    // The slot already holds the wanted compartment, so nothing is queued.
    if (static_cast<uint32_t>(held->GetId()) == id) return;
    // The new request waits in its first state until the release service has emptied the slot.
    QueueRelease(RequestKind::Slot, held);
  }
  AcquireRequest request;
  FillBaseRequest(id, request);
  if (request.imageId == 0 && request.collisionId == 0) return;
  // Must come before the insert, or the new request would be cleared along with the old ones for
  // its slot.
  _ClearMootRequestsFromAcquireRequestQueueSync(id);
  _InsertUniqueIntoAcquireRequestQueue(request);
}

// Blocks until the release queue is empty. Acquires are cleared first, so no compartment can
// arrive while the others leave.
void CWorldObject::ReleaseCompartmentsSync(uint32_t flags) {
  _ClearAcquireRequestQueueSync();
  if ((flags & kReleaseSlots) != 0)
    for (CCompartment* compartment : m_slots)
      if (compartment != nullptr) QueueRelease(RequestKind::Slot, compartment);
  if ((flags & kReleaseDetail) != 0 && m_detailEnabled)
    for (DetailComp& detail : m_detailList) QueueRelease(RequestKind::Detail, detail.compartment);
  while (!m_releaseQueue.empty()) {
    _UpdateReleaseRequestService();
    if (m_releaseQueue.empty()) break;
    // Entries held back by the two-frame rule need the frame number to move on, so the loop waits
    // between passes.
    RezWaitPass();
    Pump();
  }
}

BorrowMemToken CWorldObject::BorrowMemory(uint32_t flags, int32_t size) {
  // One loan at a time: while a block is out, a second caller gets an empty token.
  if (m_borrowedBlock != nullptr) return BorrowMemToken();
  m_borrowedBlock = MEM2_alloc("world borrow", size, kBorrowBufferFlags);
  // The flags change only with a block in hand, so a failed loan does not switch detail cells off.
  if (m_borrowedBlock != nullptr) m_borrowFlags = flags;
  return BorrowMemToken(&m_borrowedBlock, this);
}

// Clearing the flags lets the next cell update request detail cells again. Calling it with nothing
// lent out frees nothing.
void CWorldObject::ReturnBorrowedMemory() {
  if (m_borrowedBlock != nullptr) MEM2_free(m_borrowedBlock);
  m_borrowedBlock = nullptr;
  m_borrowFlags = 0;
}

// Meant to be polled: each call makes one release pass without waiting, and the answer stays true
// once the queue has been seen empty.
bool BorrowMemToken::FinalizeMemoryAcquire() {
  if (!m_done && m_owner != nullptr) m_owner->_UpdateReleaseRequestService();
  m_done = m_done || m_owner == nullptr || m_owner->m_releaseQueue.empty();
  return m_done;
}

// Drives the normal update until the acquire queue is empty, and returns at once without a world.
// The count is read again after the update so that no wait follows the last request.
void WaitForCompartmentsToLoad() {
  while (g_pWorld != nullptr && g_pWorld->GetNumPendingAcquireRequests() > 0) {
    g_pWorld->BeginUpdate(1.0f);
    if (g_pWorld->GetNumPendingAcquireRequests() > 0) RezWaitPass();
  }
}

// Draws the shared compartment first, then the slots, then the detail cells.
void CWorldObject::DrawProjectors(CDrawContext& drawContext) {
  CCompartment::GetShared().DrawProjectors(drawContext);
  for (CCompartment* compartment : m_slots)
    if (compartment != nullptr) compartment->DrawProjectors(drawContext);
  for (const DetailComp& detail : m_detailList)
    if (detail.compartment != nullptr) detail.compartment->DrawProjectors(drawContext);
}
