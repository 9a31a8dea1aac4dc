// The level's impact particles: noted once per id, bounded with a message, and sized by
// the procedural definition of the id once the level has started.

#include <gtest/gtest.h>

#include <string>

#include "effects/ImpactParticleList.h"

namespace {

class ImpactParticles : public testing::Test {
 protected:
  void TearDown() override { ImpactParticleList::Instance()->PurgeSizeList(); }
};

TEST_F(ImpactParticles, IdsAreNotedOnceAndTheListIsBounded) {
  ImpactParticleList& list = *ImpactParticleList::Instance();
  for (const uint32_t id : {0x10u, 0x20u, 0x10u, 0u}) list.AddLevelParticle(id);
  EXPECT_EQ(list.GetCount(), 2);
  for (uint32_t id = 0x100; list.GetCount() < ImpactParticleList::kMaxLevelParticles; ++id) list.AddLevelParticle(id);
  testing::internal::CaptureStdout();
  list.AddLevelParticle(0xFFFF);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("more than 256 level particles; 0x0000FFFF is not noted"), std::string::npos) << printed;
  EXPECT_EQ(list.GetCount(), ImpactParticleList::kMaxLevelParticles);
  // Without definitions every noted or unknown id has size 0.
  EXPECT_EQ(list.SizeOf(0x10u), 0u);
  EXPECT_EQ(list.SizeOf(0x12345u), 0u);
  list.PurgeSizeList();
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
