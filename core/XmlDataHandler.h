#pragma once
// Routes the elements of a game data document to the reader of its kind. The root
// element table g_XmlGameCallbacks names, for each kind of document, its root
// element (by the CRC-32 of the upper-cased name) and its reader's start and end
// functions. A reader stays current for the elements inside its root element as
// long as its start function reports them handled; an element it does not handle is
// looked up in the table by its own CRC, and an element found nowhere is skipped:
// no reader is current inside it, except inside descendants that are root elements
// themselves. After an element ends, the reader current around it is current again.
//
// Main thread only, one document at a time.

#include <cstdint>

#include "core/XmlParser.h"
#include "core/XmlRootHandler.h"

namespace Xml {

struct CallbackRow {
  uint32_t elementCrc;  // CRC-32 of the upper-cased root element name; 0 ends the table
  // Where the row's start and end functions are. Null, or an entry with neither
  // function, means the program has no reader for this root element.
  const RootHandler* handler;
};

class DataHandler : public Handler {
 public:
  // Elements nest at most this deep below the document. Deeper elements, with
  // everything inside them, are skipped, and the document's first such element is
  // reported.
  static constexpr int32_t kMaxDepth = 11;

  // context: the parser passed to the readers' functions.
  explicit DataHandler(const Parser& context) : context_(&context) {}

  bool ElementStart(const Parser& parser, uint32_t elementCrc, const char* elementName,
                    const char** attributes) override;
  bool ElementEnd(const Parser& parser, uint32_t elementCrc, const char* elementName) override;

  // The first row of the root element table for the element with a reader
  // installed, or null.
  static const CallbackRow* FindCallback(uint32_t elementCrc);

  int32_t GetDepth() const { return depth_; }

 private:
  int32_t depth_ = 0;                     // open elements, up to kMaxDepth
  const CallbackRow* current_ = nullptr;  // the row current inside the innermost element
  const Parser* context_ = nullptr;
  // The row current inside each open element; slot 0 unused.
  const CallbackRow* stack_[kMaxDepth + 1] = {};
  uint32_t skippedDepth_ = 0;  // open elements beyond kMaxDepth
  bool reportedTooDeep_ = false;
};

}  // namespace Xml

// The root element table, ended by a row whose CRC is 0.
extern const Xml::CallbackRow g_XmlGameCallbacks[];
