#pragma once
// The "FontType" records of the level resource stream: one definition per record,
// holding the font file (an asset of the level) the record names. Definitions are
// collected while the stream is read, sorted by id at Startup and freed at Shutdown;
// the fonts in use are made from files the HUD's font manager loads itself, so nothing
// looks a definition up. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
#include "effects/SpriteTypeFields.h"

// The record's only field: the font asset, the same field id as a sprite's default
// image.
namespace FontTypeField {
constexpr uint32_t kFontAsset = SpriteTypeField::kDefaultImage;
}

// One record: the font file and its size, the record's resource id. No file: null.
struct FontDefinition {
  const void* fontData = nullptr;
  uint32_t size = 0;
  uint32_t id = 0;
};

class FontHandler : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  using Id = Vantor::ResourceManager::Id;
  using Field = Vantor::ResourceManager::Field;

  // Creates the handler and registers it for "FontType" (once).
  static void InitClass();
  static void Startup();
  static void Reset() {}
  static void Shutdown();

  ~FontHandler() override;
  void Notify(const Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  bool BeginResource(const Id& type, int resource) override;
  void* Allocate(const Id&, int, int) override { return nullptr; }
  bool ProcessData(const Id&, int, const Vantor::ResourceManager::ProcessParams&) override { return false; }
  void ProcessField(const Id& type, int resource, const Field& field) override;
  void EndResource(const Id& type, int resource) override;
  bool DoesAllocate() const override { return false; }

  // The asset a field names and its size; null when the level holds none.
  static const void* FindAsset(const Field& field, int& size);

  int GetCount() const { return m_count; }
  const FontDefinition& GetDefinition(int index) const { return m_definitions[index]; }

 private:
  void FreeDefinitions();

  FontDefinition* m_definitions = nullptr;
  int m_capacity = 0;
  int m_count = 0;
  FontDefinition m_current;  // the record being read
};

namespace CFontModule {
extern FontHandler* g_FontHandler;
}
