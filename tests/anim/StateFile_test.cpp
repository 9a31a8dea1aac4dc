// Animation-graph state files built by the writer: base names and ids, the three
// registries, the motion-graph rows, the task factory's pairs, operation trees
// restored into the task trees they build, and refused images.

#include <gtest/gtest.h>

#include "anim/LinearBlend.h"
#include "anim/MatrixBlend.h"
#include "anim/Message.h"
#include "anim/PhaseMatchedLinearBlend.h"
#include "anim/PlaybackTask.h"
#include "anim/RTRMotionGraph.h"
#include "anim/SequenceTask.h"
#include "anim/State.h"
#include "anim/StateFileRecords.h"
#include "anim/TaskFactory.h"
#include "anim/data/AnimationData.h"
#include "core/CRC32.h"
#include "platform/arena/ByteSwap.h"
#include "tests/anim/AnimFixture.h"

namespace {

using namespace ORVO::Anim::Pose;
using ORVO::Character::State;

// States, substates, clips and word arguments of opcodes are all identified by this hash. It
// depends on case, so "Graph" and "graph" are different ids.
uint32_t GraphId(const char* name) { return ZQ::CRC32::CalcString(name); }

// Both clips last one second, 30 frames at 30 a second. Tests that need a missing clip use a name
// that is not in here.
constexpr const char* kGraphClips =
    "clip a 1\nkeys 0 30\njoint JO_root\npos 0 0 0\npos 0 1 0\n"
    "clip b 1\nkeys 0 30\njoint JO_root\npos 0 0 0\npos 0 2 0\n";

class StateFiles : public anim_test::AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    BindSkeleton(anim_test::kChain);
    InstallBank(kGraphClips);
  }
  // The task of a substate of state "graph", built under the choreographer.
  TaskPointer Build(const char* substate) {
    // The scope closes when this returns, so a test that evaluates the task afterwards has to open
    // its own.
    ChoreographerScope scope(&m_choreographer);
    return TaskFactory::CreateTask(GraphId("graph"), GraphId(substate));
  }
};

// The folder ends at the last separator of either kind, as the mixed "x/y\soldier.agr" shows. The
// extensions of two and four characters stay part of the name.
TEST_F(StateFiles, BaseNamesDropTheFolderAndAThreeCharacterExtensionOnly) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {{"soldier.agr", "soldier"},     {"anims/soldier.agr", "soldier"}, {"anims\\soldier", "soldier"},
               {"soldier.abcd", "soldier.abcd"}, {"a.bc", "a.bc"},               {"x/y\\soldier.agr", "soldier"}};
  for (const auto& c : cases) EXPECT_EQ(State::BaseName(c.name), c.base) << c.name;
}

TEST_F(StateFiles, LoadingRegistersEverySubstateUnderTheFilesId) {
  auto state = LoadGraph("data/graph.agr", "substate idle\nplay a 1\nsubstate run\nplay b 1\n");
  ASSERT_TRUE(state);
  // The id is the hash of the base name, so neither "data/" nor ".agr" enters into it.
  EXPECT_EQ(state->GetId(), GraphId("graph"));
  EXPECT_TRUE(TaskFactory::ControlExists(GraphId("graph"), GraphId("idle")));
  TaskPointer task = Build("run");
  auto* playback = dynamic_cast<PlaybackTask*>(task.Get());
  ASSERT_NE(playback, nullptr);
  // Only "run" plays clip b, so this id proves that the pair led to the right substate and not to
  // the first one.
  EXPECT_EQ(playback->GetClipId(), GraphId("b"));
  // The index is the position in the file counted from 0, and -1 stands for a name the file does
  // not have.
  EXPECT_EQ(state->GetSubstateIndex("run"), 1);
  EXPECT_EQ(state->GetSubstateIndex("walk"), -1);
}

TEST_F(StateFiles, LoadByNameIgnoresCaseWhileFactoryIdsDoNot) {
  LoadGraph("Graph.agr", "substate idle\nplay a 1\n");
  // Looking up a loaded state by name folds case, but its factory id was hashed from the spelling
  // it was loaded under, "Graph".
  EXPECT_TRUE(State::Load("GRAPH"));
  EXPECT_TRUE(State::Load("folder/graph.agr"));
  EXPECT_TRUE(TaskFactory::ControlExists(GraphId("Graph"), GraphId("idle")));
  EXPECT_FALSE(TaskFactory::ControlExists(GraphId("graph"), GraphId("idle")));
}

TEST_F(StateFiles, ASubstateWithoutANameIsSubstateZero) {
  auto state = LoadGraph("graph", "substate -\nplay a 1\n");
  // The 0 here is the substate's id. The 0 expected from GetSubstateIndex below is a position,
  // that of the file's only substate.
  EXPECT_TRUE(TaskFactory::ControlExists(GraphId("graph"), 0));
  EXPECT_EQ(state->GetSubstateIndex(""), 0);
  EXPECT_EQ(state->GetSubstateIndex(nullptr), 0);
}

TEST_F(StateFiles, TheSameImageLoadsOnce) {
  auto state = LoadGraph("graph", "substate idle\nplay a 1\n");
  // The same buffer, size and name go in again. Comparing the two addresses shows that the
  // existing state is handed back, with no second one built.
  auto again = State::Load(m_graphImages.back()->data(), m_graphImages.back()->size(), "graph");
  EXPECT_EQ(state.Get(), again.Get());
  EXPECT_EQ(State::LoadedCount(), 1u);
}

TEST_F(StateFiles, TheFirstFileToDeclareATransitionWins) {
  LoadGraph("first", "transition 1 2 bridge\nsubstate bridge\nplay a 1\n");
  // The rows compete one by one: the second file loses 1 to 2 but still adds its row for 2 to 1.
  LoadGraph("second", "transition 1 2 other\ntransition 2 1 other\nsubstate other\nplay b 1\n");
  RTRMotionGraph::TransitionData row;
  ASSERT_TRUE(RTRMotionGraph::LookUpTransitionToDest(1, 2, row));
  EXPECT_EQ(row.stateId, GraphId("first"));
  EXPECT_EQ(row.substateId, GraphId("bridge"));
  ASSERT_TRUE(RTRMotionGraph::LookUpTransitionToDest(2, 1, row));
  EXPECT_EQ(row.stateId, GraphId("second"));
}

TEST_F(StateFiles, AMissingClipLeavesTheControlButNotTheAnimation) {
  LoadGraph("graph", "substate gone\nplay nothere 1\nsubstate both\nsequence\nplay a 1\nplay nothere 1\nend\n");
  ChoreographerScope scope(&m_choreographer);
  EXPECT_TRUE(TaskFactory::ControlExists(GraphId("graph"), GraphId("gone")));
  EXPECT_FALSE(TaskFactory::AnimationExists(GraphId("graph"), GraphId("gone")));
  // One missing clip is enough: the sequence also plays clip a, which exists, and is still
  // reported as absent.
  EXPECT_FALSE(TaskFactory::AnimationExists(GraphId("graph"), GraphId("both")));
  EXPECT_FALSE(TaskFactory::AnimationExists(GraphId("graph"), GraphId("nosuch")));
}

TEST_F(StateFiles, ASequenceEndingInAMessageHandsItThePreviousTask) {
  LoadGraph("graph", "substate s\nsequence\nmessage\nplay a 1\nmessage\nend\nsubstate one\nsequence\nplay b 1\nend\n");
  TaskPointer task = Build("s");
  auto* sequence = dynamic_cast<SequenceTask*>(task.Get());
  ASSERT_NE(sequence, nullptr);
  ASSERT_EQ(sequence->GetCount(), 3u);
  // The first message has no task before it and gets no predecessor. The closing one gets the very
  // task object in slot 1, not a clone, hence the comparison of addresses below.
  EXPECT_FALSE(sequence->GetTask(0)->AsMessage()->GetPredecessor());
  EXPECT_EQ(sequence->GetTask(2)->AsMessage()->GetPredecessor().Get(), sequence->GetTask(1));
  // One operand: its own task, no sequence around it.
  EXPECT_NE(dynamic_cast<PlaybackTask*>(Build("one").Get()), nullptr);
}

TEST_F(StateFiles, ASelectionPicksTheOperandItsScriptNumbers) {
  LoadGraph("graph", "substate pick\nselect \"Choice\"\nplay a 1\nmessage\nplay b 1\nend\n");
  // Operands count from 1 and the fraction is dropped, so 2.9 becomes 2 and picks the message. The
  // values 0, 0.5, -3 and 4 number no operand, yet a task other than the message is still built.
  const struct {
    float value;
    bool message;
  } cases[] = {{2.9f, true}, {2.0f, true}, {0.0f, false}, {-3.0f, false}, {0.5f, false}, {4.0f, false}, {3.0f, false}};
  for (const auto& c : cases) {
    // Has to be set before the build, because the operand is chosen while the task is being
    // created.
    m_character.expression = c.value;
    TaskPointer task = Build("pick");
    ASSERT_TRUE(task);
    EXPECT_EQ(task->AsMessage() != nullptr, c.message) << c.value;
  }
}

TEST_F(StateFiles, RandomChoicesFollowTheWeights) {
  // A weight of 0 beside a positive one is never drawn, so "weighted" gives the message each time.
  // When all the weights are 0, either operand can come up.
  LoadGraph("graph",
            "substate weighted\nrandom\nweight 0\nplay a 1\nweight 5\nmessage\nend\n"
            "substate even\nrandom\nweight 0\nplay a 1\nweight 0\nmessage\nend\n");
  int messages = 0;
  for (int i = 0; i < 20; ++i) {
    EXPECT_NE(Build("weighted")->AsMessage(), nullptr);
    messages += Build("even")->AsMessage() != nullptr ? 1 : 0;
  }
  // At even odds, twenty draws all fall on the same side about twice in a million runs.
  EXPECT_GT(messages, 0);
  EXPECT_LT(messages, 20);
}

TEST_F(StateFiles, BlendOperatorsBuildTheirBlendTasks) {
  LoadGraph("graph",
            "substate linear\nlinear \"0\" \"1\" \"0.5\"\nrange 0 1\nplay a 1\nrange 2 3\nplay b 1\nend\n"
            "substate phase\nphase \"Speed\"\ncycle 1 1\nplay a 0\ncycle 2 0.5\nplay b 0\nend\n"
            "substate matrix\nmatrix \"X\" \"Y\"\ntriangle 0 1 2\npoint 0 0\nplay a 0\npoint 1 0\nplay b 0\n"
            "point 0 1\nplay a 0\nend\n");
  // The temporary pointer keeps its task alive to the end of the statement, which is enough for
  // the cast. The matrix task is evaluated later and needs a variable to hold it.
  EXPECT_NE(dynamic_cast<LinearBlend*>(Build("linear").Get()), nullptr);
  EXPECT_NE(dynamic_cast<PhaseMatchedLinearBlend*>(Build("phase").Get()), nullptr);
  TaskPointer matrix = Build("matrix");
  ASSERT_NE(dynamic_cast<MatrixBlend*>(matrix.Get()), nullptr);
  // Evaluated at (0, 0): the first corner, found in the only triangle.
  ORVO::Character::PoseBuffer pose;
  // This one value answers both the "X" and the "Y" script, which puts the sample on point 0.
  m_character.expression = 0.0f;
  {
    // The scope inside Build has already closed, and evaluation needs a current choreographer too.
    ChoreographerScope scope(&m_choreographer);
    matrix->Evaluate(0.1f, pose.data);
  }
  EXPECT_EQ(static_cast<MatrixBlend&>(*matrix).GetCorner(0), 0);
}

TEST_F(StateFiles, TheEmbeddedBankIsRestored) {
  auto state = LoadGraph("graph",
                         "bank\nclip c 1\nkeys 0 30\njoint JO_root\npos 0 0 0\npos 0 0 1\nendbank\n"
                         "substate idle\nplay c 1\n");
  ASSERT_TRUE(state);
  ASSERT_NE(state->GetBank(), nullptr);
  // Clip c is not among the clips installed in SetUp, so it can only come from the bank inside the
  // file.
  EXPECT_NE(state->GetBank()->Find(GraphId("c")), nullptr);
}

TEST_F(StateFiles, DamagedImagesAreRefusedWhole) {
  std::vector<uint8_t> image;
  std::string error;
  // The undamaged image must build first, as each refusal below is meant to come from the damage
  // alone.
  ASSERT_TRUE(kestrel::tools::BuildStateFile("substate s\nsequence\nplay a 1\nplay b 1\nend\n", image, error));
  // Cut short.
  for (size_t size : {size_t{0}, size_t{16}, sizeof(ORVO::Character::StateRecord), image.size() - 4}) {
    testsupport::ConsoleImage cut(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(size)));
    EXPECT_FALSE(State::Load(cut.data(), static_cast<uint32_t>(size), "cut")) << size;
  }
  // A substate count the image cannot hold.
  std::vector<uint8_t> many = image;
  // The count is stored big-endian, like the image's other numbers. The size passed to Load stays
  // true, so only the count contradicts it.
  kestrel::StoreBE32(many.data() + offsetof(ORVO::Character::StateRecord, n), 100000);
  testsupport::ConsoleImage bad(many);
  EXPECT_FALSE(State::Load(bad.data(), bad.size(), "many"));
  // A refused file must leave nothing behind, not even the one substate that was intact.
  EXPECT_FALSE(TaskFactory::ControlExists(GraphId("many"), GraphId("s")));
}

}  // namespace

// A play's opcodes, frames ascending, reach the choreographer's opcode handler as the
// clip passes their frames (30 a second), the argument's low half first; a frame
// below the one before, a code past 16 bits or a missing argument is refused.
TEST_F(StateFiles, APlaysOpcodesReachTheHandlerAsTheClipPassesTheirFrames) {
  LoadGraph("graph", "substate ring\nplay a 0 opcode 6 0xCBB1 Rang opcode 21 0xCB26 0x12345678\n");
  struct Recorder : ORVO::Character::Opcode::Handler {
    bool Execute(ORVO::Character::Opcode& opcode) override {
      codes.push_back(opcode.type);
      // The values are copied out at once, so nothing refers to the opcode after the call.
      arguments.push_back(opcode.GetParameter());
      return true;
    }
    std::vector<uint32_t> codes, arguments;
  } recorder;
  m_choreographer.SetOpcodeHandler(&recorder);
  {
    ChoreographerScope scope(&m_choreographer);
    ASSERT_TRUE(m_choreographer.AddTask("graph:ring", nullptr, nullptr, nullptr, false, 0.0f));
  }
  CVector3 translation;
  float heading = 0.0f;
  // Half a second is frame 15, past 6 but short of 21. The next 0.3 seconds lead to frame 24,
  // which passes 21 without raising the first opcode again.
  m_choreographer.EvalPose(0.5f, translation, heading);
  EXPECT_EQ(recorder.codes, (std::vector<uint32_t>{0xCBB1}));
  EXPECT_EQ(recorder.arguments, (std::vector<uint32_t>{GraphId("Rang")}));
  m_choreographer.EvalPose(0.3f, translation, heading);
  EXPECT_EQ(recorder.codes, (std::vector<uint32_t>{0xCBB1, 0xCB26}));
  // A word argument arrives as its hash and a number unchanged: the halves 0x5678 and 0x1234 are
  // joined again to 0x12345678.
  EXPECT_EQ(recorder.arguments, (std::vector<uint32_t>{GraphId("Rang"), 0x12345678}));
  // The choreographer belongs to the fixture and outlives the local recorder, so it must let go of
  // the pointer here.
  m_choreographer.SetOpcodeHandler(nullptr);

  for (const char* bad : {"substate s\nplay a 1 opcode 9 1 1 opcode 8 1 1\n", "substate s\nplay a 1 opcode 1 0x10000 1\n",
                          "substate s\nplay a 1 opcode 1 2\n"}) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(kestrel::tools::BuildStateFile(bad, image, error)) << bad;
    // The message has to mention the opcode, which shows that the text was refused for that and
    // not for some other mistake.
    EXPECT_NE(error.find("opcode"), std::string::npos) << error;
  }
}
