// Arbitrary bytes as a music map (a copy of exactly the input's size): the engine checks
// it; a map it takes gets a music track on a back end that plays nothing, every event
// of the map is sent, and the action programs and the node walk run for ten seconds of
// task and timer passes on a clock that moves 10 ms a pass.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sound/MusicBackEnd.h"
#include "sound/MusicEngine.h"
#include "tests/support/SilentMusicTrack.h"
#include "sound/MusicMap.h"

namespace {

constexpr size_t kMostInput = 256u << 10;
constexpr uint32_t kFuzzTrack = 0x11000001u;

uint32_t g_fuzzNow = 0;
uint32_t MusicFuzzNow() { return g_fuzzNow; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMostInput) return 0;
  std::unique_ptr<uint8_t[]> image(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(image.get(), data, size);
  g_fuzzNow = 1000;
  Koru::SetClock(MusicFuzzNow);
  if (KORU_addmapfile(image.get(), static_cast<uint32_t>(size), "fuzz.mpf") != 0) {
    KORU_destroy(Koru::kMaskAll);
    return 0;
  }
  KORU_createstreamtrack(kFuzzTrack, "fuzz.str", 750);
  Koru::AttachBackEnd(kFuzzTrack, new kestrel::test::SilentMusicTrack(&g_fuzzNow, 2000));
  Koru::MusicMapView view;
  std::string error;
  Koru::MusicMapCheck(image.get(), static_cast<uint32_t>(size), &view, &error);
  for (int e = 0; e < view.eventCount; ++e) {
    const uint32_t at = view.EventOffset(e);
    if (at != 0) KORU_event(Koru::kMaskAll, 0x0F000000u | (view.U32(at + 12) >> 8));
  }
  KORU_control(Koru::kMaskAll, static_cast<int>(size & 127));
  for (int pass = 0; pass < 1000; ++pass) {
    g_fuzzNow += 10;
    if (pass % 5 == 0) Koru::ServiceTask();
    Koru::ServiceTimer();
  }
  KORU_destroy(Koru::kMaskAll);
  return 0;
}
