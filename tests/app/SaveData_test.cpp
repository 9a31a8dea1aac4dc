// The save data's stream as the program fills it: the start-up sets the serializer
// hook, storing the save data with a checkpoint writes the player's objectives, the
// core block's start configuration and the first view's fog into the checkpoint
// stream, and reading the stream back gives them again. A stream whose fog values
// cannot be real, or whose objectives' record counts other than 15 entries, is refused
// whole, and nothing it holds is taken. With the level running, every placed script
// object with state machines appends its state after those values.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "render/CFog.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "game/flow/GameLoop.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "player/level/PlayerObjectives.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/ProgramStartUp.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

// Bit positions in the stream: the objectives' record first, then 4 bits of start
// configuration, the two fog distances of 32 bits, four 9-bit bytes.
constexpr int kFogStartBit = PlayerObjectives::kSerializedBits + 4;
constexpr int kFogRedTopBit = kFogStartBit + 32 + 32 + 8;

// Overwrites `width` bits from bit `first`, lowest first, as the stream packs them.
void PokeBits(uint8_t* stream, int first, uint32_t value, int width) {
  for (int k = 0; k < width; ++k) {
    const int bit = first + k;
    const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    if ((value >> k) & 1u) stream[bit / 8] |= mask;
    else stream[bit / 8] &= static_cast<uint8_t>(~mask);
  }
}

class SaveData : public ::testing::Test {
 protected:
  void SetUp() override {
    StartProgramOnDemoDisc();
    core_ = g_GameSettings.GetCoreSettings();
    ASSERT_NE(core_, nullptr);
    savedRegion_ = std::make_unique<SCheckpointRegion>(core_->checkpoint);
    savedBackup_ = std::make_unique<SCheckpointRegion>(g_GameSettings.GetSlotBackup());
    backupValid_ = g_GameSettings.IsSlotBackupValid();
    startConfiguration_ = core_->startConfiguration;
    fogStart_ = g_fog[0].GetStart();
    fogEnd_ = g_fog[0].GetEnd();
    fogColour_ = g_fog[0].GetColor();
  }

  void TearDown() override {
    if (core_ == nullptr) return;
    core_->checkpoint = *savedBackup_;
    g_GameSettings.StoreSaveData(false);  // the backup as it was
    if (!backupValid_) g_GameSettings.InvalidateSlotBackup();
    core_->checkpoint = *savedRegion_;
    core_->startConfiguration = startConfiguration_;
    g_fog[0].SetStart(fogStart_);
    g_fog[0].SetEnd(fogEnd_);
    g_fog[0].SetColor(fogColour_);
  }

  // Stores the save data at save point 1 with a known fog and start configuration,
  // then changes them all.
  void StoreKnownValues() {
    core_->checkpoint.savePoint = static_cast<uint8_t>((1 << 2) | (core_->checkpoint.savePoint & 0x03));
    core_->startConfiguration = 0xA3;
    g_fog[0].SetStart(12.5f);
    g_fog[0].SetEnd(345.25f);
    g_fog[0].SetColor({10, 20, 30, 40});
    g_GameSettings.StoreSaveData(true);

    core_->startConfiguration = 0x55;
    g_fog[0].SetStart(1.0f);
    g_fog[0].SetEnd(2.0f);
    g_fog[0].SetColor({200, 201, 202, 203});
  }

  // Reads the stream of the slot backup through the program's hook.
  bool ReadBack() {
    g_GameSettings.PrepareCheckpointLoad();
    const bool taken = kestrel::game::g_services.serializeSaveData(g_GameSettings);
    EXPECT_TRUE(g_GameSettings.CompleteCheckpointLoad());
    return taken;
  }

  SCoreGameSettings* core_ = nullptr;
  std::unique_ptr<SCheckpointRegion> savedRegion_, savedBackup_;
  bool backupValid_ = false;
  uint8_t startConfiguration_ = 0;
  float fogStart_ = 0.0f, fogEnd_ = 0.0f;
  CColor fogColour_;
};

TEST_F(SaveData, TheStartConfigurationAndFogGoThroughTheStreamAndBack) {
  ASSERT_NE(kestrel::game::g_services.serializeSaveData, nullptr);
  StoreKnownValues();

  EXPECT_TRUE(ReadBack());
  EXPECT_EQ(core_->startConfiguration, 0xA5);  // the high four bits from the stream
  EXPECT_EQ(g_fog[0].GetStart(), 12.5f);
  EXPECT_EQ(g_fog[0].GetEnd(), 345.25f);
  const CColor colour = g_fog[0].GetColor();
  EXPECT_EQ(colour.r, 10);
  EXPECT_EQ(colour.g, 20);
  EXPECT_EQ(colour.b, 30);
  EXPECT_EQ(colour.a, 40);
}

TEST_F(SaveData, ACorruptStreamIsRefusedAndNothingInItIsTaken) {
  struct Corruption {
    const char* what;
    int firstBit;
    uint32_t value;
    int width;
  };
  const Corruption cases[] = {
      {"fog start is not a number", kFogStartBit, 0x7FC00000u, 32},
      {"fog start is infinite", kFogStartBit, 0x7F800000u, 32},
      {"red byte has its ninth bit", kFogRedTopBit, 1u, 1},
      {"the objectives' record counts 14 entries", 0, 14u, PlayerObjectives::kCountBits},
  };
  for (const Corruption& corruption : cases) {
    SCOPED_TRACE(corruption.what);
    StoreKnownValues();
    PokeBits(core_->checkpoint.bitBuffer, corruption.firstBit, corruption.value, corruption.width);
    g_GameSettings.StoreSaveData(false);  // the corrupt stream into the slot backup

    EXPECT_FALSE(ReadBack());
    EXPECT_EQ(core_->startConfiguration, 0x55);
    EXPECT_EQ(g_fog[0].GetStart(), 1.0f);
    EXPECT_EQ(g_fog[0].GetEnd(), 2.0f);
    EXPECT_EQ(g_fog[0].GetColor().r, 200);
  }
}

// A state machine that writes a mark into the stream when it hears the save event.
class SavingMachine : public IEventReceiver {
 public:
  SavingMachine(BSObject* object, unsigned int mark) : m_object(object), m_mark(mark) {}
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() != static_cast<uint32_t>(TriggerObject::kSaveEvent)) return false;
    ++saves;
    g_GameSettings.SerializeValue(m_mark, 12);
    return true;
  }
  BSObject* GetBSObject() const override { return m_object; }
  int saves = 0;

 private:
  BSObject* m_object;
  unsigned int m_mark;
};

TEST_F(SaveData, ThePlacedScriptObjectsWriteTheirStatesAfterTheFog) {
  Gameloop_BeginLevel();
  BSObject* first = nullptr;
  BSObject* second = nullptr;
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    BSObject* object = (*trigger)->GetBSObject();
    if (object == nullptr || object->GetNumStateMachines() >= BSObject::kMaxStateMachines) continue;
    (first == nullptr ? first : second) = object;
    if (second != nullptr) break;
  }
  ASSERT_NE(second, nullptr) << "the demo level places two script objects";
  SavingMachine a(first, 0x5A1), b(second, 0x0B2);
  ASSERT_TRUE(first->AddStateMachine(&a));
  ASSERT_TRUE(second->AddStateMachine(&b));
  StoreKnownValues();
  EXPECT_EQ(a.saves, 1);
  EXPECT_EQ(b.saves, 1);
  first->RemoveStateMachine(&a);
  second->RemoveStateMachine(&b);

  g_GameSettings.PrepareCheckpointLoad();
  EXPECT_TRUE(kestrel::game::g_services.serializeSaveData(g_GameSettings));
  unsigned int marks[2] = {0, 0};
  for (unsigned int& mark : marks) g_GameSettings.SerializeValue(mark, 12);
  EXPECT_TRUE(g_GameSettings.CompleteCheckpointLoad());
  EXPECT_EQ(g_fog[0].GetEnd(), 345.25f);
  EXPECT_EQ(marks[0], 0x5A1u);
  EXPECT_EQ(marks[1], 0x0B2u);
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
