// The button icon a rich text shows for a command: the command's key (its own CRC when
// the key table has none) looked up on port 0's controller definition; unbound, the
// command's own icon or the no-binding icon; bound to an analog key, the stick's icon;
// bound to a button, the button's icon.

#include <gtest/gtest.h>

#include <cstdint>

#include "input/CGameControllerDef.h"
#include "input/CInputManager.h"
#include "ui/hud/RichTextBox.h"

namespace rich_text_box_lookup_test {

constexpr uint32_t kAction = 0x406089A4;  // "Action"; its key is 0x312EF33A
constexpr uint32_t kActionKey = 0x312EF33A;
constexpr uint32_t kReload = 0xA514CB63;
constexpr uint32_t kCrouchCommand = 0x3EAD78D7;  // its key is the crouch action 0xF6948CB0
constexpr uint32_t kCrouch = 0xF6948CB0;
// Controller keys by their key codes.
constexpr uint32_t kRemoteB = 0x0bac5111;      // 2
constexpr uint32_t kNunchukC = 0x7cab6187;     // 4
constexpr uint32_t kNunchukZ = 0x18c0c947;     // 8
constexpr uint32_t kRemoteMinus = 0x09100656;  // 0x10
constexpr uint32_t kRemote1 = 0xc2a07197;      // 0x2000
constexpr uint32_t kRemote2 = 0x5ba9202d;      // 0x4000
constexpr uint32_t kStickX = 0x0977bd7b;       // analog 0x0f
constexpr uint32_t kStickY = 0x106c8c3a;       // analog 0x10

struct Row {
  uint32_t command;
  uint32_t boundAction;  // bound to `key` in the definition; 0: nothing bound
  uint32_t key;
  uint32_t icon;
};

TEST(RichTextBoxLookup, EachCommandGivesTheIconOfItsBindingOrItsUnboundIcon) {
  // The definitions of the control schemes, as the game's start-up makes them; port 0
  // reads scheme 0's, whose bindings each row replaces and the test puts back.
  g_inputMgr.InitializeControllers();
  CGameControllerDef* definition = g_inputMgr.GetCurrentControllerDefinition(0);
  ASSERT_NE(definition, nullptr);
  const CGameControllerDef saved = *definition;
  const Row rows[] = {
      {kAction, 0, 0, 0xC69700EE},                  // unbound: its own entry, the no-binding icon
      {kReload, 0, 0, 0xF1651C6F},                  // unbound: its own icon
      {0x12345678, 0, 0, 0xC69700EE},               // unknown and unbound
      {kAction, kActionKey, kRemoteB, 0x1BE8826F},  // through the key table
      {kAction, kActionKey, kNunchukC, 0x855D2461},
      {kCrouch, kCrouch, kNunchukZ, 0x20534658},    // value 8 of the crouch command itself
      {kCrouchCommand, kCrouch, kNunchukZ, 0xD78C27DD},
      {kAction, kActionKey, kRemoteMinus, 0xD8F9521C},  // value 0x10 outside play
      {kAction, kActionKey, kRemote2, 0x20534658},
      {kAction, kActionKey, kRemote1, 0xD8F9521C},      // a value without an icon
      {kAction, kActionKey, kStickX, 0x8DC62922},       // analog 0x0f
      {kAction, kActionKey, kStickY, 0x65C91D69},       // analog 0x10
  };
  for (const Row& row : rows) {
    definition->Reset();
    if (row.boundAction != 0) definition->AddBinding(row.boundAction, row.key, 0);
    EXPECT_EQ(hud::RichTextBox::LookupCommand(static_cast<int>(row.command)), row.icon)
        << std::hex << row.command << " " << row.key;
  }
  *definition = saved;
}

}  // namespace rich_text_box_lookup_test
