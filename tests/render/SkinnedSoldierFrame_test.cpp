// A soldier drawn through his skinned body node: the figure of his hit boxes, a model of
// the skinned character method whose boxes follow their joints through the skinning
// palette, in the bind pose and with one arm's joint moved, under a camera in front of
// him, compared exactly with pictures that were looked at.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"
#include "objects/CSoldierObject.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "render/CDrawContext.h"
#include "scene/CScene.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/CViewport.h"
#include "render/RenderNodeFactory.h"
#include "tests/render/StaticMeshFixture.h"
#include "tests/support/CurrentScreen.h"
#include "tests/support/ConsoleImage.h"
#include "tests/support/SoldierAgents.h"
#include "tools/writers/BoxModelWriter.h"
#include "tools/writers/CharacterCollisionWriter.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "world/HavokBase.h"

namespace {

using namespace kestrel::tools;

// A soldier in the body's frame (x right, y front, z up): legs, pelvis, chest, arms
// and head, each box on its joint.
const char* const kSkeleton =
    "joint JO_root -1 0 0 0\n"
    "joint JO_pelvis 0 0 0 0.95\n"
    "joint JO_thoracic 1 0 0 1.3\n"
    "joint JO_head 2 0 0 1.72\n"
    "joint JO_elbow_L 2 -0.32 0 1.2\n"
    "joint JO_elbow_R 2 0.32 0 1.2\n"
    "joint JO_knee_L 1 -0.12 0 0.45\n"
    "joint JO_knee_R 1 0.12 0 0.45\n";
const char* const kBoxes =
    "box JO_head 0.24 0.24 0.26\n"
    "box JO_thoracic 0.5 0.28 0.5\n"
    "box JO_pelvis 0.42 0.26 0.2\n"
    "box JO_elbow_L 0.12 0.14 0.6\n"
    "box JO_elbow_R 0.12 0.14 0.6\n"
    "box JO_knee_L 0.16 0.18 0.9\n"
    "box JO_knee_R 0.16 0.18 0.9\n";
// An 8x8 checker of olive and khaki in the GPU's 4x4 tiles.
const char* const kShapes =
    "shape unif 22 8 8 tiled\n"
    "pixels FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60\n"
    "pixels 7040704070407040704070407040704070407040704070407040704070407040\n"
    "pixels FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4\n"
    "pixels A08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08C\n"
    "pixels FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4FFB4\n"
    "pixels A08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08CA08C\n"
    "pixels FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60FF60\n"
    "pixels 7040704070407040704070407040704070407040704070407040704070407040\n";

class SkinnedSoldierFrame : public testing::Test {
 protected:
  void SetUp() override {
    current.Start();
    device = std::make_unique<meshtest::LinkedMeshes>();
    ORVO::Character::Skeleton::Startup();  // the palette the skinned method reads
    RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 1, 0, 0});
    ASSERT_TRUE(CreateHavokWorld());

    SkeletonSource skeleton;
    std::vector<CharacterCollisionBox> boxes;
    std::vector<ShapeEntry> shapes;
    SkinnedFigureSource figure;
    std::string error;
    ASSERT_TRUE(ParseSkeletonSource(kSkeleton, skeleton, error)) << error;
    ASSERT_TRUE(ParseCharacterCollisionSource(kBoxes, boxes, error)) << error;
    ASSERT_TRUE(ParseShapeSource(kShapes, shapes, error)) << error;
    ASSERT_TRUE(FigureOfHitBoxes(skeleton, boxes, figure, error)) << error;
    figure.name = "soldier";
    figure.texture = "unif";
    StaticMeshSource mesh;
    ASSERT_TRUE(WriteSkinnedFigureModel(figure, shapes, mesh.models[0], error)) << error;
    std::vector<uint8_t> image;
    ASSERT_TRUE(WriteStaticMeshImage(mesh, image, error)) << error;
    bodyMesh = std::make_unique<CStaticMesh>(device->Place(image), static_cast<uint32_t>(image.size()), "soldier");
    ASSERT_NE(bodyMesh->GetModel(0), nullptr);
    skeletonImage.Assign(WriteSkeletonImage(skeleton));
    skeletonData = ORVO::Character::SkeletonData::Load(skeletonImage.data(), skeletonImage.size());
    ASSERT_NE(skeletonData, nullptr);

    camera.SetNearPlane(0.1f);
    camera.SetFarPlane(100.0f);
    camera.CalculateAndSetPerspective(0.6108652f);
    context = current.Screen().NewDrawContext(camera, viewport);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    if (context != nullptr) current.Screen().DeleteDrawContext(context);
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    RenderNodeFactory::Shutdown();
    bodyMesh.reset();
    ORVO::Character::SkeletonData::Reset();
    ReleaseHavokWorld();
    ORVO::Character::Skeleton::Shutdown();
    device.reset();
    current.Stop();
  }

  void DrawFrame(const std::function<void(CDrawContext&)>& draw) {
    camera.PostUpdate(0.0f);
    context->BeginDraw(true);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    draw(*context);
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->EndDraw();
  }

  testsupport::CurrentScreen current;
  std::unique_ptr<meshtest::LinkedMeshes> device;
  std::unique_ptr<CStaticMesh> bodyMesh;
  testsupport::ConsoleImage skeletonImage;
  const ORVO::Character::SkeletonData* skeletonData = nullptr;
  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CDrawContext* context = nullptr;
  testsupport::SoldierAgents soldierAgents;
};

TEST_F(SkinnedSoldierFrame, TheBodyNodeDrawsThePoseOfTheSkeletonThroughTheSkinnedMethod) {
  CSoldierObject soldier;
  soldier.GetSkeleton()->Bind(skeletonData);
  soldier.Init();
  soldier.BindMeshLOD(bodyMesh.get(), 0);
  soldier.SetPosition(CVector3(0.0f, 0.0f, 0.0f));
  soldier.SetOrientation(0.6f);  // turned a little to his left
  soldier.InitLOD();
  CSkinnedRenderNode* body = soldier.GetBodyRenderNode();
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(body->GetCurrentMesh());
  EXPECT_EQ(body->GetHost(), &soldier);

  // The camera stands 4 units in front of him at chest height, looking back at him.
  camera.SetBasis(CVector3{-1, 0, 0}, CVector3{0, -1, 0}, CVector3{0, 0, 1});
  camera.SetPosition(CVector3{0, 4, 1.0f});
  DrawFrame([&](CDrawContext& c) { body->Draw(c); });
  current.ExpectPicture(current.ShownFrame(), KESTREL_SOURCE_DIR "/tests/render/images/skinned_soldier.png");

  // The right arm's joint swung out level with the shoulder: only its box moves.
  const int elbow = soldier.GetSkeleton()->FindJoint("JO_elbow_R");
  ASSERT_GE(elbow, 0);
  CMatrix raised;
  raised.BuildRot(CVector3(0.0f, 1.0f, 0.0f), 1.5707963f);
  raised.SetPos(CVector3(0.62f, 0.0f, 1.45f));
  soldier.GetSkeleton()->SetJointMatrix(elbow, raised);
  DrawFrame([&](CDrawContext& c) { body->Draw(c); });
  current.ExpectPicture(current.ShownFrame(), KESTREL_SOURCE_DIR "/tests/render/images/skinned_soldier_arm.png");
}

}  // namespace
