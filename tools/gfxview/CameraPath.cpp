/*
 * Turns camera path text into a list of stops and blends between two stops. ReadCameraPath loads a
 * file of bounded size and hands its text to ParseCameraPath, which strips comments and passes
 * each remaining line to ParseStop. A failure travels up as false: ParseStop says what is wrong
 * with the line, and ParseCameraPath puts the file name and line number in front.
 */
#include "tools/gfxview/CameraPath.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "tools/writers/SourceText.h"

namespace gfxview {

namespace {

constexpr float kPositionLimit = 100000.0f;
constexpr float kAngleLimit = 3600.0f;
constexpr std::streamsize kMaxFileBytes = 1 << 20;

// One number of a stop: the whole word must be a finite number within the limit.
bool ReadNumber(const std::string& word, float limit, float* value) {
  float number = 0.0f;
  if (!kestrel::tools::ParseFloat(word, number) || std::fabs(number) > limit) return false;
  *value = number;
  return true;
}

bool ParseStop(const std::string& line, CameraStop* stop, std::string* what) {
  std::istringstream words(line);
  std::vector<std::string> values;
  for (std::string word; words >> word;) values.push_back(word);
  if (values.size() < 4 || values.size() > 5) {
    *what = "wants x y z heading [pitch]";
    return false;
  }
  // Same order as the words on the line. With four words the pitch is not touched and keeps its
  // default of 0.
  float* fields[] = {&stop->x, &stop->y, &stop->z, &stop->heading, &stop->pitch};
  for (size_t index = 0; index < values.size(); ++index) {
    const float limit = index < 3 ? kPositionLimit : kAngleLimit;
    if (!ReadNumber(values[index], limit, fields[index])) {
      *what = "\"" + values[index] + "\" is not a number within +-" + std::to_string(static_cast<int>(limit));
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseCameraPath(const std::string& text, const std::string& name, std::vector<CameraStop>* path,
                     std::string* error) {
  // After a failure the list holds the stops read before the bad line, so callers must go by the
  // return value.
  path->clear();
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    // The file is read in binary, so a CRLF line still ends in '\r' and must count as blank here.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Tested before the line is parsed: stop 1000 is accepted, and the next line that is not blank
    // fails whatever it holds.
    if (path->size() == kMaxCameraStops) {
      *error = name + ": more than " + std::to_string(kMaxCameraStops) + " stops";
      return false;
    }
    CameraStop stop;
    std::string what;
    if (!ParseStop(line, &stop, &what)) {
      *error = name + ":" + std::to_string(number) + ": " + what;
      return false;
    }
    path->push_back(stop);
  }
  if (path->empty()) {
    *error = name + ": no camera stop (lines of x y z heading [pitch])";
    return false;
  }
  return true;
}

bool ReadCameraPath(const std::string& file, std::vector<CameraStop>* path, std::string* error) {
  std::ifstream input(file, std::ios::binary);
  if (!input) {
    *error = file + ": cannot be read";
    return false;
  }
  std::string text(kMaxFileBytes + 1, '\0');
  // Asks for one byte more than the limit, so a file of exactly the limit passes and a longer one
  // shows in gcount.
  input.read(text.data(), kMaxFileBytes + 1);
  if (input.gcount() > kMaxFileBytes) {
    *error = file + ": larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return false;
  }
  text.resize(static_cast<size_t>(input.gcount()));
  return ParseCameraPath(text, file, path, error);
}

CameraStop CameraStopBetween(const CameraStop& a, const CameraStop& b, float t) {
  // Headings are mixed as plain numbers with no wrap at 360: from 350 to 10 the halfway view is
  // 180, while 350 to 370 turns through 360.
  auto mix = [t](float from, float to) { return from + (to - from) * t; };
  return {mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), mix(a.heading, b.heading), mix(a.pitch, b.pitch)};
}

}  // namespace gfxview
