#include "core/XmlReader.h"

#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "core/XmlDataHandler.h"

namespace Xml {
namespace {

bool ParseDocument(const char* data, uint32_t length, ParseMode mode, const char* documentName) {
  Parser parser;
  parser.SetDocumentName(documentName);
  DataHandler handler(parser);
  parser.SetHandler(&handler);
  return parser.Parse(data, length, mode);
}

}  // namespace

bool FileReader(const char* path) {
  int32_t size = 0;
  void* data = ORVOFileSystem::File_Load(path, &size, 0);
  if (data == nullptr) {
    // The loader gives no data for a missing file, an empty one and a failed read
    // alike (it reports the failed read itself).
    if (ORVOFileSystem::File_Exists(path))
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "Xml::Parser::Parse: couldn't load %s for parsing (empty or unreadable)\n",
                   path);
    else
      PRINT_string(PRINT_CHANNEL_ALERT, "Xml::Parser::Parse: Couldn't open %s for parsing\n",
                   path ? path : "(no path)");
    return false;
  }
  const bool parsed = ParseDocument(static_cast<const char*>(data), static_cast<uint32_t>(size),
                                    kParseModeFinal, path);
  ORVOFileSystem::File_Unload(data);
  return parsed;
}

bool BufferReader(const char* data, uint32_t length, ParseMode mode, const char* documentName) {
  return ParseDocument(data, length, mode, documentName);
}

}  // namespace Xml
