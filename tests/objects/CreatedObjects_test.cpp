// Objects scripts make at run time for placed triggers: destructible props with their
// wrappers from the pool of 50, scripted thrown objects, and what a class id makes.

#include <gtest/gtest.h>

#include <vector>

#include "core/CMatrix.h"
#include "objects/BSGO_Destructable.h"
#include "objects/CThrownObject.h"
#include "objects/ObjectCreation.h"
#include "objects/SpecialThrownObjects.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "StaticObjectFixture.h"
#include "tests/support/RecordTriggers.h"

namespace {

using objects_test::Id;
using CreatedObjects = objects_test::StaticObjectLevel;

// Level description loaded by every test below, which look its types up by the Id of their names.
// NoSuchType must stay out of it, because two tests use that name for a type without a definition.
const char* kCreatedTypes = R"(
mesh crate crate.msh
object Crate mesh=crate
object Shell mesh=crate flags=4 thrown-life=10
)";

// Two triggers at (3, 4, 5): one of a class without a damage multiplier, one of a
// class with a multiplier of 3.
std::unique_ptr<testsupport::RecordTriggers> MakeTriggers() {
  testsupport::RecordTrigger source;
  source.name = "Prop";
  source.matrix.SetPos(CVector3(3.0f, 4.0f, 5.0f));
  // Copied once the name and matrix are set, so both triggers stand at the same place and differ
  // only in script and fields.
  testsupport::RecordTrigger weighted = source;
  weighted.script = "WeightedProp";
  // The multiplier is written as the integer 3 and read back through the wrapper as 3.0f; the
  // first trigger has no such field and gives 1.0f.
  weighted.fields = {testsupport::IntField(BSGO_Destructable::kDamageMultiplierField, 3)};
  return std::make_unique<testsupport::RecordTriggers>(std::vector<testsupport::RecordTrigger>{source, weighted});
}

TEST_F(CreatedObjects, ADestructablePropStandsAtItsTriggerWithItsMultiplier) {
  LoadLevel(kCreatedTypes);
  // The wrapper pool is static and the counts below are absolute, so wrappers left from earlier
  // would shift them.
  BSGO_Destructable::ResetPool();
  auto triggers = MakeTriggers();
  ASSERT_TRUE(triggers->IsMade()) << triggers->Error();
  struct Case {
    size_t trigger;
    float multiplier;
  };
  for (const Case& c : {Case{0, 1.0f}, Case{1, 3.0f}}) {
    SceneNode* made = CreateObject(&(*triggers)[c.trigger], ObjectCreation::kDestructableClass, Id("Crate"));
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->GetTMLocalToWorld().GetPos().y, 4.0f);
    auto* object = static_cast<CStaticObject*>(made);
    BSGO_Destructable* wrapper = BSGO_Destructable::Of(object);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_FLOAT_EQ(wrapper->GetDamageMultiplier(), c.multiplier);
    EXPECT_NE(object->GetCollisionInstance(), nullptr);
  }
  // Both props are still alive here, so two in use is the base that the failed creation and the
  // destroyed prop are measured against.
  EXPECT_EQ(BSGO_Destructable::GetNumInUse(), 2);
  // A type without a definition makes nothing and keeps no wrapper.
  EXPECT_EQ(CreateDestructable(&(*triggers)[0], Id("NoSuchType")), nullptr);
  EXPECT_EQ(BSGO_Destructable::GetNumInUse(), 2);
  // The scene destroying a prop, however that comes, frees its wrapper.
  BSGO_Destructable* wrapper = CreateDestructable(&(*triggers)[0], Id("Crate"));
  ASSERT_NE(wrapper, nullptr);
  wrapper->GetObject()->MarkForDestruction(0);
  // The count is read only after the queue is reset: the third wrapper raised it to 3, and it must
  // be back at 2 by now.
  CDestructorQueue::Reset();
  EXPECT_EQ(BSGO_Destructable::GetNumInUse(), 2);
  BSGO_Destructable::ResetPool();
}

TEST_F(CreatedObjects, AFullWrapperPoolMakesNothingAndDestroyFreesASlot) {
  // Two above the pool size, so that the refusal after the loop comes from the wrappers running
  // out.
  LoadLevel(kCreatedTypes, BSGO_Destructable::kPoolSize + 2);
  BSGO_Destructable::ResetPool();
  auto triggers = MakeTriggers();
  ASSERT_TRUE(triggers->IsMade()) << triggers->Error();
  std::vector<BSGO_Destructable*> made;
  for (int i = 0; i < BSGO_Destructable::kPoolSize; ++i) {
    // One trigger serves for every prop; a wrapper is taken per call, not per trigger.
    made.push_back(CreateDestructable(&(*triggers)[0], Id("Crate")));
    ASSERT_NE(made.back(), nullptr) << i;
  }
  EXPECT_EQ(CreateDestructable(&(*triggers)[0], Id("Crate")), nullptr) << "every wrapper is in use";
  // Fetched before Destroy, while the wrapper still holds its object; afterwards the pointer is
  // only a key for the lookup.
  CStaticObject* first = made[0]->GetObject();
  made[0]->Destroy();
  EXPECT_EQ(BSGO_Destructable::Of(first), nullptr);
  EXPECT_EQ(BSGO_Destructable::GetNumInUse(), BSGO_Destructable::kPoolSize - 1);
  // One wrapper is already free, so this has to release all the others at once.
  BSGO_Destructable::ResetPool();
  EXPECT_EQ(BSGO_Destructable::GetNumInUse(), 0);
}

TEST_F(CreatedObjects, AScriptedThrownObjectCollidesWithTheEnvironmentAndIsGivenBack) {
  LoadLevel(kCreatedTypes);
  CThrownObject* shell = CreateSpecialThrownObject(nullptr, Id("Shell"));
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->GetCollisionId(), static_cast<uint32_t>(CLSN_ID_ENVIRONMENT_ONLY));
  EXPECT_EQ(BSGO_Destructable::Of(shell), nullptr) << "no trigger: no wrapper";
  DeleteSpecialThrownObject(shell);
  CDestructorQueue::Reset();
  // Null is accepted; the check is simply that the call returns.
  DeleteSpecialThrownObject(nullptr);
  EXPECT_EQ(CreateSpecialThrownObject(nullptr, Id("NoSuchType")), nullptr);
}

}  // namespace
