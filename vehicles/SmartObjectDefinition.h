#pragma once
// Smart-object definitions: a smart object's whole behaviour is data. A definition
// lists its states; a state says how the object looks (a static mesh, or levels of
// detail), how it collides and which transitions lead to which other states on which
// events; hit-point thresholds send events as health falls. The records arrive in the
// level resource stream as six record types ("SmartObjectType", "SOBHitPointThresholdType",
// "SOBStateType", "SOBLODLevelType", "SOBStateTransitionType", "SOBCustomPropertyType";
// field ids in vehicles/SmartObjectFields.h), read by one handler with a sub-handler
// per type. After the last definition record the ids between the records are resolved
// into pointers; a definition whose lists name a record that does not exist is refused
// (reported) and cannot be looked up. Meshes are built over their assets when the
// level's objects are built (SmartObject::Manager::Init). Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ResourceManager.h"
#include "scene/CollisionGroups.h"
#include "vehicles/SmartObjectStatement.h"

class CStaticMesh;
class MotionData;
namespace ORVO::Character {
class SkeletonData;
}
class TriggerObject;
struct StaticMesh;

namespace SmartObject {

// Physics, team and flags of a state.
class Properties {
 public:
  static constexpr uint16_t kHasBody = 0x1;
  static constexpr uint16_t kHavokControlled = 0x2;
  static constexpr uint16_t kLighting = 0x8;
  static constexpr uint16_t kIrradiance = 0x10;
  static constexpr uint16_t kInitialState = 0x80;
  static constexpr uint16_t kTargetable = 0x100;
  static constexpr uint16_t kBlocksNavigation = 0x200;
  static constexpr uint16_t kPenetrable = 0x400;

  virtual ~Properties() = default;
  // The body is physics-driven (dynamic).
  bool IsControlledByHavok() const { return (flags & kHavokControlled) != 0; }

  float density = 1.0f;  // kg per cubic metre
  float friction = 1.0f;
  float elasticity = 0.0f;
  int32_t collisionId = CLSN_ID_NONE;
  uint32_t collisionShapeId = 0;
  uint8_t motionEndMode = 0;
  uint8_t shape = 0;
  uint8_t team = 0;
  uint16_t flags = 0;
  uint32_t motionId = 0;         // the recorded motion's asset id
  MotionData* motion = nullptr;  // its track, found when meshes are built; null: none
  uint32_t endEvent = 0;         // sent to the instance itself when the motion ends
  uint32_t rigId = 0;
};

struct State {
  struct LOD {
    ~LOD();
    StaticMesh* staticMeshData = nullptr;
    uint32_t staticMeshId = 0;  // asset id, resolved when meshes are built
    std::unique_ptr<CStaticMesh> staticMesh;
    int32_t lodIndex = 0;  // 0 to 2
    uint32_t id = 0;
    // The skinned mesh of states of mesh type 2 and 3: the model of a static-mesh asset,
    // posed by the state's skeleton.
    StaticMesh* skinnedMeshData = nullptr;
    uint32_t skinnedMeshId = 0;  // asset id, resolved when meshes are built
    std::unique_ptr<CStaticMesh> skinnedMesh;
    std::vector<uint32_t> textureIds;
  };
  struct Transition {
    uint32_t id = 0;
    State* targetState = nullptr;
    uint32_t eventId = 0;
    // The statements parsed when they were read, in order; a refused one (reported
    // with the transition's record) is left out, as it would run nothing.
    std::vector<Statement> statements;
    // Appends the text's statements (one a line); false when any was refused.
    bool AddStatements(const char* text);
  };

  ~State();
  std::vector<Transition*> transitions;
  std::vector<LOD*> lodLevels;  // by index 0, 1, 2
  Properties properties;
  uint32_t id = 0;
  int32_t meshType = 0;  // 0 none, 1 static, 2 and 3 skinned
  uint32_t skeletonId = 0;  // asset id, resolved when meshes are built
  const ORVO::Character::SkeletonData* skeleton = nullptr;
  StaticMesh* staticMeshData = nullptr;
  uint32_t staticMeshId = 0;  // asset id, resolved when meshes are built
  std::unique_ptr<CStaticMesh> staticMesh;
  std::string animationName;  // a substate of the animation graph of the definition's name
};

struct HitPointThresholdEvent {
  uint32_t id = 0;
  uint32_t percentage = 0;  // 0 to 100
  uint32_t eventId = 0;
};

struct Definition {
  static constexpr uint16_t kContactListener = 0x1;
  static constexpr uint16_t kStayAwake = 0x2;

  int GetNumberOfStates() const { return static_cast<int>(states.size()); }
  State* GetState(int index) const { return states[static_cast<size_t>(index)]; }
  // The state's position in the list; -1 when it is not one of them.
  int IndexOf(const State* state) const;

  uint32_t id = 0;
  uint32_t maxHitPoints = 0;
  uint16_t minimumDamage = 0;
  uint16_t lodDistanceCount = 0;
  uint16_t flags = 0;
  float fadeDistance = 40.0f;
  float lod1Distance = 0.0f;
  float lod2Distance = 0.0f;
  float lodHysteresis = 0.0f;
  State* initialState = nullptr;
  std::string name;
  int32_t spareInteger = 0;
  uint32_t hardImpactSound = 0;
  uint32_t softImpactSound = 0;
  uint32_t hardSlideSound = 0;
  uint32_t softSlideSound = 0;
  std::vector<State*> states;
  std::vector<HitPointThresholdEvent*> thresholds;  // ascending percentage
  bool valid = true;  // false: refused at the fix-up
};

// A record table of one record type: the count Notify announced bounds the records.
template <class Record>
class RecordHandler : public Vantor::ResourceManager::Handler {
 public:
  // The most records of one type a level holds; a stream announcing more keeps none.
  static constexpr int32_t kMaxRecords = 4096;
  explicit RecordHandler(const char* kind) : m_kind(kind) {}
  void Notify(const Vantor::ResourceManager::Id&, const Vantor::ResourceManager::NotifyParams& params) override;
  bool BeginResource(const Vantor::ResourceManager::Id&, int resource) override;
  void EndResource(const Vantor::ResourceManager::Id&, int) override { m_current = nullptr; }
  int GetCount() const { return m_begun; }
  Record* At(int index) const { return &m_records[static_cast<size_t>(index)]; }
  Record* Find(uint32_t id) const;
  void Clear();

 protected:
  const char* m_kind;
  std::unique_ptr<Record[]> m_records;
  int32_t m_announced = 0;
  int32_t m_begun = 0;
  Record* m_current = nullptr;
};

class HitPointThresholdHandler : public RecordHandler<HitPointThresholdEvent> {
 public:
  HitPointThresholdHandler() : RecordHandler("hit-point threshold") {}
  void ProcessField(const Vantor::ResourceManager::Id&, int, const Vantor::ResourceManager::Field& field) override;
};

class StateHandler : public RecordHandler<State> {
 public:
  StateHandler() : RecordHandler("state") {}
  void ProcessField(const Vantor::ResourceManager::Id&, int, const Vantor::ResourceManager::Field& field) override;
  // The LOD-level and transition ids each state listed.
  std::map<const State*, std::vector<uint32_t>> m_pendingLods, m_pendingTransitions;
};

class LODLevelHandler : public RecordHandler<State::LOD> {
 public:
  LODLevelHandler() : RecordHandler("LOD level") {}
  void ProcessField(const Vantor::ResourceManager::Id&, int, const Vantor::ResourceManager::Field& field) override;
};

class StateTransitionHandler : public RecordHandler<State::Transition> {
 public:
  StateTransitionHandler() : RecordHandler("state transition") {}
  void ProcessField(const Vantor::ResourceManager::Id&, int, const Vantor::ResourceManager::Field& field) override;
  std::map<const State::Transition*, uint32_t> m_pendingTargets;
};

// Accepted records that make nothing.
class CountingHandler : public Vantor::ResourceManager::Handler {
 public:
  void Notify(const Vantor::ResourceManager::Id&, const Vantor::ResourceManager::NotifyParams& params) override {
    m_count = params.count;
  }
  bool BeginResource(const Vantor::ResourceManager::Id&, int) override { return true; }
  void ProcessField(const Vantor::ResourceManager::Id&, int, const Vantor::ResourceManager::Field&) override {}
  int32_t m_count = 0;
};

class DefinitionHandler : public RecordHandler<Definition> {
 public:
  // Registers the six record types.
  DefinitionHandler();
  ~DefinitionHandler() override;
  // A new table of definitions: nothing is resolved until its last record.
  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  void ProcessField(const Vantor::ResourceManager::Id&, int, const Vantor::ResourceManager::Field& field) override;
  // The last definition record resolves the ids between the records.
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

  // Resolves the records when the stream ended before the last announced definition
  // (reported); nothing once they are resolved.
  void FinishLoading();
  // The valid definition with the id, or null.
  Definition* GetDefinition(uint32_t id) const;
  // Builds the static meshes of every state and LOD level over their assets, and
  // finds the track of every state's recorded motion (a motion asset the level
  // stream lacks, or a damaged one, is reported and the state plays none).
  void BuildMeshes();
  // Destroys every definition and its records (level end).
  void DeleteDefinitions();
  // The creation of the placed "SOBMinimumHits" property: every definition waiting for
  // it takes its minimum damage from the property's integer field it names (16 bits);
  // later definitions read it at once.
  void SetMinimumHits(const TriggerObject* property);
  // Forgets the property (level end).
  void ResetMinimumHits();

  HitPointThresholdHandler m_thresholds;
  StateHandler m_states;
  LODLevelHandler m_lodLevels;
  CountingHandler m_lodTransitions;
  CountingHandler m_customProperties;
  StateTransitionHandler m_transitions;

 private:
  void FixUp();
  bool FixUpDefinition(Definition& definition);
  std::map<const Definition*, std::vector<uint32_t>> m_pendingStates, m_pendingThresholds;
  // Per definition, the property field of its minimum damage, until the property exists.
  std::map<Definition*, uint32_t> m_minHitListTemp;
  const TriggerObject* m_SOBMinimumHits = nullptr;
  bool m_fixedUp = false;
};

}  // namespace SmartObject
