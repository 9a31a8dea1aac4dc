/*
 * Loads the clips named by a fixed table, owns them, and finds them again by motion type, speed,
 * turn, pose or step. Load classifies each clip from its place in its table group, adds its aim
 * variants and requirements, then derives reference speeds and step lengths from the run and walk
 * clips. Apart from the lookup by id, the searches go through one linear filter. Load must run
 * before searches and speeds give anything useful, and Clear ends the life of the clips they
 * returned.
 */
#include "anim/LocomotionBank.h"

#include "anim/LocomotionClipTable.h"
#include "anim/LocomotionData.h"
#include "core/Print.h"

namespace {

// Made at first use: nothing runs before start-up.
constinit LocomotionBank* s_instance = nullptr;

// A pose of CP_OTHER is looked up as high standing, so a soldier in an unclassified pose can still
// find an entry or exit.
LOCOMOTION::CORE_POSE Searched(LOCOMOTION::CORE_POSE pose) {
  return pose == LOCOMOTION::CP_OTHER ? LOCOMOTION::CP_STAND_HIGH : pose;
}

// The classification of clip i of a table group.
LocomotionData::Classification ClassOf(const LocomotionClipTable::Group& group, int i) {
  LocomotionData::Classification c;
  c.type = group.type;
  c.speed = group.speed;
  c.pose = group.pose;
  switch (group.type) {
    case LOCOMOTION::LT_LINEAR_START:
    case LOCOMOTION::LT_LINEAR_END:
      // These ids are read as direction pairs, one pair per angle: clip 5 gets direction 5 % 2 = 1
      // and angle 5 / 2 = 2. Reordering a group's ids changes the class each clip gets.
      c.direction = static_cast<LOCOMOTION::TURN_DIRECTION>(i % 2);
      c.angle = static_cast<LOCOMOTION::TURN_ANGLE>(i / 2);
      break;
    case LOCOMOTION::LT_TURN:
      c.direction = static_cast<LOCOMOTION::TURN_DIRECTION>(i);
      break;
    case LOCOMOTION::LT_STEP:
      c.step = static_cast<LOCOMOTION::STEP_TYPE>(group.firstStep + i);
      break;
    default:
      break;
  }
  return c;
}

}  // namespace

// What a search compares; a field left at its "any" value matches every clip.
struct LocomotionBank::Query {
  // Searches fill these fields by position, so changing their order changes what the searches ask
  // for.
  LOCOMOTION::LOCOMOTION_TYPE type = LOCOMOTION::LT_NONE;
  int speed = -1;
  int direction = -1;
  int angle = -1;
  int pose = -1;
  int step = -1;
};

LocomotionBank& LocomotionBank::GetInstance() {
  if (s_instance == nullptr) {
    static LocomotionBank storage;
    s_instance = &storage;
  }
  return *s_instance;
}

// Checks the pointer instead of calling GetInstance, so a shutdown without any use does not create
// the bank. The object itself stays and can be loaded again.
void LocomotionBank::Shutdown() {
  if (s_instance != nullptr) s_instance->Clear();
}

// Deletes the clips, so pointers from earlier searches are no longer valid. Resetting m_loaded
// lets Load fill the bank again.
void LocomotionBank::Clear() {
  for (int i = 0; i < m_count; ++i) {
    delete m_clips[i];
    m_clips[i] = nullptr;
  }
  m_count = 0;
  m_loaded = false;
  m_slowSpeed = m_fastSpeed = m_slowStepLength = m_fastStepLength = 0.0f;
}

bool LocomotionBank::IsValidLocomotionCorePoseCRC(uint32_t value, LOCOMOTION::CORE_POSE poseClass) {
  switch (poseClass) {
    case LOCOMOTION::CP_STAND_LOW: return value == 21;
    case LOCOMOTION::CP_STAND_HIGH: return value == LOCOMOTION::kHighStandingCorePose;
    case LOCOMOTION::CP_MOVING: return value == 721 || value == 722;
    default: return false;
  }
}

// Once loaded, a further call returns at once, whatever skeleton it passes, until Clear runs.
// Absent clips are counted, not treated as failure, so the result is true either way.
bool LocomotionBank::Load(ORVO::Character::Skeleton& skeleton) {
  if (m_loaded) return true;
  int named = 0;
  int missing = 0;
  uint32_t firstMissing = 0;
  for (const LocomotionClipTable::Group& group : LocomotionClipTable::kTable) {
    for (int i = 0; i < group.count; ++i) {
      ++named;
      bool lacked = false;
      LocomotionData* data = AddLocomotionData(group.ids[i], skeleton, ClassOf(group, i), &lacked);
      if (lacked && missing++ == 0) firstMissing = group.ids[i];
      if (data == nullptr) continue;
      const LocomotionClipTable::VariantList& variants = group.variants[i];
      for (int v = 0; v < variants.count; ++v) data->AddVariant(variants.entries[v].aim, variants.entries[v].id);
      if (group.startAim != LocomotionClipTable::kNoRequirement) data->SetStartAimDirectionRequirement(group.startAim);
      if (group.endAim != LocomotionClipTable::kNoRequirement) data->SetEndAimDirectionRequirement(group.endAim);
    }
  }
  // Once for the whole table: a package may hold only some of the clips it names (a
  // developer line: the game plays on without them).
  if (missing > 0) {
    PRINT_string(PRINT_CHANNEL_FILE,
                 "Locomotion: the locomotion package 0x%08X lacks %d of the %d clips the locomotion table names "
                 "(the first 0x%08X); their searches find nothing\n",
                 static_cast<unsigned>(GetPackageCRC()), missing, named, static_cast<unsigned>(firstMissing));
  }
  SetReferenceSpeeds();
  m_loaded = true;
  return true;
}

void LocomotionBank::SetReferenceSpeeds() {
  if (const LocomotionData* run = SearchForwardMotionData(LOCOMOTION::MS_RUN)) {
    // Half the clip's distance is taken as one step, so a clip counts as two. A run of 3 units in
    // 0.75 seconds gives speed 4 and step length 1.5. Without the clip the values stay as they
    // were, 0 after a Clear.
    m_fastSpeed = run->GetDistance() / run->GetDuration();
    m_fastStepLength = 0.5f * run->GetDistance();
  }
  if (const LocomotionData* walk = SearchForwardMotionData(LOCOMOTION::MS_WALK)) {
    m_slowSpeed = walk->GetDistance() / walk->GetDuration();
    m_slowStepLength = 0.5f * walk->GetDistance();
  }
}

LocomotionData* LocomotionBank::AddLocomotionData(uint32_t id, ORVO::Character::Skeleton& skeleton,
                                                  const LocomotionData::Classification& classification,
                                                  bool* missing) {
  if (m_count >= kMaxClips) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Locomotion: the bank holds %d clips; the clip 0x%08X is left out\n", kMaxClips,
                 static_cast<unsigned>(id));
    return nullptr;
  }
  LocomotionData* data = new LocomotionData();
  if (data == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Locomotion: no memory for the clip 0x%08X; it is left out\n", static_cast<unsigned>(id));
    return nullptr;
  }
  // A clip whose Init fails is deleted here and takes no slot, so m_clips holds no null below
  // m_count.
  if (!data->Init(id, skeleton, classification, missing)) {
    delete data;
    return nullptr;
  }
  // SearchLocomotionData compares only the first variant, so the clip's own id goes in before Load
  // adds the table's variants.
  data->AddVariant(LOCOMOTION::AD_NONE, id);
  m_clips[m_count++] = data;
  return data;
}

float LocomotionBank::GetMotionSpeed(LOCOMOTION::MOTION_SPEED speed) const {
  switch (speed) {
    case LOCOMOTION::MS_SPRINT: return 1.5f * m_fastSpeed;
    case LOCOMOTION::MS_FAST_RUN: return 1.2f * m_fastSpeed;
    case LOCOMOTION::MS_RUN: return m_fastSpeed;
    case LOCOMOTION::MS_WALK: return m_slowSpeed;
    case LOCOMOTION::MS_SLOW_WALK: return 0.5f * m_slowSpeed;
    default: return 0.0f;
  }
}

// Picks the slowest class whose reference speed is not exceeded; a value equal to a bound stays in
// the lower class. With run 4 and walk 1.5, 5 gives MS_SPRINT, 4.5 gives MS_FAST_RUN, 4 gives
// MS_RUN, 1.5 gives MS_WALK, and 0.75 or less gives MS_SLOW_WALK.
LOCOMOTION::MOTION_SPEED LocomotionBank::GetMotionSpeedEnum(float speed) const {
  if (speed > 1.2f * m_fastSpeed) return LOCOMOTION::MS_SPRINT;
  if (speed > m_fastSpeed) return LOCOMOTION::MS_FAST_RUN;
  if (speed > m_slowSpeed) return LOCOMOTION::MS_RUN;
  if (speed > 0.5f * m_slowSpeed) return LOCOMOTION::MS_WALK;
  return LOCOMOTION::MS_SLOW_WALK;
}

// Only run and walk have a measured step; other speeds give 0, which callers have to expect.
float LocomotionBank::GetStepLength(LOCOMOTION::MOTION_SPEED speed) const {
  switch (speed) {
    case LOCOMOTION::MS_RUN: return m_fastStepLength;
    case LOCOMOTION::MS_WALK: return m_slowStepLength;
    default: return 0.0f;
  }
}

// Returns the first match in load order, so the table's order decides between clips that fit
// equally, and null when nothing fits.
const LocomotionData* LocomotionBank::Search(const Query& query) const {
  for (int i = 0; i < m_count; ++i) {
    const LocomotionData* data = m_clips[i];
    if (data->GetMotionType() != query.type) continue;
    if (query.speed >= 0 && data->GetSpeedType() != query.speed) continue;
    if (query.direction >= 0 && data->GetTurnDirection() != query.direction) continue;
    if (query.angle >= 0 && data->GetTurnAngle() != query.angle) continue;
    if (query.pose >= 0 && data->GetCorePose() != query.pose) continue;
    if (query.step >= 0 && data->GetStepType() != query.step) continue;
    return data;
  }
  return nullptr;
}

// Compares each clip's first variant alone, so an id listed only as a further aim variant is not
// found.
const LocomotionData* LocomotionBank::SearchLocomotionData(uint32_t id) const {
  for (int i = 0; i < m_count; ++i) {
    if (m_clips[i]->GetVariants().front().controlId == id) return m_clips[i];
  }
  return nullptr;
}

const LocomotionData* LocomotionBank::SearchForwardMotionData(LOCOMOTION::MOTION_SPEED speed) const {
  return Search({LOCOMOTION::LT_MOVE, speed});
}

const LocomotionData* LocomotionBank::SearchForwardMotionPhaseAdjustData(LOCOMOTION::MOTION_SPEED speed) const {
  return Search({LOCOMOTION::LT_MOVE_PHASE_ADJUST, speed});
}

const LocomotionData* LocomotionBank::SearchPivotTurnData(LOCOMOTION::MOTION_SPEED speed,
                                                          LOCOMOTION::TURN_DIRECTION direction,
                                                          LOCOMOTION::TURN_ANGLE angle) const {
  return Search({LOCOMOTION::LT_TURN, speed, direction, angle});
}

const LocomotionData* LocomotionBank::SearchLinearEntryTurnData(LOCOMOTION::MOTION_SPEED speed,
                                                                LOCOMOTION::TURN_DIRECTION direction,
                                                                LOCOMOTION::TURN_ANGLE angle,
                                                                LOCOMOTION::CORE_POSE pose) const {
  return Search({LOCOMOTION::LT_LINEAR_START, speed, direction, angle, Searched(pose)});
}

const LocomotionData* LocomotionBank::SearchLinearExitTurnData(LOCOMOTION::MOTION_SPEED speed,
                                                               LOCOMOTION::TURN_DIRECTION direction,
                                                               LOCOMOTION::TURN_ANGLE angle,
                                                               LOCOMOTION::CORE_POSE pose) const {
  return Search({LOCOMOTION::LT_LINEAR_END, speed, direction, angle, Searched(pose)});
}

const LocomotionData* LocomotionBank::SearchEntryData(LOCOMOTION::MOTION_SPEED speed,
                                                      LOCOMOTION::CORE_POSE pose) const {
  return Search({LOCOMOTION::LT_ENTRY, speed, -1, -1, Searched(pose)});
}

const LocomotionData* LocomotionBank::SearchExitData(LOCOMOTION::MOTION_SPEED speed,
                                                     LOCOMOTION::CORE_POSE pose) const {
  return Search({LOCOMOTION::LT_EXIT, speed, -1, -1, Searched(pose)});
}

// Speed and turn are left open, so the step type and pose alone decide.
const LocomotionData* LocomotionBank::SearchStepData(LOCOMOTION::STEP_TYPE step, LOCOMOTION::CORE_POSE pose) const {
  return Search({LOCOMOTION::LT_STEP, -1, -1, -1, Searched(pose), step});
}
