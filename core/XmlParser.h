#pragma once
// The XML data layer's parser: expat underneath, with its memory taken from the
// game's allocator. Elements reach the current handler as the CRC-32 of their
// upper-cased name (ZQ::CRC32::CalcIString) together with the name and the
// attribute list; names are matched by CRC, never compared as text.
//
// Main thread only, one document at a time: the readers of the game data keep their
// current targets in static variables.

#include <cstddef>
#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"

struct XML_ParserStruct;

namespace Xml {

class Parser;

// Receives the elements of the document being parsed.
class Handler {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  virtual ~Handler() = default;
  // True when the handler handled the element.
  virtual bool ElementStart(const Parser& parser, uint32_t elementCrc, const char* elementName,
                            const char** attributes) = 0;
  virtual bool ElementEnd(const Parser& parser, uint32_t elementCrc, const char* elementName) = 0;
};

// Mode 1: the data is the whole document, or its last piece. Any other mode: more
// pieces follow in later Parse calls.
using ParseMode = int32_t;
inline constexpr ParseMode kParseModeFinal = 1;
inline constexpr ParseMode kParseModePartial = 0;

class Parser {
 public:
  Parser();
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Returns the previous handler. The handler is not owned.
  Handler* SetHandler(Handler* handler);
  Handler* GetHandler() const { return handler_; }

  // The name that messages give for the document (a path, or what a buffer holds).
  // Not copied: it must stay valid while the document is parsed.
  void SetDocumentName(const char* name);
  const char* GetDocumentName() const { return documentName_; }

  // Parses a piece of the document. A malformed or truncated document prints
  // "Xml::Parser::Parse: NAME: ERROR at line N" on the alert channel and returns
  // false; what the handlers stored before the error stays. After the last piece
  // (or an error) the next call starts a new document.
  bool Parse(const char* data, uint32_t length, ParseMode mode);

  // The line being parsed (from 1), for messages; 0 between documents.
  uint32_t GetCurrentLineNumber() const;

  // Attribute queries. An attribute is named by the CRC-32 of its upper-cased name,
  // or by its name compared without case. Each returns true and sets the out value
  // when the attribute is present, and leaves the out value unchanged otherwise.
  // Integers read as decimal text (leading blanks and a sign allowed, reading stops
  // at the first other character, no digits give 0) and saturate at the type's range,
  // except that a negative value in the int32 range reads as its two's complement in
  // AttQueryUint32.
  static bool AttQueryInt32(const char** attributes, uint32_t nameCrc, int32_t& value);
  static bool AttQueryUint32(const char** attributes, uint32_t nameCrc, uint32_t& value);
  static bool AttQueryFloat32(const char** attributes, uint32_t nameCrc, float& value);
  // True when the value reads as a nonzero integer ("1"; "true" reads as 0).
  static bool AttQueryBool(const char** attributes, uint32_t nameCrc, bool& value);
  // The value text itself, valid during the element callback.
  static bool AttQueryString(const char** attributes, uint32_t nameCrc, const char*& value);
  static bool AttQueryString(const char** attributes, const char* name, const char*& value);
  // CRC-32 of the upper-cased value.
  static bool AttQueryCrc32CaseIns(const char** attributes, uint32_t nameCrc, uint32_t& value);
  static bool AttQueryCrc32CaseIns(const char** attributes, const char* name, uint32_t& value);
  // CRC-32 of the value as written.
  static bool AttQueryCrc32CaseSen(const char** attributes, uint32_t nameCrc, uint32_t& value);

 private:
  // expat's memory functions, laid out as expat's handling suite.
  struct MemoryFunctions {
    void* (*allocate)(size_t size);
    void* (*reallocate)(void* block, size_t size);
    void (*free)(void* block);
  };

  bool CreateExpatParser();
  void SetUpExpatParser();
  void FreeExpatParser();

  Handler* handler_ = nullptr;
  XML_ParserStruct* expat_ = nullptr;
  MemoryFunctions memory_;
  const char* documentName_ = "XML data";
};

}  // namespace Xml
