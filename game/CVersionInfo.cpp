/*
 * Reads the two-part version of the game data from an XML file. Init registers a pair of element
 * callbacks and runs the reader; the start callback writes each part through s_target, which
 * points at a temporary for the length of the read. The temporary replaces this object only when
 * the read succeeds.
 */
#include "game/CVersionInfo.h"

#include "core/NameCrc.h"
#include "core/Services.h"
#include "core/XmlParser.h"
#include "core/XmlReader.h"

namespace {

constexpr uint32_t kGameVersion = NameCrcIgnoringCase("GAME_VERSION");
constexpr uint32_t kMajorVersion = NameCrcIgnoringCase("MAJOR_VERSION");
constexpr uint32_t kMinorVersion = NameCrcIgnoringCase("MINOR_VERSION");
constexpr uint32_t kValue = NameCrcIgnoringCase("VALUE");

// The object being read; set only while CVersionInfo::Init parses.
CVersionInfo* s_target = nullptr;

// Clamps instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
int16_t ToVersionPart(int32_t value) {
  if (value < INT16_MIN) return INT16_MIN;
  if (value > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(value);
}

// Xml::GameVersionHandler: the two version elements inside the root element.
bool GameVersionStart(const Xml::Parser&, uint32_t elementCrc, const char*,
                      const char** attributes) {
  if (elementCrc == kGameVersion) return true;
  if (s_target == nullptr || (elementCrc != kMajorVersion && elementCrc != kMinorVersion)) {
    return false;
  }
  int32_t value = 0;
  // When the query yields no number, the element is still accepted and its part stays at its
  // earlier value.
  if (!Xml::Parser::AttQueryInt32(attributes, kValue, value)) return true;
  (elementCrc == kMajorVersion ? s_target->m_major : s_target->m_minor) = ToVersionPart(value);
  return true;
}

bool GameVersionEnd(const Xml::Parser&, uint32_t, const char*) { return true; }

}  // namespace

bool CVersionInfo::Init() {
  kestrel::core::g_services.xmlGameVersionHandler = {&GameVersionStart, &GameVersionEnd};
  Clear();
  CVersionInfo read;
  s_target = &read;
  const bool ok = Xml::FileReader(kPath);
  s_target = nullptr;
  if (ok) *this = read;
  return ok;
}
