// Lights of the scene in an object's irradiance, and animated lights: their pool,
// key sequences, colour functions and distance fade.

#include "render/CAnimLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "core/VOP.h"
#include "gfxlib/Irradiance.h"
#include "render/CAnimLightManager.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"
#include "tests/render/DrawContextFixture.h"

namespace {

// Alpha is 0, as ExpectColor also demands of colours read from records.
CColor4f Grey(float v) { return CColor4f{v, v, v, 0.0f}; }

// A definition whose first colour's key k is grey 10·(k + 1) and second colour's
// grey 100·(k + 1).
CAnimLightDef Definition(CAnimLightDef::EType type, int keys, float period = 1.0f,
                         CAnimLightDef::EFunction function = CAnimLightDef::kLinear) {
  // The period is passed as both minimum and maximum, so a segment's length is fixed and frames
  // can be counted. The colours alternate, first then second, key by key; all five pairs are given
  // whatever the key count, so key 2 is grey 30 and grey 300 even where it is not played.
  return CAnimLightDef(type, 0, 5.0f, 20.0f, 30.0f, function, period, period, 0.0f, keys, Grey(10), Grey(100),
                       Grey(20), Grey(200), Grey(30), Grey(300), Grey(40), Grey(400), Grey(50), Grey(500));
}

// An unrotated matrix at the given place, used for lights and cameras alike.
CMatrix At(float x, float y, float z) {
  CMatrix m{true};
  m.SetPos(CVector3{x, y, z});
  return m;
}

// Starts each test with a full-sized pool and no definitions, and empties the scene afterwards.
class AnimLightTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CAnimLightManager::Init(CAnimLightManager::kMaxAnimLights);
  }
  void TearDown() override {
    CAnimLightManager::Shutdown();
    CScene::g_scene.Reset();
  }
  // Bound when the fixture is constructed, before SetUp calls Init, so the tests rely on the
  // manager staying the same object through Init, Shutdown and Reset.
  CAnimLightManager& manager = CAnimLightManager::GetSingleton();
};

// Covers the pool's limits and the refusals: a size above 128 is lowered with a printed message, a
// definition key is taken once, and a light needs both a known key and a free slot.
TEST_F(AnimLightTest, PoolIsClampedTo128AndRefusesTheNextLight) {
  testing::internal::CaptureStdout();
  // A second Init on top of the one in SetUp; the pool takes its size from this call.
  CAnimLightManager::Init(200);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Clamping to MAX_NUM_ANIM_LIGHTS"), std::string::npos);
  EXPECT_EQ(manager.GetPoolSize(), 128);
  ASSERT_TRUE(manager.AddDef(7, Definition(CAnimLightDef::kLoop, 2)));
  // Refusing the duplicate leaves the first definition untouched, as the type read back on the
  // next line shows.
  EXPECT_FALSE(manager.AddDef(7, Definition(CAnimLightDef::kOnce, 3)));  // the first stays
  EXPECT_EQ(manager.FindDef(7)->type, CAnimLightDef::kLoop);
  EXPECT_EQ(manager.CreateAnimLight(8, At(0, 0, 0)), nullptr);  // no such definition
  std::vector<CAnimLight*> lights;
  for (int i = 0; i < 128; ++i) lights.push_back(manager.CreateAnimLight(7, At(float(i), 0, 0)));
  for (CAnimLight* light : lights) ASSERT_NE(light, nullptr);
  // Light 5 was made at x = 5, so its matrix came from the call, while its radius of 5 comes from
  // the definition.
  EXPECT_EQ(lights[5]->GetPosition().x, 5.0f);
  EXPECT_EQ(lights[5]->GetRadius(), 5.0f);
  EXPECT_EQ(manager.CreateAnimLight(7, At(0, 0, 0)), nullptr);
  // A destroyed light gives its slot back once the destructor queue has run.
  manager.DestroyAnimLight(*lights[3]);
  // Destroying only queues the light, so its slot is still taken and the pool of 128 is still
  // full.
  EXPECT_EQ(manager.CreateAnimLight(7, At(0, 0, 0)), nullptr);
  CDestructorQueue::Execute();
  // 128 lights less the destroyed one. The failed attempts to create a light did not add to the
  // count.
  EXPECT_EQ(manager.GetLightCount(), 127);
  EXPECT_NE(manager.CreateAnimLight(7, At(0, 0, 0)), nullptr);
}

// The from-keys a light shows at the start of each segment.
std::vector<int> Segments(CAnimLight& light, int count) {
  // Records the key, then advances one tick at a time until it changes. At most 60 ticks are spent
  // on a segment, about twice the half second the callers use, so a light that never moves on ends
  // the loop and shows up as a repeated key. A marked light is not updated further.
  std::vector<int> keys;
  for (int i = 0; i < count; ++i) {
    keys.push_back(light.GetFromKey());
    for (int frame = 0; frame < 60 && light.GetFromKey() == keys.back() && !light.IsMarked(); ++frame)
      light.BeginUpdate(1.0f);
  }
  return keys;
}

TEST_F(AnimLightTest, KeySequencesOfEachType) {
  struct Case {
    const char* what;
    CAnimLightDef::EType type;
    int keys;
    std::vector<int> fromKeys;
  };
  // Ping-pong turns round at the end keys without showing them twice: 0, 1, 2, 1, 0. A loop goes
  // from the last key straight back to 0. Nine keys are cut to five, so 4 is followed by 0.
  const Case cases[] = {
      {"ping-pong, three keys", CAnimLightDef::kPingPong, 3, {0, 1, 2, 1, 0, 1, 2}},
      {"ping-pong, two keys", CAnimLightDef::kPingPong, 2, {0, 1, 0, 1, 0}},
      {"loop", CAnimLightDef::kLoop, 3, {0, 1, 2, 0, 1}},
      {"too many keys play five", CAnimLightDef::kLoop, 9, {0, 1, 2, 3, 4, 0}},
  };
  for (const Case& c : cases) {
    // A half-second period is about 30 ticks, well inside the limit in Segments.
    const CAnimLightDef def = Definition(c.type, c.keys, 0.5f);
    CAnimLight light(def);
    EXPECT_EQ(Segments(light, int(c.fromKeys.size())), c.fromKeys) << c.what;
  }
}

// Follows a once light through its single segment, counting updates. An update shows the colour
// for the time reached so far and only then adds its own tick, so the nth update shows n - 1
// ticks.
TEST_F(AnimLightTest, OnceLightBlendsOnePeriodThenMarksItself) {
  const CAnimLightDef def = Definition(CAnimLightDef::kOnce, 2, 1.0f);
  CAnimLight light(def);
  light.BeginUpdate(1.0f);
  // The first update shows time 0, which is exactly key 0.
  EXPECT_FLOAT_EQ(light.GetColor().r, 10.0f);
  EXPECT_FLOAT_EQ(light.GetColor2().r, 100.0f);
  // With the update above this makes 30, so the colour is that of 29 ticks: 10 + 10 × 29 ×
  // 0.0166834, about 14.84.
  for (int frame = 1; frame < 30; ++frame) light.BeginUpdate(1.0f);
  // 30 ticks: a half second along the blend from key 0 to key 1.
  EXPECT_NEAR(light.GetColor().r, 10.0f + 10.0f * 29 * 0.0166834f, 1e-3);
  // After 60 updates the last colour shown was for 59 ticks, about 0.984 s, which is still inside
  // the one-second period.
  for (int frame = 30; frame < 60; ++frame) light.BeginUpdate(1.0f);
  EXPECT_FALSE(light.IsMarked());
  light.BeginUpdate(1.0f);  // 60 ticks: 1.001 s
  light.BeginUpdate(1.0f);
  EXPECT_TRUE(light.IsMarked());
  // The light is a local that has marked itself for destruction, so the queue is emptied before
  // the light goes out of scope.
  CDestructorQueue::Reset();
}

// A blend needs two keys, so the definition turns itself into a constant one whatever type was
// asked for. The 200 ticks are over three seconds, long enough for a one-second once light to have
// marked itself.
TEST_F(AnimLightTest, FewerThanTwoKeysPlayAsAConstantLight) {
  const CAnimLightDef def = Definition(CAnimLightDef::kOnce, 1);
  EXPECT_EQ(def.type, CAnimLightDef::kConstant);
  CAnimLight light(def);
  for (int frame = 0; frame < 200; ++frame) light.BeginUpdate(1.0f);
  EXPECT_FALSE(light.IsMarked());
  EXPECT_EQ(light.GetColor().r, 10.0f);
}

// The colour functions called directly, without a light: time, period, function and jitter, then
// the from and to colours of both outputs.
TEST_F(AnimLightTest, ColourFunctionsAndZeroPeriods) {
  CColor4f out, out2;
  const CColor4f from = Grey(0), to = Grey(100);
  CAnimLight::_EvaluateColors(0.25f, 1.0f, CAnimLightDef::kLinear, 0, from, to, from, to, out, out2);
  EXPECT_FLOAT_EQ(out.r, 25.0f);
  // A step holds the from colour for the whole period and changes only when the time reaches its
  // end.
  CAnimLight::_EvaluateColors(0.25f, 1.0f, CAnimLightDef::kStep, 0, from, to, from, to, out, out2);
  EXPECT_FLOAT_EQ(out.r, 0.0f);
  CAnimLight::_EvaluateColors(1.0f, 1.0f, CAnimLightDef::kStep, 0, from, to, from, to, out, out2);
  EXPECT_FLOAT_EQ(out.r, 100.0f);
  // Halfway from 0 to 100 is 50, and a jitter of 20 percent may move it by 10 either way, hence
  // the bounds of 40 and 60 rather than an exact value.
  CAnimLight::_EvaluateColors(0.5f, 1.0f, CAnimLightDef::kJittered, 20.0f, from, to, from, to, out, out2);
  EXPECT_GE(out.r, 40.0f);
  EXPECT_LE(out.r, 60.0f);
  for (CAnimLightDef::EFunction f : {CAnimLightDef::kLinear, CAnimLightDef::kJittered}) {
    // With a period of 0 the fraction would be 0 / 0. The result must be the to colour itself, and
    // exactly 100 even for the jittered function with 50 percent jitter.
    CAnimLight::_EvaluateColors(0.0f, 0.0f, f, 50.0f, from, to, from, to, out, out2);
    EXPECT_EQ(out.r, 100.0f) << f;
  }
}

// Level property records of the light classes, handed to the callback registered
// under the class name as the trigger system does.
void CreateProperty(const char* className, TriggerObject& trigger) {
  PropertyCreationCallbackObject::Callback callback =
      PropertyCreationCallbackObject::Find(ZQ::CRC32::CalcString(className));
  // A fatal failure leaves only this helper, not the calling test, but it keeps a null callback
  // from being called.
  ASSERT_NE(callback, nullptr) << className;
  callback(&trigger);
}

// Field ids of an "AnimLightDef" record.
constexpr uint32_t kType = 753727511u, kFunction = 1238464120u, kRadius = 1020291948u, kFadeStart = 3902453135u,
                   kCutOff = 3735370045u, kMinPeriod = 741953208u, kMaxPeriod = 271872481u, kJitter = 1093060866u,
                   kKeyCount = 1736620733u;
// Red, green and blue ids of the first colour at key 1. Keys count from 0, so these fill
// colors[1], and the ids below fill colors2[4].
constexpr uint32_t kFirstKey1[3] = {1895118442u, 489214593u, 1833051662u};
constexpr uint32_t kSecondKey4[3] = {363750155u, 2020837344u, 135885679u};

// Appends to the record, so a test that assigns its field list must do so before calling this.
void SetColor(testsupport::RecordTrigger& record, const uint32_t (&fields)[3], float r, float g, float b) {
  for (int i = 0; i < 3; ++i) record.fields.push_back(testsupport::FloatField(fields[i], (i == 0 ? r : i == 1 ? g : b)));
}

void ExpectColor(const CColor4f& color, float r, float g, float b) {
  EXPECT_FLOAT_EQ(color.r, r);
  EXPECT_FLOAT_EQ(color.g, g);
  EXPECT_FLOAT_EQ(color.b, b);
  EXPECT_EQ(color.a, 0.0f);
}

// A record with most fields set, read through the registered callback and looked up under the
// CRC-32 of its name. It sets only two of its ten colours, to show that a key's fields land in the
// right slot and the others stay black.
TEST_F(AnimLightTest, AnimLightDefRecordsBecomeDefinitionsUnderTheirNames) {
  testsupport::RecordTrigger record{"", "Torch", {}};
  record.fields = {testsupport::IntField(kType, CAnimLightDef::kPingPong),
                   testsupport::IntField(kFunction, CAnimLightDef::kJittered)};
  // The fade start of 40 lies beyond the cut-off of 25 on purpose, to show it being lowered.
  for (auto [field, value] : {std::pair{kRadius, 6.0f}, {kFadeStart, 40.0f}, {kCutOff, 25.0f}, {kMinPeriod, 0.5f},
                              {kMaxPeriod, 2.0f}, {kJitter, 10.0f}}) {
    record.fields.push_back(testsupport::FloatField(field, value));
  }
  record.fields.push_back(testsupport::IntField(kKeyCount, 5));
  SetColor(record, kFirstKey1, 255, 128, 0);
  SetColor(record, kSecondKey4, 1, 2, 3);
  testsupport::RecordTriggers torch({record});
  ASSERT_TRUE(torch.IsMade()) << torch.Error();
  CreateProperty("AnimLightDef", torch[0]);

  const uint32_t key = ZQ::CRC32::CalcString("Torch");
  const CAnimLightDef* def = manager.FindDef(key);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->type, CAnimLightDef::kPingPong);
  EXPECT_EQ(def->function, CAnimLightDef::kJittered);
  EXPECT_EQ(def->identifier, key);
  EXPECT_EQ(def->radius, 6.0f);
  EXPECT_EQ(def->fadeStart, 25.0f);  // lowered to the cut-off
  EXPECT_EQ(def->cutOff, 25.0f);
  EXPECT_EQ(def->minPeriod, 0.5f);
  EXPECT_EQ(def->maxPeriod, 2.0f);
  EXPECT_EQ(def->jitter, 10.0f);
  EXPECT_EQ(def->keyCount, 5);
  ExpectColor(def->colors[1], 255, 128, 0);
  ExpectColor(def->colors2[4], 1, 2, 3);
  ExpectColor(def->colors[0], 0, 0, 0);  // absent keys read as black
  // The definition made from the record can be used straight away to create a light.
  ASSERT_NE(manager.CreateAnimLight(key, At(0, 0, 0)), nullptr);

  // A restart forgets the level's definitions.
  CAnimLightManager::Reset();
  EXPECT_EQ(manager.FindDef(key), nullptr);
}

TEST_F(AnimLightTest, AnimLightDefRecordsKeepTheKeyCountPlayableAndRefuseUnknownKinds) {
  struct Case {
    const char* name;
    bool hasFields;
    int32_t type, function, keyCount;
    bool made;
    CAnimLightDef::EType playedType;
    int playedKeys;
  };
  // Fewer than two keys, including a negative count, become one key and a constant light; more
  // than five become five. A type or function outside the known range makes no definition, even
  // when the other fields are good.
  const Case cases[] = {
      {"Bare", false, 0, 0, 0, true, CAnimLightDef::kConstant, 1},  // no fields: a black constant light
      {"OneKey", true, CAnimLightDef::kLoop, 0, 1, true, CAnimLightDef::kConstant, 1},
      {"Negative", true, CAnimLightDef::kOnce, 0, -3, true, CAnimLightDef::kConstant, 1},
      {"TwoKeys", true, CAnimLightDef::kRandom, 1, 2, true, CAnimLightDef::kRandom, 2},
      {"TooMany", true, CAnimLightDef::kLoop, 0, 9, true, CAnimLightDef::kLoop, 5},
      {"BadType", true, 5, 0, 3, false, CAnimLightDef::kConstant, 0},
      {"BadFunction", true, CAnimLightDef::kLoop, -1, 3, false, CAnimLightDef::kConstant, 0},
  };
  // The fixture is not reset between cases, so each record has a name of its own; under a shared
  // name the first definition would stay.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::RecordTrigger record{"", c.name, {}};
    if (c.hasFields) {
      record.fields = {testsupport::IntField(kType, c.type), testsupport::IntField(kFunction, c.function),
                       testsupport::IntField(kKeyCount, c.keyCount)};
    }
    testsupport::RecordTriggers trigger({record});
    ASSERT_TRUE(trigger.IsMade()) << trigger.Error();
    // A refusal is reported by printing, so the output is captured to check that it names the
    // record at fault.
    testing::internal::CaptureStdout();
    CreateProperty("AnimLightDef", trigger[0]);
    const std::string printed = testing::internal::GetCapturedStdout();
    const CAnimLightDef* def = manager.FindDef(ZQ::CRC32::CalcString(c.name));
    ASSERT_EQ(def != nullptr, c.made);
    if (!c.made) {
      EXPECT_NE(printed.find(c.name), std::string::npos) << printed;
      continue;
    }
    EXPECT_EQ(def->type, c.playedType);
    EXPECT_EQ(def->keyCount, c.playedKeys);
    // These records leave out the radius and the periods, which then read as 0.
    EXPECT_EQ(def->radius, 0.0f);
    EXPECT_EQ(def->maxPeriod, 0.0f);
    // Every playable definition plays without leaving its keys.
    CAnimLight* light = manager.CreateAnimLight(ZQ::CRC32::CalcString(c.name), At(0, 0, 0));
    ASSERT_NE(light, nullptr);
    // With periods of 0 a segment has no length, so a dozen updates are enough to run through the
    // keys and past their ends.
    for (int frame = 0; frame < 12; ++frame) {
      light->BeginUpdate(1.0f);
      // Constant lights do not step through keys, and a marked light has finished, so the key
      // range is checked only for lights still playing.
      if (light->GetDef()->type != CAnimLightDef::kConstant && !light->IsMarked()) {
        EXPECT_GE(light->GetFromKey(), 0);
        EXPECT_LT(light->GetToKey(), def->keyCount);
      }
    }
  }
}

// The flash blends from the record's colour 2 at key 0 to its colour 1 at key 1, with the duration
// as both the minimum and the maximum period.
TEST_F(AnimLightTest, DynamicLightTuningRecordsBecomeOneShotFlashes) {
  testsupport::RecordTrigger record{"", "RifleFlash", {}};  // its "Name" field
  SetColor(record, {3827485981u, 2381114002u, 2150202190u}, 200, 100, 50);  // colour 1
  SetColor(record, {2743252941u, 3154440207u, 113052128u}, 10, 20, 30);     // colour 2
  record.fields.push_back(testsupport::FloatField(2470760427u, 0.25f));     // duration
  record.fields.push_back(testsupport::FloatField(kRadius, 8.0f));
  testsupport::RecordTriggers tuning({record});
  ASSERT_TRUE(tuning.IsMade()) << tuning.Error();
  CreateProperty("DynamicLightTuning", tuning[0]);

  const CAnimLightDef* def = manager.FindDef(ZQ::CRC32::CalcString("RifleFlash"));
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->type, CAnimLightDef::kOnce);
  EXPECT_EQ(def->function, CAnimLightDef::kLinear);
  EXPECT_EQ(def->radius, 8.0f);
  // The record has no fade fields; these two distances are what such a flash is given.
  EXPECT_EQ(def->fadeStart, 20.0f);
  EXPECT_EQ(def->cutOff, 30.0f);
  EXPECT_EQ(def->minPeriod, 0.25f);
  EXPECT_EQ(def->maxPeriod, 0.25f);
  EXPECT_EQ(def->jitter, 0.0f);
  EXPECT_EQ(def->keyCount, 2);
  // The first colours are the second ones times 0.4: 10, 20, 30 becomes 4, 8, 12, and 200, 100, 50
  // becomes 80, 40, 20.
  ExpectColor(def->colors[0], 4, 8, 12);
  ExpectColor(def->colors[1], 80, 40, 20);
  ExpectColor(def->colors2[0], 10, 20, 30);
  ExpectColor(def->colors2[1], 200, 100, 50);
  // The flash plays two keys, and the slots after them must be left black.
  for (int key = 2; key < CAnimLightDef::kMaxKeys; ++key) {
    ExpectColor(def->colors[key], 0, 0, 0);
    ExpectColor(def->colors2[key], 0, 0, 0);
  }

  // A record without fields is a black flash of no length under the empty name,
  // which plays out at once.
  TriggerObject bare;
  CreateProperty("DynamicLightTuning", bare);
  const uint32_t emptyKey = ZQ::CRC32::CalcString("");
  ASSERT_NE(manager.FindDef(emptyKey), nullptr);
  EXPECT_EQ(manager.FindDef(emptyKey)->maxPeriod, 0.0f);
  CAnimLight* flash = manager.CreateAnimLight(emptyKey, At(0, 0, 0));
  ASSERT_NE(flash, nullptr);
  // Nothing is counted in frames here: with a period of 0, two updates must be enough for the
  // light to mark itself.
  flash->BeginUpdate(1.0f);
  flash->BeginUpdate(1.0f);
  EXPECT_TRUE(flash->IsMarked());
}

class AnimLightDrawTest : public drawtest::DrawContextTest {
 protected:
  // The scene's shutdown destroys the cameras of its slots, as at a level's end.
  void TearDown() override {
    // Must come before the base class's tear-down, so that the cameras are destroyed while the
    // draw context they were made under still exists.
    CScene::g_scene.Shutdown();
    drawtest::DrawContextTest::TearDown();
  }
};

// Two cameras take part: the one added to the scene gives the distance for the fade, and the
// fixture's own camera, set on the context further down, gives the view for IsVisible.
TEST_F(AnimLightDrawTest, DistanceFadeAndVisibilityFromTheCamera) {
  auto* sceneCamera = new CCamera;
  // From here the scene destroys the camera in its shutdown, so the test does not delete it.
  ASSERT_TRUE(CScene::g_scene.AddCamera(sceneCamera));
  // With the camera at the origin, a light's y is its distance.
  sceneCamera->SetTMLocalToWorld(At(0, 0, 0));
  const CAnimLightDef def = Definition(CAnimLightDef::kConstant, 2);  // fade 20, cut-off 30
  CAnimLight light(def);
  struct Case {
    float distance;
    float red;
  };
  // Between the distances the fade is linear in the squared distance.
  const Case cases[] = {{10, 10}, {20, 10}, {25, 10 * (900 - 625) / (900.0f - 400)}, {30, 0}, {40, 0}};
  // At 25 the squares give (900 - 625) / (900 - 400) = 0.55, so key 0's grey 10 becomes 5.5; a
  // fade linear in plain distance would give 5. Up to 20 the colour is full, and from 30 on it is
  // black.
  for (const Case& c : cases) {
    light.SetTMLocalToWorld(At(0, c.distance, 0));
    light.BeginUpdate(1.0f);
    EXPECT_FLOAT_EQ(light.GetColor().r, c.red) << c.distance;
    // Key 0 of the second colour is grey 100, and the same fade applies to it.
    EXPECT_FLOAT_EQ(light.GetColor2().r, c.red * 10) << c.distance;
  }
  // Beyond the cut-off no sphere test is needed (this context has no viewport to run
  // one).
  light.SetTMLocalToWorld(At(0, 40, 0));
  EXPECT_FALSE(light.IsVisible(*context));
  // Within it, the light's sphere against the view: ahead of the camera (which looks
  // along +y) it is seen, behind it not, unless its radius reaches into the view.
  camera.SetPerspective(0.6108652f, 0.4581489f);
  // The frustum is built in the camera's own space, copied, and only the copy is moved into the
  // world. The context is given the camera after both are ready.
  camera.GetCameraFrustum().Set(camera, screen, viewport);
  camera.GetWorldFrustum() = camera.GetCameraFrustum();
  camera.GetWorldFrustum().Transform(camera.GetTMLocalToWorld());
  context->SetCamera(camera);
  light.SetTMLocalToWorld(At(0, 10, 0));
  EXPECT_TRUE(light.IsVisible(*context));
  // A radius of 5 around y = -10 reaches only to y = -5, still behind the eye; around y = -1 it
  // reaches to y = 4.
  light.SetTMLocalToWorld(At(0, -10, 0));
  EXPECT_FALSE(light.IsVisible(*context));
  light.SetTMLocalToWorld(At(0, -1, 0));
  EXPECT_TRUE(light.IsVisible(*context));  // its radius, 5, reaches past the eye
}

// The irradiance a draw publishes for a normal, read back as SetLightBlock built it.
ZQGL::COORD4 Lit(const float* harmonics, const CVector3& centre, float radius, CDrawContext* context,
                 const CVector3& normal) {
  // Publishes the light block to the global and reads it back, so each call replaces the last
  // one's result. A null context adds no lights, which gives the tests their baseline.
  CLight::SetLightBlock(harmonics, centre, radius, context, 1.0f, CLight::kUseDynamicLights);
  ZQGL::Irradiance irradiance;
  for (int row = 0; row < ZQGL::Irradiance::kRowCount; ++row) {
    irradiance.mRows[row].x = g_QORIrradLightBlock.rows[row][0];
    irradiance.mRows[row].y = g_QORIrradLightBlock.rows[row][1];
    irradiance.mRows[row].z = g_QORIrradLightBlock.rows[row][2];
  }
  return irradiance.Evaluate(normal.x, normal.y, normal.z);
}

// Compares the irradiance with and without the visible lights, using one light near enough to
// reach the object and one too far away.
TEST_F(AnimLightDrawTest, VisibleLightsAddToTheIrradianceOfObjectsTheyReach) {
  CLight::InitClass();
  CLight near, far;
  near.SetTMLocalToWorld(At(3, 0, 0));
  near.SetRadius(4.0f);
  near.SetColor(CColor4f{255, 0, 0, 0});
  far.SetTMLocalToWorld(At(-20, 0, 0));
  far.SetRadius(4.0f);
  far.SetColor(CColor4f{0, 255, 0, 0});
  // The slots after the two lights are null. The array is a local of this test, so the context is
  // given null again at the end.
  CLight* lights[CDrawContext::kVisibleListSize] = {&near, &far};
  context->SetVisibleLights(lights);
  const CVector3 towardNear{1, 0, 0};
  // The baseline without lights; later values have it subtracted, which leaves only what the near
  // light adds.
  const ZQGL::COORD4 alone = Lit(nullptr, CVector3{0, 0, 0}, 1.0f, nullptr, towardNear);
  const ZQGL::COORD4 lit = Lit(nullptr, CVector3{0, 0, 0}, 1.0f, context, towardNear);
  EXPECT_GT(lit.x, alone.x);   // red from the near light
  // The far light's gap to the object is 20 - 1 = 19, well past its radius of 4, so green must be
  // exactly unchanged.
  EXPECT_EQ(lit.y, alone.y);   // the far light does not reach
  // s = 3 - 1 = 2 over the radius 4: three quarters of the full contribution; inside
  // the object's radius the light is at full strength.
  const float partial = lit.x - alone.x;
  // At 0.5 the light lies inside the object's radius of 1, so no gap is left and its contribution
  // is full.
  near.SetTMLocalToWorld(At(0.5f, 0, 0));
  const float full = Lit(nullptr, CVector3{0, 0, 0}, 1.0f, context, towardNear).x - alone.x;
  // The falloff is 1 - (2 / 4)², which is 0.75. Taking the ratio cancels the light's colour and
  // the weight of the normal.
  EXPECT_NEAR(partial / full, 0.75f, 1e-5);
  // Dynamic lights off: the harmonics alone.
  CLight::SetLightBlock(nullptr, CVector3{0, 0, 0}, 1.0f, context, 1.0f, CLight::kNoDynamicLights);
  // Without harmonics the first row holds 1 and the last term 0, although the context still lists
  // a light in reach: the flag alone keeps it out.
  EXPECT_EQ(float(g_QORIrradLightBlock.rows[0][0]), 1.0f);
  EXPECT_EQ(float(g_QORIrradLightBlock.rows[7][0]), 0.0f);
  context->SetVisibleLights(nullptr);
}

}  // namespace
