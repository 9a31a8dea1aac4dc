#pragma once
// Levels of detail: every half second the manager measures how far each registered
// controller's object is from each view's camera (one reference point per local
// player) and turns the distances into three levels per object: the skin (mesh) level
// each view draws, the skeleton level and the AI level. A sniper scope that narrows a
// camera's field of view makes objects in view count as nearer; squads may forbid the
// farther levels. The update runs at the start of the scene update, the draw step in
// every view's scene draw. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"

class CAnimObject;
class CCamera;
class CSoldierObject;
class CDrawContext;

class LODController {
 public:
  static constexpr int kMaxViews = 4;
  // Squad settings: medium and far allowed; medium only; neither.
  static constexpr uint32_t kSettingAll = 0x6E5D84F9;
  static constexpr uint32_t kSettingMedium = 0x4060CE4F;
  static constexpr uint32_t kSettingNear = 0x8AD5FE0C;

  LODController(bool allowMedium, bool allowFar) : m_allowMedium(allowMedium), m_allowFar(allowFar) {}
  virtual ~LODController() = default;
  virtual void GetPosition(CVector3& position) const = 0;
  virtual void SelectSkinLOD(int level) = 0;
  virtual void SelectSkeletonLOD(int level) = 0;
  virtual void SelectAILOD(int level) = 0;
  virtual void ForceCurrentLODToHigh() = 0;
  virtual void Interrupt() = 0;

  // The skeleton and AI levels from the first `views` per-view skin levels and the
  // flags.
  void Update(int views);
  void SetLODSetting(uint32_t id);
  // The skin level a view draws: the per-view level under the flags.
  int GetSkinLevelForView(int view) const;

  int m_aiLevel = 2;
  int m_skeletonLevel = 4;
  int m_skinLevels[kMaxViews] = {4, 4, 4, 4};
  bool m_allowMedium;
  bool m_allowFar;
  bool m_inView = false;
};

// The controller of an animated body drawn at one skin level for every view (avatar
// bodies): its meshes follow the skin level; the other levels are not its concern.
class AvatarLODController : public LODController {
  CORE_CLASS_ALLOCATION(0)

 public:
  explicit AvatarLODController(CAnimObject& owner) : LODController(false, false), m_owner(owner) {}
  void GetPosition(CVector3& position) const override;
  void SelectSkinLOD(int level) override;
  void SelectSkeletonLOD(int) override {}
  void SelectAILOD(int) override {}
  void ForceCurrentLODToHigh() override {}
  void Interrupt() override {}

 private:
  CAnimObject& m_owner;
};

// The controller of a soldier: the skin level picks the body's and the head's meshes,
// the AI level how thoroughly the agent thinks; a soldier beyond the nearest AI level
// fires blanks.
// The skeleton level selects no joint partition: every soldier's whole skeleton is
// posed.
class SoldierLODController : public LODController {
  CORE_CLASS_ALLOCATION(0)

 public:
  explicit SoldierLODController(CSoldierObject& owner) : LODController(true, true), m_owner(owner) {}
  void GetPosition(CVector3& position) const override;
  void SelectSkinLOD(int level) override;
  void SelectSkeletonLOD(int level) override;
  void SelectAILOD(int level) override;
  void ForceCurrentLODToHigh() override;
  // Wakes the agent when its level is about to become more thorough than it is.
  void Interrupt() override;

 private:
  CSoldierObject& m_owner;
};

class LODManager {
  CORE_CLASS_ALLOCATION(0)

 public:
  // Controllers the manager holds before its arrays first grow.
  static constexpr int kInitialControllers = 200;
  static constexpr int kNumBuckets = 100;
  static constexpr float kUpdatePeriod = 0.5f;  // seconds
  // The reference field of view without the widescreen option: 70 degrees.
  static constexpr float kDefaultFieldOfView = 1.2217304706573486f;
  static constexpr float kInViewRadius = 1.5f;

  struct ReferencePoint {
    virtual ~ReferencePoint() = default;
    CCamera* camera = nullptr;
    CVector3 position{0.0f, 0.0f, 0.0f};
    int32_t index = -1;
    float fieldOfView = kDefaultFieldOfView;
    bool zoomChanged = false;
    bool sniperMode = false;
  };

  static void InitClass() {}
  // Level load: creates the manager unless there is one, and installs its steps in
  // the scene (scene/SceneSteps.h); Shutdown takes them away.
  static void Init();
  // Level restart: the next update is a full one; the reference points stay.
  static void Reset();
  static void Shutdown();
  static LODManager* GetInstance() { return s_instance; }
  // The scene update's step (dt in frames) and each view's draw step; nothing without
  // a manager.
  static void Update(float dt);
  static void Draw(CDrawContext& drawContext);

  // Appends the controller, growing the arrays when they are full; false, with a
  // message, when they cannot grow.
  bool Register(LODController* controller);
  void Unregister(LODController* controller);
  void EnterSniperMode(CCamera* camera);
  void ExitSniperMode(CCamera* camera);

  int GetNumControllers() const { return m_numControllers; }
  int GetCapacity() const { return m_capacity; }
  int GetNumReferencePoints() const { return m_numReferencePoints; }
  bool IsUpdated() const { return m_updated; }
  float GetTimer() const { return m_timer; }
  // The bucket tables: the skin and AI level of a distance.
  int GetSkinLevel(float distance) const { return m_skinTable[DistanceToOTIndex(distance)]; }
  int GetAILevel(float distance) const { return m_aiTable[DistanceToOTIndex(distance)]; }
  static int DistanceToOTIndex(float distance);

 private:
  struct BucketNode {
    LODController* controller;
    BucketNode* next;
  };

  LODManager();
  ~LODManager();
  bool Grow();
  void UpdateInstance(float dt);
  void DrawInstance(CDrawContext& drawContext);
  void RefreshReferencePoints();
  void UpdateReferencePoint(ReferencePoint& point);
  ReferencePoint* FindReferencePoint(const CCamera* camera);
  static float DefaultFieldOfView();

  float m_skinDistances[5] = {8.0f, 16.0f, 60.0f, 80.0f, 100000.0f};
  float m_aiDistances[3] = {30.0f, 80.0f, 100000.0f};
  float m_timer = kUpdatePeriod;
  int32_t m_numReferencePoints = 0;
  bool m_updated = false;
  ReferencePoint m_referencePoints[LODController::kMaxViews];
  // Controllers in registration order, and one bucket node per controller: both
  // arrays hold m_capacity entries.
  LODController** m_controllers = nullptr;
  BucketNode* m_bucketNodes = nullptr;
  int m_numControllers = 0;
  int m_capacity = 0;
  int32_t m_skinTable[kNumBuckets] = {};
  int32_t m_aiTable[kNumBuckets] = {};
  BucketNode* m_bucketHeads[kNumBuckets] = {};

  static LODManager* s_instance;
};
