// The reminders of a cold start, shown as the start-up shows them, wait for any input:
// a key of the host that works no part of the remote (an unbound key: `other-key` in
// an input file) ends the wait as a button does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/StartUp.h"
#include "platform/vi/VI.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "render/CScreen.h"
#include "tests/app/ProgramStartUp.h"

namespace start_up_reminders_test {
namespace {

namespace wpad = kestrel::wpad;

// An input file's start-up lines played by the retraces since the screen began (a
// reminder presents a frame a retrace): sK holds from the Kth retrace on.
class RetracedInputFile : public wpad::InputSource {
 public:
  explicit RetracedInputFile(const std::string& text) : m_file(Parse(text), 0), m_begin(VIGetRetraceCount()) {}
  wpad::RemoteSample Sample(int32_t channel, int64_t) override {
    return m_file.Sample(channel, wpad::StartUpFrame(VIGetRetraceCount() - m_begin));
  }

 private:
  static std::vector<wpad::InputChange> Parse(const std::string& text) {
    std::vector<wpad::InputChange> changes;
    std::string error;
    EXPECT_TRUE(wpad::ParseInputFile(text, "reminder input", &changes, &error)) << error;
    return changes;
  }
  wpad::InputFileSource m_file;
  uint32_t m_begin;
};

// The retraces a reminder stays on the screen with the input.
uint32_t RetracesShown(void (*reminder)(), const std::string& input) {
  kestrel::test::StartProgramOnDemoDisc();
  const bool clear = g_screen.GetClear();
  RetracedInputFile remote(input);
  wpad::SetChannelSource(0, &remote);
  const uint32_t begin = VIGetRetraceCount();
  reminder();
  const uint32_t shown = VIGetRetraceCount() - begin;
  wpad::SetChannelSource(0, wpad::IdleRemoteSource());
  g_screen.SetClear(clear);
  return shown;
}

// Each reminder fades in over 30 retraces and holds 60 before it waits (the wrist
// strap 840 retraces, the Nunchuk 240); a press at retrace 100 ends the wait, and the
// fade-out's 35 retraces follow.
TEST(StartUpReminders, AnUnboundKeyEndsTheWaitAsAButtonDoes) {
  const std::string button = "kestrel-input 1\ns100 0 buttons=A\ns103 0 buttons=none\n";
  const std::string unbound = "kestrel-input 1\ns100 0 other-key=yes\ns103 0 other-key=no\n";
  const std::string nothing = "kestrel-input 1\n";
  struct Case {
    const char* name;
    void (*reminder)();
    const std::string& input;
    uint32_t least, most;
  };
  const Case cases[] = {
      {"strap, button", WiiDisplayStrapReminderScreen, button, 135, 140},
      {"strap, unbound key", WiiDisplayStrapReminderScreen, unbound, 135, 140},
      {"Nunchuk, unbound key", WiiDisplayNunchukReminderScreen, unbound, 135, 140},
      {"Nunchuk, nothing", WiiDisplayNunchukReminderScreen, nothing, 30 + 60 + 240 + 35, 30 + 60 + 240 + 40},
  };
  for (const Case& c : cases) {
    const uint32_t shown = RetracesShown(c.reminder, c.input);
    EXPECT_GE(shown, c.least) << c.name;
    EXPECT_LE(shown, c.most) << c.name;
  }
}

}  // namespace
}  // namespace start_up_reminders_test
