// The sample crate lit from the published irradiance block: the blend of a light
// volume at its position and an animated light beside it, drawn at two times of the
// light's animation and compared exactly with pictures that were looked at.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/MathRandom.h"
#include "gfxlib/Model.h"
#include "gfxlib/Transform.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CAnimLight.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CLightVolumeManager.h"
#include "scene/CScene.h"
#include "render/CViewport.h"
#include "tests/support/CurrentScreen.h"
#include "tools/gfxview/SampleFiles.h"
#include "tools/gfxview/ViewerModel.h"
#include "tools/writers/LightVolumeWriter.h"

namespace {

namespace fs = std::filesystem;
using kestrel::tools::LightVolumeNodeSource;
using kestrel::tools::LightVolumeSource;

// The sample crate with its irradiance field bound to the published block.
bool WriteLitCrate(const fs::path& folder, std::string* error) {
  // The edited sources go into a subfolder, apart from the built crate.mdl and crate.gsh that the
  // test loads from the folder itself. Creating the subfolder creates the folder too.
  const fs::path sample = folder / "sample";
  fs::create_directories(sample);
  // Without options copy_file throws when the target exists, so this needs a folder that holds no
  // earlier sample.
  fs::copy_file(KESTREL_SOURCE_DIR "/tools/gfxview/sample/crate.gsh.txt", sample / "crate.gsh.txt");
  std::ifstream in(KESTREL_SOURCE_DIR "/tools/gfxview/sample/crate.model");
  std::stringstream text;
  text << in.rdbuf();
  std::string model = text.str();
  // A length of 0 makes this an insertion before the texture's extern line. Both replacements need
  // their text in the sample: when find returns npos, replace throws std::out_of_range, so a
  // changed sample ends the test instead of drawing a crate bound to something else.
  model.replace(model.find("extern - Qor3_Msh_Texture1"), 0, "extern - g_pQORIrradLightBlock\n");
  // 12 is the length of "1:irradiance", so the name is swapped and the rest of the line stays. The
  // new name must match the extern inserted above.
  model.replace(model.find("1:irradiance"), 12, "1:g_pQORIrradLightBlock");
  // The temporary stream closes at the end of this statement, so the model is complete on disk
  // before WriteSampleFiles reads it.
  std::ofstream(sample / "crate.model") << model;
  return gfxview::WriteSampleFiles(sample.string(), folder.string(), 1, error);
}

// The height and the coefficients not set here keep the defaults of LightVolumeNodeSource.
LightVolumeNodeSource Node(float x, float y, float red, float green, float blue) {
  LightVolumeNodeSource node;
  node.x = x;
  node.y = y;
  node.coefficients[0] = red;  // the constant term of each colour
  node.coefficients[1] = green;
  node.coefficients[2] = blue;
  node.coefficients[25] = 0.3f * blue;  // z: brighter from above
  return node;
}

// One volume over the crate: warm on the left, cool on the right.
LightVolumeSource Volume() {
  // The triangles below name the nodes by their place in this list, so reordering the nodes
  // changes the mesh.
  LightVolumeSource volume;
  volume.nodes = {Node(-4, -4, 0.7f, 0.45f, 0.2f), Node(4, -4, 0.2f, 0.35f, 0.7f), Node(-4, 4, 0.6f, 0.5f, 0.3f),
                  Node(4, 4, 0.25f, 0.4f, 0.6f)};
  // Each node carries the same two triangles, which share the edge from node 1 to node 2 and
  // together cover the square from -4 to 4. The crate's centre at 0, 0 is the middle of that
  // shared edge.
  for (LightVolumeNodeSource& node : volume.nodes) node.triangles = {{0, 1, 2}, {1, 3, 2}};
  return volume;
}

// The draw callback gets these through a single 32-bit command argument, as a console address that
// it turns back into a host pointer.
struct DrawArguments {
  ZQGL::Model* model;
  CLightVolumeManager* volumes;
};

// Lights the crate for its position, then draws it turned towards the camera.
void DrawLitCrate(CDrawContext* context, uint32_t* arguments) {
  auto* draw = kestrel::ToHost<DrawArguments>(arguments[0]);
  const CVector3 centre{0.0f, 0.0f, 0.0f};
  // The light block has to be set before the model is drawn below, because the crate's irradiance
  // field is bound to it.
  CLight::SetLightBlock(draw->volumes->GetVolume(centre, false), centre, 1.8f, context, 1.0f,
                        CLight::kUseDynamicLights);
  ZQGL::Transform turn;
  turn.BuildIdentity();
  MATRIX4 m = turn.GetMatrix();
  const float yaw = 0.7f, pitch = 0.5f;
  m.m[0][0] = std::cos(yaw);
  m.m[0][2] = -std::sin(yaw);
  m.m[2][0] = std::sin(yaw);
  m.m[2][2] = std::cos(yaw);
  // This copy is taken while turn is still the identity. Taken after BuildMatrix, it would carry
  // the yaw as well, and the yaw would be applied twice.
  MATRIX4 p = turn.GetMatrix();
  p.m[1][1] = std::cos(pitch);
  p.m[1][2] = std::sin(pitch);
  p.m[2][1] = -std::sin(pitch);
  p.m[2][2] = std::cos(pitch);
  // The yaw is built first and the pitch appended to it. The two rotations do not commute, so the
  // other order would give a different picture.
  turn.BuildMatrix(m);
  turn.AppendMatrix(p);
  draw->model->Draw(turn.GetMatrix(), 0);
}

class LitCrateFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    current_.Start();
    CLight::InitClass();
    std::string error;
    ASSERT_TRUE(WriteLitCrate(folder_, &error)) << error;
  }
  // The light volumes and the scene are released while the screen still runs. GoogleTest calls
  // this even after a failed assertion in SetUp, so the folder is removed then too.
  void TearDown() override {
    g_LightVolumes.Free();
    CScene::g_scene.Reset();
    current_.Stop();
    fs::remove_all(folder_);
  }

  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path folder_ = fs::temp_directory_path() / ("litcrate_test_" + std::to_string(::getpid()));
  testsupport::CurrentScreen current_;
};

TEST_F(LitCrateFrameTest, CrateLitByAVolumeAndAnAnimatedLightAtTwoTimes) {
  gfxview::ViewerModel model;
  std::string error;
  ASSERT_TRUE(model.Load((folder_ / "crate.mdl").string(), (folder_ / "crate.gsh").string(), "crate", &error))
      << error;
  std::vector<uint8_t> file;
  ASSERT_TRUE(kestrel::tools::WriteLightVolumeFile({Volume()}, file, error)) << error;
  ASSERT_TRUE(g_LightVolumes.Load(file.data(), file.size(), "crate.lvol"));
  // The manager is constructed in VOP memory by placement new, so the end of the test has to call
  // its destructor by hand before freeing the memory.
  CLightVolumeManager* volumes = new (VOP_alloc("volumes", sizeof(CLightVolumeManager), 0)) CLightVolumeManager;
  volumes->AddVolume(0u);
  auto* arguments = static_cast<DrawArguments*>(VOP_alloc("draw arguments", sizeof(DrawArguments), 0));
  *arguments = DrawArguments{model.Get(), volumes};

  CCamera camera;
  camera.SetNearPlane(0.1f);
  camera.SetFarPlane(100.0f);
  camera.CalculateAndSetPerspective(0.6108652f);
  // The second vector points down the z axis, from the camera at z 6 towards the crate at the
  // origin.
  camera.SetBasis(CVector3{1, 0, 0}, CVector3{0, 0, -1}, CVector3{0, 1, 0});
  camera.SetPosition(CVector3{0, 0, 6});
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CDrawContext* context = current_.Screen().NewDrawContext(camera, viewport);
  ASSERT_NE(context, nullptr);

  // A red light pulsing to yellow over a second, beside the crate on the camera's side.
  const CColor4f red{255, 40, 20, 0}, yellow{255, 230, 60, 0}, none{};
  const CAnimLightDef pulse(CAnimLightDef::kLoop, 0, 5.0f, 40.0f, 50.0f, CAnimLightDef::kLinear, 1.0f, 1.0f, 0.0f, 2,
                            red, none, yellow, none, none, none, none, none, none, none);
  CAnimLight light(pulse);
  CMatrix at{true};
  at.SetPos(CVector3{2.5f, 1.0f, 2.0f});
  light.SetTMLocalToWorld(at);
  // The entries after the light are null, since an initializer shorter than the array zeroes the
  // rest.
  CLight* visible[CDrawContext::kVisibleListSize] = {&light};

  const char* pictures[] = {KESTREL_SOURCE_DIR "/tests/gfxview/images/lit_crate_t0.png",
                            KESTREL_SOURCE_DIR "/tests/gfxview/images/lit_crate_t1.png"};
  for (int shot = 0; shot < 2; ++shot) {
    // The light is not reset between the shots: the first picture is taken after 1 tick, the
    // second after 30 more, 31 in all. A change to the first count therefore shifts both pictures.
    for (int tick = 0; tick < (shot == 0 ? 1 : 30); ++tick) light.BeginUpdate(1.0f);
    camera.PostUpdate(0.0f);
    context->BeginDraw(true);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->SetVisibleLights(visible);
    CDrawContext::DrawCommandElement* command = context->AllocateEmptyDrawCommand();
    ASSERT_NE(command, nullptr);
    // The callback and its argument are filled in before the command is added to a bin.
    // DrawLitCrate itself runs later, inside ExecCommands, so the arguments must still be alive
    // then.
    command->execute = DrawLitCrate;
    command->args[0] = kestrel::ToConsole(arguments);
    context->AddPreAllocatedCommand(static_cast<ERenderBins>(8), command);
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->EndDraw();
    // The frame is compared only after EndDraw has finished it.
    current_.ExpectPicture(current_.ShownFrame(), pictures[shot]);
  }
  // The list is a local array, so the context lets go of it before it goes out of scope.
  context->SetVisibleLights(nullptr);
  current_.Screen().DeleteDrawContext(context);
  // VOP_free only returns memory and runs no destructor. The arguments hold nothing but two
  // pointers and need none.
  volumes->~CLightVolumeManager();
  VOP_free(volumes);
  VOP_free(arguments);
}

}  // namespace
