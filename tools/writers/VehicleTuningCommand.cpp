// kestrel-pack vehicletuning SOURCE DOCUMENT: builds the vehicle tuning document from
// its readable source; see VehicleTuningWriter.h for the source's lines.

#include <cstdio>
#include <vector>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/VehicleTuningWriter.h"

namespace kestrel::tools {

namespace {

int RunVehicleTuning(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("vehicletuning", input, text)) return 1;
  std::string document;
  std::string error;
  if (!WriteVehicleTuningDocument(text, document, error)) {
    std::fprintf(stderr, "kestrel-pack vehicletuning: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("vehicletuning", output, std::vector<uint8_t>(document.begin(), document.end())) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_vehicleTuningCommand, "vehicletuning",
                     "vehicle tuning source -> vehicle tuning document (.xml)", RunVehicleTuning);

}  // namespace kestrel::tools
