/*
 * Collects font definitions from the level's resource stream into one array. Notify sizes the
 * array from the announced count, then each record passes through BeginResource, ProcessField and
 * EndResource, which build it up in m_current and append it. Startup sorts what was gathered, so
 * it has to run after the last record. m_count never passes m_capacity, and both drop to 0
 * whenever the array is freed.
 */
#include "effects/FontHandler.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/AllocInfo.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "gfxlib/Font.h"
#include "platform/os/OSReport.h"

namespace CFontModule {
FontHandler* g_FontHandler = nullptr;
}

namespace {

namespace RM = Vantor::ResourceManager;
using CFontModule::g_FontHandler;

constexpr uint32_t kFontDefinitionFlags = 0;

}  // namespace

void FontHandler::InitClass() {
  if (g_FontHandler != nullptr) return;
  AllocInfo label("font:931");
  g_FontHandler = new FontHandler;
  if (g_FontHandler != nullptr) RM::Register(g_FontHandler, RM::Id("FontType"));
}

// std::sort keeps no order among equal ids, so records sharing an id may end up either way round.
// With no records the range is empty and nothing happens.
void FontHandler::Startup() {
  if (g_FontHandler == nullptr) return;
  FontDefinition* first = g_FontHandler->m_definitions;
  std::sort(first, first + g_FontHandler->m_count,
            [](const FontDefinition& a, const FontDefinition& b) { return a.id < b.id; });
}

void FontHandler::Shutdown() {
  if (g_FontHandler != nullptr) g_FontHandler->FreeDefinitions();
}

FontHandler::~FontHandler() { FreeDefinitions(); }

void FontHandler::FreeDefinitions() {
  VOP_free(m_definitions);
  m_definitions = nullptr;
  m_capacity = 0;
  m_count = 0;
}

void FontHandler::Notify(const Id&, const RM::NotifyParams& params) {
  OSReport("FontHandler::Notify() Number of FontType objects coming in: '%d' \n", params.count);
  FreeDefinitions();
  // Returning here or at the checks below leaves the capacity at 0, so EndResource then turns down
  // each record with a message instead of writing through a null array.
  if (params.count <= 0) return;
  const int64_t bytes = int64_t{params.count} * int64_t{sizeof(FontDefinition)};
  // The allocator takes a signed 32-bit byte count, so the product is formed in 64 bits and tested
  // before it is narrowed.
  if (bytes > INT32_MAX) return;
  void* block = VOP_alloc("font:982", static_cast<int32_t>(bytes), kFontDefinitionFlags);
  if (block == nullptr) return;
  m_definitions = static_cast<FontDefinition*>(block);
  for (int i = 0; i < params.count; ++i) new (&m_definitions[i]) FontDefinition;
  m_capacity = params.count;
}

bool FontHandler::BeginResource(const Id&, int resource) {
  // Clearing first keeps a record without a font field from inheriting the previous record's file.
  m_current = FontDefinition{};
  m_current.id = static_cast<uint32_t>(resource);
  return true;
}

const void* FontHandler::FindAsset(const Field& field, int& size) {
  uint32_t bytes = 0;
  const void* data = Loading::ResourceManager::DefaultType::FindAsset(field.GetCRC(0), &bytes);
  size = data != nullptr ? static_cast<int>(bytes) : 0;
  return data;
}

void FontHandler::ProcessField(const Id&, int, const Field& field) {
  if (field.GetID() != FontTypeField::kFontAsset) {
    PRINT_string(PRINT_CHANNEL_ALERT, "WARNING: Unknown field in FontType,  field id is %d\n",
                 static_cast<int32_t>(field.GetID()));
    return;
  }
  int size = 0;
  m_current.fontData = FindAsset(field, size);
  m_current.size = static_cast<uint32_t>(size);
}

void FontHandler::EndResource(const Id&, int) {
  if (m_current.fontData != nullptr) {
    char name[32];
    std::snprintf(name, sizeof name, "font 0x%08X", m_current.id);
    if (!FONT_check(m_current.fontData, m_current.size, name)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "FontType 0x%08X: its asset is not a font file; the definition is empty\n",
                   m_current.id);
      // The emptied definition keeps its id and is still stored below, so it takes up one of the
      // announced places.
      m_current = FontDefinition{nullptr, 0, m_current.id};
    }
  }
  if (m_count >= m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "FontType 0x%08X: more records than the %d announced; skipped\n", m_current.id,
                 m_capacity);
    return;
  }
  m_definitions[m_count++] = m_current;
}
