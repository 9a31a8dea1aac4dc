/*
 * Runs expat over a document and passes each element to the current handler, with its name hashed
 * so that letter case does not matter. Parse creates the expat parser if there is none, feeds it
 * the data and frees it after the last piece or an error, so a null expat_ means that no document
 * is in progress. During XML_Parse the two callbacks recover the Parser from expat's user data and
 * call its handler. The handler reads its attributes through the static AttQuery functions, which
 * share one lookup by CRC or by name and a few text converters.
 */
#include "core/XmlParser.h"

#include <expat.h>

#include <climits>
#include <cstddef>

#include "core/AsciiToFloat.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "core/VOP.h"

static_assert(sizeof(XML_Char) == 1, "element and attribute names are hashed as bytes");

namespace Xml {
namespace {

// ---- expat's memory, from the game's allocator (zero-filled, kept low in the heap) ----

constexpr uint32_t kXmlMemoryFlags = MEMFLAG_CLASS_ALIGN | MEMFLAG_LOW_END;

// The allocator takes an int32 size, so a larger request is refused before the cast could turn it
// negative. Expat treats the null result as out of memory, and the parse then fails with an error.
void* XmlAllocate(size_t size) {
  if (size > INT32_MAX) return nullptr;
  return VOP_alloc("xmlparser:139", static_cast<int32_t>(size), kXmlMemoryFlags);
}

void* XmlReallocate(void* block, size_t size) {
  if (size > INT32_MAX) return nullptr;
  return VOP_realloc("xmlparser:146", block, static_cast<int32_t>(size), kXmlMemoryFlags);
}

// Replaces C's free for expat, so null has to be accepted and ignored.
void XmlFree(void* block) {
  if (block != nullptr) VOP_free(block);
}

// ---- element callbacks: the element's name becomes the CRC of its upper-cased form ----

void XMLCALL XmlParser_startElement(void* userData, const XML_Char* name,
                                    const XML_Char** attributes) {
  // The user data is the Parser itself, set in SetUpExpatParser. The handler is looked up for each
  // element, so SetHandler takes effect from the next callback on; with no handler the document is
  // still checked for errors but its elements go nowhere.
  const auto* parser = static_cast<const Parser*>(userData);
  if (Handler* handler = parser->GetHandler())
    handler->ElementStart(*parser, ZQ::CRC32::CalcIString(name), name, attributes);
}

void XMLCALL XmlParser_endElement(void* userData, const XML_Char* name) {
  const auto* parser = static_cast<const Parser*>(userData);
  if (Handler* handler = parser->GetHandler())
    handler->ElementEnd(*parser, ZQ::CRC32::CalcIString(name), name);
}

// ---- attribute lookup and value conversion ----

const char* FindAttribute(const char** attributes, uint32_t nameCrc) {
  // The list alternates names and values and ends at a null name, hence the step of two. Expat
  // rejects an exact repeat of a name, but "Id" and "ID" may both occur; both hash alike and the
  // first one wins.
  if (attributes == nullptr) return nullptr;
  for (const char** pair = attributes; pair[0] != nullptr; pair += 2)
    if (ZQ::CRC32::CalcIString(pair[0]) == nameCrc) return pair[1];
  return nullptr;
}

// Letters a-z fold to A-Z; every other byte compares as it is (as CalcIString does).
bool SameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a;
    char y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    // The mismatch test comes before the end test: a shorter name differs at its terminator, so
    // neither string is read past its end.
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

const char* FindAttribute(const char** attributes, const char* name) {
  if (attributes == nullptr || name == nullptr) return nullptr;
  for (const char** pair = attributes; pair[0] != nullptr; pair += 2)
    if (SameNameIgnoringCase(pair[0], name)) return pair[1];
  return nullptr;
}

// Decimal text as the C library's atoi reads it, but without its undefined overflow:
// the result stops growing past any 32-bit value.
int64_t ReadDecimal(const char* text) {
  // Below the ceiling of 2^40 one more digit gives at most about 1.1e13, far inside int64. Further
  // digits are skipped without being added, and the result is already beyond 32 bits, so the
  // callers' range checks still saturate it correctly.
  constexpr int64_t kCeiling = int64_t{1} << 40;
  const char* c = text;
  while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
  const bool negative = *c == '-';
  if (*c == '-' || *c == '+') ++c;
  int64_t value = 0;
  for (; *c >= '0' && *c <= '9'; ++c)
    if (value < kCeiling) value = value * 10 + (*c - '0');
  return negative ? -value : value;
}

int32_t ReadInt32(const char* text) {
  const int64_t value = ReadDecimal(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Negative values down to INT32_MIN wrap and lower ones stop there: "-1" gives 0xFFFFFFFF,
// "-3000000000" gives 0x80000000 and "5000000000" gives 0xFFFFFFFF.
uint32_t ReadUint32(const char* text) {
  const int64_t value = ReadDecimal(text);
  if (value > int64_t{UINT32_MAX}) return UINT32_MAX;
  if (value < INT32_MIN) return static_cast<uint32_t>(INT32_MIN);
  return static_cast<uint32_t>(value);  // -1 reads as 0xFFFFFFFF
}

}  // namespace

// ---- Parser ----

Parser::Parser() : memory_{XmlAllocate, XmlReallocate, XmlFree} {
  static_assert(sizeof(MemoryFunctions) == sizeof(XML_Memory_Handling_Suite));
  static_assert(offsetof(MemoryFunctions, allocate) ==
                offsetof(XML_Memory_Handling_Suite, malloc_fcn));
  static_assert(offsetof(MemoryFunctions, reallocate) ==
                offsetof(XML_Memory_Handling_Suite, realloc_fcn));
  static_assert(offsetof(MemoryFunctions, free) == offsetof(XML_Memory_Handling_Suite, free_fcn));
  // A failure is not reported here: expat_ stays null and Parse tries again before it gives up.
  CreateExpatParser();
}

Parser::~Parser() { FreeExpatParser(); }

Handler* Parser::SetHandler(Handler* handler) {
  Handler* previous = handler_;
  handler_ = handler;
  return previous;
}

// Null brings back the default text, so the %s in Parse's messages has a string to print.
void Parser::SetDocumentName(const char* name) { documentName_ = name ? name : "XML data"; }

bool Parser::CreateExpatParser() {
  const XML_Memory_Handling_Suite suite{memory_.allocate, memory_.reallocate, memory_.free};
  expat_ = XML_ParserCreate_MM(nullptr, &suite, nullptr);
  if (expat_ == nullptr) return false;
  // A reset clears the handlers and the user data, so SetUpExpatParser has to come after it.
  XML_ParserReset(expat_, nullptr);
  SetUpExpatParser();
  return true;
}

void Parser::SetUpExpatParser() {
  // Expat keeps this address, so the Parser must stay where it is while expat_ exists.
  XML_SetUserData(expat_, this);
  XML_SetElementHandler(expat_, XmlParser_startElement, XmlParser_endElement);
}

void Parser::FreeExpatParser() {
  if (expat_ != nullptr) XML_ParserFree(expat_);
  // The null tells Parse to start a new document, and makes a second call, such as the
  // destructor's, harmless.
  expat_ = nullptr;
}

bool Parser::Parse(const char* data, uint32_t length, ParseMode mode) {
  // XML_Parse takes an int length, hence the upper limit. Null data with length 0 is allowed, so a
  // document sent in pieces can be closed by an empty final call. A refusal here leaves expat_
  // alone, and a document already begun can go on.
  if ((data == nullptr && length != 0) || length > INT_MAX) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Xml::Parser::Parse: %s: no data to parse (%u bytes)\n",
                 documentName_, length);
    return false;
  }
  // After a finished document the next one starts with a fresh expat parser.
  if (expat_ == nullptr && !CreateExpatParser()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Xml::Parser::Parse: %s: no memory for the parser\n",
                 documentName_);
    return false;
  }
  const bool last = mode == kParseModeFinal;
  if (XML_Parse(expat_, data, static_cast<int>(length), last ? XML_TRUE : XML_FALSE) !=
      XML_STATUS_OK) {
    // The error code and the line number both come from expat_, so they must be read before it is
    // freed.
    PRINT_string(PRINT_CHANNEL_ALERT, "Xml::Parser::Parse: %s: %s at line %u\n", documentName_,
                 XML_ErrorString(XML_GetErrorCode(expat_)), GetCurrentLineNumber());
    // The next document starts afresh, as after a finished one.
    FreeExpatParser();
    return false;
  }
  // The next document gets a new expat parser when it starts (see above): the same
  // as making it now, without one made and freed unused when this was the last.
  if (last) FreeExpatParser();
  return true;
}

uint32_t Parser::GetCurrentLineNumber() const {
  if (expat_ == nullptr) return 0;
  const XML_Size line = XML_GetCurrentLineNumber(expat_);
  // XML_Size can be wider than 32 bits, so a huge line number is capped instead of wrapping.
  return line > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(line);
}

// ---- attribute queries ----

bool Parser::AttQueryInt32(const char** attributes, uint32_t nameCrc, int32_t& value) {
  const char* text = FindAttribute(attributes, nameCrc);
  if (text == nullptr) return false;
  value = ReadInt32(text);
  return true;
}

bool Parser::AttQueryUint32(const char** attributes, uint32_t nameCrc, uint32_t& value) {
  const char* text = FindAttribute(attributes, nameCrc);
  if (text == nullptr) return false;
  value = ReadUint32(text);
  return true;
}

bool Parser::AttQueryFloat32(const char** attributes, uint32_t nameCrc, float& value) {
  const char* text = FindAttribute(attributes, nameCrc);
  if (text == nullptr) return false;
  value = ZQ::AsciiToFloat(text);
  return true;
}

bool Parser::AttQueryBool(const char** attributes, uint32_t nameCrc, bool& value) {
  const char* text = FindAttribute(attributes, nameCrc);
  if (text == nullptr) return false;
  // Goes by the leading number: "-1" and "2x" are true, while "0", "true" and an empty value are
  // false. Even then the function returns true, because the attribute is present.
  value = ReadInt32(text) != 0;
  return true;
}

bool Parser::AttQueryString(const char** attributes, uint32_t nameCrc, const char*& value) {
  const char* text = FindAttribute(attributes, nameCrc);
  if (text == nullptr) return false;
  value = text;
  return true;
}

bool Parser::AttQueryString(const char** attributes, const char* name, const char*& value) {
  const char* text = FindAttribute(attributes, name);
  if (text == nullptr) return false;
  value = text;
  return true;
}

bool Parser::AttQueryCrc32CaseIns(const char** attributes, uint32_t nameCrc, uint32_t& value) {
  const char* text = FindAttribute(attributes, nameCrc);
  if (text == nullptr) return false;
  value = ZQ::CRC32::CalcIString(text);
  return true;
}

bool Parser::AttQueryCrc32CaseIns(const char** attributes, const char* name, uint32_t& value) {
  const char* text = FindAttribute(attributes, name);
  if (text == nullptr) return false;
  value = ZQ::CRC32::CalcIString(text);
  return true;
}

bool Parser::AttQueryCrc32CaseSen(const char** attributes, uint32_t nameCrc, uint32_t& value) {
  const char* text = FindAttribute(attributes, nameCrc);
  if (text == nullptr) return false;
  // Only the value is hashed with its case kept; the attribute's name is still matched without
  // case.
  value = ZQ::CRC32::CalcString(text);
  return true;
}

}  // namespace Xml
