#pragma once
// The game data's version, read from "data/version.xml":
//
//   <GAME_VERSION>
//     <MAJOR_VERSION VALUE="1"/>
//     <MINOR_VERSION VALUE="2"/>
//   </GAME_VERSION>
//
// Main thread only.

#include <cstdint>

class CVersionInfo {
 public:
  static constexpr const char* kPath = "data/version.xml";

  // Installs the GAME_VERSION reader and reads the file into this object. A missing
  // or malformed file leaves the version at 0.0 (the XML layer names the file and
  // the fault); false then.
  bool Init();
  // major x 1000 + minor.
  int32_t GetVersionAsInt() const { return m_major * 1000 + m_minor; }
  void Clear() { m_major = m_minor = 0; }

  int16_t m_major = 0;
  int16_t m_minor = 0;
};
