// Flip-book textures, object fades and texture-matrix animation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Serialize.h"
#include "core/VOP.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/AnimShape.h"
#include "render/CObjectFadeManager.h"
#include "render/MaterialAnim.h"
#include "tools/writers/ShapeWriter.h"

namespace {

// A shape file of `frames` 1x1 RGBA8 frames in console memory; the first named `first`.
class ShapeFileHolder {
 public:
  ShapeFileHolder(int frames, const char* first = "0000") {
    std::vector<kestrel::tools::ShapeEntry> shapes(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      // The first frame's name matters because AnimShape takes its id from it; the later frames
      // are simply f1, f2 and so on.
      shapes[size_t(i)].name = i == 0 ? first : "f" + std::to_string(i);
      shapes[size_t(i)].pixels = std::vector<uint8_t>(64, uint8_t(i));
    }
    const std::vector<uint8_t> bytes = kestrel::tools::WriteShapeFile(shapes);
    mFile = VOP_alloc("test shapes", int32_t(bytes.size()), 0);
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(mFile));
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(SHAPE_checkfile(mFile, uint32_t(bytes.size()), "test.gsh"));
  }
  ~ShapeFileHolder() { VOP_free(mFile); }
  void* File() const { return mFile; }

 private:
  void* mFile;
};

TEST(AnimShape, HexIdsTakeNonDigitsAsZero) {
  EXPECT_EQ(HexStrToInt("1A"), 26u);
  // G counts as the digit 0 instead of ending the number: 1 × 16 + 0 = 16, not 1.
  EXPECT_EQ(HexStrToInt("1G"), 16u);
  EXPECT_EQ(HexStrToInt("ff"), 255u);
  VOP_startmemory();
  ShapeFileHolder shapes(2, "001A");
  AnimShape animation(shapes.File());
  EXPECT_EQ(animation.GetId(), 26u);
  EXPECT_EQ(animation.GetMode(), 'L');
  EXPECT_EQ(animation.GetFrameCount(), 2);
  // Construction alone makes the animation reachable through the static GetFirst; there is no
  // separate call to register it.
  EXPECT_EQ(AnimShape::GetFirst(), &animation);
}

TEST(AnimShape, PlayModesWrapTurnAndStop) {
  VOP_startmemory();
  struct Case {
    const char* what;
    int frames;
    char mode;
    float start;
    float step;
    // A negative value means that the exact position is not compared and only the range check
    // applies.
    float position;
    char modeAfter;
  };
  // Capitals play forward and small letters backward. With 8 frames, 7.5 + 1 = 8.5 wraps to 0.5
  // and 0.5 - 1 = -0.5 wraps to 7.5. With 4 frames, ping-pong passes the end at 4.5 and comes back
  // to 2.5, or passes the start at -0.5 and comes back to 0.5, changing the case of its letter.
  const Case cases[] = {
      {"loop forward wraps", 8, 'L', 7.5f, 1.0f, 0.5f, 'L'},
      {"loop backward wraps", 8, 'l', 0.5f, 1.0f, 7.5f, 'l'},
      {"ping-pong turns backward", 4, 'P', 3.5f, 1.0f, 2.5f, 'p'},
      {"ping-pong turns forward", 4, 'p', 0.5f, 1.0f, 0.5f, 'P'},
      {"once stops on the last frame", 4, 'O', 3.5f, 1.0f, 3.0f, '-'},
      {"once backward stops on frame 0", 4, 'o', 0.5f, 1.0f, 0.0f, '-'},
      {"a huge step stays inside", 4, 'L', 0.0f, 1e30f, -1.0f, 'L'},
  };
  ShapeFileHolder eight(8), four(4);
  for (const Case& c : cases) {
    AnimShape animation(c.frames == 8 ? eight.File() : four.File());
    animation.SetPlayState(c.mode, c.start);
    // AdvanceFrames takes its step in frames, while Update takes ticks and scales them by the
    // playing rate.
    animation.AdvanceFrames(c.step);
    if (c.position >= 0.0f) {
      EXPECT_FLOAT_EQ(animation.GetPosition(), c.position) << c.what;
    }
    EXPECT_GE(animation.GetPosition(), 0.0f) << c.what;
    // The bound is strict because the position selects a frame: with 4 frames, 4.0 would already
    // be past the last one.
    EXPECT_LT(animation.GetPosition(), float(c.frames)) << c.what;
    EXPECT_EQ(animation.GetMode(), c.modeAfter) << c.what;
    if (c.modeAfter == '-') {
      const float stopped = animation.GetPosition();
      // Mode '-' means stopped, so even a step of 100 ticks must leave the position exactly where
      // it was.
      animation.Update(100.0f);
      EXPECT_EQ(animation.GetPosition(), stopped) << c.what;
    }
  }
}

TEST(AnimShape, FrameChangesRebindRegisteredTextures) {
  VOP_startmemory();
  ShapeFileHolder shapes(4);
  AnimShape animation(shapes.File());
  ZQGL::TAR* a = new ZQGL::TAR(nullptr);
  ZQGL::TAR* b = new ZQGL::TAR(nullptr);
  ZQGL::TAR* never = new ZQGL::TAR(nullptr);
  ASSERT_TRUE(animation.RegisterTAR(a));
  ASSERT_TRUE(animation.RegisterTAR(b));
  animation.UnRegisterTAR(never);  // not registered: nothing changes
  EXPECT_EQ(animation.GetTARCount(), 2);
  animation.Update(1.0f);  // the first update always changes the frame
  EXPECT_TRUE(animation.FrameChanged());
  // Rebinding hands the current frame's shape to the registered textures and clears the change
  // flag, so a second rebind has no work until the frame moves again.
  animation.RebindTARs();
  EXPECT_FALSE(animation.FrameChanged());
  EXPECT_EQ(animation.GetShownShape(), SHAPE_fileshape(shapes.File(), 0));
  EXPECT_EQ(a->GetShape(), SHAPE_fileshape(shapes.File(), 0));
  animation.Update(1.0f);  // half a frame at 30 frames per second: the same frame
  EXPECT_FALSE(animation.FrameChanged());
  // Two ticks are about one whole frame, enough to go from frame 0 to frame 1.
  animation.Update(2.0f);
  ASSERT_TRUE(animation.FrameChanged());
  // Taken out between the frame change and the rebind, so b receives frame 1 while a keeps the
  // shape of frame 0.
  animation.UnRegisterTAR(a);
  animation.RebindTARs();
  EXPECT_EQ(b->GetShape(), SHAPE_fileshape(shapes.File(), 1));
  EXPECT_EQ(a->GetShape(), SHAPE_fileshape(shapes.File(), 0));
  delete a;
  delete b;
  delete never;
}

TEST(CObjectFadeManager, FadeOutWithDelayAndFadeInThatEnds) {
  CObjectFadeManager fade;
  EXPECT_EQ(fade.FadeValue(), 1.0f);
  // The second argument is a share of the first, not a time: 0.5 of 2.0 holds alpha at 1 until
  // 1.0, and the fall takes the remaining 1.0. At 1.5 half of that has passed, which gives 0.5.
  fade.StartFadeOut(2.0f, 0.5f);
  struct Point {
    float elapsed;
    float alpha;
  };
  float elapsed = 0.0f;
  for (const Point& p : {Point{0.5f, 1.0f}, Point{1.0f, 1.0f}, Point{1.5f, 0.5f}, Point{2.0f, 0.0f}, Point{3.0f, 0.0f}}) {
    // The table holds total times but Update takes the time since the last call, hence the
    // subtraction.
    fade.Update(p.elapsed - elapsed);
    elapsed = p.elapsed;
    EXPECT_FLOAT_EQ(fade.FadeValue(), p.alpha) << p.elapsed;
  }
  // A finished fade-out stays in its state and keeps the object at 0, so Done must be asked to
  // learn that it has ended. A finished fade-in goes back to kNone instead, as checked below.
  EXPECT_EQ(fade.GetState(), CObjectFadeManager::kFadingOut);
  EXPECT_TRUE(fade.Done());

  fade.SetAlphaBase(1.5f);
  EXPECT_EQ(fade.GetAlphaBase(), 1.0f);
  fade.SetAlphaBase(0.8f);
  fade.StartFadeIn(1.0f, 0.0f);
  fade.Update(0.5f);
  // Half of the fade times the base of 0.8 gives 0.4.
  EXPECT_FLOAT_EQ(fade.FadeValue(), 0.4f);
  EXPECT_TRUE(fade.HalfDone() == false);
  // The total is now 1.1, past the length of 1.0; the value settles at the base of 0.8 and not at
  // 1.
  fade.Update(0.6f);
  EXPECT_EQ(fade.GetState(), CObjectFadeManager::kNone);
  EXPECT_EQ(fade.FadeValue(), 0.8f);
  // A fade of no length is complete at once.
  fade.StartFadeOut(0.0f, 0.0f);
  // With a length of zero, elapsed over length has no useful value, so the finished result of 0 is
  // expected directly.
  fade.Update(0.1f);
  EXPECT_EQ(fade.FadeValue(), 0.0f);
}

// A material-animation record in console memory with keys translating u by 0, 1, ...
class AnimRecord {
 public:
  explicit AnimRecord(int keys, uint32_t variableCapacity = 0) {
    // The keys follow one another from firstKey inside the same block, so the size has to include
    // them.
    const uint64_t bytes = MaterialAnim::BytesWithKeys(uint32_t(keys));
    mMemory = static_cast<uint8_t*>(VOP_alloc("material animation", int32_t(bytes), 0));
    // No constructor runs on this block; the fields that the tests leave alone count on being
    // zero.
    std::memset(mMemory, 0, bytes);
    anim = reinterpret_cast<MaterialAnim*>(mMemory);
    anim->keyCount = keys;
    MaterialAnimKey* key = &anim->firstKey;
    for (int i = 0; i < keys; ++i) {
      key[i].translateU = float(i);
      // A scale of zero, left by the memset, would collapse the texture to a point; 1 leaves
      // translation as the sole effect.
      key[i].scaleU = key[i].scaleV = 1.0f;
    }
    // With a capacity of 0 the record keeps no list, the case that UpdateMatrices must accept
    // without writing.
    if (variableCapacity != 0) anim->variables = MaterialAnimVariables::Create(variableCapacity, "test variables");
  }
  ~AnimRecord() {
    // The list goes first because its address is stored inside the record that is freed next.
    MaterialAnimVariables::Free(anim->variables.get());
    VOP_free(mMemory);
  }
  MaterialAnim* anim = nullptr;

 private:
  uint8_t* mMemory = nullptr;
};

TEST(MaterialAnim, BlendedLoopWrapsBeforeTheLastKeyAndAdvancesOncePerFrame) {
  VOP_startmemory();
  AnimRecord record(4, 2);
  MaterialAnim& anim = *record.anim;
  anim.minSpeed = 1.0f;
  anim.maxSpeed = 1.0f;
  anim.fixedSpeed = 1;
  anim.mode = MaterialAnim::kLoop;
  anim.startAtZero = 1;
  MaterialAnimState state = anim.CreateMaterialAnimState();
  // 30 × speed × 0.016683351 × dt keys a step; dt = 2 gives about 1.001 keys.
  for (int frame = 0; frame < 40; ++frame) {
    anim.Update(2.0f, frame, state);
    anim.Update(2.0f, frame, state);  // a second update in the same frame does nothing
    // Blending reads keyA and keyA + 1, so with 4 keys keyA may reach 2 at most: 3 would need a
    // key 4.
    ASSERT_LE(state.keyA, 2) << frame;
    ASSERT_EQ(state.keyB, state.keyA + 1);
    ASSERT_GE(state.blend, 0.0f);
    ASSERT_LT(state.blend, 1.0f);
  }
  MaterialAnimState once = anim.CreateMaterialAnimState();
  anim.Update(2.0f, 0, once);
  EXPECT_NEAR(once.position, 1.0010011f, 1e-5);

  // The matrix scales and turns about the texture centre and then translates; it is
  // written big-endian into every matrix of the list, as render methods read them.
  Serialize::Matrix* driven[2];
  for (Serialize::Matrix*& matrix : driven) {
    // The matrices come from VOP_alloc because the list stores console addresses, which ToConsole
    // makes from pointers into console memory.
    matrix = static_cast<Serialize::Matrix*>(VOP_alloc("driven matrix", sizeof(Serialize::Matrix), 0));
    matrix->Set(CMatrix{true});
    ASSERT_TRUE(anim.variables->Append(kestrel::ToConsole(matrix)));
  }
  EXPECT_FALSE(anim.variables->Append(kestrel::ToConsole(driven[0])));  // full
  MaterialAnimState at;
  at.keyA = 1;
  at.keyB = 2;
  at.blend = 0.5f;
  anim.UpdateMatrices(at);
  for (Serialize::Matrix* matrix : driven) {
    // Scaling and turning about the centre leave this point in place, so just the translation
    // shows: 0.5 + 1.5 = 2.0 in x, and y stays at 0.5.
    const CVector3 centre = matrix->Get().TransformPoint(CVector3{0.5f, 0.5f, 0.0f});
    EXPECT_NEAR(centre.x, 2.0f, 1e-5);  // translation u blended halfway from 1 to 2
    EXPECT_NEAR(centre.y, 0.5f, 1e-5);
    VOP_free(matrix);
  }
}

TEST(MaterialAnim, AnimationWithoutKeysHoldsAtKeyZero) {
  VOP_startmemory();
  AnimRecord record(0);
  MaterialAnim& anim = *record.anim;
  anim.mode = MaterialAnim::kLoop;
  MaterialAnimState state = anim.CreateMaterialAnimState();
  anim.Update(5.0f, 1, state);
  EXPECT_EQ(state.keyA, 0);
  EXPECT_EQ(state.position, 0.0f);
  anim.StepForward(2, state);
  EXPECT_EQ(state.keyA, 0);
  anim.UpdateMatrices(state);  // no list: nothing to write
}

// Records come from files: a speed that is not a number holds the animation at key 0,
// and a state whose keys the record lacks shows key 0.
TEST(MaterialAnim, UnsoundSpeedsAndKeysShowKeyZero) {
  VOP_startmemory();
  AnimRecord record(1);
  MaterialAnim& anim = *record.anim;
  anim.mode = MaterialAnim::kLoop;
  anim.fixedSpeed = 1;
  // The zeroed maxSpeed stays 0, so the range has one bound that is no number.
  anim.minSpeed = std::numeric_limits<float>::quiet_NaN();
  anim.firstKey.translateU = 0.25f;
  MaterialAnimState state = anim.CreateMaterialAnimState();  // keys 0 and 1 of a 1-key record
  // Both keys fall back to key 0, so whatever the blend is, the translation is that key's 0.25.
  EXPECT_FLOAT_EQ(anim.BuildMatrix(state).GetPos().x, 0.25f);
  for (int frame = 0; frame < 3; ++frame) {
    anim.Update(2.0f, frame, state);
    EXPECT_EQ(state.keyA, 0);
    // This also catches a position that has become NaN, since NaN equals nothing.
    EXPECT_EQ(state.position, 0.0f);
  }
}

}  // namespace
