#pragma once
// The "BillboardType" records of the level stream: one billboard definition per
// record, kept by resource id (signed order). A record whose id is already present is
// skipped whole. Main thread only.

#include <cstdint>
#include <map>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"

class CBillboardDef;

class CBillboardTypeHandler : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  using Id = Vantor::ResourceManager::Id;
  using Field = Vantor::ResourceManager::Field;

  ~CBillboardTypeHandler() override;
  bool BeginResource(const Id& type, int resource) override;
  void* Allocate(const Id&, int, int) override { return nullptr; }
  bool ProcessData(const Id&, int, const Vantor::ResourceManager::ProcessParams&) override { return false; }
  bool DoesAllocate() const override { return false; }
  void Notify(const Id&, const Vantor::ResourceManager::NotifyParams&) override {}
  void ProcessField(const Id& type, int resource, const Field& field) override;
  void EndResource(const Id& type, int resource) override;

  // The definition of the id; null when none.
  CBillboardDef* Find(uint32_t id) const;
  int GetCount() const { return static_cast<int>(m_definitions.size()); }
  // Destroys every definition (and its texture object).
  void FreeDefinitions();

 private:
  std::map<int32_t, CBillboardDef*> m_definitions;
  CBillboardDef* m_current = nullptr;  // the definition the record being read fills
};
