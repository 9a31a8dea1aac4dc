/*
 * Plays a shape file as an animation and passes the current frame on to registered textures.
 * Update turns ticks into animation frames, AdvanceFrames moves and wraps the position and picks
 * the shape, and RebindTARs later hands that shape to the textures; m_frameChanged joins the two
 * halves and stays set until the rebind. Objects enter a global linked list when constructed and
 * leave it when destroyed. Neither the file nor the textures are owned, so both must outlive their
 * use here.
 */
#include "render/AnimShape.h"

#include <cmath>

#include "core/GameTicks.h"
#include "core/VOP.h"
#include "gfxlib/Model.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "platform/arena/ByteSwap.h"

AnimShape* AnimShape::ms_pShapes = nullptr;

namespace {

// The play parameters by animation id. No data adds to it, so every animation plays
// with the defaults.
AnimShape::InitParams LookUpInitParams(uint32_t) { return AnimShape::InitParams{}; }

int32_t ShapeCount(const void* file) { return int32_t(kestrel::LoadBE32(static_cast<const uint8_t*>(file) + 8)); }

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

// Shifts in four bits per character, so "1A2F" gives 0x1A2F, or 6703. Beyond eight digits the
// leading ones are shifted out.
uint32_t HexStrToInt(const char* text) {
  uint32_t value = 0;
  for (; *text != 0; ++text) value = value << 4 | uint32_t(Digit(*text));
  return value;
}

AnimShape::AnimShape(void* shapeFile) {
  Init(shapeFile);
  Link();
}

AnimShape::AnimShape(const AnimShape& other) {
  *this = other;
  Link();
}

// m_next is left alone, so an assigned object keeps its own place in the list. The self test
// matters because CopyTARs frees this object's array before it reads the other's.
AnimShape& AnimShape::operator=(const AnimShape& other) {
  if (this == &other) return *this;
  m_id = other.m_id;
  m_mode = other.m_mode;
  m_doubleFrame = other.m_doubleFrame;
  m_frameChanged = other.m_frameChanged;
  m_frameCount = other.m_frameCount;
  m_rate = other.m_rate;
  m_position = other.m_position;
  m_shown = other.m_shown;
  m_newFrame = other.m_newFrame;
  m_file = other.m_file;
  CopyTARs(other);
  return *this;
}

AnimShape::~AnimShape() {
  Unlink();
  if (m_doubleFrame) m_shown = m_newFrame = nullptr;
  VOP_free(m_tars);
}

void AnimShape::CopyTARs(const AnimShape& other) {
  VOP_free(m_tars);
  m_tars = nullptr;
  m_tarCount = m_tarCapacity = 0;
  for (int i = 0; i < other.m_tarCount; ++i) RegisterTAR(other.m_tars[i]);
}

void AnimShape::Link() {
  m_next = ms_pShapes;
  ms_pShapes = this;
}

void AnimShape::Unlink() {
  for (AnimShape** at = &ms_pShapes; *at != nullptr; at = &(*at)->m_next) {
    if (*at == this) {
      *at = m_next;
      return;
    }
  }
}

void AnimShape::Init(void* shapeFile) {
  m_file = shapeFile;
  char name[5] = {};
  SHAPE_name(shapeFile, 0, name);
  m_id = HexStrToInt(name);
  const InitParams params = LookUpInitParams(m_id);
  m_mode = params.mode;
  m_rate = params.rate;
  m_frameCount = ShapeCount(shapeFile);
  m_position = -1.0f;
  m_frameChanged = false;
  m_doubleFrame = false;
  m_shown = m_newFrame = nullptr;
  const void* first = SHAPE_fileshape(shapeFile, 0);
  // The top bit of the first shape's leading word marks a file whose last two shapes are not
  // counted as frames. With ten shapes, frames 0 to 7 play, m_newFrame starts on shape 8 and
  // m_shown on shape 9.
  if (first != nullptr && (kestrel::LoadBE32(first) & 0x80000000u) != 0) {
    m_doubleFrame = true;
    m_frameCount -= 2;
    m_shown = SHAPE_fileshape(shapeFile, m_frameCount + 1);
    m_newFrame = SHAPE_fileshape(shapeFile, m_frameCount);
  }
}

void AnimShape::Update(float ticks) { AdvanceFrames(ticks * m_rate * kSecondsPerTick); }

void AnimShape::AdvanceFrames(float frames) {
  // Without frames there is nothing to show or wrap over.
  if (m_frameCount <= 0) return;
  const float n = float(m_frameCount);
  const float previous = m_position;
  float p = m_position;
  switch (m_mode) {
    case 'L':
    case 'O':
    case 'P':
      p += frames;
      if (p < 0.0f) p = 0.0f;
      break;
    case 'l':
    case 'o':
    case 'p':
      p -= frames;
      if (p >= n) p = n - 1.0f;
      break;
    default:
      break;
  }
  // A step of many times the animation's length is brought within two lengths first,
  // so that the wrapping below ends after a few steps.
  if (!std::isfinite(p)) p = 0.0f;
  // With 8 frames a position of 100 becomes 4. Two lengths are a whole number of loops, so a
  // looping animation lands where plain wrapping would have put it.
  if (std::fabs(p) > 4.0f * n) p = std::fmod(p, 2.0f * n);
  while (p < 0.0f || p >= n) {
    if (m_mode == 'O' && p >= n) {
      p = n - 1.0f;
      m_mode = '-';
    } else if (m_mode == 'o' && p < 0.0f) {
      p = 0.0f;
      m_mode = '-';
    } else if (m_mode == 'L' && p >= n) {
      p -= n;
    } else if (m_mode == 'l' && p < 0.0f) {
      p += n;
    } else if (m_mode == 'P' && p >= n) {
      // Reflects the overshoot: with 8 frames, 8.5 becomes 6.5 and play turns backward.
      p = 2.0f * n - p - 1.0f;
      m_mode = 'p';
    } else if (m_mode == 'p' && p < 0.0f) {
      p = -p;
      m_mode = 'P';
    } else {
      p = std::fmin(std::fmax(p, 0.0f), n - 1.0f);
    }
  }
  // The second test covers a start between -1 and 0: -0.5 and 0.3 both truncate to zero, yet frame
  // 0 still has to be picked.
  if (std::trunc(p) != std::trunc(previous) || previous < 0.0f) {
    m_frameChanged = true;
    m_newFrame = SHAPE_fileshape(m_file, int(p));
  }
  m_position = p;
}

void AnimShape::RebindTARs() {
  if (!m_frameChanged) return;
  m_frameChanged = false;
  const void* shown = m_shown;
  m_shown = m_newFrame;
  m_newFrame = shown;
  for (int i = 0; i < m_tarCount; ++i) m_tars[i]->SwapShape(m_shown);
}

// The capacity grows 1, 2, 4, 8, and the old array is freed after the new one is filled, so a
// failed allocation keeps the registrations. Duplicates are not filtered: a texture registered
// twice needs two UnRegisterTAR calls.
bool AnimShape::RegisterTAR(ZQGL::TAR* texture) {
  if (m_tarCount == m_tarCapacity) {
    const int capacity = m_tarCapacity == 0 ? 1 : 2 * m_tarCapacity;
    auto** grown = static_cast<ZQGL::TAR**>(VOP_alloc("AnimShape::TARs", capacity * int(sizeof(ZQGL::TAR*)), 0));
    if (grown == nullptr) return false;
    for (int i = 0; i < m_tarCount; ++i) grown[i] = m_tars[i];
    VOP_free(m_tars);
    m_tars = grown;
    m_tarCapacity = capacity;
  }
  m_tars[m_tarCount++] = texture;
  return true;
}

// Must run before the texture is destroyed, since RebindTARs calls through each stored pointer.
void AnimShape::UnRegisterTAR(ZQGL::TAR* texture) {
  for (int i = 0; i < m_tarCount; ++i) {
    if (m_tars[i] != texture) continue;
    for (int k = i + 1; k < m_tarCount; ++k) m_tars[k - 1] = m_tars[k];
    --m_tarCount;
    return;
  }
}

void AnimShape::GetName(char (&name)[5]) const {
  name[0] = name[1] = name[2] = name[3] = name[4] = 0;
  if (m_file != nullptr) SHAPE_name(m_file, 0, name);
}

void AnimShape::RegisterModelTARs(const ZQGL::Model& model) {
  char name[5];
  GetName(name);
  const ZQGL::TARList list = model.GetTARList(name);
  for (int32_t i = 0; i < list.count; ++i)
    if (ZQGL::TAR* texture = list.At(i)) RegisterTAR(texture);
}

void AnimShape::UnRegisterModelTARs(const ZQGL::Model& model) {
  char name[5];
  GetName(name);
  const ZQGL::TARList list = model.GetTARList(name);
  for (int32_t i = 0; i < list.count; ++i)
    if (ZQGL::TAR* texture = list.At(i)) UnRegisterTAR(texture);
}
