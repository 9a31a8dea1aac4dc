/*
 * Packs a route's way points into one record for the level stream. The number of points is checked
 * first, then each word is parsed onto the end of one flat float list, which becomes the record's
 * single field once every point has passed.
 */
#include "tools/writers/PatrolRouteWriter.h"

#include <cmath>
#include <sstream>

#include "ai/tactics/PatrolRouteFields.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

// "X,Y,Z": three finite numbers.
bool ParsePoint(const std::string& text, std::vector<float>& values) {
  std::istringstream in(text);
  std::string part;
  int count = 0;
  while (std::getline(in, part, ',')) {
    float value = 0.0f;
    if (!ParseFloat(part, value) || !std::isfinite(value)) return false;
    values.push_back(value);
    ++count;
  }
  // Numbers are appended before they are counted, so after a false return the list may hold part
  // of a point and must be dropped, as the caller does by returning at once.
  return count == 3;
}

}  // namespace

bool MakePatrolRouteResource(const std::string& name, const std::vector<std::string>& points,
                             LevelStreamResource& resource, std::string& error) {
  resource = LevelStreamResource{};
  resource.id = LevelStreamId(name);
  resource.type = PatrolRouteField::kType;
  if (points.empty() || points.size() > static_cast<size_t>(PatrolRouteField::kMaxPoints)) {
    error = "route " + name + " needs 1 to " + std::to_string(PatrolRouteField::kMaxPoints) + " points X,Y,Z";
    return false;
  }
  std::vector<float> values;
  for (const std::string& point : points) {
    if (!ParsePoint(point, values)) {
      error = "route point " + point + " is not X,Y,Z";
      return false;
    }
  }
  resource.fields.push_back(LevelStreamFloats(PatrolRouteField::kPoints, values));
  return true;
}

}  // namespace kestrel::tools
