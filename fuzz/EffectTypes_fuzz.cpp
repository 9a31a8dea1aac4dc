// Arbitrary bytes as a level resource stream read by the effects' type handlers, as a
// level's load reads one: procedural and mesh particle types, billboard, strip, glare
// and sprite types. The level then starts its effects; each accepted procedural
// particle type whose id the input holds (found as the game finds one, by id) runs as
// a system for a second of frames and is drawn from a camera, and the level ends as
// the program ends one. Times and counts of any size must
// neither overflow nor hold a loop: every system's draw ends, within the pool's
// bounds, and nothing reads outside its record.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/VOP.h"
#include "effects/CBillboardManager.h"
#include "effects/CGlare.h"
#include "effects/CPSManager.h"
#include "effects/CParticleSystem.h"
#include "effects/CProcParticleDef.h"
#include "effects/CSprite.h"
#include "effects/ParticleQuads.h"
#include "fuzz/support/LevelStreamInput.h"
#include "platform/arena/ByteSwap.h"
#include "render/CStripManager.h"
#include "scene/CDestructorQueue.h"

namespace {

constexpr int kFrames = 60;            // a second of one-tick frames
constexpr int kSystemsDrawn = 16;      // of the accepted types, the first this many run
constexpr uint64_t kVertexBound = 1u << 26;

// Counts what a system gives out; a draw past every bound a definition allows is a
// loop that would not end.
class CountingSink : public IParticleVertexSink {
 public:
  void BeginEvent(int vertexCount) override {
    if (vertexCount < 0) __builtin_trap();
    announced_ += static_cast<uint64_t>(vertexCount);
  }
  void Write(const ParticleVertex&) override {
    if (++written_ > kVertexBound || written_ > announced_) __builtin_trap();
  }

 private:
  uint64_t announced_ = 0;
  uint64_t written_ = 0;
};

bool StartClasses() {
  VOP_startmemory();
  CDestructorQueue::InitClass();
  CPSManager::InitClass(nullptr);
  CBillboardManager::InitClass();
  CStripManager::InitClass();
  CGlare::InitClass();
  CSprite::InitClass(nullptr);
  return true;
}

void RunSystem(CProcParticleDef& def) {
  CParticleSystem system(def);
  for (int frame = 0; frame < kFrames; ++frame) {
    CPSManager::Update(1.0f);
    system.BeginUpdate(1.0f);
    system.PostUpdate(1.0f);
  }
  CountingSink sink;
  system.Generate(ParticleView{}, sink);
}

// Every definition whose id is a word of the input, each once, up to kSystemsDrawn.
void RunSystems(const uint8_t* data, size_t size) {
  const CParticleDef* ran[kSystemsDrawn] = {};
  int count = 0;
  for (size_t at = 0; at + 4 <= size && count < kSystemsDrawn; ++at) {
    CParticleDef* def = CPSManager::FindDefinition(kestrel::LoadBE32(data + at));
    if (def == nullptr || def->AsProcDef() == nullptr) continue;
    bool seen = false;
    for (int i = 0; i < count; ++i) seen = seen || ran[i] == def;
    if (seen) continue;
    ran[count++] = def;
    RunSystem(*def->AsProcDef());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartClasses();
  (void)started;
  if (size > (1u << 20)) return 0;
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data, size);
  // The level's start, in the program's order.
  CSprite::Startup();
  CStripManager::LevelStart();
  CBillboardManager::Init();
  CPSManager::Startup();
  CGlare::Init();
  RunSystems(data, size);
  // The level's end, in the program's order.
  CDestructorQueue::Reset();
  CStripManager::Shutdown();
  CGlare::Shutdown();
  CPSManager::Shutdown();
  CBillboardManager::Shutdown();
  CDestructorQueue::Reset();
  CSprite::Shutdown();
  return 0;
}
