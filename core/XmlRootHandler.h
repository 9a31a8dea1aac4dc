#pragma once
// The reader of one kind of XML document, as the root element table names it: a
// start and an end function called for the root element and, while the start
// function reports them handled, for the elements inside it. Element ids are the
// CRC-32 of the upper-cased element name. Called on the main thread while a
// document is parsed.

#include <cstdint>

namespace Xml {

class Parser;

// Returns true when it handled the element; the reader then stays current for the
// elements inside it. attributes: name and value texts in pairs, ended by a null
// name, valid during the call (read them with Parser's AttQuery functions).
using StartFunction = bool (*)(const Parser& parser, uint32_t elementCrc, const char* elementName,
                               const char** attributes);
// The result is passed back to the parser's caller but has no effect.
using EndFunction = bool (*)(const Parser& parser, uint32_t elementCrc, const char* elementName);

struct RootHandler {
  StartFunction start = nullptr;
  EndFunction end = nullptr;

  // Whether a reader is installed: an empty entry stands for no reader at all.
  constexpr bool installed() const { return start != nullptr || end != nullptr; }
};

}  // namespace Xml
