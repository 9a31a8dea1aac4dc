// Animated objects: the upright transform and its heading, the opcode handler's
// script events, rumble and playback speed, the level meshes drawn through the render
// node, and the guards for an object without a render node or without a pelvis joint.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "AnimObjectSupport.h"
#include "anim/LUA.h"
#include "anim/data/SkeletonData.h"
#include "core/CRC32.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "objects/CAnimObject.h"
#include "player/Player/Player.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "tests/support/ConsoleImage.h"
#include "tests/support/ScriptExpression.h"
#include "world/CharacterCollisionData.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

// Records the script events its opcodes fire and the messages sent to its family.
class RecordingObject : public CAnimObject {
 public:
  void TriggerScriptEvent(int event, void* data) override {
    // The pointer is narrowed to 32 bits, so an opcode's small parameter and a real address are
    // stored alike; an expected address must be narrowed the same way before it is compared.
    events.emplace_back(event, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
  }
  IEventReceiver* GetEventReceiver() override { return &messages; }
  // The tests keep these objects on the stack, so a Destroy call must not release their memory.
  void Destroy() override {}
  std::vector<std::pair<int, uint32_t>> events;
  anim_test::EventLog messages;
};

// Splits the 32-bit parameter into the record's two 16-bit halves: 0x12345678 is stored as low
// 0x5678 and high 0x1234. Fields not set here stay zero.
ORVO::Character::Opcode MakeOpcode(uint16_t type, uint32_t parameter = 0, uint16_t extra = 0) {
  ORVO::Character::Opcode opcode{};
  opcode.type = type;
  opcode.parameterLow = static_cast<uint16_t>(parameter);
  opcode.parameterHigh = static_cast<uint16_t>(parameter >> 16);
  opcode.extra = extra;
  return opcode;
}

class AnimObjectTest : public anim_test::LevelFixture {};

TEST_F(AnimObjectTest, HeadingStaysInRangeAndTheTransformStaysUpright) {
  RecordingObject object;
  object.Init();
  // Each sum of start and yaw is brought back within half a turn either side of zero: 3.0 + 1.0 =
  // 4.0, less 6.2832, gives -2.2832, and -3.0 - 1.0 = -4.0, plus 6.2832, gives 2.2832. The third
  // case, 0.75, is already in range and stays as it is.
  struct Case {
    float start;
    float yaw;
    float expected;
  } cases[] = {{3.0f, 1.0f, -2.2832f}, {0.0f, -7.0f, -0.7168f}, {0.5f, 0.25f, 0.75f}, {-3.0f, -1.0f, 2.2832f}};
  for (const Case& c : cases) {
    object.SetOrientation(c.start);
    object.Yaw(c.yaw);
    EXPECT_NEAR(object.GetOrientation(), c.expected, 1e-4f) << c.start << " " << c.yaw;
    EXPECT_NEAR(object.GetTMLocalToWorld().GetUp().z, 1.0f, 1e-6f);
  }
  object.SetPosition(CVector3(1.0f, 2.0f, 3.0f));
  // SetOrientation wraps its argument just as Yaw does. The position is set first, so the check on
  // y shows that changing the heading keeps the translation.
  object.SetOrientation(-7.0f);
  EXPECT_NEAR(object.GetOrientation(), -0.7168f, 1e-4f);
  EXPECT_FLOAT_EQ(object.GetTMLocalToWorld().GetPos().y, 2.0f);
  // Tilting slots are ignored.
  object.Pitch(1.0f);
  object.Roll(1.0f);
  EXPECT_NEAR(object.GetTMLocalToWorld().GetUp().z, 1.0f, 1e-6f);
  object.Reset();
  EXPECT_EQ(object.GetOrientation(), 0.0f);
  EXPECT_EQ(object.GetTMLocalToWorld().GetPos().x, 0.0f);
}

TEST_F(AnimObjectTest, OpcodesFireTheirScriptEventsAndUnknownTypesAreRefused) {
  RecordingObject object;
  object.Init();
  ORVO::Character::Opcode::Handler* handler = object.GetChoreographer().GetOpcodeHandler();
  // The choreographer must hold this object's own handler; otherwise the opcodes executed below
  // would fire their events elsewhere.
  ASSERT_EQ(handler, &object.GetOpcodeHandler());
  // The events column holds the pairs of event id and data expected from one opcode. Some types
  // pass the parameter on, while others drop it: 0xC804 with 5 sends 57 with 0. 0xC808 turns it
  // round, 0 giving 1 and 7 giving 0. An empty list means the opcode is accepted but fires
  // nothing, as 0xCA1E does with 2 though not with 3.
  struct Case {
    uint16_t type;
    uint32_t parameter;
    std::vector<std::pair<int, uint32_t>> events;
  } cases[] = {
      {0xC802, 0x12345678, {{58, 0x12345678}}}, {0xC803, 5, {{59, 5}}}, {0xC804, 5, {{57, 0}}},
      {0xC806, 9, {{62, 9}}},  {0xC808, 0, {{73, 1}}}, {0xC808, 7, {{73, 0}}},
      {0xC80C, 1, {{66, 0}}},  {0xC810, 1, {{67, 0}}}, {0xC811, 4, {{68, 4}}},
      {0xC812, 4, {{65, 4}}},  {0xC814, 1, {{93, 0}}}, {0xC815, 1, {{92, 0}}},
      {0xCA1E, 3, {{70, 0}}},  {0xCA1E, 2, {}},        {0xCA81, 0, {{72, 1}}},
      {0xCA82, 0, {{64, 0}}},  {0xCB29, 0, {{69, 0}}}, {0xCB30, 0, {}},
  };
  for (const Case& c : cases) {
    // Events pile up in the recorder, so it is emptied for each case to compare that opcode's
    // output alone.
    object.events.clear();
    ORVO::Character::Opcode opcode = MakeOpcode(c.type, c.parameter);
    EXPECT_TRUE(handler->Execute(opcode)) << std::hex << c.type;
    EXPECT_EQ(object.events, c.events) << std::hex << c.type;
  }
  object.events.clear();
  // Refusal means Execute returns false and no script event is fired. Some of these types lie
  // right beside handled ones, such as 0xC809 after 0xC808, so a neighbouring number says nothing
  // about support.
  for (uint16_t type : {0xC809, 0xC80A, 0xC80F, 0xC813, 0x0000, 0xFFFF}) {
    ORVO::Character::Opcode opcode = MakeOpcode(type, 1);
    EXPECT_FALSE(handler->Execute(opcode)) << std::hex << type;
  }
  EXPECT_TRUE(object.events.empty());
  // 0xC805 hands over the record itself; 0xCB26 messages the owner's family.
  ORVO::Character::Opcode record = MakeOpcode(0xC805, 1);
  EXPECT_TRUE(handler->Execute(record));
  ASSERT_EQ(object.events.size(), 1u);
  // Both sides are narrowed to 32 bits, so the comparison also holds where pointers are wider. The
  // address is that of the local record, good only while the record lives.
  EXPECT_EQ(object.events[0].second, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&record.type)));
  // The parameter fills both halves, so the id arrives intact only if the handler joins them again
  // in the right order.
  ORVO::Character::Opcode message = MakeOpcode(0xCB26, 0xABCD0123);
  EXPECT_TRUE(handler->Execute(message));
  EXPECT_EQ(object.messages.ids, std::vector<uint32_t>{0xABCD0123});
}

TEST_F(AnimObjectTest, RumbleAndPlaybackSpeedOpcodes) {
  // The duration is a tenth per unit, 25 giving 2.5, but 0 gives 0.1 rather than no duration at
  // all.
  EXPECT_FLOAT_EQ(CAnimObject::AO_OpcodeHandler::RumbleDuration(0), 0.1f);
  EXPECT_FLOAT_EQ(CAnimObject::AO_OpcodeHandler::RumbleDuration(25), 2.5f);
  RecordingObject object;
  object.Init();
  ORVO::Character::Opcode rumble = MakeOpcode(0xC80B, 0x102, 0);
  EXPECT_TRUE(object.GetOpcodeHandler().Execute(rumble));

  auto& choreographer = object.GetChoreographer();
  choreographer.AddNullTask(nullptr, false);  // the whole skeleton's context whose speed the opcodes set
  // The context is dereferenced without a null check, which relies on the null task having been
  // added first. The reference is then read again after each speed opcode.
  const auto& whole = *choreographer.GetContext(nullptr);
  // Both parameters lie above the highest one that varies the speed, 4, and so give normal speed.
  for (uint32_t parameter : {5u, 0xFFFFFFFFu}) {
    // Starting from 3 makes the expected 1 proof that the opcode wrote the multiplier, not that it
    // left it alone.
    choreographer.SetPlaybackMultiplier(3.0f);
    ORVO::Character::Opcode speed = MakeOpcode(0xCBE1, parameter);
    EXPECT_TRUE(object.GetOpcodeHandler().Execute(speed));
    EXPECT_EQ(whole.playbackMultiplier, 1.0f) << parameter;
  }
  // Parameters 0 to 4 widen the permitted band by 0.1 each: 0 allows 0.9 to 1.1, and 4 allows 0.5
  // to 1.5. The test checks the band because the opcode promises no exact value.
  for (uint32_t parameter = 0; parameter <= 4; ++parameter) {
    ORVO::Character::Opcode speed = MakeOpcode(0xCBE1, parameter);
    object.GetOpcodeHandler().Execute(speed);
    const float spread = 0.1f * static_cast<float>(parameter + 1);
    EXPECT_GE(whole.playbackMultiplier, 1.0f - spread - 1e-6f);
    EXPECT_LT(whole.playbackMultiplier, 1.0f + spread + 1e-6f);
  }
  ORVO::Character::Opcode reset = MakeOpcode(0xCBE2);
  EXPECT_TRUE(object.GetOpcodeHandler().Execute(reset));
  EXPECT_EQ(whole.playbackMultiplier, 1.0f);
}

TEST_F(AnimObjectTest, LevelMeshesFollowTheSelectedLevelAndTheWorldMatrix) {
  // The pool has to exist before the object is constructed, since the object is expected to hold
  // its render node before Init is called.
  RenderNodeFactory::Init(RenderNodeFactory::Counts{1, 0, 0, 0});
  CStaticMesh near(nullptr), middle(nullptr), farthest(nullptr);
  RecordingObject object;
  ASSERT_NE(object.GetRenderNode(), nullptr);
  // Levels 0, 1 and 4 get a mesh while 2 and 3 stay empty, so both a filled and an empty level can
  // be selected.
  object.BindMeshLOD(&near, 0);
  object.BindMeshLOD(&middle, 1);
  object.BindMeshLOD(&farthest, 4);
  // A level chosen before Init must still be the one shown once Init has run.
  object.SelectMeshLOD(0);
  object.Init();
  CRigidRenderNode* node = object.GetRenderNode();
  EXPECT_EQ(node->GetMesh(), &near);
  object.SelectMeshLOD(1);
  EXPECT_EQ(node->GetMesh(), &middle);
  object.SelectMeshLOD(3);  // no mesh at this level: nothing drawn
  EXPECT_EQ(node->GetMesh(), nullptr);
  object.SelectMeshLOD(4);
  EXPECT_EQ(node->GetMesh(), &farthest);
  // A level out of range is ignored, and the earlier selection of 4 stands.
  object.SelectMeshLOD(9);
  EXPECT_EQ(object.GetSelectedMeshLOD(), 4);

  object.SetScale(2.0f);
  object.SetPosition(CVector3(5.0f, 0.0f, 0.0f));
  // Position and scale reach the render node from the setters alone, with no frame step between.
  // The scale shows as the length of the right axis, 2 instead of 1.
  EXPECT_FLOAT_EQ(node->m_transform.GetPos().x, 5.0f);
  EXPECT_FLOAT_EQ(node->m_transform.GetRight().x, 2.0f);
  // A second object finds the one-node pool empty and is guarded.
  RecordingObject second;
  // The first object is still in scope and keeps the only node, so construction has to cope with
  // getting none.
  EXPECT_EQ(second.GetRenderNode(), nullptr);
}

TEST_F(AnimObjectTest, WithoutRenderNodeOrPelvisTheFrameStepIsGuarded) {
  ASSERT_TRUE(CreateHavokWorld());
  auto* data = static_cast<ORVO::Character::CollisionData*>(VOP_alloc("test collision", 4, 0));
  ASSERT_NE(data, nullptr);
  {
    // The inner scope destroys the object, and with it the collision instance, before the
    // collision data is freed and the physics world released.
    RecordingObject object;  // the render-node pools are empty
    EXPECT_EQ(object.GetRenderNode(), nullptr);
    object.Init();
    // Binding null is allowed and creates no collision instance; only real data does.
    object.BindLocationCollision(nullptr);
    EXPECT_EQ(object.GetCollisionInstance(), nullptr);
    object.BindLocationCollision(data);
    ASSERT_NE(object.GetCollisionInstance(), nullptr);
    object.SetPosition(CVector3(3.0f, 4.0f, 5.0f));
    object.BeginUpdate(2.0f);  // no skeleton joints: the phantom takes the position
    CVector3 centre;
    object.GetCollisionInstance()->GetPhantomCenter(centre);
    EXPECT_FLOAT_EQ(centre.x, 3.0f);
    EXPECT_FLOAT_EQ(centre.z, 5.0f);
    EXPECT_EQ(object.GetRootDelta().x, 0.0f);
    // These calls have no result to compare: the test is that they return on an object without a
    // render node.
    object.EnterLightVolume(1);
    object.ExitLightVolume(1);
    object.SelectMeshLOD(2);

    // With a pelvis joint the phantom follows it.
    const testsupport::ConsoleImage image(
        anim_test::SkeletonImage("joint JO_root -1 0 0 0\njoint JO_pelvis 0 0 0 1\n"));
    object.GetSkeleton()->Bind(ORVO::Character::SkeletonData::Load(image.data(), image.size()));
    // The pelvis joint sits 1 above the root, so with the object at height 5 the phantom's centre
    // moves to 6.
    object.BeginUpdate(2.0f);
    object.GetCollisionInstance()->GetPhantomCenter(centre);
    EXPECT_FLOAT_EQ(centre.z, 6.0f);
    // The skeleton lets go of its data before Reset runs, so it is not left bound to data that has
    // been reset.
    object.GetSkeleton()->Bind(nullptr);
    ORVO::Character::SkeletonData::Reset();
  }
  VOP_free(data);
  ReleaseHavokWorld();
}

// A script object's state machine that records the script events it hears: id, data
// and sender.
struct HeardEvent {
  uint32_t id;
  void* data;
  BSObject* sender;
  // Comparing all three fields, the pointers by address, lets a whole list be checked at once,
  // including the number and order of events.
  bool operator==(const HeardEvent&) const = default;
};
class ScriptEvents : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    const BSScriptEvent* script = event.AsBSScriptEvent();
    // Events that are not script events are passed over without a record, yet still reported as
    // handled.
    if (script != nullptr) heard.push_back({event.GetUID(), script->GetPayload(), script->GetSender()});
    return true;
  }
  std::vector<HeardEvent> heard;
};

// The death class of the test: each object it makes records what it hears.
ScriptEvents g_deathEvents;
// The living death object, or null when there is none; DeathClass sets it on creation and clears
// it on destruction.
BSObject* g_deathObject = nullptr;
void DeathClass(BSObject* object, bool create) {
  if (create) {
    // The listener is attached during creation, so it also hears the first event, id 1. It is
    // shared by every object of the class, which is why the test empties its list first.
    object->AddStateMachine(&g_deathEvents);
    g_deathObject = object;
  } else {
    g_deathObject = nullptr;
  }
}

TEST_F(AnimObjectTest, AScriptedDeathMakesAScriptObjectOfTheClassAndTheTwoExchangeTheirDeathEvents) {
  // The class is registered under the CRC32 of its name, the same name the script expression
  // passes in quotes.
  BSObjectClassInfo deathClass(ZQ::CRC32::CalcString("TestScriptDeath"), &DeathClass, 0);
  RecordingObject object;
  object.Init();
  ScriptEvents own;
  BSObject script(nullptr, 1);
  script.AddStateMachine(&own);
  object.SetScript(&script);
  g_deathEvents.heard.clear();
  LUAInit();
  auto run = [&](const std::string& text) { testsupport::EvaluateScriptExpression(object, text); };
  // An unknown class makes nothing and sends nothing.
  run("StartScriptDeath('NoSuchClass')");
  EXPECT_EQ(BSUtilGetNumCreatedObjects(), 0);
  EXPECT_TRUE(own.heard.empty());

  run("StartScriptDeath('TestScriptDeath')");
  ASSERT_EQ(BSUtilGetNumCreatedObjects(), 1);
  BSObject* death = g_deathObject;
  ASSERT_NE(death, nullptr);
  // The dying object's script hears event 56 with the new object as sender, which is how it learns
  // of that object.
  EXPECT_EQ(own.heard, (std::vector<HeardEvent>{{56, nullptr, death}}));
  // The death object first hears event 1 with no sender, then event 94 carrying the dying object's
  // script as both data and sender.
  EXPECT_EQ(g_deathEvents.heard, (std::vector<HeardEvent>{{1, nullptr, nullptr}, {94, &script, &script}}));
  // The script system owns it until it is destroyed (or the system shuts down).
  DestroyBSObject(death);
  EXPECT_EQ(BSUtilGetNumCreatedObjects(), 0);
  // Destruction calls the class function again with create false, which clears the pointer.
  EXPECT_EQ(g_deathObject, nullptr);
  LUAShutdown();
  // The script is declared after the object and so is destroyed before it; clearing the link keeps
  // the object from holding a dead pointer.
  object.SetScript(nullptr);
}
// A part of the player (an animated object whose parent is the player) reads the
// player's blends; any other object reads 0.
TEST_F(AnimObjectTest, APartOfThePlayerReadsThePlayersBlends) {
  Player player;
  RecordingObject part;
  part.Init();
  LUAInit();
  auto query = [&](const std::string& text) { return testsupport::EvaluateScriptExpression(part, text); };
  // Without a parent the query falls back to 0 instead of failing.
  EXPECT_EQ(query("GetPlayerHitReactionBlend()"), 0.0f);
  part.Attach(player, InheritFromParent::All, KeepTransform::Local);
  ASSERT_EQ(part.GetParent(), &player);
  // The expected values are read from the player itself, so the checks hold whatever blends a new
  // player starts with.
  EXPECT_FLOAT_EQ(query("GetPlayerHitReactionBlend()"), player.GetHitReactionBlend());
  EXPECT_FLOAT_EQ(query("GetPlayerHeadLook()"), player.GetHeadLookBlend());
  EXPECT_FLOAT_EQ(query("GetPlayerSpeed()"), player.GetMovementSpeedBlend());
  EXPECT_FLOAT_EQ(query("GetPlayerMMGControllerX()"), player.GetMMGControllerX());
  part.Detach();
  LUAShutdown();
}

}  // namespace
