#pragma once
// SDL's subsystems are started and stopped from more than one host thread (the
// presenter's window, the audio output): every SDL_InitSubSystem and
// SDL_QuitSubSystem call is made holding this lock, as SDL's bookkeeping of them is
// not safe across threads.

#include <mutex>

namespace kestrel::host {

std::mutex& SdlSubsystemLock();

}  // namespace kestrel::host
