// Ragdolls in CPU time per frame: 9 demo riflemen (the most the game keeps at once)
// dying side by side onto a floor, each frame their pose evaluations and the physics
// step, over the first 60 frames of their fall. The skeleton and ragdoll records are
// the demo level's, as kestrel-pack builds them from the level's source.

#include <benchmark/benchmark.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "anim/AnimClasses.h"
#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "core/VOP.h"
#include "platform/physics/Physics.h"
#include "scene/CollisionGroups.h"
#include "tools/writers/LevelWriter.h"
#include "world/HavokBase.h"

namespace {

namespace kit = kestrel::physics;
namespace RM = Vantor::ResourceManager;

constexpr int kRagdolls = 9;
// At 30 steps a second, the 60 frames a set of bodies lives for cover two seconds of falling.
constexpr float kStep = 1.0f / 30.0f;

// The least a choreographer can be given as its owner: it stores a skeleton and a position, while
// the heading stays zero and script and expression queries are answered with zero.
class Client : public ORVO::Anim::Pose::ChoreographerClient {
 public:
  ORVO::Character::Skeleton* GetSkeleton() override { return &skeleton; }
  void GetPosition(CVector3& out) const override { out = position; }
  float GetOrientation() const override { return 0.0f; }
  void SetPosition(const CVector3& value) override { position = value; }
  void SetOrientation(float) override {}
  void GetTMLocalToWorld(CMatrix& matrix) const override {
    matrix = CMatrix(true);
    matrix.SetPos(position);
  }
  float GetValue(const char*) const override { return 0.0f; }
  int EvaluateScript(const char*, unsigned int, const char*) override { return 0; }
  float EvaluateExpr(LuaScript&, const char*) override { return 0.0f; }

  ORVO::Character::Skeleton skeleton;
  CVector3 position{0.0f, 0.0f, 1.0f};
};

// The demo level's ragdoll records read into the handler, and its rifleman skeleton.
struct DemoRecords {
  DemoRecords() {
    const std::filesystem::path source = KESTREL_SOURCE_DIR "/demo/data/2/2_1/level.txt";
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    kestrel::tools::LevelFiles level;
    std::string error;
    // On failure the constructor leaves the skeleton empty and reads no ragdoll records.
    if (!kestrel::tools::BuildLevelFiles(text.str(), source.parent_path().string(), level, error)) return;
    kestrel::tools::LevelStreamDescription ragdoll;
    for (const kestrel::tools::LevelStreamResource& resource : level.stream.resources) {
      // The skeleton's bytes are taken straight from the resource's first field; the two ragdoll
      // record types are gathered into a small stream of their own, which goes through the
      // resource manager instead.
      if (resource.id == kestrel::tools::LevelStreamId("Rifleman_Skeleton")) skeleton = resource.fields[0].data;
      for (const char* type : {"RagdollRigidBodyInfoType", "RagdollConstraintInfoType"}) {
        if (resource.type == kestrel::tools::LevelStreamId(type)) ragdoll.resources.push_back(resource);
      }
    }
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(ragdoll);
    RM::MemoryStreamSource stream(bytes.data(), static_cast<int32_t>(bytes.size()), "demo/level_a.str");
    RM::StreamInstance& instance = RM::ProcessStream(stream);
    while (!RM::IsComplete(instance) && !RM::IsFailed(instance)) RM::ReadStream(instance);
    RM::Terminate(instance);
  }
  std::vector<uint8_t> skeleton;
};

void BM_RagdollsFalling(benchmark::State& state) {
  VOP_startmemory();
  CreateHavokWorld();
  kestrel::anim::InitRagdollControlClass();
  const DemoRecords demo;
  // The image restores in place, in console memory.
  void* image = VOP_alloc("bench skeleton", static_cast<int32_t>(demo.skeleton.size() + 1), 0);
  // An empty skeleton still gets a one-byte allocation from the size + 1 above, and then nothing
  // is copied into it.
  if (image != nullptr && !demo.skeleton.empty()) std::memcpy(image, demo.skeleton.data(), demo.skeleton.size());
  const auto* data = ORVO::Character::SkeletonData::Load(image, static_cast<uint32_t>(demo.skeleton.size()));
  if (data == nullptr) {
    state.SkipWithError("the demo level's rifleman skeleton could not be built");
    return;
  }
  const kit::ShapeId floorShape = kit::CreateBoxShape({30, 30, 0.5f}, 0.0f);
  kit::RigidBodyCinfo floorInfo;
  floorInfo.shape = floorShape;
  // The box is half a unit thick either side of its centre, so a centre at -0.5 puts the floor's
  // top at height 0.
  floorInfo.position = {0, 0, -0.5f};
  floorInfo.motionType = kit::MOTION_FIXED;
  floorInfo.collisionFilterInfo = CLSN_ID_WORLD;
  const kit::ObjectId floor = kit::CreateRigidBody(floorInfo);
  kit::RemoveShapeReference(floorShape);
  kit::AddEntity(Physics::g_phkWorld, floor);

  std::vector<std::unique_ptr<Client>> clients;
  std::vector<std::unique_ptr<ORVO::Anim::Pose::Choreographer>> choreographers;
  // One partition per body, reused by each new set. The choreographers are given pointers into
  // this array, so they are cleared before it goes out of scope.
  ORVO::Character::Skeleton::Partition partitions[kRagdolls];
  int frames = 0;
  for (auto _ : state) {
    // True at frames 0, 60, 120 and so on. The rebuild runs with the timer paused, so only pose
    // evaluation and physics are measured.
    if (frames % 60 == 0) {
      // A new set of bodies dies standing in a row one unit above the floor.
      state.PauseTiming();
      // Choreographers go before clients because each holds a raw pointer to its client and to
      // that client's skeleton.
      choreographers.clear();
      clients.clear();
      for (int i = 0; i < kRagdolls; ++i) {
        clients.push_back(std::make_unique<Client>());
        // Binding comes first, since the partition below is initialised from this skeleton.
        clients[i]->skeleton.Bind(data);
        // Nine bodies 4 units apart run from x = -16 to x = 16, well inside the floor's 30 units
        // to each side.
        clients[i]->position = CVector3(-16.0f + 4.0f * static_cast<float>(i), 0.0f, 1.0f);
        choreographers.push_back(std::make_unique<ORVO::Anim::Pose::Choreographer>(clients[i].get()));
        choreographers[i]->SetSkeleton(&clients[i]->skeleton);
        partitions[i].Initialize(clients[i]->skeleton, 0, true);
        choreographers[i]->AddNullTask(&partitions[i], false);
        ORVO::Anim::Pose::Observer* none = nullptr;
        // The first argument is a point one unit back along y from the body: (-16, -1, 1) for the
        // first one.
        choreographers[i]->SetRagdoll(clients[i]->position - CVector3(0.0f, 1.0f, 0.0f), none, true, 0.5f, 0, 0.0f,
                                      &partitions[i]);
      }
      state.ResumeTiming();
    }
    CVector3 root;
    float heading = 0.0f;
    // The nine evaluations write to the same root and heading, so only the last one's results
    // remain, and the clients are not moved from them here.
    for (auto& choreographer : choreographers) choreographer->EvalPose(kStep, root, heading);
    // One step serves all nine bodies, after every pose of the frame has been evaluated.
    kit::StepDeltaTime(Physics::g_phkWorld, kStep);
    benchmark::DoNotOptimize(root);
    ++frames;
  }
  // The ragdolls' owners are destroyed while the physics world still exists, and the floor is
  // removed before the world is released.
  choreographers.clear();
  clients.clear();
  kit::RemoveEntity(floor);
  ReleaseHavokWorld();
  kestrel::anim::ShutdownRagdollControl();
  ORVO::Character::SkeletonData::Reset();
  // Freed last, because the skeleton data was restored in place inside this block and the clients'
  // skeletons were bound to it.
  VOP_free(image);
  state.SetLabel("9 ragdolls: pose evaluations and the physics step, per frame");
}
// A reported time is for one frame of all nine ragdolls, not for one ragdoll.
BENCHMARK(BM_RagdollsFalling)->Unit(benchmark::kMicrosecond);

}  // namespace
