/*
 * Reads, replays and writes remote input as lines of text. LoadInputFile and ParseInputFile turn
 * each line into an InputChange that marks which fields it gives, with frames in rising order.
 * InputFileSource applies these changes one after another to a state for each remote as the
 * sampled frame advances, and keeps clock and seed lines apart. InputRecorder goes the other way:
 * it compares each sample with the last one written and writes the difference. Both sides begin
 * from InputStartState and share the name tables, so a change to the format has to be made in the
 * parser and the Format functions together.
 */
#include "platform/wpad/InputFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/host/HostFile.h"
#include "platform/host/MessageText.h"
#include "platform/wpad/TextLines.h"

namespace kestrel::wpad {
namespace {

constexpr size_t kMaxInputFileBytes = size_t{64} << 20;
// InputFileHeader spells this text a second time for the recorder; if the two differ,
// ParseInputFile refuses the program's own recordings.
constexpr std::string_view kHeader = "kestrel-input 1";
constexpr int64_t kLastFrame = int64_t{1} << 62;
constexpr int32_t kAccelLimit = 512;
constexpr int64_t kMostMouseCounts = 10000;

struct NamedButton {
  const char* name;
  uint16_t bit;  // 0: the Classic Controller's HOME
};
// Used both ways: ParseButtons looks names up, and ButtonsText writes the held ones in this order,
// so B pressed before A is still written "A+B".
constexpr std::array<NamedButton, 14> kNamedButtons = {{{"A", WPAD_BUTTON_A},
                                                   {"B", WPAD_BUTTON_B},
                                                   {"1", WPAD_BUTTON_1},
                                                   {"2", WPAD_BUTTON_2},
                                                   {"minus", WPAD_BUTTON_MINUS},
                                                   {"plus", WPAD_BUTTON_PLUS},
                                                   {"home", WPAD_BUTTON_HOME},
                                                   {"up", WPAD_BUTTON_UP},
                                                   {"down", WPAD_BUTTON_DOWN},
                                                   {"left", WPAD_BUTTON_LEFT},
                                                   {"right", WPAD_BUTTON_RIGHT},
                                                   {"C", WPAD_BUTTON_C},
                                                   {"Z", WPAD_BUTTON_Z},
                                                   {"classic-home", 0}}};

struct NamedExtension {
  const char* name;
  Extension extension;
};
constexpr std::array<NamedExtension, 3> kExtensions = {
    {{"nunchuk", Extension::Nunchuk}, {"classic", Extension::Classic}, {"none", Extension::None}}};

// The whole text has to be a number: "12x" fails because rest stops short of end, and from_chars
// takes neither a plus sign nor leading blanks. *value is also written when the number is out of
// range, so callers must heed the result.
bool ParseInteger(std::string_view text, int64_t low, int64_t high, int64_t* value) {
  const char* end = text.data() + text.size();
  const auto [rest, status] = std::from_chars(text.data(), end, *value);
  return !text.empty() && status == std::errc() && rest == end && *value >= low && *value <= high;
}

// "X,Y" or "X,Y,Z" within [low, high].
template <size_t N>
bool ParseNumbers(std::string_view text, int64_t low, int64_t high, std::array<int64_t, N>* values) {
  for (size_t i = 0; i < N; ++i) {
    // Each number but the last ends at a comma, and the last takes all that remains. "1,2,3" read
    // as two numbers therefore fails on "2,3", and "1" fails for want of a comma.
    const size_t comma = i + 1 < N ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return false;
    if (!ParseInteger(Trim(text.substr(0, comma)), low, high, &(*values)[i])) return false;
    text = comma < text.size() ? text.substr(comma + 1) : std::string_view{};
  }
  return true;
}

bool ParseButtons(std::string_view text, RemoteSample* values) {
  values->buttons = 0;
  values->classicHome = false;
  // Only the whole value may be "none"; "A+none" fails because the table has no such button.
  if (text == "none") return true;
  while (!text.empty()) {
    const size_t plus = text.find('+');
    const std::string_view name = text.substr(0, plus);
    bool found = false;
    for (const NamedButton& button : kNamedButtons) {
      if (name != button.name) continue;
      found = true;
      if (button.bit == 0) values->classicHome = true;
      else values->buttons = static_cast<uint16_t>(values->buttons | button.bit);
    }
    if (!found) return false;
    if (plus == std::string_view::npos) break;
    text = text.substr(plus + 1);
    // Refuses a trailing plus: without this "A+" would end the loop and pass as "A".
    if (text.empty()) return false;
  }
  return true;
}

Acceleration ToAcceleration(const std::array<int64_t, 3>& v) {
  return Acceleration{static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1]), static_cast<int16_t>(v[2])};
}

// One FIELD=VALUE of a change; what is wrong in *why when it cannot be read.
bool ParseField(std::string_view field, InputChange* change, std::string* why) {
  const size_t equals = field.find('=');
  if (equals == std::string_view::npos) {
    *why = host::QuoteForMessage(field) + " is not FIELD=VALUE";
    return false;
  }
  const std::string_view name = field.substr(0, equals);
  const std::string_view value = field.substr(equals + 1);
  if (value.empty()) {
    *why = host::QuoteForMessage(name) + " has no value (FIELD=VALUE)";
    return false;
  }
  RemoteSample& v = change->values;
  uint16_t bit = 0;
  bool good = false;
  if (name == "connected") {
    bit = kFieldConnected;
    good = value == "yes" || value == "no";
    v.connected = value == "yes";
  } else if (name == "extension") {
    bit = kFieldExtension;
    for (const NamedExtension& named : kExtensions) {
      if (value == named.name) {
        v.extension = named.extension;
        good = true;
      }
    }
  } else if (name == "buttons") {
    bit = kFieldButtons;
    good = ParseButtons(value, &v);
  } else if (name == "stick") {
    bit = kFieldStick;
    std::array<int64_t, 2> xy{};
    good = ParseNumbers(value, -128, 127, &xy);
    // The casts also run when ParseNumbers failed, on zeros or on numbers that may be out of
    // range. That does no harm, because !good below refuses the line and ParseInputFile then hands
    // out none of its changes.
    v.stickX = static_cast<int8_t>(xy[0]);
    v.stickY = static_cast<int8_t>(xy[1]);
  } else if (name == "pointer") {
    bit = kFieldPointer;
    if (value == "none") {
      v.pointer = PointerAim{false, 0, 0};
      good = true;
    } else {
      std::array<int64_t, 2> xy{};
      // Both numbers are checked against the width here, so y needs its own, separate check
      // against the height.
      good = ParseNumbers(value, 0, kAimWidth - 1, &xy) && xy[1] < kAimHeight;
      v.pointer = PointerAim{true, static_cast<int16_t>(xy[0]), static_cast<int16_t>(xy[1])};
    }
  } else if (name == "accel" || name == "nunchuk-accel") {
    bit = name == "accel" ? kFieldAccel : kFieldNunchukAccel;
    std::array<int64_t, 3> xyz{};
    good = ParseNumbers(value, -kAccelLimit, kAccelLimit - 1, &xyz);
    (name == "accel" ? v.remote : v.nunchuk) = ToAcceleration(xyz);
  } else if (name == "mouse") {
    bit = kFieldMouse;
    std::array<int64_t, 2> xy{};
    good = ParseNumbers(value, -kMostMouseCounts, kMostMouseCounts, &xy);
    // Mouse counts are a motion, not a state that lasts, so they stay outside `values`:
    // ApplyChange passes them over and Sample feeds them to the remote's look. The limit of 10000
    // fits 16 bits.
    change->mouseX = static_cast<int16_t>(xy[0]);
    change->mouseY = static_cast<int16_t>(xy[1]);
  } else if (name == "other-key") {
    bit = kFieldOtherKey;
    good = value == "yes" || value == "no";
    v.otherKey = value == "yes";
  } else {
    *why = "no field is named " + host::QuoteForMessage(name);
    return false;
  }
  if (!good) {
    *why = "bad value for " + std::string(name) + ": " + host::QuoteForMessage(value);
    return false;
  }
  if (change->fields & bit) {
    *why = std::string(name) + " is given twice";
    return false;
  }
  // The bits tell a field that was given from one left out: "connected=no" and no connected field
  // both leave v.connected at no or its default, and ApplyChange copies only the first.
  change->fields = static_cast<uint16_t>(change->fields | bit);
  return true;
}

// Splits a line at blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!(line = Trim(line)).empty()) {
    size_t end = line.find_first_of(" \t");
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(0, end));
    line = line.substr(end);
  }
  return words;
}

// N, a frame of play, or sK, the start-up's Kth frame.
bool ParseFrame(std::string_view text, int64_t* frame) {
  // Start-up frames become negative numbers, so they sort below frames of play: "s5" is 5 - 2^40 =
  // -1099511627771. A plain negative number is refused, which leaves the s form as the one way to
  // name them.
  if (!text.empty() && text[0] == 's') {
    int64_t presented = 0;
    if (!ParseInteger(text.substr(1), 0, kStartUpFrames - 1, &presented)) return false;
    *frame = StartUpFrame(presented);
    return true;
  }
  return ParseInteger(text, 0, kLastFrame, frame);
}

// FRAME clock retraces=N
bool ParseClockLine(const std::vector<std::string_view>& words, InputChange* change, std::string* why) {
  constexpr std::string_view kField = "retraces=";
  int64_t retraces = 0;
  // The order of the tests matters: words[2] exists only once the count is 3, and cutting off the
  // prefix is in range only once it has matched.
  if (words.size() != 3 || words[2].substr(0, kField.size()) != kField ||
      !ParseInteger(words[2].substr(kField.size()), 1, kMostRetracesAFrame, &retraces)) {
    *why = "a clock line is FRAME clock retraces=N, with N 1 to " + std::to_string(kMostRetracesAFrame);
    return false;
  }
  // A marker in place of a remote's number. The InputFileSource constructor sorts on it, since
  // Sample uses `remote` as an index for the lines that are left.
  change->remote = kClockLine;
  change->retraces = static_cast<int32_t>(retraces);
  return true;
}

// FRAME seed value=N
bool ParseSeedLine(const std::vector<std::string_view>& words, InputChange* change, std::string* why) {
  constexpr std::string_view kField = "value=";
  int64_t seed = 0;
  if (words.size() != 3 || words[2].substr(0, kField.size()) != kField ||
      !ParseInteger(words[2].substr(kField.size()), 0, UINT32_MAX, &seed)) {
    *why = "a seed line is FRAME seed value=N, with N 0 to 4294967295";
    return false;
  }
  change->remote = kSeedLine;
  change->seed = static_cast<uint32_t>(seed);
  return true;
}

bool ParseChange(std::string_view line, int64_t previousFrame, InputChange* change, std::string* why) {
  // The line must hold at least one word, as words[0] is read unchecked.
  const std::vector<std::string_view> words = Words(line);
  int64_t number = 0;
  if (!ParseFrame(words[0], &number)) {
    *why = host::QuoteForMessage(words[0]) + " is not a frame number";
    return false;
  }
  // Equal frames are allowed, so several remotes can change in one frame. Falling ones are refused
  // because Sample's forward walk and the binary search in Retraces need sorted lines.
  if (number < previousFrame) {
    *why = "frame " + FrameText(number) + " comes after frame " + FrameText(previousFrame);
    return false;
  }
  change->frame = number;
  if (words.size() >= 2 && words[1] == "clock") return ParseClockLine(words, change, why);
  if (words.size() >= 2 && words[1] == "seed") return ParseSeedLine(words, change, why);
  // Reuses `number`, whose frame value is already stored in change->frame.
  if (words.size() < 2 || !ParseInteger(words[1], 0, kInputRemotes - 1, &number)) {
    *why = "a change is FRAME REMOTE FIELD=VALUE..., with a remote 0 to 3";
    return false;
  }
  change->remote = static_cast<int32_t>(number);
  for (size_t i = 2; i < words.size(); ++i) {
    if (!ParseField(words[i], change, why)) return false;
  }
  return true;
}

std::string ButtonsText(const RemoteSample& s) {
  std::string text;
  for (const NamedButton& button : kNamedButtons) {
    const bool held = button.bit == 0 ? s.classicHome : (s.buttons & button.bit) != 0;
    if (!held) continue;
    if (!text.empty()) text += '+';
    text += button.name;
  }
  return text.empty() ? "none" : text;
}

std::string AccelerationText(const Acceleration& a) {
  return std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.z);
}

const char* ExtensionText(Extension extension) {
  for (const NamedExtension& named : kExtensions) {
    if (named.extension == extension) return named.name;
  }
  return "none";
}

}  // namespace

RemoteSample InputStartState(int32_t remote) {
  RemoteSample state;
  state.connected = remote == 0;
  return state;
}

// Overwrites just the fields the change gives, so the others keep what earlier changes set. The
// buttons field carries the Classic Controller's HOME as well and replaces both.
void ApplyChange(const InputChange& change, RemoteSample* state) {
  const RemoteSample& v = change.values;
  if (change.fields & kFieldConnected) state->connected = v.connected;
  if (change.fields & kFieldExtension) state->extension = v.extension;
  if (change.fields & kFieldButtons) {
    state->buttons = v.buttons;
    state->classicHome = v.classicHome;
  }
  if (change.fields & kFieldStick) {
    state->stickX = v.stickX;
    state->stickY = v.stickY;
  }
  if (change.fields & kFieldPointer) state->pointer = v.pointer;
  if (change.fields & kFieldAccel) state->remote = v.remote;
  if (change.fields & kFieldNunchukAccel) state->nunchuk = v.nunchuk;
  if (change.fields & kFieldOtherKey) state->otherKey = v.otherKey;
}

bool ParseInputFile(const std::string& text, const std::string& name, std::vector<InputChange>* changes,
                    std::string* error) {
  std::vector<InputChange> parsed;
  TextLines lines(text);
  std::string_view line;
  bool headerSeen = false;
  // The lowest frame a line can name, so the first change may lie in the start-up.
  int64_t previousFrame = StartUpFrame(0);
  while (lines.Next(&line)) {
    if (line.find('\0') != std::string_view::npos) {
      *error = lines.Where(name) + "the line holds a NUL byte";
      return false;
    }
    line = StripComment(line);
    if (line.empty()) continue;
    if (!headerSeen) {
      if (line != kHeader) {
        *error = lines.Where(name) + "not an input file: its first line must be \"" + std::string(kHeader) + "\"";
        return false;
      }
      headerSeen = true;
      continue;
    }
    InputChange change;
    std::string why;
    if (!ParseChange(line, previousFrame, &change, &why)) {
      *error = lines.Where(name) + why;
      return false;
    }
    previousFrame = change.frame;
    parsed.push_back(change);
  }
  if (!headerSeen) {
    *error = name + ":1: not an input file: it is empty (its first line must be \"" + std::string(kHeader) + "\")";
    return false;
  }
  *changes = std::move(parsed);
  return true;
}

bool LoadInputFile(const std::string& path, std::vector<InputChange>* changes, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!host::ReadRegularFile(path.c_str(), false, kMaxInputFileBytes, &bytes, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return ParseInputFile(std::string(bytes.begin(), bytes.end()), path, changes, error);
}

std::string FrameText(int64_t frame) {
  return IsStartUpFrame(frame) ? "s" + std::to_string(PresentedStartUpFrame(frame)) : std::to_string(frame);
}

const char* InputFileHeader() { return "kestrel-input 1"; }

std::string FormatClockLine(int64_t frame, int32_t retraces) {
  return FrameText(frame) + " clock retraces=" + std::to_string(retraces);
}

std::string FormatSeedLine(int64_t frame, uint32_t seed) {
  return FrameText(frame) + " seed value=" + std::to_string(seed);
}

// Writes the fields in which the samples differ, in the form ParseField reads: if `after` only
// adds button A for remote 0 at frame 120, the line is "120 0 buttons=A". Equal samples give an
// empty string, which Observe takes as nothing to write. There is no mouse field: a mouse motion
// shows up as the pointer positions it led to.
std::string FormatChange(int64_t frame, int32_t remote, const RemoteSample& before, const RemoteSample& after) {
  std::string fields;
  const auto add = [&fields](const std::string& field) { fields += " " + field; };
  if (after.connected != before.connected) add(std::string("connected=") + (after.connected ? "yes" : "no"));
  if (after.extension != before.extension) add(std::string("extension=") + ExtensionText(after.extension));
  if (after.buttons != before.buttons || after.classicHome != before.classicHome) add("buttons=" + ButtonsText(after));
  if (after.stickX != before.stickX || after.stickY != before.stickY) {
    add("stick=" + std::to_string(after.stickX) + "," + std::to_string(after.stickY));
  }
  if (!(after.pointer == before.pointer)) {
    add(after.pointer.onScreen ? "pointer=" + std::to_string(after.pointer.x) + "," + std::to_string(after.pointer.y)
                               : std::string("pointer=none"));
  }
  if (!(after.remote == before.remote)) add("accel=" + AccelerationText(after.remote));
  if (!(after.nunchuk == before.nunchuk)) add("nunchuk-accel=" + AccelerationText(after.nunchuk));
  if (after.otherKey != before.otherKey) add(std::string("other-key=") + (after.otherKey ? "yes" : "no"));
  if (fields.empty()) return {};
  return FrameText(frame) + " " + std::to_string(remote) + fields;
}

InputFileSource::InputFileSource(std::vector<InputChange> changes, int32_t playedRemote)
    : m_playedRemote(playedRemote) {
  // Both lists keep the order of the file, so they stay sorted by frame. With several seed lines
  // the last one counts.
  for (InputChange& change : changes) {
    if (change.remote == kSeedLine) {
      m_hasSeed = true;
      m_seed = change.seed;
    } else {
      (change.remote == kClockLine ? m_clock : m_changes).push_back(change);
    }
  }
  Rewind();
}

int32_t InputFileSource::Retraces(int64_t frame) const {
  // Finds the first clock line later than the frame; the one before it is in force. With lines at
  // frame 0 for 2 retraces and frame 100 for 1, frame 99 gives 2 and frame 100 gives 1. A frame
  // before the first line gives 0.
  const auto after = std::upper_bound(m_clock.begin(), m_clock.end(), frame,
                                      [](int64_t f, const InputChange& line) { return f < line.frame; });
  return after == m_clock.begin() ? 0 : std::prev(after)->retraces;
}

bool InputFileSource::Seed(uint32_t* seed) const {
  // Without a seed line *seed is left as it was, which RandomSeed relies on.
  if (m_hasSeed) *seed = m_seed;
  return m_hasSeed;
}

void InputFileSource::Rewind() {
  m_next = 0;
  for (int32_t remote = 0; remote < kInputRemotes; ++remote) {
    m_mouseLooks[remote] = false;
    m_looks[remote].Reset();
  }
  m_frame = StartUpFrame(0);
  for (int32_t remote = 0; remote < kInputRemotes; ++remote) m_states[remote] = InputStartState(remote);
}

RemoteSample InputFileSource::Sample(int32_t channel, int64_t frame) {
  if (channel < 0 || channel >= kInputRemotes) return RemoteSample{};
  // The channel asked for is kept for Aim before the played remote replaces it: a file that plays
  // remote 0 on channel 2 reads state 0 but aims for channel 2.
  const int32_t lookChannel = channel;
  if (m_playedRemote >= 0 && m_playedRemote < kInputRemotes) channel = m_playedRemote;
  // Changes cannot be undone, so an earlier frame means playing again from the start state.
  if (frame < m_frame) Rewind();
  m_frame = frame;
  // The position in the list is shared by all remotes: the first channel sampled in a frame
  // applies every remote's changes, and the others then just read their states. Skipped frames are
  // caught up, so going from frame 9 to 15 applies changes at 10 and 12 in order.
  while (m_next < m_changes.size() && m_changes[m_next].frame <= frame) {
    const InputChange& change = m_changes[m_next++];
    ApplyChange(change, &m_states[change.remote]);
    if (change.fields & kFieldMouse) {
      m_mouseLooks[change.remote] = true;
      m_looks[change.remote].Move(change.mouseX, change.mouseY);
    }
  }
  RemoteSample sample = m_states[channel];
  if (m_mouseLooks[channel]) {
    // Once a remote has had a mouse field its look gives the pointer, and the file's pointer stays
    // when Aim returns nothing. The default sensitivity is used, not the key map's, so a user's
    // setting does not alter a replay.
    sample.pointer = m_looks[channel].Aim(lookChannel, frame, host::kDefaultMouseSensitivity).value_or(sample.pointer);
  }
  return sample;
}

InputRecorder::~InputRecorder() { Close(); }

bool InputRecorder::Open(const std::string& path, std::string* error) {
  Close();
  m_file = std::fopen(path.c_str(), "w");
  if (m_file == nullptr) {
    *error = path + ": cannot be created for the recording (" + std::strerror(errno) + ")";
    return false;
  }
  m_path = path;
  // Must match the states InputFileSource rewinds to, as the recording leaves out whatever equals
  // them.
  for (int32_t remote = 0; remote < kInputRemotes; ++remote) m_written[remote] = InputStartState(remote);
  // Below the least value ObserveRetraces can hold after its clamp, so the first frame's retraces
  // are written.
  m_writtenRetraces = 0;
  const std::string header =
      std::string(InputFileHeader()) + "\n# Recorded by kestrel --record: FRAME REMOTE FIELD=VALUE ...\n";
  // Goes through Write, not WriteLine: a failure here is returned to the caller to refuse the run,
  // without calling m_onFailure.
  if (!Write(header)) {
    *error = m_failure;
    Close();
    return false;
  }
  return true;
}

bool InputRecorder::Write(const std::string& text) {
  // The flush makes a write error show at the line that caused it, and hands each line to the
  // system at once. errno is cleared first so that an old error is not reported; if the library
  // sets none, EIO stands in.
  errno = 0;
  const bool written = std::fputs(text.c_str(), m_file) >= 0 && std::fflush(m_file) == 0;
  if (!written) m_failure = m_path + ": the recording cannot be written (" + std::strerror(errno != 0 ? errno : EIO) + ")";
  return written;
}

void InputRecorder::Close() {
  if (m_file != nullptr) std::fclose(m_file);
  // Null marks the recorder as closed: a second Close does nothing and the Observe functions
  // return early.
  m_file = nullptr;
}

void InputRecorder::Observe(int32_t channel, int64_t frame, const RemoteSample& sample) {
  if (m_file == nullptr || channel < 0 || channel >= kInputRemotes) return;
  // One line a change, not one a frame: A held from frame 5 to 9 on channel 0, with nothing else
  // changing, gives "5 0 buttons=A" and "10 0 buttons=none".
  const std::string line = FormatChange(frame, channel, m_written[channel], sample);
  if (line.empty()) return;
  m_written[channel] = sample;
  WriteLine(line);
}

void InputRecorder::ObserveRetraces(int64_t frame, int32_t retraces) {
  // Clamped to the range ParseClockLine accepts, so that the recording can be read back, and
  // before the comparison, so that 0 and 1 count as the same.
  retraces = std::clamp(retraces, 1, kMostRetracesAFrame);
  if (m_file == nullptr || retraces == m_writtenRetraces) return;
  m_writtenRetraces = retraces;
  WriteLine(FormatClockLine(frame, retraces));
}

void InputRecorder::ObserveSeed(int64_t frame, uint32_t seed) {
  if (m_file != nullptr) WriteLine(FormatSeedLine(frame, seed));
}

void InputRecorder::WriteLine(const std::string& line) {
  if (Write(line + "\n")) return;
  // Closed before the handler is told, because the handler may end the process. m_failure outlives
  // the Close, and later samples find no file and are dropped.
  Close();
  if (m_onFailure != nullptr) m_onFailure(m_failure);
}

}  // namespace kestrel::wpad
