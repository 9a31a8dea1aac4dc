// Seeds of RagdollRecords_fuzz: the demo level's ragdoll records as the level writer
// writes them, and a joint read before the bodies it names.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

void MakeRagdollRecordsSeeds(const std::string& folder) {
  kestrel::tools::LevelFiles level;
  std::string error;
  if (kestrel::fuzz::BuildDemoLevel(level, error)) {
    kestrel::tools::LevelStreamDescription ragdoll;
    for (const kestrel::tools::LevelStreamResource& resource : level.stream.resources) {
      if (resource.type == kestrel::tools::LevelStreamId("RagdollRigidBodyInfoType") ||
          resource.type == kestrel::tools::LevelStreamId("RagdollConstraintInfoType")) {
        ragdoll.resources.push_back(resource);
      }
    }
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(ragdoll);
    kestrel::fuzz::WriteSeed(folder, "demo", bytes.data(), bytes.size());
  }
  // Field ids: @0xF66DE420 bodyA, @0x6F64B59A bodyB, @0x6C035B66 mass, @0x3B7C6E5A
  // radius, @0x8583ABD1 vertexA, @0x1C8AFA6B vertexB, @0xA7C5C771 cone angle.
  const char* text =
      "resource @1411213326 RagdollConstraintInfoType\n field @0xF66DE420 2 i:344741708\n"
      " field @0x6F64B59A 2 i:794867885\n field @0xA7C5C771 1 f:0.5\n"
      "resource @344741708 RagdollRigidBodyInfoType\n field @0x6C035B66 1 f:10\n field @0x3B7C6E5A 1 f:0.1\n"
      " field @0x8583ABD1 1 f:0 f:0 f:0\n field @0x1C8AFA6B 1 f:0 f:0 f:0.3\n"
      "resource @794867885 RagdollRigidBodyInfoType\n"
      "resource @794867885 RagdollRigidBodyInfoType\n field @0x6C035B66 1 f:-5\n";
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
  if (!bytes.empty()) kestrel::fuzz::WriteSeed(folder, "joint_first", bytes.data(), bytes.size());
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_ragdollRecordsSeeds, "RagdollRecords", MakeRagdollRecordsSeeds);
