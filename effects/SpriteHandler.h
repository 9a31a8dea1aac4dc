#pragma once
// The "SpriteType" records of the level resource stream: one sprite definition per
// record, holding the image (a shape file of the level's asset table) chosen for the
// current language of the settings, or else the default image. Images of other
// languages are freed as the level loads. Definitions are collected while the stream
// is read, sorted by id at Startup for lookup, and freed at Shutdown; the images stay
// the asset table's. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"

// One record's image: the asset data and its size, the record's resource id and the
// id (CRC) of the asset chosen. No image: null.
struct SpriteDefinition {
  const void* image = nullptr;
  uint32_t size = 0;
  uint32_t id = 0;
  uint32_t crc = 0;
};

class SpriteHandler : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  using Id = Vantor::ResourceManager::Id;
  using Field = Vantor::ResourceManager::Field;

  // How an image field is taken: the default image, or the image of one language.
  enum FindStrategy : int { kDefaultImage = 0, kLanguageImage = 1 };

  // Creates the handler and registers it for "SpriteType" (once).
  static void InitClass();
  // Sorts the definitions by id.
  static void Startup();
  static void Reset() {}
  // Frees the definitions.
  static void Shutdown();
  // The definition of the sprite id; null (and a message) when there is none.
  static const SpriteDefinition* Find(uint32_t id);

  ~SpriteHandler() override;
  void Notify(const Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  bool BeginResource(const Id& type, int resource) override;
  void* Allocate(const Id&, int, int) override { return nullptr; }
  bool ProcessData(const Id&, int, const Vantor::ResourceManager::ProcessParams&) override { return false; }
  void ProcessField(const Id& type, int resource, const Field& field) override;
  void EndResource(const Id& type, int resource) override;
  bool DoesAllocate() const override { return false; }

  // Takes or frees the image a field names, by the strategy, for a field of
  // `language` (language images) when `current` is the settings' language. An image
  // that another definition holds is never freed.
  void FindAsset(SpriteDefinition& definition, const Field& field, FindStrategy strategy, int language,
                 int current);

  int GetCount() const { return m_count; }
  const SpriteDefinition& GetDefinition(int index) const { return m_definitions[index]; }

 private:
  void FreeDefinitions();
  // Frees the asset unless a definition (the record being read included) holds it.
  void ReleaseAsset(uint32_t crc);

  SpriteDefinition* m_definitions = nullptr;
  int m_capacity = 0;
  int m_count = 0;
  SpriteDefinition m_current;  // the record being read
};

extern SpriteHandler* g_SpriteHandler;
