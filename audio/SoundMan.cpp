#include "audio/SoundMan.h"

namespace Vantor {

SoundMan* SoundMan::Instance() {
  static constinit SoundMan s_manager;
  return &s_manager;
}

void SoundMan::Update(float) {}

}  // namespace Vantor
