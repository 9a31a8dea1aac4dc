#pragma once
// Builds the level-stream records of a smart-object type: a "SOBStateType" record
// NAME_State (the initial state, drawing the static-mesh asset MESH) and the
// "SmartObjectType" record NAME listing it (a NAME of @ and a number is that id),
// named NAME, with its fade distance (field ids in vehicles/SmartObjectFields.h). A
// type with a recorded motion plays it in NAME_State with its end mode; the motion's
// end (event "MotionEnded") leads to a second state NAME_Rest that draws the same mesh
// still, through a "SOBStateTransitionType" record NAME_Rested. With a starting event
// the initial state stands still instead, and that event leads it (transition
// NAME_Moving_T) to a state NAME_Moving that plays the motion, then rests as above.
// The other records come
// before the definition: the program resolves a definition's states when its last
// definition record is read.
//
// A breakable type gives its hit points and its stages: stage K (1, 2, ...) is a state
// NAME_StageK drawing its own mesh, entered from the state before it when the health
// falls to the stage's percentage of the hit points (a "SOBHitPointThresholdType"
// record NAME_StageK_At sending the event NAME_StageK, and a transition
// NAME_StageK_T). A stage may instead be entered when the event of its name reaches the
// object (a message from its spawner's groups, or a timer a statement armed): then it
// has no threshold. The transition into a stage carries its action statements, run in
// order when it is taken. A solid type's states have a rigid body in every collision
// group (key-framed, or physics-driven with havok), so bullets strike it. A targetable
// type's initial state lets the AI aim at it, on the Axis side. A type with a rig
// collection names it in each state: the object carries those rigs while it stands.
//
// The initial state may draw levels of detail: "SOBLODLevelType" records
// NAME_State_LODK (K 0 to 2; level 0 draws MESH unless given), switched at the
// definition's LOD distances with its hysteresis. With a skeleton the state's meshes
// are skinned (mesh type 3; the levels' meshes are posed by the skeleton asset), and
// with an animation too (mesh type 2) the state plays the substate of that name of
// the animation graph named NAME.

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

struct SmartObjectSource {
  std::string name;
  std::string mesh;
  int fadeDistance = 40;
  bool havok = false;   // the state's body is physics-driven
  std::string motion;   // the recorded motion's asset; empty: none
  int endMode = 0;      // 0 once, 1 loop, 2 ping-pong
  std::string motionEvent;  // the event that starts the motion; empty: it plays from the start
  std::vector<std::string> motionActions;  // statements of the transition the event takes
  int hitPoints = 0;
  bool solid = false;
  // The custom collision definition ("CustomCollisionType") the states' bodies take;
  // empty: the box round the mesh.
  std::string collision;
  // The states' friction, a step of the five (0 none, 4 full: a quarter a step); -1
  // leaves the reader's own.
  int friction = -1;
  bool targetable = false;  // the initial state is a target of the AI
  bool irradiance = false;  // the initial state is lit by the light volumes it stands in
  std::string rig;          // the rig collection each state carries (seats, places); empty: none
  struct Stage {
    std::string mesh;
    int percentage = 0;  // 0 to 100
    std::string event;   // entered on this event instead of a health threshold
    std::vector<std::string> actions;  // statements of the transition into the stage
  };
  std::vector<Stage> stages;
  struct Level {
    int index = 0;  // 0 to 2; the reader refuses others
    std::string mesh;
  };
  std::vector<Level> levels;  // besides level 0 drawing MESH
  std::vector<float> lodDistances;  // the LOD 1 and LOD 2 distances, when given
  float lodHysteresis = 0.0f;
  std::string skeleton;   // skinned meshes posed by this skeleton asset; empty: static
  std::string animation;  // the animated state's substate; empty: none
};

// A "lod=K:MESH" word's level; false for another word or a level outside 0 to 2.
bool ParseSmartObjectLevel(const std::string& word, SmartObjectSource::Level& level);

// A "stage=MESH:PERCENT" word's stage; false for another word or a percentage outside
// 0 to 100.
bool ParseSmartObjectStage(const std::string& word, SmartObjectSource::Stage& stage);

// An "on=EVENT:MESH" word's stage, entered on the event; false for another word.
bool ParseSmartObjectEventStage(const std::string& word, SmartObjectSource::Stage& stage);

// A "do=K:KEYWORD:ARGUMENTS" word: the statement "KEYWORD ARGUMENTS" (arguments
// separated by commas) for the transition into stage K (from 1); false for another word
// or an empty keyword.
bool ParseSmartObjectStatement(const std::string& word, size_t& stage, std::string& statement);

// The end-mode word of a smartobject line ("once", "loop", "pingpong"); -1 for another.
int SmartObjectEndMode(const std::string& word);

// The state records (and the transition), then the definition record.
std::vector<LevelStreamResource> MakeSmartObjectResources(const SmartObjectSource& source);

}  // namespace kestrel::tools
