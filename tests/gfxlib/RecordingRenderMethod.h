#pragma once
// A render method built while a test runs, that records every primitive it is asked
// to draw: the field table as it stood, word 0 of the first field and the display
// list lent at the time. Made under an existing method's name it shadows that method
// (the list is searched from its head) until it is destroyed.

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "core/BigEndian.h"
#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"

namespace gfxtest {

struct RecordedField {
  uint32_t count;
  uint32_t address;  // console address of the data
};

struct RecordedDraw {
  std::vector<RecordedField> fields;
  uint32_t firstWord;  // word 0 of field 0's data (the element count of a chunk)
  const uint8_t* lentList;
  uint32_t lentListSize;
};

class RecordingRenderMethod {
 public:
  RecordingRenderMethod(const char* name, const char* const* fieldNames, const int32_t* fieldSizes) {
    gCurrent = this;
    mMethod = new (mStorage) ZQGL::RenderMethod(&Record, fieldNames, fieldSizes, name);
  }
  ~RecordingRenderMethod() {
    ZQGLInternal::gpRenderMethodList = mMethod->next;
    gCurrent = nullptr;
  }
  ZQGL::RenderMethod* Method() { return mMethod; }
  std::vector<RecordedDraw> draws;
  // Runs inside each recorded draw (after the record is taken), when set.
  std::function<void(ZQGL::GeoPrim*)> onDraw;

 private:
  static void Record(ZQGL::GeoPrim* primitive) {
    RecordingRenderMethod& self = *gCurrent;
    RecordedDraw draw{{}, 0, ZQGLInternal::gpDisplayList, ZQGLInternal::gDisplayListSize};
    const int count = self.mMethod->FieldCount();
    for (int field = 0; field < count; ++field) {
      draw.fields.push_back({primitive->fields[field].count, primitive->fields[field].data.address()});
    }
    if (const uint8_t* first = primitive->fields[0].data.get(); first != nullptr) {
      draw.firstWord = kestrel::LoadBE32(first);
    }
    self.draws.push_back(draw);
    if (self.onDraw) self.onDraw(primitive);
  }

  // The record must have a console address: the program image holds it.
  alignas(ZQGL::RenderMethod) static inline unsigned char mStorage[sizeof(ZQGL::RenderMethod)];
  static inline RecordingRenderMethod* gCurrent = nullptr;
  ZQGL::RenderMethod* mMethod;
};

}  // namespace gfxtest
