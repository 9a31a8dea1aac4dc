/*
 * Builds a table of sprite definitions from the level stream and looks them up by id. Notify sizes
 * the array, then each record is gathered in m_current from BeginResource to EndResource, which
 * appends it, while ProcessField settles on one image for the current language. Startup has to
 * sort the array after the last record and before the first Find, whose binary search relies on
 * that order.
 */
#include "effects/SpriteHandler.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "core/AllocInfo.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "effects/SpriteTypeFields.h"
#include "game/CGameSettings.h"
#include "gfxlib/Shape.h"
#include "platform/os/OSReport.h"

SpriteHandler* g_SpriteHandler = nullptr;

namespace {

namespace RM = Vantor::ResourceManager;
using Loading::ResourceManager::DefaultType;

constexpr uint32_t kDefinitionFlags = 0;

// The language a language-image field stands for; -1 for any other field.
int LanguageOfField(uint32_t id) {
  for (int i = 0; i < SpriteTypeField::kLanguageCount; ++i) {
    if (SpriteTypeField::kLanguageImage[i] == id) return SpriteTypeField::kFirstLanguage + i;
  }
  return -1;
}

}  // namespace

void SpriteHandler::InitClass() {
  if (g_SpriteHandler != nullptr) return;
  AllocInfo label("sprite:1099");
  g_SpriteHandler = new SpriteHandler;
  if (g_SpriteHandler != nullptr) RM::Register(g_SpriteHandler, RM::Id("SpriteType"));
}

void SpriteHandler::Startup() {
  if (g_SpriteHandler == nullptr) return;
  SpriteDefinition* first = g_SpriteHandler->m_definitions;
  std::sort(first, first + g_SpriteHandler->m_count,
            [](const SpriteDefinition& a, const SpriteDefinition& b) { return a.id < b.id; });
}

void SpriteHandler::Shutdown() {
  if (g_SpriteHandler != nullptr) g_SpriteHandler->FreeDefinitions();
}

const SpriteDefinition* SpriteHandler::Find(uint32_t id) {
  if (g_SpriteHandler != nullptr) {
    const SpriteDefinition* first = g_SpriteHandler->m_definitions;
    const SpriteDefinition* last = first + g_SpriteHandler->m_count;
    // The search gives the first id not below the key, so equality must still be checked: among 3,
    // 7 and 9, a search for 8 lands on 9.
    const SpriteDefinition* found =
        std::lower_bound(first, last, id, [](const SpriteDefinition& d, uint32_t key) { return d.id < key; });
    if (found != last && found->id == id) return found;
  }
  OSReport("Could not locate sprite definition of id '0x%x'\n", id);
  return nullptr;
}

SpriteHandler::~SpriteHandler() { FreeDefinitions(); }

void SpriteHandler::FreeDefinitions() {
  VOP_free(m_definitions);
  m_definitions = nullptr;
  m_capacity = 0;
  m_count = 0;
}

void SpriteHandler::Notify(const Id&, const RM::NotifyParams& params) {
  FreeDefinitions();
  if (params.count <= 0) return;
  const int64_t bytes = int64_t{params.count} * int64_t{sizeof(SpriteDefinition)};
  // The product is formed in 64 bits so that a large count can't wrap. This return and the failed
  // allocation below leave the capacity at 0, so EndResource refuses the records that follow.
  if (bytes > INT32_MAX) return;
  void* block = VOP_alloc("sprite:1150", static_cast<int32_t>(bytes), kDefinitionFlags);
  if (block == nullptr) return;
  m_definitions = static_cast<SpriteDefinition*>(block);
  // The block is raw memory, so each entry is constructed in place before EndResource assigns to
  // it.
  for (int i = 0; i < params.count; ++i) new (&m_definitions[i]) SpriteDefinition;
  m_capacity = params.count;
}

bool SpriteHandler::BeginResource(const Id&, int resource) {
  m_current = SpriteDefinition{};
  m_current.id = static_cast<uint32_t>(resource);
  return true;
}

void SpriteHandler::ProcessField(const Id&, int, const Field& field) {
  const int current = g_GameSettings.GetLanguage();
  if (field.GetID() == SpriteTypeField::kDefaultImage) {
    FindAsset(m_current, field, kDefaultImage, 0, current);
    return;
  }
  const int language = LanguageOfField(field.GetID());
  if (language < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SpriteType 0x%08X: unknown field id 0x%08X skipped\n", m_current.id,
                 field.GetID());
    return;
  }
  FindAsset(m_current, field, kLanguageImage, language, current);
}

// Makes the result independent of field order: a default image is taken only while the record has
// none, whereas the current language's image replaces whatever is there. Images that lose out go
// to ReleaseAsset.
void SpriteHandler::FindAsset(SpriteDefinition& definition, const Field& field, FindStrategy strategy, int language,
                              int current) {
  const uint32_t crc = field.GetCRC(0);
  const bool wanted = strategy == kDefaultImage ? definition.image == nullptr : language == current;
  if (!wanted) {
    ReleaseAsset(crc);
    return;
  }
  uint32_t size = 0;
  const void* image = DefaultType::FindAsset(crc, &size);
  // A language whose image is missing keeps the image taken before.
  if (image == nullptr) return;
  // Must be read before the crc is overwritten. With default A held and language image B arriving,
  // previous is A and gets released; with no image yet it equals crc, so nothing is.
  const uint32_t previous = definition.image != nullptr ? definition.crc : crc;
  definition.image = image;
  definition.size = size;
  definition.crc = crc;
  if (previous != crc) ReleaseAsset(previous);
}

// Records may share an image, so the asset is deleted only when neither the record being read nor
// an accepted definition still holds it.
void SpriteHandler::ReleaseAsset(uint32_t crc) {
  auto holds = [crc](const SpriteDefinition& definition) { return definition.image != nullptr && definition.crc == crc; };
  if (holds(m_current)) return;
  for (int i = 0; i < m_count; ++i)
    if (holds(m_definitions[i])) return;
  DefaultType::DeleteAsset(crc);
}

void SpriteHandler::EndResource(const Id&, int) {
  if (m_current.image != nullptr) {
    char name[32];
    std::snprintf(name, sizeof name, "sprite 0x%08X", m_current.id);
    if (!SHAPE_checkfile(m_current.image, m_current.size, name)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "SpriteType 0x%08X: its image is not a shape file; the sprite is empty\n",
                   m_current.id);
      // The record can still take a slot, so Find then returns a definition with a null image, not
      // a null pointer.
      m_current.image = nullptr;
      m_current.size = 0;
    }
  }
  if (m_count >= m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SpriteType 0x%08X: more records than the %d announced; skipped\n",
                 m_current.id, m_capacity);
    return;
  }
  m_definitions[m_count++] = m_current;
}
