// A soldier's life cycle and frame: the look-at target, rigs, his tracker and
// skeleton at Init, the events he acts on, levels of detail, placed soldiers, the
// parachute pack, hidden mesh parts, his head model, the compass bead, the look
// matrix and the team marker.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/objects/SoldierTestSupport.h"
#include "ai/agent/SoldierAI.h"
#include "anim/LUA.h"
#include "core/VOP.h"
#include "tests/support/ConsoleImage.h"
#include "tests/support/ScriptExpression.h"
#include "effects/CSprite.h"
#include "game/SPlayerProfile.h"
#include "objects/TeamSpriteFields.h"
#include "objects/SoldierObjectFactory.h"
#include "platform/arena/ConsoleAddress.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"
#include "scene/CSimNodeFactory.h"
#include "render/CSkinnedRenderNode.h"
#include "render/RenderNodeFactory.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/Compass.h"
#include "objects/ObjectSteps.h"
#include "ui/UiServices.h"
#include "render/LightVolumes.h"
#include "tests/support/HudWidget.h"
#include "tests/support/SavedHooks.h"
#include "tests/support/DataEvent.h"

// This file's names stay its own when test files are compiled together.
namespace soldier_object_test {

using namespace soldier_test;

namespace {

// A look-at target of nothing in particular, to share the controller's list.
class StandInLookAtTarget : public CinematicTools::ILookAtTarget {
 public:
  BSObject* GetBSObject() const override { return nullptr; }
  void GetPosition(CVector3&) const override {}
  void GetLocalToWorldMatrix(CMatrix&) const override {}
  bool GetAttachPointMatrix(uint32_t, CMatrix&) const override { return false; }
  bool IsValid() const override { return true; }
  void SetLookAtTargetUsed() override {}
};

TEST_F(Soldiers, ALookAtTargetShowsTheChestAndLeavesTheControllerWithItsSoldier) {
  CinematicTools::LookAtController::InitClass();
  CinematicTools::LookAtController& controller = *CinematicTools::LookAtController::m_pLookAtController;
  StandInLookAtTarget before, after;
  ASSERT_TRUE(controller.Add(before));
  {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    soldier.SetPosition(CVector3(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(soldier.GetLookAtTarget(), nullptr);
    soldier.InitLookAtTarget();
    CinematicTools::LookAtNPCTarget* target = soldier.GetLookAtTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsValid());
    CVector3 position;
    target->GetPosition(position);
    EXPECT_NEAR(position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(position.y, 4.0f, 1e-5f);
    EXPECT_NEAR(position.z, 1.3f, 1e-5f);  // the chest joint
    EXPECT_FALSE(soldier.IsLookAtTargetUsed());
    target->SetLookAtTargetUsed();
    EXPECT_TRUE(soldier.IsLookAtTargetUsed());
    ASSERT_TRUE(controller.Add(*target));
    EXPECT_FALSE(controller.Add(*target));  // held once
    ASSERT_TRUE(controller.Add(after));
    EXPECT_EQ(controller.GetNumTargets(), 3);
  }
  // The soldier took his target out of the list; the others keep their order.
  EXPECT_EQ(controller.GetNumTargets(), 2);
  EXPECT_EQ(controller.GetTarget(0), &before);
  EXPECT_EQ(controller.GetTarget(1), &after);
  CinematicTools::LookAtController::Restart();
  EXPECT_EQ(controller.GetNumTargets(), 0);
}

TEST_F(Soldiers, ARigDecidesHowTheSoldierMovesAndCollides) {
  using Physics::Character::Proxy;
  const uint32_t melee = Crc("Melee");
  struct Case {
    uint32_t type, flags;
    float health;
    bool rig;
    Physics::Character::MotionState* state;
    int collision;
  };
  for (const Case& c : {Case{0x1234, 0x80, 100.0f, true, Proxy::sm_stateKeyFramed, Proxy::kPlayerOnly},
                        Case{0x1234, 0x00, 100.0f, true, Proxy::sm_stateKeyFramed, Proxy::kNoCollision},
                        Case{melee, 0x80, 100.0f, true, Proxy::sm_stateSnapToTerrain, Proxy::kPlayerOnly},
                        Case{melee, 0x80, 0.0f, true, Proxy::sm_stateSnapToTerrain, Proxy::kNoCollision},
                        Case{0, 0, 100.0f, false, Proxy::sm_stateSnapToTerrain, Proxy::kPlayerOnly},
                        Case{0, 0, 0.0f, false, Proxy::sm_stateSnapToTerrain, Proxy::kNoCollision}}) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    if (c.health <= 0.0f) {
      DamageEvent kill;
      kill.InitializeAsGenericDamage(nullptr, &soldier, 500.0f);
      soldier.HandleEventOrMessage(kill);
    }
    TestRig rig(c.type, c.flags);
    if (c.rig) soldier.GetAgent().GetRigController().SetRig(rig.Get());
    soldier.SetWorldRegistrationPolicy();
    EXPECT_EQ(soldier.GetProxy()->GetMotionState(), c.state) << std::hex << c.type << " " << c.flags;
    EXPECT_EQ(soldier.GetProxy()->GetCollisionState(), c.collision) << std::hex << c.type << " " << c.flags;
    soldier.GetAgent().GetRigController().SetRig(nullptr);
  }
}

// The animation scripts read the flags and type of the rig his agent holds: full
// visibility on a side needs both of its flags, and two rig types are air drops.
TEST_F(Soldiers, TheScriptsReadTheRigHisAgentHolds) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  LUAInit();
  auto query = [&](const std::string& text) { return testsupport::EvaluateScriptExpression(soldier, text); };
  struct Case {
    bool rig;
    uint32_t type, flags;
    float left, right, airDrop;
  };
  for (const Case& c : {Case{false, 0xa1c898ce, 0x61800, 0, 0, 0}, Case{true, 0xa1c898ce, 0x1800, 1, 0, 1},
                        Case{true, 0xa2a77435, 0x60800, 0, 1, 2}, Case{true, 0x1234, 0x61800, 1, 1, 0}}) {
    TestRig rig(c.type, c.flags);
    if (c.rig) soldier.GetAgent().GetRigController().SetRig(rig.Get());
    EXPECT_EQ(query("GetRigHasFullVisibility('Left')"), c.left) << std::hex << c.type << " " << c.flags;
    EXPECT_EQ(query("GetRigHasFullVisibility('right')"), c.right) << std::hex << c.type << " " << c.flags;
    EXPECT_EQ(query("GetAirDropRigType()"), c.airDrop) << std::hex << c.type << " " << c.flags;
    soldier.GetAgent().GetRigController().SetRig(nullptr);
  }
  LUAShutdown();
}

using testsupport::DataEvent;

TEST_F(Soldiers, InitRegistersTheSoldiersTrackerAndRestsHisSkeleton) {
  const ProximityTracker* tracker = nullptr;
  {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    tracker = &soldier.GetProximityTracker();
    EXPECT_TRUE(IsProximityTrackerRegistered(tracker));
    EXPECT_EQ(tracker->GetNode(), &soldier);
    EXPECT_EQ(tracker->GetMessageType(), ProximityTracker::kNpc);
    // Without an idle clip the whole skeleton holds the still pose.
    const auto* whole = soldier.GetChoreographer().GetContext(nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->task && whole->task->IsNull());
    EXPECT_FALSE(soldier.IsInPlayerSquad());  // the player leads no squad
  }
  EXPECT_FALSE(IsProximityTrackerRegistered(tracker));
}

TEST_F(Soldiers, TheAttachEventPutsTheSoldierOnTheSceneNodeItsWordNames) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.SetPosition(CVector3(1.0f, 1.0f, 1.0f));
  // Two nodes where event words can name them: a truck in the scene and one that is not.
  void* memory[2] = {VOP_alloc("test truck", sizeof(SceneNode), 0), VOP_alloc("test node", sizeof(SceneNode), 0)};
  ASSERT_NE(memory[0], nullptr);
  ASSERT_NE(memory[1], nullptr);
  SceneNode* truck = new (memory[0]) SceneNode;
  SceneNode* outside = new (memory[1]) SceneNode;
  truck->SetPosition(CVector3(5.0f, 6.0f, 0.0f));
  CScene::g_scene.Add(*truck, nullptr);
  struct Case {
    const SceneNode* named;
    const SceneNode* parent;
  };
  for (const Case& c : {Case{nullptr, nullptr}, Case{outside, nullptr}, Case{truck, truck}}) {
    DataEvent attach(CSoldierObject::kAttachSoldierEvent, c.named);
    EXPECT_TRUE(soldier.HandleEventOrMessage(attach));
    EXPECT_EQ(soldier.GetParent() == truck, c.parent == truck);
  }
  EXPECT_FLOAT_EQ(soldier.GetPosition().x, 5.0f);  // at the truck's origin
  EXPECT_FLOAT_EQ(soldier.GetPosition().y, 6.0f);
  CScene::g_scene.Reset();
  soldier.Detach();
  truck->~SceneNode();
  outside->~SceneNode();
  VOP_free(memory[0]);
  VOP_free(memory[1]);
}

TEST_F(Soldiers, SetStateEventsGiveTheAgentItsRequest) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  auto* data = static_cast<CSoldierObject::SetStateData*>(VOP_alloc("test state", sizeof(CSoldierObject::SetStateData), 0));
  ASSERT_NE(data, nullptr);
  struct Case {
    uint32_t first, second;
    uint8_t interrupt;
    int32_t interrupts;
  };
  soldier.GetAgent().SetRequestByte(5);
  for (const Case& c : {Case{0x18120B04, 0x9FD825EF, 0, 0}, Case{0xF9DFF1C3, 0x27F5109C, 1, 1}}) {
    data->words[0] = c.first;
    data->words[1] = c.second;
    data->interrupt = c.interrupt;
    DataEvent event(CSoldierObject::kSetSoldierStateEvent, data);
    EXPECT_TRUE(soldier.HandleEventOrMessage(event));
    EXPECT_EQ(soldier.GetAgent().GetRequestWord(0), c.first);
    EXPECT_EQ(soldier.GetAgent().GetRequestWord(1), c.second);
    EXPECT_EQ(soldier.GetAgent().GetRequestByte(), 0);
    EXPECT_EQ(soldier.GetAgent().GetInterruptCount(), c.interrupts);
  }
  DataEvent empty(CSoldierObject::kSetSoldierStateEvent, nullptr);
  EXPECT_TRUE(soldier.HandleEventOrMessage(empty));
  EXPECT_EQ(soldier.GetAgent().GetRequestWord(0), 0xF9DFF1C3u);
  // A sequence's message to his groups points at the record; a pointer outside the
  // console's memory is no data.
  data->words[0] = 0x0BADF00D;
  BSMessageEvent message(CSoldierObject::kSetSoldierStateEvent, 1, nullptr, nullptr, nullptr, data);
  EXPECT_TRUE(soldier.HandleEventOrMessage(message));
  EXPECT_EQ(soldier.GetAgent().GetRequestWord(0), 0x0BADF00Du);
  CSoldierObject::SetStateData onStack{};
  onStack.words[0] = 0xDEADBEEF;
  BSMessageEvent stray(CSoldierObject::kSetSoldierStateEvent, 1, nullptr, nullptr, nullptr, &onStack);
  EXPECT_TRUE(soldier.HandleEventOrMessage(stray));
  EXPECT_EQ(soldier.GetAgent().GetRequestWord(0), 0x0BADF00Du);
  SimpleEvent other(0x12345678);
  EXPECT_FALSE(soldier.HandleEventOrMessage(other));
  VOP_free(data);
}

// The soldier's level-of-detail controller sets the joints his animation evaluates.
TEST_F(Soldiers, TheLevelOfDetailControllerPicksTheAnimatedJoints) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.GetAnimationController().Init(*m_skeleton);
  SoldierLODController lod(soldier);
  const ORVO::Character::Skeleton& skeleton = soldier.GetAnimationController().GetPoseSkeleton();
  lod.Update(1);  // no view has seen him: the farthest level
  EXPECT_EQ(soldier.GetAnimationController().GetLodLevel(), CSkinnedRenderNode::SKIN_LOD_4);
  ASSERT_NE(skeleton.GetActivePartition(), nullptr);
  EXPECT_FALSE(skeleton.GetActivePartition()->Contains(skeleton.FindJoint("JO_head")));
  lod.ForceCurrentLODToHigh();
  EXPECT_EQ(soldier.GetAnimationController().GetLodLevel(), CSkinnedRenderNode::SKIN_LOD_0);
  EXPECT_EQ(skeleton.GetActivePartition(), nullptr);
}

TEST_F(Soldiers, PlacedSoldiersOfAKnownTypeAreMadeWhileThePoolHasRoomAndTakeTheirTriggersTeam) {
  Parse("resource skel1 SkeletonFile\nfield data 9 " + anim_test::Hex(m_skeletonImage) +
        "\nresource Grunt AnimObjectType\nfield @0x24AECB7C 1 crc:skel1\n");
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  factory->Init(IAnimObjectFactory::Counts{1, 0, 0});
  std::vector<testsupport::RecordTrigger> sources(2);
  for (uint32_t i = 0; i < 2; ++i) {
    sources[i].matrix.SetPos(CVector3(5.0f, 6.0f + static_cast<float>(i), 0.0f));
    sources[i].fields = {testsupport::IntField(Crc(NpcProperty::kType), static_cast<int32_t>(Id("Grunt"))),
                         testsupport::IntField(NpcProperty::kTeam, CSoldierObject::kAllied)};
  }
  sources[0].fields.push_back(testsupport::IntField(NpcProperty::kLookAtTarget, 1));
  // A third of a type the level does not give.
  sources.push_back(sources[1]);
  sources[2].fields[0] = testsupport::IntField(Crc(NpcProperty::kType), static_cast<int32_t>(Id("NoSuchType")));
  testsupport::RecordTriggers triggers(sources);
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  for (uint32_t i = 0; i < 3; ++i) SoldierObjectFactory::Definitions()[100 + i] = &triggers[i];
  EXPECT_EQ(CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, 102), nullptr);
  EXPECT_EQ(factory->GetSoldierPool().GetUsed(), 0);
  SceneNode* first = CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, 100);
  ASSERT_NE(first, nullptr);
  CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(first);
  ASSERT_NE(soldier, nullptr);
  EXPECT_NE(soldier->GetLookAtTarget(), nullptr);
  EXPECT_EQ(soldier->GetTeam(), CSoldierObject::kAllied);
  EXPECT_EQ(soldier->GetProxy()->GetCollisionGroup(), 6u);
  EXPECT_FLOAT_EQ(soldier->GetPosition().y, 6.0f);
  // The pool's one slot is taken: the second placed soldier is not made.
  EXPECT_EQ(CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, 101), nullptr);
  EXPECT_EQ(factory->GetSoldierPool().GetUsed(), 1);
  SoldierObjectFactory::Definitions().clear();
  factory->Reset();
}

// A soldier is made with the AI's agent and his view as a target; without the AI's
// step no soldier is made and the pool keeps its slot.
TEST_F(Soldiers, TheFactoryMakesASoldierOnlyWithHisAgent) {
  Parse("resource skel1 SkeletonFile\nfield data 9 " + anim_test::Hex(m_skeletonImage) +
        "\nresource Grunt AnimObjectType\nfield @0x24AECB7C 1 crc:skel1\n");
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  factory->Init(IAnimObjectFactory::Counts{1, 0, 0});
  kestrel::objects::g_steps.makeSoldierAgent = nullptr;
  EXPECT_EQ(factory->AllocateObject(Id("Grunt"), IAnimObjectFactory::kSoldier, nullptr), nullptr);
  EXPECT_EQ(factory->GetSoldierPool().GetUsed(), 0);
  SoldierAgent::Install();
  auto* soldier = static_cast<CSoldierObject*>(factory->AllocateObject(Id("Grunt"), IAnimObjectFactory::kSoldier, nullptr));
  ASSERT_NE(soldier, nullptr);
  ASSERT_TRUE(soldier->HasAgent());
  EXPECT_EQ(&soldier->GetSoldierAgent().GetAI(), &soldier->GetAgent());
  const TargetableObject* view = SceneNodeCast<TargetableObject>(soldier);
  ASSERT_NE(view, nullptr);
  soldier->SetTeam(CSoldierObject::kAxis);
  EXPECT_EQ(view->GetTargetTeam(), TargetableObject::kAxis);
  factory->Reset();
}

TEST_F(Soldiers, PlacedSoldiersWithoutADefinitionAreReportedAndNotMade) {
  EXPECT_EQ(CSimNodeFactory::FindConstructor(SoldierObjectFactory::kTypeId), &g_SoldierObjectFactory);
  EXPECT_EQ(CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, 0x1234), nullptr);
  SoldierObjectFactory::Definitions()[0x1234] = nullptr;
  g_SoldierObjectFactory.OnShutdown();
  EXPECT_TRUE(SoldierObjectFactory::Definitions().empty());
}

// A zeroed model record: enough for a skinned mesh that is selected, never drawn.
struct BlankModel {
  std::vector<uint8_t> block = std::vector<uint8_t>(512, 0);
  ZQGL::Model* Get() { return reinterpret_cast<ZQGL::Model*>(block.data()); }
};

// A soldier whose body has farther levels is under the LOD manager while it lives: its
// skin level picks the body's mesh, its AI level the agent's, and beyond the nearest AI
// level its weapons fire blanks. The invisible-soldiers cheat hides the body; light
// volumes light it.
TEST_F(Soldiers, ASoldierWithLevelsOfDetailIsUnderTheManagerWhileItLives) {
  Parse("resource Rifle EnemyWeaponType\nfield clip_size 1 i:30\n");
  RenderNodeFactory::Init(RenderNodeFactory::Counts{3, 3, 0, 0});
  LODManager::Init();
  LODManager* manager = LODManager::GetInstance();
  ASSERT_NE(manager, nullptr);
  BlankModel model;
  {
    CSoldierObject flat;
    Prepare(flat, CSoldierObject::kAxis);
    ASSERT_NE(flat.GetBodyRenderNode(), nullptr);
    flat.InitLOD();
    EXPECT_EQ(flat.GetLODController(), nullptr);
    // A body without a medium level has no levels of detail to choose from.
    CSoldierObject gapped;
    Prepare(gapped, CSoldierObject::kAxis);
    ASSERT_NE(gapped.GetBodyRenderNode(), nullptr);
    gapped.GetBodyRenderNode()->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model.Get()), CSkinnedRenderNode::SKIN_LOD_0);
    gapped.GetBodyRenderNode()->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model.Get()), CSkinnedRenderNode::SKIN_LOD_2);
    gapped.InitLOD();
    EXPECT_EQ(gapped.GetLODController(), nullptr);

    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    CSkinnedRenderNode* body = soldier.GetBodyRenderNode();
    ASSERT_NE(body, nullptr);
    for (CSkinnedRenderNode::SKIN_LOD level :
         {CSkinnedRenderNode::SKIN_LOD_0, CSkinnedRenderNode::SKIN_LOD_1, CSkinnedRenderNode::SKIN_LOD_2})
      body->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model.Get()), level);
    soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id("Rifle"));
    CWeapon* rifle = soldier.GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
    ASSERT_NE(rifle, nullptr);
    soldier.InitLOD();
    SoldierLODController* controller = soldier.GetLODController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(manager->GetNumControllers(), 1);

    controller->SelectSkinLOD(2);
    EXPECT_EQ(body->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_2);
    controller->SelectAILOD(1);
    EXPECT_EQ(soldier.GetAgent().GetAILOD(), 1);
    EXPECT_NE(rifle->GetFlagsB() & CWeapon::kFiresBlanks, 0);
    // Coming nearer wakes the agent; going farther does not.
    const int interrupts = soldier.GetAgent().GetInterruptCount();
    controller->m_aiLevel = 2;
    controller->Interrupt();
    EXPECT_EQ(soldier.GetAgent().GetInterruptCount(), interrupts);
    controller->m_aiLevel = 0;
    controller->Interrupt();
    EXPECT_EQ(soldier.GetAgent().GetInterruptCount(), interrupts + 1);
    controller->ForceCurrentLODToHigh();
    EXPECT_EQ(soldier.GetAgent().GetAILOD(), 0);
    EXPECT_EQ(rifle->GetFlagsB() & CWeapon::kFiresBlanks, 0);
    EXPECT_EQ(body->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_0);

    const SCheatFlags saved = g_cheats;
    for (const uint8_t invisible : {uint8_t{1}, uint8_t{0}}) {
      g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = invisible;
      soldier.PostUpdate(1.0f);
      EXPECT_EQ(body->m_drawEnabled, invisible == 0 ? 1 : 0);
    }
    g_cheats = saved;

    // Light volumes light the node that draws him.
    std::vector<kestrel::tools::LightVolumeSource> volumes;
    std::string error;
    std::string sh = "sh";
    for (int c = 0; c < 27; ++c) sh += " 7";
    std::string source = "volume 1 0\n";
    for (const char* node : {"node 0 0\n", "node 10 0\n", "node 0 10\n"}) source += node + sh + "\ntriangle 0 1 2\n";
    ASSERT_TRUE(kestrel::tools::ParseLightVolumeSource(source, volumes, error)) << error;
    std::vector<uint8_t> file;
    ASSERT_TRUE(kestrel::tools::WriteLightVolumeFile(volumes, file, error)) << error;
    ASSERT_TRUE(g_LightVolumes.Load(file.data(), file.size(), "soldier.lvol"));
    const CVector3 inside(2.0f, 2.0f, 0.0f);
    EXPECT_NE(body->GetLightVolumeRn(inside)[0], 7.0f);  // the default lighting
    soldier.EnterLightVolume(0);
    soldier.BeginUpdate(1.0f);
    EXPECT_NEAR(body->GetLightVolumeRn(inside)[0], 7.0f, 1e-4f);
    soldier.ExitLightVolume(0);
    g_LightVolumes.Free();
  }
  EXPECT_EQ(manager->GetNumControllers(), 0);
  LODManager::Shutdown();
}

// While the parachute pack is hidden, the body's current mesh draws without its
// "parachuteShape" part: the hooks around the body mesh draw hide it and show it again.
TEST_F(Soldiers, TheParachutePackIsHiddenOnlyAroundTheBodyDrawWhileItsFlagIsSet) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 1, 0, 0});
  testsupport::PartModel model({"bodyShape", "parachuteShape"}, 0);
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  CSkinnedRenderNode* body = soldier.GetBodyRenderNode();
  ASSERT_NE(body, nullptr);
  body->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model.model), CSkinnedRenderNode::SKIN_LOD_0);
  ORVO::Anim::Pose::Mesh* mesh = body->GetCurrentMesh().Get();
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(soldier.GetHideParachutePack());  // from construction
  const uint32_t pack = ZQ::CRC32::CalcString("parachuteShape");

  ISkinnedRenderNodeHost& host = soldier;  // as the body node calls it
  for (const bool hide : {true, false}) {
    soldier.SetHideParachutePack(hide);
    host.PreMeshDraw(*mesh);
    EXPECT_EQ(mesh->IsHidden(pack), hide) << hide;
    EXPECT_FALSE(mesh->IsHidden(ZQ::CRC32::CalcString("bodyShape")));
    mesh->DrawSetup(true);
    EXPECT_EQ(model.Mask(1), hide ? 0u : 1u) << hide;
    host.PostMeshDraw(*mesh);
    EXPECT_FALSE(mesh->IsHidden(pack)) << hide;
  }
}

// The static-mesh image of a model of two named parts.
std::vector<uint8_t> TwoPartMeshImage(const char* first, const char* second) {
  kestrel::tools::StaticMeshSource source;
  source.models[0] = meshtest::ModelFile(
      std::string("section .data\n"
                  "model m sphere=0,0,1,2 parts=parts partcount=2 names=names namecount=2 prims=prims\n"
                  "align 4\nsymbol - parts\nparttable 1 1\nsymbol - prims\nword 0 0 0\n"
                  "symbol - names\npointers n0 n1\nstring n0 ") +
      first + "\nstring n1 " + second + "\n");
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(kestrel::tools::WriteStaticMeshImage(source, image, error)) << error;
  return image;
}

// The parts a definition hides are hidden in every skinned mesh its soldiers' bodies
// are drawn with; other parts stay shown.
TEST_F(Soldiers, TheDefinitionsHiddenPartsAreHiddenInEachBodyMesh) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 1, 0, 0});
  const std::vector<uint8_t> image = TwoPartMeshImage("bodyShape", "Handle");
  meshtest::LinkedMeshes device;
  CStaticMesh mesh(device.Place(image), static_cast<uint32_t>(image.size()), "body");
  ASSERT_NE(mesh.GetModel(0), nullptr);
  ASSERT_EQ(mesh.GetModel(0)->GetGeometryRecordCount(), 2u);

  CAnimObjDef definition;
  definition.meshes[0][0] = &mesh;
  definition.hiddenParts[0] = Id("Handle");
  definition.hiddenPartCount = 1;
  CSoldierObject soldier;
  soldier.SetHiddenParts(definition.hiddenParts, definition.hiddenPartCount);
  IAnimObjectFactory::FillOutData(definition, soldier);
  ASSERT_NE(soldier.GetBodyRenderNode(), nullptr);
  ORVO::Anim::Pose::Mesh* body = soldier.GetBodyRenderNode()->GetCurrentMesh().Get();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->IsHidden(Id("Handle")));
  EXPECT_FALSE(body->IsHidden(Id("bodyShape")));
}

// A soldier with a head model draws it through a second skinned node bound to him,
// with the definition's hidden parts, its view test centred on his head joint; a
// soldier without one gives the head node back to the pool at once.
TEST_F(Soldiers, AHeadModelIsDrawnByItsOwnSkinnedNodeCentredOnTheHeadJoint) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 3, 0, 0});
  const std::vector<uint8_t> image = TwoPartMeshImage("headShape", "Handle");
  meshtest::LinkedMeshes device;
  CStaticMesh mesh(device.Place(image), static_cast<uint32_t>(image.size()), "head");
  ASSERT_NE(mesh.GetModel(0), nullptr);
  GameObjectFactory& pool = RenderNodeFactory::GetSkinnedRenderNodeFactory();
  {
    CSoldierObject plain;
    EXPECT_EQ(pool.GetUsed(), 2);  // body and head nodes
    plain.Init();
    EXPECT_EQ(plain.GetHeadRenderNode(), nullptr);
    EXPECT_EQ(pool.GetUsed(), 1);
  }
  EXPECT_EQ(pool.GetUsed(), 0);

  const uint32_t hidden[] = {Id("Handle")};
  CSoldierObject soldier;
  soldier.SetHasHeadModel(true);
  soldier.SetHiddenParts(hidden, 1);
  soldier.Init();
  CSkinnedRenderNode* head = soldier.GetHeadRenderNode();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetHost(), &soldier);
  EXPECT_EQ(head->m_inScene, 1);
  soldier.BindHeadMeshLOD(&mesh, 0, nullptr, 0);
  ASSERT_TRUE(head->GetCurrentMesh());
  EXPECT_TRUE(head->GetCurrentMesh()->IsHidden(Id("Handle")));
  EXPECT_FALSE(head->GetCurrentMesh()->IsHidden(Id("headShape")));
  soldier.SetHeadJoint(3);
  EXPECT_EQ(soldier.GetVisibilityJoint(*head), 3);
  ASSERT_NE(soldier.GetBodyRenderNode(), nullptr);
  EXPECT_EQ(soldier.GetVisibilityJoint(*soldier.GetBodyRenderNode()), -1);
  // The level of detail picks the head's mesh level with the body's.
  SoldierLODController controller(soldier);
  controller.SelectSkinLOD(2);
  EXPECT_EQ(head->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_2);
  EXPECT_EQ(soldier.GetBodyRenderNode()->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_2);
  controller.ForceCurrentLODToHigh();
  EXPECT_EQ(head->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_0);
  // The invisibility cheat hides the head with the body.
  const uint8_t saved = g_cheats.flags[SCheatFlags::kInvisibleSoldiers];
  g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = 1;
  soldier.PostUpdate(1.0f);
  EXPECT_EQ(head->m_drawEnabled, 0);
  g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = 0;
  soldier.PostUpdate(1.0f);
  EXPECT_EQ(head->m_drawEnabled, 1);
  g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = saved;
}

// With an active HUD (reached through the front end's steps) each soldier puts a bead
// of its side's kind on the compass once; objective events add and remove further
// beads; a soldier's beads go with it.
TEST_F(Soldiers, SoldiersPutOneBeadOfTheirSideOnTheActiveCompass) {
  kestrel::test::SavedHooks<kestrel::objects::Steps> steps(kestrel::objects::g_steps);
  FillObjectSteps();
  CHeadsUpDisplay* const saved = CHeadsUpDisplay::sm_pActiveHUD;
  CSoldierObject unseen;
  Prepare(unseen, CSoldierObject::kAxis);
  unseen.BeginUpdate(1.0f);
  EXPECT_EQ(unseen.GetCompassBead(), -1);  // no HUD

  CHeadsUpDisplay hud;
  CHeadsUpDisplay::sm_pActiveHUD = &hud;
  hud::Compass& compass = kestrel::test::AddHudWidget<hud::Compass>(hud, &CHeadsUpDisplay::SetCompass);
  {
    CSoldierObject axis, allied;
    Prepare(axis, CSoldierObject::kAxis);
    Prepare(allied, CSoldierObject::kAllied);
    for (int frame = 0; frame < 2; ++frame) {
      axis.BeginUpdate(1.0f);
      allied.BeginUpdate(1.0f);
    }
    EXPECT_EQ(compass.GetNumBeads(), 2);
    ASSERT_NE(compass.FindBead(&axis), nullptr);
    EXPECT_EQ(compass.FindBead(&axis)->kind, CSoldierObject::kAxisBead);
    EXPECT_EQ(compass.FindBead(&allied)->kind, CSoldierObject::kOtherBead);
    EXPECT_GE(axis.GetCompassBead(), 0);

    // Removed, the bead stays gone: the soldier keeps its id.
    const int32_t id = axis.GetCompassBead();
    axis.RemoveCompassBead();
    axis.BeginUpdate(1.0f);
    EXPECT_EQ(compass.FindBead(&axis), nullptr);
    EXPECT_EQ(axis.GetCompassBead(), id);

    static const kestrel::be_u32 kind{30};  // console memory: a static of the program image
    DataEvent add(CSoldierObject::kAddObjectiveBeadEvent, &kind);
    axis.HandleEventOrMessage(add);
    ASSERT_NE(compass.FindBead(&axis), nullptr);
    EXPECT_EQ(compass.FindBead(&axis)->kind, 30);
    SimpleEvent remove(CSoldierObject::kRemoveObjectiveBeadEvent);
    axis.HandleEventOrMessage(remove);
    EXPECT_EQ(compass.FindBead(&axis), nullptr);
    EXPECT_EQ(compass.GetNumBeads(), 1);
  }
  EXPECT_EQ(compass.GetNumBeads(), 0);
  CHeadsUpDisplay::sm_pActiveHUD = saved;
}

// A soldier looks from between his eyelids; one without eyelid joints has no look matrix.
TEST_F(Soldiers, TheLookMatrixSitsBetweenTheEyelids) {
  const testsupport::ConsoleImage rootOnly(anim_test::SkeletonImage("joint JO_root -1 0 0 0\n"));
  const ORVO::Character::SkeletonData* noEyes =
      ORVO::Character::SkeletonData::Load(rootOnly.data(), rootOnly.size());
  ASSERT_NE(noEyes, nullptr);
  CSoldierObject plain;
  plain.GetSkeleton()->Bind(noEyes);
  plain.Init();
  CMatrix untouched(true);
  untouched.SetPos(CVector3(7.0f, 7.0f, 7.0f));
  EXPECT_FALSE(plain.GetLookMatrix(untouched));
  EXPECT_FLOAT_EQ(untouched.GetPos().x, 7.0f);

  const testsupport::ConsoleImage image(
      anim_test::SkeletonImage("joint JO_root -1 0 0 0\njoint JO_eyeLid_L 0 -0.04 0.1 1.7\n"
                               "joint JO_eyeLid_R 0 0.04 0.1 1.7\n"));
  const ORVO::Character::SkeletonData* eyes = ORVO::Character::SkeletonData::Load(image.data(), image.size());
  ASSERT_NE(eyes, nullptr);
  CSoldierObject soldier;
  soldier.GetSkeleton()->Bind(eyes);
  soldier.Init();
  soldier.SetPosition(CVector3(10.0f, 20.0f, 0.0f));
  CMatrix look;
  ASSERT_TRUE(soldier.GetLookMatrix(look));
  EXPECT_NEAR(look.GetPos().x, 10.0f, 1e-5f);
  EXPECT_NEAR(look.GetPos().y, 20.1f, 1e-5f);
  EXPECT_NEAR(look.GetPos().z, 1.7f, 1e-5f);
}

// The level data's team-sprite files, copied into console memory as the asset table
// holds them; a side without one is null.
struct TeamSpriteAssets {
  static std::vector<uint8_t>* files[2];  // Allied, Axis
  static void* Find(uint32_t id, uint32_t* size) {
    std::vector<uint8_t>* file = id == TeamSpriteField::kAxis ? files[1] : id == TeamSpriteField::kAllied ? files[0] : nullptr;
    *size = file != nullptr ? static_cast<uint32_t>(file->size()) : 0;
    if (file == nullptr) return nullptr;
    void* block = VOP_alloc("test team sprite", static_cast<int32_t>(file->size()), 0);
    std::memcpy(block, file->data(), file->size());
    blocks.push_back(block);
    return block;
  }
  static void FreeBlocks() {
    for (void* block : blocks) VOP_free(block);
    blocks.clear();
  }
  static std::vector<void*> blocks;
};
std::vector<uint8_t>* TeamSpriteAssets::files[2] = {nullptr, nullptr};
std::vector<void*> TeamSpriteAssets::blocks;

std::vector<uint8_t> OneImageFile(int side) {
  kestrel::tools::ShapeEntry shape;
  shape.type = 22;
  shape.width = shape.height = side;
  shape.tiled = true;
  shape.pixels.assign(static_cast<size_t>(side * side * 4), 0xFF);
  return kestrel::tools::WriteShapeFile({shape});
}

// Each side's team sprite is made once from the level data's shape file and shared:
// soldiers show their side's, a character the Allied one. The marker is drawn only
// while shown and the invisible-soldiers cheat is off, over the soldier, tinted by his
// health.
TEST_F(Soldiers, TeamSpritesComeFromTheLevelAndTheMarkerShowsHealthUnlessHidden) {
  kestrel::test::SavedHooks<kestrel::game::Services> hooks(kestrel::game::g_services);
  const SCheatFlags savedCheats = g_cheats;
  std::vector<uint8_t> allied = OneImageFile(8), axis = OneImageFile(4);
  TeamSpriteAssets::files[0] = &allied;
  TeamSpriteAssets::files[1] = &axis;
  kestrel::game::g_services.levelDataAsset = &TeamSpriteAssets::Find;
  CCharacterObject::Startup();
  {
    CSoldierObject axisSoldier, alliedSoldier, secondAxis;
    Prepare(axisSoldier, CSoldierObject::kAxis);
    Prepare(alliedSoldier, CSoldierObject::kAllied);
    Prepare(secondAxis, CSoldierObject::kAxis);
    ASSERT_NE(CCharacterObject::m_pAxisTeamSprite, nullptr);
    ASSERT_NE(CCharacterObject::m_pAlliedTeamSprite, nullptr);
    EXPECT_EQ(CCharacterObject::m_pAxisTeamSprite->GetWidth(), 4);
    EXPECT_EQ(CCharacterObject::m_pAlliedTeamSprite->GetWidth(), 8);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().GetSprite(), CCharacterObject::m_pAxisTeamSprite);
    EXPECT_EQ(secondAxis.GetMarkerSprite().GetSprite(), CCharacterObject::m_pAxisTeamSprite);
    EXPECT_EQ(alliedSoldier.GetMarkerSprite().GetSprite(), CCharacterObject::m_pAlliedTeamSprite);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().GetTeam(), -1);  // seen in every view
    EXPECT_EQ(TeamSpriteAssets::blocks.size(), 2u);          // each made once
    CCharacterObject character;
    character.Init();
    EXPECT_EQ(character.GetTeamSprite().GetSprite(), CCharacterObject::m_pAlliedTeamSprite);

    // Hidden until shown; then green, yellow and red as the health falls.
    axisSoldier.SetPosition(CVector3(2.0f, 3.0f, 0.5f));
    axisSoldier.PostUpdate(1.0f);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().m_drawEnabled, 0);
    axisSoldier.SetMarkerShown(true);
    const struct {
      float damage, health;
      uint8_t red, green, blue;
    } steps[] = {{0.0f, 1.0f, 32, 128, 32},
                 {34.0f, 0.66f, 32, 128, 32},
                 {1.0f, 0.65f, 253, 204, 132},
                 {32.0f, 0.33f, 253, 204, 132},
                 {13.0f, 0.2f, 128, 32, 32}};
    for (const auto& step : steps) {
      if (step.damage > 0.0f) {
        DamageEvent hit;
        hit.InitializeAsGenericDamage(nullptr, &axisSoldier, step.damage);
        axisSoldier.HandleEventOrMessage(hit);
      }
      axisSoldier.PostUpdate(1.0f);
      const CSpriteRenderNode& marker = axisSoldier.GetMarkerSprite();
      EXPECT_EQ(marker.m_drawEnabled, 1) << step.health;
      EXPECT_NEAR(marker.GetHealth(), step.health, 1e-5f);
      EXPECT_EQ(marker.GetTint()[0], step.red) << step.health;
      EXPECT_EQ(marker.GetTint()[1], step.green) << step.health;
      EXPECT_EQ(marker.GetTint()[2], step.blue) << step.health;
      EXPECT_FLOAT_EQ(marker.m_transform.GetPos().x, 2.0f);
      EXPECT_FLOAT_EQ(marker.m_transform.GetPos().z, 0.5f);
    }
    g_cheats.flags[SCheatFlags::kInvisibleSoldiers] = 1;
    axisSoldier.PostUpdate(1.0f);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().m_drawEnabled, 0);
    g_cheats = savedCheats;
    axisSoldier.SetMarkerShown(false);
    axisSoldier.PostUpdate(1.0f);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().m_drawEnabled, 0);
  }
  CCharacterObject::Shutdown();
  EXPECT_EQ(CCharacterObject::m_pAxisTeamSprite, nullptr);
  EXPECT_EQ(CCharacterObject::m_pAlliedTeamSprite, nullptr);

  // A level without an Allied file, and with an Axis file that is no shape file: no
  // sprites, and a message naming the bad one.
  std::vector<uint8_t> junk(40, 0x5A);
  TeamSpriteAssets::files[0] = nullptr;
  TeamSpriteAssets::files[1] = &junk;
  CCharacterObject::Startup();
  testing::internal::CaptureStdout();
  {
    CSoldierObject axisSoldier, alliedSoldier;
    Prepare(axisSoldier, CSoldierObject::kAxis);
    Prepare(alliedSoldier, CSoldierObject::kAllied);
    EXPECT_EQ(axisSoldier.GetMarkerSprite().GetSprite(), nullptr);
    EXPECT_EQ(alliedSoldier.GetMarkerSprite().GetSprite(), nullptr);
  }
  EXPECT_NE(testing::internal::GetCapturedStdout().find("the Axis team sprite"), std::string::npos);
  CCharacterObject::Shutdown();
  TeamSpriteAssets::files[1] = nullptr;
  TeamSpriteAssets::FreeBlocks();
}

}  // namespace

}  // namespace soldier_object_test
