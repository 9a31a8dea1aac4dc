#pragma once
// What the animation runtime's tests build on: skeletons and clip banks written by the
// tools' writers from readable sources into console memory, the clip bank installed
// as the level's resident bank, and a character (a choreographer client with its own
// skeleton). Everything a fixture installs it puts back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/Choreographer.h"
#include "anim/RTRMotionGraph.h"
#include "anim/State.h"
#include "anim/TaskFactory.h"
#include "anim/Skeleton.h"
#include "anim/data/AnimationData.h"
#include "anim/data/SkeletonData.h"
#include "core/VOP.h"
#include "tests/support/ConsoleImage.h"
#include "tests/support/SkeletonImage.h"
#include "tools/writers/ClipBankWriter.h"
#include "tools/writers/StateFileWriter.h"

namespace anim_test {

// A clip bank image from clip-bank-source lines.
inline std::vector<uint8_t> BankBytes(const std::string& clips) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(kestrel::tools::BuildClipBank(clips, image, error)) << error;
  return image;
}

// A character as its choreographer sees it.
class Character : public ORVO::Anim::Pose::ChoreographerClient {
 public:
  ORVO::Character::Skeleton* GetSkeleton() override { return &skeleton; }
  void GetPosition(CVector3& out) const override { out = position; }
  float GetOrientation() const override { return heading; }
  void SetPosition(const CVector3& value) override { position = value; }
  void SetOrientation(float value) override { heading = value; }
  void GetTMLocalToWorld(CMatrix& matrix) const override {
    matrix.BuildRotZ(heading);
    matrix.SetPos(position);
  }
  float GetValue(const char*) const override { return 0.0f; }
  int EvaluateScript(const char*, unsigned int, const char*) override { return 0; }
  float EvaluateExpr(LuaScript&, const char*) override { return expression; }

  ORVO::Character::Skeleton skeleton;
  CVector3 position{0.0f, 0.0f, 0.0f};
  float heading = 0.0f;
  float expression = 0.0f;
};

// Three joints in a chain along z (root, hips one up, chest one above), and a bank of
// clips on them.
inline const char* const kChain =
    "joint JO_root -1 0 0 0\n"
    "joint JO_pelvis 0 0 0 1\n"
    "joint JO_thoracic 1 0 0 2\n";

class AnimFixture : public ::testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
  void TearDown() override {
    ORVO::Anim::Pose::TaskFactory::Shutdown();
    ORVO::Character::State::UnloadAll();
    RTRMotionGraph::Shutdown();
    ORVO::Character::AnimationBank::ForgetResident();
    ORVO::Character::SkeletonData::Reset();
  }
  // The skeleton data of joint lines, bound to the character's skeleton.
  const ORVO::Character::SkeletonData* BindSkeleton(const std::string& joints) {
    m_skeletonImage.Assign(testsupport::SkeletonBytes(joints));
    const ORVO::Character::SkeletonData* data =
        ORVO::Character::SkeletonData::Load(m_skeletonImage.data(), m_skeletonImage.size(), "test skeleton");
    EXPECT_NE(data, nullptr);
    m_character.skeleton.Bind(data);
    m_choreographer.SetSkeleton(&m_character.skeleton);
    return data;
  }
  // The clips installed as the level's resident bank.
  ORVO::Character::AnimationBank* InstallBank(const std::string& clips) {
    m_bankImage.Assign(BankBytes(clips));
    EXPECT_TRUE(ORVO::Character::AnimationBank::InstallResident(m_bankImage.data(), m_bankImage.size(), "test bank"));
    return ORVO::Character::g_pBank;
  }

  // A state file built from its source, loaded under the resource name.
  ORVO::Resource::Pointer<ORVO::Character::State> LoadGraph(const std::string& name, const std::string& source) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(kestrel::tools::BuildStateFile(source, image, error)) << error;
    m_graphImages.push_back(std::make_unique<testsupport::ConsoleImage>(image));
    testsupport::ConsoleImage& loaded = *m_graphImages.back();
    return ORVO::Character::State::Load(loaded.data(), loaded.size(), name.c_str());
  }
  // A state file whose substates each play once the clip of their own name.
  ORVO::Resource::Pointer<ORVO::Character::State> LoadClipGraph(const std::string& name,
                                                                const std::vector<std::string>& clips) {
    std::string source;
    for (const std::string& clip : clips) source += "substate " + clip + "\nplay " + clip + " 1\n";
    return LoadGraph(name, source);
  }

  std::vector<std::unique_ptr<testsupport::ConsoleImage>> m_graphImages;
  testsupport::ConsoleImage m_skeletonImage;
  testsupport::ConsoleImage m_bankImage;
  Character m_character;
  ORVO::Anim::Pose::Choreographer m_choreographer{&m_character};
};

}  // namespace anim_test
