// A controlled entity's list of at most four controllers, and the response curve.

#include <gtest/gtest.h>

#include <vector>

#include "vehicles/IControlled.h"

namespace {

// Exercises the controller list through a counting controller whose destructor writes its id into
// one shared static list, which lets a test tell a deleted controller from one that was only
// moved. The fixture empties that list before and after each test, because it outlives them all.
// Entities are locals of the test bodies, so they are gone before TearDown does its clearing.
// Order is checked by reading ids back through the entity's accessors. The curve test uses neither
// the list nor the fixture.
std::vector<int>& Deleted() {
  static std::vector<int> deleted;
  return deleted;
}

class Counter : public IControlContext {
 public:
  explicit Counter(int id) : m_id(id) {}
  ~Counter() override { Deleted().push_back(m_id); }
  // The removal happens while the entity is still inside its own update loop. The removes pointer
  // is not reset afterwards, so a test that sets it runs PreUpdateControllers once only.
  void PreUpdate(IControlled* controlled, float) override {
    ++preUpdates;
    if (removes != nullptr) controlled->RemoveController(removes);
  }
  void PostUpdate(IControlled*) override { ++postUpdates; }
  int GetControllerID() const override { return m_id; }
  int preUpdates = 0;
  int postUpdates = 0;
  IControlContext* removes = nullptr;

 private:
  int m_id;
};

class Entity : public IControlled {};

std::vector<int> Ids(const IControlled& entity) {
  std::vector<int> ids;
  for (int i = 0; i < entity.GetNumControllers(); ++i) ids.push_back(entity.GetController(i)->GetControllerID());
  return ids;
}

class Controllers : public testing::Test {
 protected:
  void SetUp() override { Deleted().clear(); }
  void TearDown() override { Deleted().clear(); }
};

TEST_F(Controllers, AddRemoveAndReuseKeepTheOrder) {
  Entity entity;
  auto* k2 = new Counter(2);
  entity.AddController(new Counter(1));
  entity.AddController(k2);
  entity.AddController(new Counter(3));
  EXPECT_EQ(Ids(entity), (std::vector<int>{1, 2, 3}));
  // This deletes the controller, so k2 must not be used from here on.
  entity.RemoveController(k2);
  EXPECT_EQ(Ids(entity), (std::vector<int>{1, 3}));
  EXPECT_EQ(Deleted(), std::vector<int>{2});
  entity.AddController(new Counter(4));
  EXPECT_EQ(Ids(entity), (std::vector<int>{1, 3, 4}));
  // Three controllers fill indexes 0 to 2, so 3 is within the capacity of four but empty, and
  // gives null like an index out of range.
  EXPECT_EQ(entity.GetController(3), nullptr);
  EXPECT_EQ(entity.GetController(-1), nullptr);
}

TEST_F(Controllers, AFifthControllerIsRefused) {
  Entity entity;
  for (int id = 1; id <= 4; ++id) EXPECT_TRUE(entity.AddController(new Counter(id)));
  // Lives on the stack because a refused controller stays with the caller; if AddController
  // deleted it, its destructor would run twice.
  Counter fifth(5);
  EXPECT_FALSE(entity.AddController(&fifth));
  EXPECT_EQ(entity.GetNumControllers(), 4);
  EXPECT_FALSE(entity.AddController(nullptr));
}

TEST_F(Controllers, RemovingNullDoesNothingAndAnAbsentControllerIsStillDeleted) {
  Entity entity;
  entity.AddController(new Counter(1));
  entity.RemoveController(nullptr);
  EXPECT_EQ(entity.GetNumControllers(), 1);
  EXPECT_TRUE(Deleted().empty());
  entity.RemoveController(new Counter(9));
  EXPECT_EQ(Deleted(), std::vector<int>{9});
  EXPECT_EQ(entity.GetNumControllers(), 1);
}

TEST_F(Controllers, InheritingMovesWithoutDeleting) {
  Entity to, from;
  to.AddController(new Counter(1));
  from.AddController(new Counter(5));
  from.AddController(new Counter(6));
  to.InheritControllers(from);
  EXPECT_EQ(Ids(to), (std::vector<int>{1, 5, 6}));
  EXPECT_EQ(from.GetNumControllers(), 0);
  EXPECT_TRUE(Deleted().empty());
}

TEST_F(Controllers, InheritingIntoAFullListLeavesTheRestWithTheOther) {
  Entity to, from;
  for (int id = 1; id <= 3; ++id) to.AddController(new Counter(id));
  from.AddController(new Counter(5));
  from.AddController(new Counter(6));
  to.InheritControllers(from);
  // Three and two exceed four: 5 takes the last slot, while 6 stays in the other list.
  EXPECT_EQ(Ids(to), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(Ids(from), std::vector<int>{6});
}

TEST_F(Controllers, AControllerThatRemovesOneEndsThatFramesLoop) {
  Entity entity;
  auto* first = new Counter(1);
  auto* second = new Counter(2);
  auto* third = new Counter(3);
  entity.AddController(first);
  entity.AddController(second);
  entity.AddController(third);
  first->removes = third;
  entity.PreUpdateControllers(1.0f);
  EXPECT_EQ(first->preUpdates, 1);
  // The second controller is still in the list but misses this pre-update; the post-update loop
  // below is separate and reaches it.
  EXPECT_EQ(second->preUpdates, 0);
  entity.PostUpdateControllers();
  EXPECT_EQ(first->postUpdates, 1);
  EXPECT_EQ(second->postUpdates, 1);
}

IControlContext::CBezierCurve Curve(float y0, float y1, float y2, float y3, float y4) {
  const CVector2 points[5] = {{0.0f, y0}, {0.25f, y1}, {0.5f, y2}, {0.75f, y3}, {1.0f, y4}};
  IControlContext::CBezierCurve curve;
  curve.Initialize(points, 5);
  return curve;
}

TEST(ResponseCurve, ALineGivesTheParameterAndNegativeHeightsGiveZero) {
  const auto line = Curve(0.0f, 0.25f, 0.5f, 0.75f, 1.0f);
  for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(line.GetHeight(t), t, 1e-6f) << t;
  const auto below = Curve(-1.0f, -2.0f, -0.5f, -3.0f, -1.0f);
  EXPECT_EQ(below.GetHeight(0.5f), 0.0f);
  // The inner heights lie far from both ends, so an inner point with any weight at 0 or 1 would
  // show in the result.
  const auto ends = Curve(0.3f, 5.0f, -4.0f, 2.0f, 0.8f);
  EXPECT_FLOAT_EQ(ends.GetHeight(0.0f), 0.3f);
  EXPECT_FLOAT_EQ(ends.GetHeight(1.0f), 0.8f);
}

}  // namespace
