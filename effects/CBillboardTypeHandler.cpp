/*
 * Builds the billboard definitions from the level's records. BeginResource creates an empty
 * definition and points m_current at it, ProcessField writes one value into it per call, and
 * EndResource stamps its id and initializes it. While m_current is null the last two do nothing,
 * so a refused record passes through without effect. The map owns the definitions, and a pointer
 * handed out by Find lasts only until FreeDefinitions.
 */
#include "effects/CBillboardTypeHandler.h"

#include <algorithm>
#include <cstdio>

#include "core/CVector3.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "core/StringTable.h"
#include "effects/BillboardTypeFields.h"
#include "effects/CBillboardDef.h"
#include "gfxlib/Shape.h"

namespace {

namespace RM = Vantor::ResourceManager;
using Loading::ResourceManager::DefaultType;

// Sets one channel (0 red, 1 green, 2 blue) of all four colour ranges.
void SetChannel(CBillboardDef& def, int channel, int value) {
  auto with = [&](CProcParticleDef::Color c) {
    (channel == 0 ? c.r : channel == 1 ? c.g : c.b) = value;
    return c;
  };
  // Each range gets the same number as its start and its max, so this channel has no spread; the
  // other two channels keep what they held.
  def.SetColorStart(with(def.GetColorStart()));
  def.SetColorStartMax(with(def.GetColorStartMax()));
  def.SetColorEnd(with(def.GetColorEnd()));
  def.SetColorEndMax(with(def.GetColorEndMax()));
}

// True means the id belongs to an integer field, even when its value was ignored; false sends
// ProcessField on to the real fields.
bool SetInteger(CBillboardDef& def, uint32_t id, int value) {
  using namespace BillboardTypeField;
  switch (id) {
    case kRenderType: def.SetRenderType(value); return true;
    case kAlpha: {
      const int alpha = std::max(value, 0);
      def.SetAlpha(alpha, alpha, alpha);
      return true;
    }
    case kRed: SetChannel(def, 0, std::max(value, 0)); return true;
    case kGreen: SetChannel(def, 1, std::max(value, 0)); return true;
    case kBlue: SetChannel(def, 2, std::max(value, 0)); return true;
    case kDisableFog: def.SetDisableFog(value > 0); return true;
    case kUVType: def.SetIndexUVType(value); return true;
    case kHorizCount: def.SetHorizCount(value); return true;
    case kVertCount: def.SetVertCount(value); return true;
    // One call sets both type and axis, so this field and the preset each pass the other's present
    // value back and can come in either order.
    case kAxisType: def.SetAxisType(value, def.GetAxis()); return true;
    case kAxisPreset:
      // A preset outside 0 to 2 keeps the present axis but still counts as handled, so it is not
      // reported as unexpected.
      if (value >= 0 && value <= 2) {
        const CVector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        def.SetAxisType(def.GetAxisType(), axes[value]);
      }
      return true;
    default: return false;
  }
}

bool SetReal(CBillboardDef& def, uint32_t id, float value) {
  using namespace BillboardTypeField;
  switch (id) {
    case kWidth:
      def.SetSizeMin(value, def.GetSizeMinHeight());
      def.SetSizeMax(value, def.GetSizeMaxHeight());
      return true;
    case kHeight:
      def.SetSizeMin(def.GetSizeMinWidth(), value);
      def.SetSizeMax(def.GetSizeMaxWidth(), value);
      return true;
    case kUVAnimRate: def.SetUVAnimRate(value); return true;
    default: break;
  }
  // One call sets all four distances, so the present ones are read, one is replaced and all are
  // written back. The order here must match kClipFade: a match at index 2 replaces the far clip.
  float fade[4] = {def.NearClip(), def.GetNearFull(), def.FarClip(), def.GetFarFull()};
  for (int i = 0; i < 4; ++i) {
    if (kClipFade[i] != id) continue;
    fade[i] = value;
    def.SetClipFade(fade[0], fade[1], fade[2], fade[3]);
    return true;
  }
  return false;
}

}  // namespace

CBillboardTypeHandler::~CBillboardTypeHandler() { FreeDefinitions(); }

bool CBillboardTypeHandler::BeginResource(const Id&, int resource) {
  // Cleared before the duplicate check, so that fields of a refused record cannot land in another
  // definition.
  m_current = nullptr;
  if (m_definitions.count(resource) != 0) return false;
  auto* def = new CBillboardDef;
  if (def == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "BillboardType 0x%08X: no memory; skipped\n", static_cast<uint32_t>(resource));
    return false;
  }
  m_definitions.emplace(resource, def);
  m_current = def;
  return true;
}

void CBillboardTypeHandler::ProcessField(const Id&, int resource, const Field& field) {
  if (m_current == nullptr) return;
  const uint32_t id = field.GetID();
  if (id == BillboardTypeField::kTexture) {
    uint32_t size = 0;
    void* asset = DefaultType::FindAsset(field, &size);
    char name[48];
    std::snprintf(name, sizeof name, "BillboardType 0x%08X texture", static_cast<uint32_t>(resource));
    // An unsound shape file is dropped with its size, but the texture's CRC is still stored.
    if (asset != nullptr && !SHAPE_checkfile(asset, size, name)) asset = nullptr;
    m_current->SetTexture(field.GetCRC(0), asset, asset != nullptr ? size : 0);
    return;
  }
  // Integer ids are tried first; for a real field the integer reading is simply discarded.
  if (SetInteger(*m_current, id, field.GetInt32(0))) return;
  float value = 0.0f;
  if (!ReadFiniteFloat(field, "BillboardType", value)) return;  // refused on the alert channel
  if (SetReal(*m_current, id, value)) return;
  const char* text = System::StringTable::Find(id);
  SysPrintMsg("%s::ProcessField() - Unexpected field 0x%08x (%s)\n", "CBillboardTypeHandler", id,
              text != nullptr ? text : "");
}

void CBillboardTypeHandler::EndResource(const Id&, int resource) {
  if (m_current == nullptr) return;
  m_current->SetId(static_cast<uint32_t>(resource));
  // Runs after the id and the record's fields are in place.
  m_current->Initialize();
  m_current = nullptr;
}

CBillboardDef* CBillboardTypeHandler::Find(uint32_t id) const {
  // Keys are signed, so id 0x80000001 is looked up as -2147483647.
  const auto found = m_definitions.find(static_cast<int32_t>(id));
  return found != m_definitions.end() ? found->second : nullptr;
}

void CBillboardTypeHandler::FreeDefinitions() {
  for (auto& [id, def] : m_definitions) delete def;
  m_definitions.clear();
  m_current = nullptr;
}
