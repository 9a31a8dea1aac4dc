// Script-started slow motion: the time scale ramps from 1 to the scalar, holds and
// ramps back over the requested ticks, and the script object that started it is
// let go when it ends, is stopped or is replaced.

#include "script/services/SlowMotion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scriptobjects/BSObject.h"

namespace {

// Script objects without a trigger or state machines: only their identity is used.
BSObject* ScriptObject(int n) {
  static BSObject objects[4] = {{nullptr, 0u}, {nullptr, 0u}, {nullptr, 0u}, {nullptr, 0u}};
  return &objects[n];
}

class SlowMotion : public testing::Test {
 protected:
  void TearDown() override { SlowQOR_Stop(); }

  // One simulated frame of one tick; the scale it ran at.
  static float Frame() {
    float dt = 1.0f;
    SlowQOR_Update(dt);
    return dt;
  }
};

TEST_F(SlowMotion, DefaultRampHoldsAtTheScalarAndComesBack) {
  SlowQOR_Start(10, 450, 10, 0.1f, ScriptObject(1));
  struct Expect {
    int tick;
    float scale;
  };
  // Tick n is the frame that starts n ticks after the start.
  const Expect expected[] = {{0, 1.0f}, {5, 0.55f}, {10, 0.1f}, {200, 0.1f},
                             {459, 0.1f}, {465, 0.55f}, {470, 1.0f}, {600, 1.0f}};
  int tick = 0;
  for (const Expect& e : expected) {
    float scale = 0.0f;
    while (tick <= e.tick) {
      scale = Frame();
      ++tick;
    }
    EXPECT_NEAR(scale, e.scale, 1e-5f) << "tick " << e.tick;
  }
  EXPECT_EQ(g_slowQorTimer, 0.0f);
  EXPECT_EQ(g_slowQorCrntScalar, 1.0f);
}

TEST_F(SlowMotion, RequestsAreClampedIntoRange) {
  struct Case {
    float rampIn, hold, rampOut, scalar;
    float wantRampIn, wantHold, wantRampOut, wantScalar;
  };
  const Case cases[] = {
      {10, 450, 10, 0.0f, 10, 450, 10, 0.001f},
      {-5, -1, -5, -2.0f, 0, 0, 0, 0.001f},
      {900, 100000, 700, 3.0f, 600, 90000, 600, 1.0f},
  };
  for (const Case& c : cases) {
    SlowQOR_Start(c.rampIn, c.hold, c.rampOut, c.scalar, nullptr);
    EXPECT_EQ(g_slowQorRampIn, c.wantRampIn);
    EXPECT_EQ(g_slowQorHold, c.wantHold);
    EXPECT_EQ(g_slowQorRampOut, c.wantRampOut);
    EXPECT_EQ(g_slowQorScalar, c.wantScalar);
    EXPECT_EQ(g_slowQorTimer, c.wantRampIn + c.wantHold + c.wantRampOut);
  }
}

TEST_F(SlowMotion, NoRampInGoesStraightToTheScalar) {
  SlowQOR_Start(0, 20, 10, 0.25f, nullptr);
  const float scale = Frame();
  EXPECT_FALSE(std::isnan(scale));
  EXPECT_FLOAT_EQ(scale, 0.25f);
  SlowQOR_Start(0, 0, 0, 0.25f, nullptr);  // nothing at all: no slow motion
  EXPECT_FLOAT_EQ(Frame(), 1.0f);
}

TEST_F(SlowMotion, TheRequesterIsLetGoWhenReplacedStoppedOrFinished) {
  SlowQOR_Start(1, 1, 1, 0.5f, ScriptObject(1));
  SlowQOR_Start(1, 1, 1, 0.5f, ScriptObject(2));  // replaces the first
  EXPECT_EQ(g_pSlowQorBSObject, ScriptObject(2));
  SlowQOR_Stop();
  EXPECT_EQ(g_pSlowQorBSObject, nullptr);
  EXPECT_EQ(g_slowQorTimer, 0.0f);
  EXPECT_EQ(g_slowQorCrntScalar, 1.0f);

  SlowQOR_Start(1, 1, 1, 0.5f, ScriptObject(3));
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(g_pSlowQorBSObject, ScriptObject(3));  // the last tick has just run
  Frame();
  EXPECT_EQ(g_pSlowQorBSObject, nullptr);
}

}  // namespace
