/*
 * Translates the line-based source into XML in a single pass, writing each element as its
 * statement is read. A stack of open blocks drives it: the innermost block decides which
 * statements and fields are allowed, the outermost which field table applies, and the depth sets
 * the indentation. Wheels are wrapped in a list element that has no statement of its own, so it is
 * opened and closed on the side. The first bad statement stops the run, and the document is handed
 * over only after the source has ended with no block open.
 */
#include "tools/writers/VehicleTuningWriter.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include "tools/writers/SourceText.h"
#include "vehicles/VehicleTuningFields.h"

namespace kestrel::tools {

namespace {

namespace F = VehicleTuningField;

bool IsFloat(const std::string& word) {
  float value = 0.0f;
  return ParseFloat(word, value);
}

// A whole number the document's 32-bit reader takes, written back in decimal (the
// reader reads decimal only).
bool WholeNumber(const std::string& word, std::string& decimal) {
  // Parsed in a wider type so that the range test can see a value such as 3000000000 and refuse
  // it.
  long long value = 0;
  if (!ParseNumber(word, value) || value < INT32_MIN || value > INT32_MAX) return false;
  decimal = std::to_string(value);
  return true;
}

// What a block may hold: a record of a kind, a wheel, an item, a link.
enum class Block { kWheeled, kTreaded, kWheel, kItem, kLink };

// Serves one document: the output, the block stack and the error are not reset by Run, so each
// source needs a fresh object.
class Writer {
 public:
  bool Run(const std::string& source, std::string& document, std::string& error) {
    out_ << "<" << F::kRootName << ">\n";
    SourceLines lines(source);
    std::string word;
    std::istringstream words;
    while (lines.Next(word, words)) {
      std::vector<std::string> values;
      for (std::string value; words >> value;) values.push_back(value);
      if (!Statement(word, values)) {
        error = lines.Error(error_);
        return false;
      }
    }
    if (!blocks_.empty()) {
      error = "the source ends inside a block opened before; \"end\" is missing";
      return false;
    }
    out_ << "</" << F::kRootName << ">\n";
    document = out_.str();
    return true;
  }

 private:
  bool Fail(const std::string& message) {
    error_ = message;
    return false;
  }
  // Two spaces per open block, plus one step for the root and one for an open wheel list: fields
  // of a wheeled record get 4, its wheels 6 and a wheel's fields 8.
  std::string Indent() const { return std::string(2 * (blocks_.size() + 1 + (wheelListOpen_ ? 1 : 0)), ' '); }

  // The flag is cleared before Indent is asked, which puts the closing tag at the depth the
  // opening tag had.
  void CloseWheelList() {
    if (!wheelListOpen_) return;
    wheelListOpen_ = false;
    out_ << Indent() << "</" << F::kWheelListName << ">\n";
  }

  bool Statement(const std::string& word, const std::vector<std::string>& values) {
    if (word == "wheeled" || word == "treaded") {
      if (!blocks_.empty()) return Fail("a record starts inside another block");
      if (values.size() != 1) return Fail(word + " needs NAME");
      out_ << Indent() << "<" << (word == "wheeled" ? F::kWheeledName : F::kTreadedName) << " "
           << F::kNameAttributeName << "=\"" << XmlEscaped(values[0]) << "\">\n";
      blocks_.push_back(word == "wheeled" ? Block::kWheeled : Block::kTreaded);
      return true;
    }
    if (word == "end") return End();
    if (blocks_.empty()) return Fail("\"" + word + "\" outside a record");
    const Block block = blocks_.back();
    if (word == "wheel" || word == "item" || word == "link") return Open(word, block);
    // A field of the record itself may not land inside the wheel list, so an open list ends here.
    // Inside a wheel the innermost block is the wheel and the list stays open.
    if (block == Block::kWheeled) CloseWheelList();
    const bool wheeledRecord = blocks_.front() == Block::kWheeled;
    const F::Element* element = FindField(wheeledRecord, word, block);
    if (element == nullptr) return Fail("\"" + word + "\" is no field here");
    return Field(*element, values);
  }

  bool Open(const std::string& word, Block block) {
    if (word == "wheel") {
      if (block != Block::kWheeled) return Fail("a wheel belongs in a wheeled record");
      // Only the first of a run of wheels opens the list. The flag is set after the tag is
      // written, so the tag is indented as a child of the record and the wheel one step deeper.
      if (!wheelListOpen_) {
        out_ << Indent() << "<" << F::kWheelListName << ">\n";
        wheelListOpen_ = true;
      }
      out_ << Indent() << "<" << F::kWheelName << ">\n";
      blocks_.push_back(Block::kWheel);
      return true;
    }
    if (word == "item") {
      if (block != Block::kTreaded) return Fail("an item belongs in a treaded record");
      out_ << Indent() << "<" << F::kTreadItemName << ">\n";
      blocks_.push_back(Block::kItem);
      return true;
    }
    if (block != Block::kItem) return Fail("a link belongs in an item");
    out_ << Indent() << "<" << F::kTreadLinkName << ">\n";
    blocks_.push_back(Block::kLink);
    return true;
  }

  bool End() {
    if (blocks_.empty()) return Fail("\"end\" without a block");
    const Block block = blocks_.back();
    // The list lies inside the record, so it has to close while the record is still on the stack;
    // the pop then gives the record's closing tag the indentation of its opening one.
    if (block == Block::kWheeled) CloseWheelList();
    blocks_.pop_back();
    const char* name = block == Block::kWheeled   ? F::kWheeledName
                       : block == Block::kTreaded ? F::kTreadedName
                       : block == Block::kWheel   ? F::kWheelName
                       : block == Block::kItem    ? F::kTreadItemName
                                                  : F::kTreadLinkName;
    out_ << Indent() << "</" << name << ">\n";
    return true;
  }

  // The field of the name that the block holds.
  static const F::Element* FindField(bool wheeledRecord, const std::string& field, Block block) {
    // A name counts only in the block its table entry is meant for, hence the match on both name
    // and target.
    const F::Target target = block == Block::kWheel  ? F::Target::kWheel
                             : block == Block::kItem ? F::Target::kItem
                             : block == Block::kLink ? F::Target::kLink
                                                     : F::Target::kRecord;
    auto find = [&](const auto& table) -> const F::Element* {
      for (const F::Element& element : table)
        if (field == element.field && element.target == target) return &element;
      return nullptr;
    };
    return wheeledRecord ? find(F::kWheeledElements) : find(F::kTreadedElements);
  }

  bool Field(const F::Element& element, const std::vector<std::string>& given) {
    const std::string field = element.field;
    const size_t wanted = element.kind == F::Kind::kVector ? 3 : 1;
    if (given.size() != wanted) return Fail(field + " needs " + std::to_string(wanted) + " value(s)");
    std::vector<std::string> values = given;
    switch (element.kind) {
      case F::Kind::kFloat:
      case F::Kind::kGearList:
        if (!IsFloat(values[0])) return Fail(field + ": " + values[0] + " is no number");
        break;
      case F::Kind::kInt:
      case F::Kind::kBool:
        // The decimal form replaces the word as given, while floats and vector parts are only
        // checked and keep their source spelling.
        if (!WholeNumber(given[0], values[0])) return Fail(field + ": " + given[0] + " is no whole number");
        break;
      case F::Kind::kVector:
        for (const std::string& value : values)
          if (!IsFloat(value)) return Fail(field + ": " + value + " is no number");
        break;
      default: break;
    }
    out_ << Indent() << "<" << element.name;
    if (element.kind == F::Kind::kVector) {
      for (int axis = 0; axis < 3; ++axis)
        out_ << " " << F::kVectorAttributeNames[axis] << "=\"" << XmlEscaped(values[axis]) << "\"";
    } else {
      const char* attribute = element.kind == F::Kind::kGearList ? F::kRatioAttributeName : F::kValueAttributeName;
      out_ << " " << attribute << "=\"" << XmlEscaped(values[0]) << "\"";
    }
    out_ << "/>\n";
    return true;
  }

  std::ostringstream out_;
  std::vector<Block> blocks_;
  // True only from a record's first wheel to that record's next own field or its end, so never
  // while the stack is empty.
  bool wheelListOpen_ = false;
  std::string error_;
};

}  // namespace

bool WriteVehicleTuningDocument(const std::string& source, std::string& document, std::string& error) {
  Writer writer;
  return writer.Run(source, document, error);
}

}  // namespace kestrel::tools
