#pragma once
// The level's glare kinds ("GlareType" records of the resource stream) and the pool
// of glares placed in it, with the in-flight table of their occlusion queries. One
// manager, created at start-up; Init after the level's records were read, Reset at
// restarts, Shutdown at the level's end. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
#include "effects/CGlareResource.h"
#include "effects/GlareVisibilitySlots.h"

class CGlare;

class CGlareManager : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0)

 public:
  using Id = Vantor::ResourceManager::Id;
  using Field = Vantor::ResourceManager::Field;
  static constexpr int kPoolSize = GlareVisibilitySlots::kGlares;

  // Creates the manager and registers it for "GlareType" (once).
  static void InitClass();
  static CGlareManager* Get() { return s_instance; }

  // Sets up every record and attaches its image, frees the pool and clears the
  // in-flight table.
  void Init();
  // Every pool slot free again; the glares leave the scene and the in-flight table is
  // cleared.
  void Reset();
  // Frees the pool's glares and the records.
  void Shutdown();

  // The record begun with `nameId`; null when there is none.
  const CGlareResource* FindRecord(uint32_t nameId) const;
  // Takes a free pool slot; -1 when all are in use. The slot's index is the glare's
  // id in the in-flight table, so ids stay within it across restarts.
  int AcquireSlot();
  // The glare of a free pool slot, showing the record; null when all are in use.
  CGlare* TakeGlare(const CGlareResource& record);
  // The glare of a pool slot (made at its first use); null for a slot never used.
  CGlare* GetGlare(int slot) const { return slot >= 0 && slot < kPoolSize ? m_glares[slot] : nullptr; }
  int GetSlotsInUse() const { return m_slotsInUse; }
  bool IsInitialised() const { return m_initialised; }
  int GetRecordCount() const { return m_count; }
  const CGlareResource& GetRecord(int index) const { return m_records[index]; }
  GlareVisibilitySlots& Visibility() { return m_visibility; }

  ~CGlareManager() override;
  void Notify(const Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  bool BeginResource(const Id& type, int resource) override;
  void* Allocate(const Id&, int, int) override { return nullptr; }
  bool ProcessData(const Id&, int, const Vantor::ResourceManager::ProcessParams&) override { return false; }
  void ProcessField(const Id& type, int resource, const Field& field) override;
  void EndResource(const Id& type, int resource) override;
  bool DoesAllocate() const override { return false; }

 private:
  void FreeGlares();
  void FreeRecords();

  static inline CGlareManager* s_instance = nullptr;
  CGlareResource* m_records = nullptr;
  int m_capacity = 0;
  int m_count = 0;
  CGlareResource m_current;  // the record being read
  bool m_slotUsed[kPoolSize] = {};
  CGlare* m_glares[kPoolSize] = {};
  int m_slotsInUse = 0;
  bool m_initialised = false;
  GlareVisibilitySlots m_visibility;
};
