/*
 * Fills arrays of particle definitions from the records of a level's resource stream and finds a
 * definition by its id. Notify sizes the array for the announced count. For a record,
 * BeginResource notes its id, ProcessField writes field by field into the slot at m_count, and
 * EndResource finishes that slot and advances m_count to keep it. SortById then builds a sorted
 * index of pointers into the array, which Find bisects, so it has to run after the last record.
 * The base class owns the index and the slot check, and the procedural and mesh handlers each own
 * their array.
 */
#include "effects/ParticleTypeHandlers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "effects/CMeshParticleDef.h"
#include "effects/CProcParticleDef.h"
#include "effects/ParticleTypeFields.h"
#include "gfxlib/Shape.h"

namespace {

namespace RM = Vantor::ResourceManager;
using Loading::ResourceManager::DefaultType;

// The fixed per-id adjustments of procedural definitions at record end.
constexpr uint32_t kDroppedId = 0xB2F7AE79;

// The index of `id` in a group of field ids, or -1.
template <size_t N>
int IndexIn(const uint32_t (&group)[N], uint32_t id) {
  // The position found doubles as the component or channel number, so the order of ids in a group
  // must match the order in which the caller lays out its values.
  for (size_t i = 0; i < N; ++i)
    if (group[i] == id) return static_cast<int>(i);
  return -1;
}

// Stores the sound alias text in the level's string table under its id.
uint32_t SoundAliasId(const RM::Field& field) {
  const char* text = field.GetString();
  // The id is computed from the text itself, and the caller stores only this id in the definition.
  // The copy in the table is what lets the id be turned back into text.
  const uint32_t id = ZQ::CRC32::CalcIString(text);
  System::StringTable::AddCopy(id, text, System::StringTable::kGameLevelTable);
  return id;
}

// The texture asset: a shape file of the level's assets, refused with a message when
// it is not sound.
void* TextureAsset(const RM::Field& field, uint32_t resource, uint32_t* size) {
  void* asset = DefaultType::FindAsset(field, size);
  if (asset == nullptr) return nullptr;
  // 48 characters are enough: the longest text is 16 for the type name, 1 space, 10 for the
  // hexadecimal id and 8 for the last word, 35 in all plus the terminator.
  char name[48];
  std::snprintf(name, sizeof name, "ProcParticleType 0x%08X texture", resource);
  // A refused shape gives null while the size stays as FindAsset left it, so the pointer and not
  // the size tells whether there is a texture.
  return SHAPE_checkfile(asset, *size, name) ? asset : nullptr;
}

// Sets one channel of one colour range and leaves the other eleven values alone; false when the id
// is no colour field. The procedural and mesh field namespaces share names such as kId and kAccel,
// so each function opens just the one it needs, as both together would be ambiguous.
bool SetProcColor(CProcParticleDef& def, uint32_t id, int value) {
  using namespace ProcParticleTypeField;
  // The position in this list is the g tested below, so a reordering here must be repeated in the
  // getters and setters. The green field of kEndColorMin, for example, gives g 2 and channel 1:
  // the end colour is copied, its g replaced and the whole colour set again.
  const uint32_t* groups[] = {kStartColorMin, kStartColorMax, kEndColorMin, kEndColorMax};
  for (int g = 0; g < 4; ++g) {
    for (int channel = 0; channel < 3; ++channel) {
      if (groups[g][channel] != id) continue;
      CProcParticleDef::Color c = g == 0   ? def.GetColorStart()
                                  : g == 1 ? def.GetColorStartMax()
                                  : g == 2 ? def.GetColorEnd()
                                           : def.GetColorEndMax();
      (channel == 0 ? c.r : channel == 1 ? c.g : c.b) = value;
      if (g == 0) def.SetColorStart(c);
      if (g == 1) def.SetColorStartMax(c);
      if (g == 2) def.SetColorEnd(c);
      if (g == 3) def.SetColorEndMax(c);
      return true;
    }
  }
  return false;
}

// The vector groups: the field of axis `i` sets that component of the current value.
bool SetProcVector(CProcParticleDef& def, uint32_t id, float value) {
  using namespace ProcParticleTypeField;
  // One row ties three field ids to the getter and setter of the vector they belong to. The ids
  // are held as a plain pointer, which loses the array's length, so a group listed here must have
  // exactly three.
  struct Group {
    const uint32_t* ids;
    const CVector3& (CProcParticleDef::*get)() const;
    void (CProcParticleDef::*set)(const CVector3&);
  };
  const Group groups[] = {
      {kLocMin, &CProcParticleDef::GetLocMin, &CProcParticleDef::SetLocMin},
      {kLocMax, &CProcParticleDef::GetLocMax, &CProcParticleDef::SetLocMax},
      {kVelMin, &CProcParticleDef::GetVelMin, &CProcParticleDef::SetVelMin},
      {kVelMax, &CProcParticleDef::GetVelMax, &CProcParticleDef::SetVelMax},
      {kAccel, &CProcParticleDef::GetAccel, &CProcParticleDef::SetAccel},
      {kAccelEndRatio, &CProcParticleDef::GetAccelEndRatio, &CProcParticleDef::SetAccelEndRatio},
      {kVelEndRatio, &CProcParticleDef::GetVelEndRatio, &CProcParticleDef::SetVelEndRatio},
  };
  for (const Group& group : groups) {
    for (int axis = 0; axis < 3; ++axis) {
      if (group.ids[axis] != id) continue;
      // The vector is copied, changed in one component and set whole, so the three fields of a
      // vector may come in any order and an absent one keeps its default.
      CVector3 v = (def.*group.get)();
      v[axis] = value;
      (def.*group.set)(v);
      return true;
    }
  }
  // The axis stands outside the table because its setter takes the axis type as well. The current
  // type is passed back here, and the kAxisType field passes back the current axis, so neither
  // field undoes the other.
  if (const int axis = IndexIn(kAxis, id); axis >= 0) {
    CVector3 v = def.GetAxis();
    v[axis] = value;
    def.SetAxisType(def.GetAxisType(), v);
    return true;
  }
  return false;
}

// Both fades are set four values at a time, so the three others are read back first. The third id
// of kClipFade, for example, gives i = 2 and replaces only the far zero distance.
bool SetProcFades(CProcParticleDef& def, uint32_t id, float value) {
  using namespace ProcParticleTypeField;
  if (const int i = IndexIn(kClipFade, id); i >= 0) {
    float v[4] = {def.NearClip(), def.GetNearFull(), def.FarClip(), def.GetFarFull()};
    v[i] = value;
    def.SetClipFade(v[0], v[1], v[2], v[3]);
    return true;
  }
  if (const int i = IndexIn(kHeightClipFade, id); i >= 0) {
    float v[4] = {def.GetLowZero(), def.GetLowFull(), def.GetHighZero(), def.GetHighFull()};
    v[i] = value;
    def.SetHeightClipFade(v[0], v[1], v[2], v[3]);
    return true;
  }
  return false;
}

// The integer fields; false when the id is none of them.
bool SetProcInteger(CProcParticleDef& def, uint32_t id, int value) {
  using namespace ProcParticleTypeField;
  // The id alone decides that a field is an integer. Where a setter takes several values, the
  // others are passed back unchanged, so fields sharing a setter can arrive in any order. No range
  // is checked here: ProcessField tests the bounded ids before it calls this.
  switch (id) {
    case kId: def.SetId(static_cast<uint32_t>(value)); return true;
    case kPriority: def.SetPriority(value); return true;
    case kRandomSeed: def.SetRandomSeed(value); return true;
    case kRenderType: def.SetRenderType(value); return true;
    case kBinOrder: def.SetBinOrder(value); return true;
    case kAlphaClip: def.SetAlphaClip(value); return true;
    case kStartAlphaMin: def.SetAlpha(value, def.GetStartAlphaMax(), def.GetEndAlpha()); return true;
    case kStartAlphaMax: def.SetAlpha(def.GetStartAlphaMin(), value, def.GetEndAlpha()); return true;
    case kEndAlpha: def.SetAlpha(def.GetStartAlphaMin(), def.GetStartAlphaMax(), value); return true;
    case kDisableFog: def.SetDisableFog(value != 0); return true;
    case kEmitDelay: def.SetEmitDelay(value); return true;
    case kEmitRate: def.SetEmitRate(value); return true;
    case kPartSize: def.SetPartSize(value); return true;
    case kOrientEmitter: def.SetOrientEmitter(value != 0); return true;
    case kIndexUVType: def.SetIndexUVType(value); return true;
    case kHorizCount: def.SetHorizCount(value); return true;
    case kVertCount: def.SetVertCount(value); return true;
    case kAxisType: def.SetAxisType(value, def.GetAxis()); return true;
    case kTrailLength: def.SetTrailLength(value); return true;
    case kWorldAccel: def.SetWorldAccel(value != 0); return true;
    case kStateBased: def.SetStateBased(value != 0); return true;
    case kPreRoll: def.SetPreRoll(value != 0); return true;
    case kIrradianceLighting: def.SetUseIrradianceLighting(value); return true;
    default: return SetProcColor(def, id, value);
  }
}

// The real fields; false when the id is none of them.
bool SetProcReal(CProcParticleDef& def, uint32_t id, float value) {
  using namespace ProcParticleTypeField;
  switch (id) {
    case kFogMultiplier: def.SetFogMultiplier(value); return true;
    case kDepthBias: def.SetDepthBias(value); return true;
    case kPartLifetime: def.SetPartLifetime(value, def.GetPartLifetimeMinFraction()); return true;
    case kPartLifetimeMinFraction: def.SetPartLifetime(def.GetPartLifetime(), value); return true;
    case kSysLifetime: def.SetSysLifetime(value); return true;
    case kSizeMinWidth: def.SetSizeMin(value, def.GetSizeMinHeight()); return true;
    case kSizeMinHeight: def.SetSizeMin(def.GetSizeMinWidth(), value); return true;
    case kSizeMaxWidth: def.SetSizeMax(value, def.GetSizeMaxHeight()); return true;
    case kSizeMaxHeight: def.SetSizeMax(def.GetSizeMaxWidth(), value); return true;
    case kEndScaleX: def.SetEndScaleX(value); return true;
    case kEndScaleY: def.SetEndScaleY(value); return true;
    case kPivotOffsetX: def.SetPivotOffsetX(value); return true;
    case kPivotOffsetY: def.SetPivotOffsetY(value); return true;
    case kRotOffsetMin: def.SetRotOffsetMin(value); return true;
    case kRotOffsetMax: def.SetRotOffsetMax(value); return true;
    case kSpinMin: def.SetSpinMin(value); return true;
    case kSpinMax: def.SetSpinMax(value); return true;
    case kSpinEndRatio: def.SetSpinEndRatio(value); return true;
    case kFadeInStop: def.SetFadeInStop(value); return true;
    case kFadeOutStart: def.SetFadeOutStart(value); return true;
    case kUVAnimRate: def.SetUVAnimRate(value); return true;
    case kTrailSpace: def.SetTrailSpace(value); return true;
    case kNoiseAmplitude: def.SetNoise(value, def.GetNoisePeriod(), def.GetNoiseGrowth()); return true;
    case kNoisePeriod: def.SetNoise(def.GetNoiseAmplitude(), value, def.GetNoiseGrowth()); return true;
    case kNoiseGrowth: def.SetNoise(def.GetNoiseAmplitude(), def.GetNoisePeriod(), value); return true;
    // The vector and fade groups are tried in turn, and the first that knows the id ends the
    // search. Only when both fail does the caller report the field as unexpected.
    default: return SetProcVector(def, id, value) || SetProcFades(def, id, value);
  }
}

// The times and counts the system steps by, with the range the reader takes for each.
struct ProcBound {
  // Tells which reader and which setter the field goes through: the checked float and SetProcReal
  // when true, the checked integer and SetProcInteger when false.
  uint32_t id;
  bool real;
  // Integer limits are kept as floats too. A float holds whole numbers exactly up to 16777216, so
  // 36000 and 32766 come back unchanged when ProcessField casts them.
  float low, high;
  float (*current)(const CProcParticleDef&);
};

// Null means that the field has no range of its own, and ProcessField then goes on to the general
// integer and real setters.
const ProcBound* ProcBoundOf(uint32_t id) {
  using namespace ProcParticleTypeField;
  static const ProcBound bounds[] = {
      {kEmitDelay, false, 0, kEmitDelayMax, [](const CProcParticleDef& d) { return float(d.GetEmitDelay()); }},
      {kEmitRate, false, 0, kEmitRateMax, [](const CProcParticleDef& d) { return float(d.GetEmitRate()); }},
      {kTrailLength, false, 0, kTrailLengthMax, [](const CProcParticleDef& d) { return float(d.GetTrailLength()); }},
      {kPartLifetime, true, 0, kLifetimeMaxSeconds, [](const CProcParticleDef& d) { return d.GetPartLifetime(); }},
      {kSysLifetime, true, 0, kLifetimeMaxSeconds, [](const CProcParticleDef& d) { return d.GetSysLifetime(); }},
  };
  for (const ProcBound& bound : bounds)
    if (bound.id == id) return &bound;
  return nullptr;
}

// Applies the fixed adjustments of a few ids; false when the record is never kept.
bool AdjustById(CProcParticleDef& def) {
  // The id is the resource's, set by EndResource just before. These values are set after the
  // record's fields were read, so for the two smoke ids they replace the alpha, lifetime, emission
  // rate and end scale from the stream.
  switch (def.GetId()) {
    case CProcParticleDef::kThickSmokeId:
      def.SetAlpha(0, 110, -50);
      def.SetPartLifetime(9.0f, 1.0f);
      def.SetEmitRate(19);
      def.SetEndScaleX(6.4f);
      def.SetEndScaleY(6.4f);
      return true;
    case CProcParticleDef::kThinSmokeId:
      def.SetAlpha(60, 180, -70);
      def.SetPartLifetime(30.0f, 1.0f);
      def.SetEmitRate(5);
      def.SetEndScaleX(3.1f);
      def.SetEndScaleY(3.1f);
      return true;
    case kDroppedId: return false;
    default: return true;
  }
}

}  // namespace

// A derived destructor has already run FreeDefinitions by now, so the index is gone before the
// array it points into. ForgetIndex nulls the pointer, so this second call does not free the same
// block again.
ParticleTypeHandlerBase::~ParticleTypeHandlerBase() { ForgetIndex(); }

void ParticleTypeHandlerBase::ForgetIndex() {
  VOP_free(m_byId);
  m_byId = nullptr;
  m_byIdCount = 0;
}

// Rebuilds the index from the definitions kept so far; records that end later are not found until
// it runs again. With no definitions or no memory the index stays empty, and Find returns null for
// every id.
void ParticleTypeHandlerBase::SortById() {
  ForgetIndex();
  if (m_count <= 0) return;
  void* block = VOP_alloc("ParticleDefIndex", static_cast<int32_t>(sizeof(CParticleDef*) * static_cast<size_t>(m_count)), 0);
  if (block == nullptr) return;
  m_byId = static_cast<CParticleDef**>(block);
  // The two handlers' arrays have elements of different types and sizes, so the base class cannot
  // step through them itself and asks the derived class for each address.
  for (int i = 0; i < m_count; ++i) m_byId[i] = DefinitionAt(i);
  m_byIdCount = m_count;
  // The order must be the one Find assumes, ascending by the id as a signed number. The stable
  // sort keeps definitions that compare equal in the order in which they were loaded.
  std::stable_sort(m_byId, m_byId + m_byIdCount,
                   [](const CParticleDef* a, const CParticleDef* b) { return CompareDefs(*a, *b) < 0; });
}

// Ids are compared as signed numbers, so those from 0x80000000 up come first. With 0x80000001, 5
// and 9 in the index, a search for 9 looks at 5 in the middle, moves low to 2 and finds it there.
// An empty index starts with high at -1 and skips the loop. Among equal ids the one the bisection
// meets first is returned, which need not be the first loaded.
CParticleDef* ParticleTypeHandlerBase::Find(uint32_t id) const {
  int low = 0, high = m_byIdCount - 1;
  const auto key = static_cast<int32_t>(id);
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const auto found = static_cast<int32_t>(m_byId[middle]->GetId());
    if (found == key) return m_byId[middle];
    if (found < key) low = middle + 1;
    else high = middle - 1;
  }
  return nullptr;
}

bool ParticleTypeHandlerBase::BeginResource(const Id&, int resource) {
  m_resource = static_cast<uint32_t>(resource);
  // Cleared for each record, so that HasSlot can report every refused record once.
  m_refusalSaid = false;
  return true;
}

// Guards the slot at m_count, which lies past the end of the array once it is full or when no
// array exists. It is asked for every field and again at the record's end, hence the flag that
// limits the message to one a record.
bool ParticleTypeHandlerBase::HasSlot(const char* typeName) {
  if (m_count < m_capacity) return true;
  if (!m_refusalSaid) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s 0x%08X: more records than the %d announced; refused\n", typeName,
                 m_resource, m_capacity);
    m_refusalSaid = true;
  }
  return false;
}

void ParticleTypeHandlerBase::ReportUnexpectedField(const char* handlerName, uint32_t id) {
  const char* name = System::StringTable::Find(id);
  // An id without a known name gives null, which must not reach %s, so an empty text is printed
  // instead.
  SysPrintMsg("%s::ProcessField() - Unexpected field 0x%08x (%s)\n", handlerName, id, name != nullptr ? name : "");
}

ProcParticleTypeHandler::~ProcParticleTypeHandler() { FreeDefinitions(); }

CParticleDef* ProcParticleTypeHandler::DefinitionAt(int index) { return &m_definitions[index]; }

void ProcParticleTypeHandler::FreeDefinitions() {
  // The index goes first because its entries point into the array deleted next. With the capacity
  // at 0, HasSlot refuses every record until Notify makes a new array.
  ForgetIndex();
  delete[] m_definitions;
  m_definitions = nullptr;
  m_capacity = 0;
  m_count = 0;
}

void ProcParticleTypeHandler::Notify(const Id&, const RM::NotifyParams& params) {
  // A new announcement replaces the whole previous set, so pointers that Find returned earlier are
  // dead from here on. A count of zero or less leaves no slots.
  FreeDefinitions();
  if (params.count <= 0) return;
  m_definitions = new CProcParticleDef[static_cast<size_t>(params.count)];
  if (m_definitions != nullptr) m_capacity = params.count;
}

void ProcParticleTypeHandler::ProcessField(const Id&, int, const Field& field) {
  if (!HasSlot("ProcParticleType")) return;
  CProcParticleDef& def = m_definitions[m_count];
  const uint32_t id = field.GetID();
  // Leaves before the end of the function, where the field would be reported as unexpected.
  if (id == ProcParticleTypeField::kIgnored) return;
  if (id == ProcParticleTypeField::kTexture) {
    uint32_t size = 0;
    void* asset = TextureAsset(field, m_resource, &size);
    def.SetTextureAsset(asset, size);
    return;
  }
  if (id == ProcParticleTypeField::kSoundAlias) {
    def.SetSoundAliasId(SoundAliasId(field));
    return;
  }
  char record[48];
  std::snprintf(record, sizeof record, "ProcParticleType 0x%08X", m_resource);
  // Has to come before the general setters: SetProcInteger and SetProcReal know these ids too and
  // would take the value without a range check.
  if (const ProcBound* bound = ProcBoundOf(id)) {
    // A time or count outside its range is refused on the alert channel, naming the
    // record, the field and the value; the field keeps its default.
    if (bound->real) {
      float value = bound->current(def);
      if (ReadCheckedFloat(field, record, bound->low, bound->high, value)) SetProcReal(def, id, value);
    } else {
      auto value = static_cast<int32_t>(bound->current(def));
      if (ReadCheckedInt(field, record, static_cast<int32_t>(bound->low), static_cast<int32_t>(bound->high), value))
        SetProcInteger(def, id, value);
    }
    return;
  }
  // The value is read as an integer before it is known to be one. That does no harm, because the
  // number is used only if the id matches an integer field; otherwise the field is read again as a
  // real.
  if (SetProcInteger(def, id, field.GetInt32(0))) return;
  // A real that is not a finite number is refused on the alert channel and the field
  // keeps its default: a NaN lifetime or rate would reach the system's integer steps.
  float value = 0.0f;
  if (!ReadFiniteFloat(field, record, value)) return;
  if (SetProcReal(def, id, value)) return;
  ReportUnexpectedField("ProcParticleTypeHandler", id);
}

void ProcParticleTypeHandler::EndResource(const Id&, int resource) {
  if (!HasSlot("ProcParticleType")) return;
  CProcParticleDef& def = m_definitions[m_count];
  // The resource id replaces anything a kId field set, and it is the id that AdjustById tests and
  // Find looks for.
  def.SetId(static_cast<uint32_t>(resource));
  def.Initialize();
  // The system divides by the delay and emits by the rate: a record without them would
  // emit nothing sound, so each missing one counts as 1.
  if (def.GetEmitDelay() < 1 || def.GetEmitRate() < 1) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ProcParticleType 0x%08X: no emission %s; 1 is used\n", m_resource,
                 def.GetEmitDelay() < 1 ? (def.GetEmitRate() < 1 ? "delay or rate" : "delay") : "rate");
    def.SetEmitDelay(def.GetEmitDelay());
    def.SetEmitRate(def.GetEmitRate());
  }
  if (!def.IsValid()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ProcParticleType 0x%08X: no texture; the record is dropped\n", m_resource);
  }
  const bool kept = AdjustById(def);
  // A record is dropped for want of a texture or because of its id; the second case prints
  // nothing. As m_count does not advance, the kept definitions stay packed from index 0.
  if (!def.IsValid() || !kept) {
    // The next record reuses the slot from a fresh definition.
    def.~CProcParticleDef();
    // The slot must hold a constructed object again, both because the next record writes into it
    // and because delete[] destroys every element of the array. Rebuilding it also keeps the
    // dropped record's values out of the next one.
    new (&def) CProcParticleDef;
    return;
  }
  // Only now does the definition count as loaded; until this step SortById would not see it.
  ++m_count;
}

MeshParticleTypeHandler::~MeshParticleTypeHandler() { FreeDefinitions(); }

CParticleDef* MeshParticleTypeHandler::DefinitionAt(int index) { return &m_definitions[index]; }

void MeshParticleTypeHandler::FreeDefinitions() {
  // As for the procedural handler, the index must go before the array it points into.
  ForgetIndex();
  delete[] m_definitions;
  m_definitions = nullptr;
  m_capacity = 0;
  m_count = 0;
}

void MeshParticleTypeHandler::Notify(const Id&, const RM::NotifyParams& params) {
  FreeDefinitions();
  if (params.count <= 0) return;
  m_definitions = new CMeshParticleDef[static_cast<size_t>(params.count)];
  if (m_definitions != nullptr) m_capacity = params.count;
}

namespace {

// Sets one of the four numbers of a yaw, pitch or roll; false when the id belongs to none of them.
bool SetMeshTurn(CMeshParticleDef& def, uint32_t id, float value) {
  using namespace MeshParticleTypeField;
  struct Group {
    const uint32_t* ids;
    const CMeshParticleDef::Turn& (CMeshParticleDef::*get)() const;
    void (CMeshParticleDef::*set)(const CMeshParticleDef::Turn&);
  };
  const Group groups[] = {{kYaw, &CMeshParticleDef::GetYaw, &CMeshParticleDef::SetYaw},
                          {kPitch, &CMeshParticleDef::GetPitch, &CMeshParticleDef::SetPitch},
                          {kRoll, &CMeshParticleDef::GetRoll, &CMeshParticleDef::SetRoll}};
  for (const Group& group : groups) {
    for (int i = 0; i < 4; ++i) {
      if (group.ids[i] != id) continue;
      CMeshParticleDef::Turn turn = (def.*group.get)();
      // These pointers lead into the local copy, in the order of the field ids: start, variance,
      // rate, rate variance. The third id of kPitch thus changes the pitch rate alone, and the
      // setter then stores the whole turn.
      float* slots[] = {&turn.start, &turn.variance, &turn.rate, &turn.rateVariance};
      *slots[i] = value;
      (def.*group.set)(turn);
      return true;
    }
  }
  return false;
}

bool SetMeshColor(CMeshParticleDef& def, uint32_t id, float value) {
  using namespace MeshParticleTypeField;
  for (int end = 0; end < 2; ++end) {
    const int i = end == 0 ? IndexIn(kStartColor, id) : IndexIn(kEndColor, id);
    // Not a start colour field, so the second pass tries the end colour; after that the function
    // returns false.
    if (i < 0) continue;
    CMeshParticleDef::Rgba c = end == 0 ? def.GetStartColor() : def.GetEndColor();
    float* slots[] = {&c.r, &c.g, &c.b, &c.a};
    *slots[i] = value;
    if (end == 0) def.SetStartColor(c);
    else def.SetEndColor(c);
    return true;
  }
  return false;
}

bool SetMeshVectors(CMeshParticleDef& def, uint32_t id, float value) {
  using namespace MeshParticleTypeField;
  if (const int i = IndexIn(kStartPos, id); i >= 0) {
    CVector3 v = def.GetStartPos();
    v[i] = value;
    def.SetStartPos(v);
    return true;
  }
  if (const int i = IndexIn(kStartBoxXZY, id); i >= 0) {
    const CVector3& box = def.GetStartBox();
    // The record's fields run x, z, y while the vector holds x, y, z, so the box is rearranged
    // before the index is applied. The second id gives i = 1 and replaces z, and the setter is
    // handed the values in the same x, z, y order.
    float xzy[3] = {box.x, box.z, box.y};
    xzy[i] = value;
    def.SetStartBox(xzy[0], xzy[1], xzy[2]);
    return true;
  }
  // Indices 0 to 2 are the direction's components and 3 is the spread. The test on i also keeps v
  // from being indexed with 3. The acceleration and its damping below work the same way.
  if (const int i = IndexIn(kStartDir, id); i >= 0) {
    CVector3 v = def.GetStartDir();
    float spread = def.GetDirSpread();
    (i < 3 ? v[i] : spread) = value;
    def.SetStartDir(v, spread);
    return true;
  }
  if (const int i = IndexIn(kAccel, id); i >= 0) {
    CVector3 v = def.GetAccel();
    float damping = def.GetDamping();
    (i < 3 ? v[i] : damping) = value;
    def.SetAccel(v, damping);
    return true;
  }
  if (const int i = IndexIn(kScale, id); i >= 0) {
    float s[4] = {def.GetScaleStart(), def.GetScaleStartVariance(), def.GetScaleEnd(), def.GetScaleEndVariance()};
    s[i] = value;
    def.SetScale(s[0], s[1], s[2], s[3]);
    return true;
  }
  return false;
}

bool SetMeshReal(CMeshParticleDef& def, uint32_t id, float value) {
  using namespace MeshParticleTypeField;
  // Each of these setters takes a pair, so the partner's current value is passed back and the two
  // fields may arrive in either order.
  switch (id) {
    case kSystemLife: def.SetSystemLife(value, def.GetSystemLifeVariance()); return true;
    case kSystemLifeVariance: def.SetSystemLife(def.GetSystemLife(), value); return true;
    case kParticleLife: def.SetParticleLife(value, def.GetParticleLifeVariance()); return true;
    case kParticleLifeVariance: def.SetParticleLife(def.GetParticleLife(), value); return true;
    case kEmissionInterval: def.SetEmission(value, def.GetEmissionCount()); return true;
    case kEmissionCount: def.SetEmission(def.GetEmissionInterval(), value); return true;
    case kStartSpeed: def.SetStartSpeed(value, def.GetSpeedVariance()); return true;
    case kStartSpeedVariance: def.SetStartSpeed(def.GetStartSpeed(), value); return true;
    default: return SetMeshVectors(def, id, value) || SetMeshTurn(def, id, value) || SetMeshColor(def, id, value);
  }
}

}  // namespace

void MeshParticleTypeHandler::ProcessField(const Id&, int, const Field& field) {
  if (!HasSlot("MeshParticleType")) return;
  CMeshParticleDef& def = m_definitions[m_count];
  using namespace MeshParticleTypeField;
  const uint32_t id = field.GetID();
  switch (id) {
    case kId: def.SetId(field.GetCRC(0)); return;
    case kPriority: def.SetPriority(field.GetInt32(0)); return;
    case kParticleLimit: def.SetParticleLimit(field.GetInt32(0)); return;
    case kSoundAlias: def.SetSoundAliasId(SoundAliasId(field)); return;
    case kMesh: {
      uint32_t size = 0;
      void* asset = DefaultType::FindAsset(field, &size);
      def.SetMesh(field.GetCRC(0), asset, size);
      return;
    }
    default: {
      char record[48];
      std::snprintf(record, sizeof record, "MeshParticleType 0x%08X", m_resource);
      // Lives, their variances and the interval are seconds, the count particles an
      // emission: each is bounded so the system's steps stay in range.
      const bool seconds = id == kSystemLife || id == kSystemLifeVariance || id == kParticleLife ||
                           id == kParticleLifeVariance || id == kEmissionInterval;
      // Doubles as a switch: above 0 it is the upper limit for the checked read, and 0 means that
      // the field only has to be finite. The emission count gets 1024 and a life 3600, while the
      // start speed gets 0 and has no range.
      const float high = seconds ? kSecondsMax : id == kEmissionCount ? kEmissionCountMax : 0.0f;
      float value = id == kSystemLife           ? def.GetSystemLife()
                    : id == kSystemLifeVariance   ? def.GetSystemLifeVariance()
                    : id == kParticleLife         ? def.GetParticleLife()
                    : id == kParticleLifeVariance ? def.GetParticleLifeVariance()
                    : id == kEmissionInterval     ? def.GetEmissionInterval()
                    : id == kEmissionCount        ? def.GetEmissionCount()
                                                  : 0.0f;
      // A refused value returns here, so the setter is not called and the definition keeps what it
      // had. An unknown id passes the finite read and is reported below.
      if (high > 0.0f ? !ReadCheckedFloat(field, record, 0.0f, high, value) : !ReadFiniteFloat(field, record, value))
        return;
      if (SetMeshReal(def, id, value)) return;
      ReportUnexpectedField("MeshParticleTypeHandler", id);
    }
  }
}

void MeshParticleTypeHandler::EndResource(const Id&, int resource) {
  if (!HasSlot("MeshParticleType")) return;
  CMeshParticleDef& def = m_definitions[m_count];
  // As with procedural records, the resource id has the last word over a kId field. Every record
  // that has a slot is kept, so m_count grows by one for each.
  def.SetId(static_cast<uint32_t>(resource));
  def.Initialize();
  ++m_count;
}
