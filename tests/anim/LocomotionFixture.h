#pragma once
// The locomotion tests' package: a skeleton with the joints the bank's analysis
// evaluates, a few clips, and the state "Locomotion" whose substates play them; a
// test files a substate under a clip id of the bank's table (Name) before loading the
// bank. Everything is undone at the end, the bank emptied.

#include <string>

#include "anim/LocomotionBank.h"
#include "tests/anim/AnimFixture.h"

namespace anim_test {

inline const char* const kLocomotionSkeleton =
    "joint character_root -1 0 0 0\n"
    "joint JO_pelvis 0 0 0 1\n"
    "joint JO_ball_L 1 -0.1 0 -0.9\n"
    "joint JO_ball_R 1 0.1 0 -0.9\n";

// A run of 3 units and a walk of 1.4 units in a second, a pivot turn of a quarter to
// the left while stepping half a unit forward, a forward step of 0.6 and a side step
// of 0.5 to the right, and quarter turns on the spot.
inline const char* const kLocomotionClips =
    "clip run 1\nkeys 0 15 30\njoint character_root\npos 0 0 0\npos 0 1.5 0\npos 0 3 0\n"
    "clip walk 1\nkeys 0 30\njoint character_root\npos 0 0 0\npos 0 1.4 0\n"
    "clip pivot 1\nkeys 0 30\njoint character_root\npos 0 0 0\npos 0 0.5 0\nturn 0 0 1 0\nturn 0 0 1 90\n"
    "clip step 0.5\nkeys 0 15\njoint character_root\npos 0 0 0\npos 0 0.6 0\n"
    "clip stepright 0.5\nkeys 0 15\njoint character_root\npos 0 0 0\npos 0.5 0 0\n"
    "clip turnleft 0.6\nkeys 0 18\njoint character_root\npos 0 0 0\nturn 0 0 1 0\nturn 0 0 1 90\n"
    "clip turnright 0.6\nkeys 0 18\njoint character_root\npos 0 0 0\nturn 0 0 1 0\nturn 0 0 1 -90\n";

class LocomotionFixture : public AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    // Every soldier animation controller's first Init loads the bank: start from the
    // empty bank a level begins with.
    LocomotionBank::Shutdown();
    BindSkeleton(m_skeletonSource);
    InstallBank(m_clipSource);
    m_package = LoadGraph("Locomotion",
                          "substate run\nplay run 1\n"
                          "substate walk\nplay walk 1\n"
                          "substate pivot\nplay pivot 1\n"
                          "substate step\nplay step 1\n"
                          "substate stepright\nplay stepright 1\n"
                          "substate turnleft\nplay turnleft 1\n"
                          "substate turnright\nplay turnright 1\n"
                          "substate endless\nplay run 0\n"
                          "substate nothing\nmessage\n");
    ASSERT_TRUE(m_package);
    m_choreographer.StartUse();
  }
  void TearDown() override {
    m_choreographer.StopUse();
    LocomotionBank::Shutdown();
    m_character.skeleton.SetScale(1.0f);
    AnimFixture::TearDown();
  }
  // Files a substate of the test package as the table's clip of that id.
  void Name(const char* substate, uint32_t id) {
    ASSERT_TRUE(ORVO::Anim::Pose::TaskFactory::RegisterFactory(
        LocomotionBank::kPackage, id, m_package->GetSubstate(m_package->GetSubstateIndex(substate))));
  }
  // The bank loaded with the run and walk cycles: run 3, walk 1.4 units a second.
  void LoadGaits() {
    Name("run", LocomotionBank::kRunCycle);
    Name("walk", LocomotionBank::kWalkCycle);
    Bank().Load(m_character.skeleton);
  }
  LocomotionBank& Bank() { return LocomotionBank::GetInstance(); }

  ORVO::Resource::Pointer<ORVO::Character::State> m_package;
  // What SetUp binds and installs; a derived fixture's constructor may give its own
  // (with the joints and clips above).
  std::string m_skeletonSource = kLocomotionSkeleton;
  std::string m_clipSource = kLocomotionClips;
};

}  // namespace anim_test
