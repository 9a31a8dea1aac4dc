#pragma once
// Whole-document entry points of the XML data layer. Each makes a parser and a
// DataHandler over it, so the document's elements go to the readers of the root
// element table (core/XmlDataHandler.h). Main thread only, one document at a time.

#include <cstdint>

#include "core/XmlParser.h"

namespace Xml {

// Loads the file from the disc (or a mounted archive) and parses it as one
// document. False when the file cannot be opened ("Xml::Parser::Parse: Couldn't
// open PATH for parsing"; nothing is parsed), cannot be read, or is malformed or
// truncated (the parser's message names the file, expat's error and the line).
bool FileReader(const char* path);

// Parses a buffer the caller owns; mode as for Parser::Parse. documentName is what
// messages call the buffer (a resource name, say); it may be null.
bool BufferReader(const char* data, uint32_t length, ParseMode mode,
                  const char* documentName = nullptr);

}  // namespace Xml
