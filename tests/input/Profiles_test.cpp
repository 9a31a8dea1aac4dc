// Control-scheme profiles: "Joystick Deluxe" applied to a port remaps the remote's
// buttons to the game's actions; the definitions the input manager builds from it.

#include <gtest/gtest.h>

#include <cstring>

#include "input/CControllerConfigProfile.h"
#include "input/ControlEvents.h"
#include "tests/input/InputFixture.h"

namespace {

using kestrel::test::InputTest;

// SetUp initialises the controllers, connects a remote to port 0 and then applies scheme 0 to that
// port, so the tests on this fixture start with "Joystick Deluxe" active. They press buttons
// through source.remotes, or look directly at the definition, event table and keymap that the
// scheme produced.
class ProfileTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    g_inputMgr.InitializeControllers();
    Connect({0});
    g_inputMgr.SetGameControllerConfiguration(0, 0);
  }
};

TEST_F(ProfileTest, JoystickDeluxeRemapsEachButtonToItsAction) {
  // Addresses are compared: the port refers to the profile object itself, not to a copy.
  EXPECT_EQ(gControllerProfiles[0], CControllerConfigProfile::GetProfile(0));
  struct Case {
    uint16_t button;
    uint16_t event;
  };
  const Case cases[] = {{WPAD_BUTTON_A, 17},    {WPAD_BUTTON_B, 15},     {WPAD_BUTTON_C, 10},
                        {WPAD_BUTTON_Z, 11},    {WPAD_BUTTON_2, 16},     {WPAD_BUTTON_1, 23},
                        {WPAD_BUTTON_MINUS, 12}, {WPAD_BUTTON_LEFT, 20}, {WPAD_BUTTON_DOWN, 24},
                        {WPAD_BUTTON_UP, 8},    {WPAD_BUTTON_RIGHT, 27}};
  for (const Case& c : cases) {
    // A frame with no button down comes before each press, so every case is a fresh transition.
    // Event 12, driven by MINUS, has a press-edge entry in the event table and depends on that.
    source.remotes[0].buttons = 0;
    Frames(1);
    source.remotes[0].buttons = c.button;
    Frames(1);
    EXPECT_EQ(Value(0, c.event), 1) << "button " << c.button << " drives event " << c.event;
  }
}

TEST_F(ProfileTest, TheDefinitionHoldsABindingPerControlAndItsKeys) {
  const CGameControllerDef* definition = g_inputMgr.GetCurrentControllerDefinition(0);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->nameId, 0xbc6cd686u);
  EXPECT_EQ(definition->bindingCount, 24u);
  EXPECT_TRUE(definition->hasAction19Key);
  // LookupKey goes from an action to its button and GetKeyAction from a key to its action, so both
  // directions of the binding are covered.
  EXPECT_EQ(definition->LookupKey(0x4e7ac4fe), 0x2) << "shoot is B";
  EXPECT_EQ(definition->LookupXDDKeyCRC(0x98cf0d72), 0x106c8c3au) << "movement is the stick's vertical axis";
  EXPECT_EQ(definition->GetKeyAction(0x92a500ab), 0x7b826e7eu) << "A aims";
  // An id without a binding gives -1, which stays distinct from a button mask.
  EXPECT_EQ(definition->LookupKey(0x12345678), -1);
  EXPECT_TRUE(definition->IsEventValidInMode(6, 1));
  EXPECT_FALSE(definition->IsEventValidInMode(6, 2));
  EXPECT_TRUE(definition->IsEventValidInMode(6, 0));
  EXPECT_EQ(g_inputMgr.DefaultGetValue(0, 17, 6, 2), 0) << "an event not valid in the mode reads 0";
  const EVENT_ENTRY* table = g_inputMgr.GetDeviceManager().GetEventTable(0);
  EXPECT_EQ(table[4].type, 0x05) << "an analog axis";
  EXPECT_EQ(table[12].type, kEventPressEdge);
  EXPECT_EQ(table[86].type, 0);
  EXPECT_EQ(table[0].type, 0) << "the empty rows address event 0: the last row's type";
}

TEST_F(ProfileTest, ActivatingAProfileRebindsTheSharedKeymapsFixedEvents) {
  // Scans the keymap in order and returns the key of the first pair for the event, or kKeymapEnd
  // when there is none.
  const auto keyOf = [](uint16_t event) {
    for (const KEYMAP& pair : g_keymap) {
      if (pair.event == event) return pair.key;
    }
    return kKeymapEnd;
  };
  EXPECT_EQ(keyOf(34), 0x0040);
  EXPECT_EQ(keyOf(37), 0x000c);
  EXPECT_EQ(keyOf(40), 0x2000);
  // Activate is called on the profile directly, not through the input manager. Event 34 moves from
  // key 0x0040 to 0x0004.
  g_profileJoystick.Activate(0);
  EXPECT_EQ(keyOf(34), 0x0004);
  EXPECT_STREQ(g_profileGunApparatus.GetProfileName(), "Gun Apparatus");
  EXPECT_TRUE(g_profileGunApparatus.GetIsGunConfig());
  EXPECT_EQ(g_profileGunApparatus.GetControlScheme(), 1);
  EXPECT_EQ(g_profileFreegunDeluxe.GetCustomizableSlot(), -1);
}

TEST_F(ProfileTest, ASchemeWithoutADefinitionChangesNothing) {
  // A copy by value, so a later write to g_keymap shows up as a difference in the byte comparison.
  const KeymapTable before = g_keymap;
  g_inputMgr.SetGameControllerConfiguration(5, 0);  // a saved custom scheme
  EXPECT_EQ(std::memcmp(before.data(), g_keymap.data(), sizeof before), 0);
  EXPECT_EQ(g_inputMgr.GetCurrentControllerDefinition(0)->slot, 0);
  source.remotes[0].buttons = WPAD_BUTTON_B;
  Frames(1);
  EXPECT_EQ(Value(0, 15), 1) << "B still shoots";
}

// Plain TEST cases from here on: the profile tables are read without the fixture's controller
// setup.
TEST(Profiles, OnlyJoystickDeluxeIsReachable) {
  EXPECT_EQ(CControllerConfigProfile::GetNumProfiles(), 1);
  EXPECT_STREQ(CControllerConfigProfile::GetProfile(0)->GetProfileName(), "Joystick Deluxe");
  EXPECT_EQ(CControllerConfigProfile::GetProfile(1), nullptr);
  // The count is 0 although slots 0 and 1 still return a profile, so it does not tell which
  // indices GetCustomProfile accepts. Null starts at index 2.
  EXPECT_EQ(CControllerConfigProfile::GetNumCustomProfiles(), 0);
  EXPECT_EQ(CControllerConfigProfile::GetCustomProfile(0), &g_profileCustomNormal);
  EXPECT_EQ(CControllerConfigProfile::GetCustomProfile(1)->GetCustomizableSlot(), 1);
  EXPECT_EQ(CControllerConfigProfile::GetCustomProfile(2), nullptr);
}

TEST(Profiles, ACustomProfileTakesOnlyButtonsFromTheSavedArray) {
  // Without settings the template stands.
  SButtonRemap remap[kNumControlEvents];
  g_profileCustomNormal.BuildRemap(remap);
  // The template alone gives entry 13 the key code 0x10, while entry 4 has none and reads 0.
  EXPECT_EQ(remap[13].keyCode, 0x10u);
  EXPECT_EQ(remap[4].keyCode, 0u);
}

}  // namespace
