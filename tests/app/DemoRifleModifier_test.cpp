// Level 2_1's property modifications as the level load reads them
// (level_modifiers.txt): a number modification adding 2.7, a boolean one switching a
// flag on, and the weapon modifier RifleLongClip that names both for the player's
// rifle. Fitted to the rifle the player carries, the modifier makes its clip of 5 one
// of 7 that reloads only when empty; taken off, the rifle is as it was.

#include <gtest/gtest.h>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CWeapon.h"
#include "objects/PropertyModHandler.h"
#include "objects/WeaponFields.h"
#include "objects/WeaponProperties.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_rifle_modifier_test {
namespace {

using ResourceManager::PropertyModHandler;
using ResourceManager::PropertyModifier;

TEST(DemoRifleModifier, TheLevelsModificationsFitTheRifleALongClipAndComeOffAgain) {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);

  struct Record {
    const char* name;
    uint32_t type;
    int32_t mode;
    float value;
  };
  const Record records[] = {
      {"RifleClipGrowth", PropertyModHandler::kNumberModType, PropertyModifier::kAdd, 2.7f},
      {"OnlyWhenEmpty", PropertyModHandler::kBooleanModType, PropertyModifier::kSet, 1.0f},
  };
  for (const Record& expected : records) {
    const PropertyModifier* record = PropertyModHandler::FindModifier(ZQ::CRC32::CalcString(expected.name));
    ASSERT_NE(record, nullptr) << expected.name;
    EXPECT_EQ(record->recordType, expected.type) << expected.name;
    EXPECT_EQ(record->mode, expected.mode) << expected.name;
    EXPECT_FLOAT_EQ(record->value, expected.value) << expected.name;
  }

  WeaponModifier* longClip = CWeapon::FindModifier(ZQ::CRC32::CalcString("RifleLongClip"));
  ASSERT_NE(longClip, nullptr);
  EXPECT_EQ(longClip->m_targetWeapon, ZQ::CRC32::CalcString("PlayerRifle"));
  ASSERT_EQ(longClip->m_numPropertyModifiers, 2);
  EXPECT_EQ(longClip->m_propertyModifiers[0].propertyId, static_cast<uint32_t>(WeaponField::kClipSize));
  EXPECT_EQ(longClip->m_propertyModifiers[1].propertyId, static_cast<uint32_t>(WeaponField::kReloadOnlyWhenEmpty));

  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  PlayerWeaponObject* model = player->Inventory().GetByCRC(longClip->m_targetWeapon);
  CWeapon* rifle = model != nullptr ? model->GetWeapon() : nullptr;
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->GetClipSize(), 5);
  EXPECT_FALSE(rifle->GetProperties().reloadOnlyWhenEmpty);
  rifle->AddModifier(*longClip);
  EXPECT_EQ(rifle->GetClipSize(), 7);
  EXPECT_TRUE(rifle->GetProperties().reloadOnlyWhenEmpty);
  rifle->RemoveModifier(*longClip);
  EXPECT_EQ(rifle->GetClipSize(), 5);
  EXPECT_FALSE(rifle->GetProperties().reloadOnlyWhenEmpty);

  kestrel::test::EndLevelPlayedFromInput();
}

}  // namespace
}  // namespace demo_rifle_modifier_test
