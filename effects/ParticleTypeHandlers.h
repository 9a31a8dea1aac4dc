#pragma once
// The "ProcParticleType" and "MeshParticleType" records of the level stream, each kind
// into its own array of definitions sized by the count the stream announces. Fields
// go into the definition whose index is the number of records accepted so far; a
// record past the announced count is refused with a message. CPSManager sorts the
// arrays by id at level start and searches them. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"

class CParticleDef;
class CProcParticleDef;
class CMeshParticleDef;

// What both handlers share: the announced capacity, the accepted count, the ignored
// bulk-data entries, and the record id being read (for messages).
class ParticleTypeHandlerBase : public Vantor::ResourceManager::Handler {
 public:
  using Id = Vantor::ResourceManager::Id;
  using Field = Vantor::ResourceManager::Field;

  bool BeginResource(const Id&, int resource) override;
  void* Allocate(const Id&, int, int) override { return nullptr; }
  bool ProcessData(const Id&, int, const Vantor::ResourceManager::ProcessParams&) override { return false; }
  bool DoesAllocate() const override { return false; }

  ~ParticleTypeHandlerBase() override;
  int GetCapacity() const { return m_capacity; }
  int GetCount() const { return m_count; }
  // Indexes the accepted definitions by id (CompareDefs order); level start.
  void SortById();
  // The accepted definition of the id, by binary search of that index; null when none.
  CParticleDef* Find(uint32_t id) const;

 protected:
  virtual CParticleDef* DefinitionAt(int index) = 0;
  void ForgetIndex();

  // Whether the record being read has a slot; says so once a record when it has not.
  bool HasSlot(const char* typeName);
  // Reports a field no case matches, with the text the string tables hold for its id.
  static void ReportUnexpectedField(const char* handlerName, uint32_t id);

  int m_capacity = 0;
  int m_count = 0;
  uint32_t m_resource = 0;
  bool m_refusalSaid = false;
  CParticleDef** m_byId = nullptr;  // the accepted definitions sorted by id
  int m_byIdCount = 0;
};

class ProcParticleTypeHandler : public ParticleTypeHandlerBase {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  ~ProcParticleTypeHandler() override;
  void Notify(const Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  void ProcessField(const Id& type, int resource, const Field& field) override;
  void EndResource(const Id& type, int resource) override;

  // Destroys the array and its definitions.
  void FreeDefinitions();
  // The array of all announced entries; the first GetCount() are the accepted ones.
  CProcParticleDef* GetDefinitions() const { return m_definitions; }

 protected:
  CParticleDef* DefinitionAt(int index) override;

 private:
  CProcParticleDef* m_definitions = nullptr;
};

class MeshParticleTypeHandler : public ParticleTypeHandlerBase {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  ~MeshParticleTypeHandler() override;
  void Notify(const Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  void ProcessField(const Id& type, int resource, const Field& field) override;
  void EndResource(const Id& type, int resource) override;

  void FreeDefinitions();
  CMeshParticleDef* GetDefinitions() const { return m_definitions; }

 protected:
  CParticleDef* DefinitionAt(int index) override;

 private:
  CMeshParticleDef* m_definitions = nullptr;
};
