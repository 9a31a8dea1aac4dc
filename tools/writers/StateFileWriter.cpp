/*
 * Builds the state file in two passes. Parser first reads the whole source into a Source: the
 * substates, each with a tree of Node operations, the transitions, and the text of a clip bank.
 * BuildStateFile then adds the root record, the bank and the transition list to an ImageBuilder,
 * and Emitter walks the trees, adding blocks for their operations, operators and operands. Blocks
 * refer to one another through Pointer calls, and Build makes the image from the root. A source
 * that fails to parse never reaches the second pass.
 */
#include "tools/writers/StateFileWriter.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>

#include "anim/StateFileRecords.h"
#include "core/CRC32.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/ClipBankWriter.h"
#include "tools/writers/ImageBuilder.h"
#include "tools/writers/NamesWithCrc.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

using ORVO::Character::AnimationOperation;
using ORVO::Character::CompoundOperation;
using ORVO::Character::StateRecord;
using ORVO::Character::Substate;
using ORVO::Character::TransitionRecord;

// One operation of a tree, with the operand data that places it in its parent.
struct Node {
  // The source keyword; the parser and the emitter both branch on it.
  std::string kind;  // play, message, sequence, random, select, linear, phase, matrix
  int line = 0;
  // play
  uint32_t clip = 0;
  int32_t minimumLoops = 1;
  // Equals the minimum when the source gives only one number.
  int32_t maximumLoops = 1;
  // Opcodes: frame, code, argument; ascending frames. A core pose is the first, at
  // frame 0.
  std::vector<std::array<uint32_t, 3>> opcodes;
  // scripts of the operator, in field order
  std::vector<std::string> scripts;
  // For matrix only: operation indices, three in a row for each triangle.
  std::vector<int32_t> triangles;
  // children and what their operands carry: weight, range, cycle or point
  std::vector<std::unique_ptr<Node>> children;
  // Runs parallel to children, one pair for each child. Kinds without operand values store {0, 0},
  // so the indices still match.
  std::vector<std::pair<float, float>> operandValues;
};

// The parsed source, complete before the first block is added.
struct Source {
  std::vector<std::pair<std::string, std::unique_ptr<Node>>> substates;
  std::vector<std::array<uint32_t, 3>> transitions;  // from, to, substate id
  // The bank's own source lines, kept as text for BuildClipBank.
  std::string bank;
};

// A number wins over a name: "0x10" gives 16, while a word that ParseWord refuses is hashed.
uint32_t NameOrNumber(const std::string& word) {
  uint32_t value = 0;
  if (ParseWord(word, value)) return value;
  return ZQ::CRC32::CalcString(word.c_str());
}

// Unlike in NameOrNumber, a bare "123" is hashed as a name here; "@123" gives the id 123.
uint32_t ClipId(const std::string& word) {
  uint32_t value = 0;
  if (word.rfind("@", 0) == 0 && ParseWord(word.substr(1), value)) return value;
  return ZQ::CRC32::CalcString(word.c_str());
}

// The parser refuses a keyword that is neither in this list nor play or message, so the last
// branch of Emitter::Operator can take matrix for granted. A new composite needs its own branch
// there and, if it takes expressions, a count in ParseOperationLine.
bool IsComposite(const std::string& kind) {
  return kind == "sequence" || kind == "random" || kind == "select" || kind == "linear" || kind == "phase" ||
         kind == "matrix";
}

// The operand prefix a composite's children carry: its keyword and value count.
const char* OperandKeyword(const std::string& kind, int& values) {
  values = 2;
  if (kind == "random") {
    values = 1;
    return "weight";
  }
  if (kind == "linear") return "range";
  if (kind == "phase") return "cycle";
  if (kind == "matrix") return "point";
  // For sequence and select: the null keyword tells ParseChildren to expect no prefix line before
  // an operation.
  values = 0;
  return nullptr;
}

// A recursive descent over lines. Its methods share one reader, so each must consume exactly the
// lines that belong to it before it returns.
class Parser {
 public:
  explicit Parser(const std::string& text) : m_lines(text) {}

  // Directives may come in any order, and a transition may name a substate that follows later. The
  // first failure ends the parse.
  bool Parse(Source& source, std::string& error) {
    std::string word;
    std::istringstream in;
    while (m_lines.Next(word, in)) {
      if (word == "transition") {
        std::string from, to, substate, more;
        if (!(in >> from >> to >> substate) || (in >> more)) return Fail("transition needs FROM TO SUBSTATE", error);
        // FROM and TO may be numbers, but the substate is hashed as written, even if it looks like
        // a number.
        source.transitions.push_back({NameOrNumber(from), NameOrNumber(to), ZQ::CRC32::CalcString(substate.c_str())});
      } else if (word == "bank") {
        if (!ReadBank(source.bank, error)) return false;
      } else if (word == "substate") {
        std::string name, more;
        if (!(in >> name) || (in >> more)) return Fail("substate needs NAME", error);
        // A lone "@" has no id after it and stays a plain name.
        if (name.size() > 1 && name[0] == '@') {
          uint32_t id = 0;
          if (!ParseWord(name.substr(1), id)) return Fail("substate @ID needs a number", error);
          name = NameWithCrc("substate_", id);
        }
        std::unique_ptr<Node> root;
        if (!ParseOperation(root, error)) return false;
        source.substates.emplace_back(name, std::move(root));
      } else {
        return Fail("unknown directive " + word, error);
      }
    }
    if (source.substates.empty()) return Fail("no substate", error);
    return true;
  }

 private:
  // Returns false so that callers can set the error and leave in one statement. The line named is
  // the last one read; for a missing end that is the end of the source.
  bool Fail(const std::string& what, std::string& error) {
    error = m_lines.Error(what);
    return false;
  }

  bool ReadBank(std::string& bank, std::string& error) {
    std::string word;
    std::istringstream in;
    while (m_lines.Next(word, in)) {
      if (word == "endbank") return true;
      std::string rest;
      std::getline(in, rest);
      // `rest` still begins with the space after the first word, so joining the two gives the line
      // back. Comments and blank lines are already gone, and a second bank block is appended to
      // the first.
      bank += word + rest + "\n";
    }
    return Fail("bank without endbank", error);
  }

  bool ParseOperation(std::unique_ptr<Node>& node, std::string& error) {
    std::string word;
    std::istringstream in;
    if (!m_lines.Next(word, in)) return Fail("an operation is missing at the end", error);
    return ParseOperationLine(word, in, node, error);
  }

  // Takes a line whose first word is already read, because ParseChildren must look at that word
  // before it knows whether an operation starts there.
  bool ParseOperationLine(const std::string& word, std::istringstream& in, std::unique_ptr<Node>& node,
                          std::string& error) {
    node = std::make_unique<Node>();
    node->kind = word;
    node->line = m_lines.Number();
    if (word == "play") return ParsePlay(in, *node, error);
    if (word == "message") return true;
    if (!IsComposite(word)) return Fail("unknown operation " + word, error);
    // The number of expressions must match the script records that the operator's structure has
    // room for, since Emitter::Scripts writes one record for each script.
    const size_t scripts = word == "select" || word == "phase" ? 1 : (word == "linear" ? 3 : (word == "matrix" ? 2 : 0));
    for (size_t i = 0; i < scripts; ++i) {
      std::string script;
      // std::quoted reads a text in double quotes as one expression, spaces included; without
      // quotes it takes a single word.
      if (!(in >> std::quoted(script))) return Fail(word + " needs " + std::to_string(scripts) + " expressions", error);
      node->scripts.push_back(script);
    }
    return ParseChildren(*node, error);
  }

  bool ParsePlay(std::istringstream& in, Node& node, std::string& error) {
    std::string clip;
    if (!(in >> clip)) return Fail("play needs CLIP", error);
    node.clip = ClipId(clip);
    std::string word;
    int numbers = 0;
    bool posed = false;
    while (in >> word) {
      if (word == "opcode") {
        std::string frame, code, argument;
        uint32_t frameValue = 0, codeValue = 0;
        if (!(in >> frame >> code >> argument) || !ParseWord(frame, frameValue) || frameValue > 0xFFFF ||
            !ParseWord(code, codeValue) || codeValue > 0xFFFF)
          return Fail("opcode needs FRAME CODE ARGUMENT, frame and code 16-bit numbers", error);
        // Equal frames are allowed; only a step back is refused.
        if (!node.opcodes.empty() && frameValue < node.opcodes.back()[0])
          return Fail("opcodes in ascending frames", error);
        node.opcodes.push_back({frameValue, codeValue, NameOrNumber(argument)});
        continue;
      }
      if (word == "pose") {
        std::string pose;
        if (!(in >> pose)) return Fail("pose needs a core pose", error);
        // A later pose replaces the earlier one.
        if (posed) {
          node.opcodes.front()[2] = NameOrNumber(pose);
        } else {
          // Inserting at the front keeps the frames ascending even when opcodes were read first,
          // as no frame is below 0. Later opcodes go to the back, so the pose stays at the front,
          // where the branch above finds it.
          node.opcodes.insert(node.opcodes.begin(), {0, ORVO::Character::Opcode::kCorePose, NameOrNumber(pose)});
          posed = true;
        }
        continue;
      }
      long long value = 0;
      // A third plain number is refused, as is any word that is neither a keyword nor a number.
      if (numbers == 2 || !ParseNumber(word, value) || value < 0 || value > 1000000)
        return Fail("play CLIP [MIN [MAX]] [pose P] [opcode FRAME CODE ARGUMENT...]", error);
      (numbers++ == 0 ? node.minimumLoops : node.maximumLoops) = static_cast<int32_t>(value);
      // "play walk 3" gives 3 and 3; in "play walk 3 5" the second number then replaces the
      // maximum with 5.
      if (numbers == 1) node.maximumLoops = node.minimumLoops;
    }
    return true;
  }

  // Reads up to the matching end. A prefix line is held in `pending` until the next operation
  // takes it: in a linear, "range 0 0.5" followed by "play walk" stores the child with {0, 0.5}.
  // Nested composites consume their own end through the recursion.
  bool ParseChildren(Node& node, std::string& error) {
    int values = 0;
    const char* keyword = OperandKeyword(node.kind, values);
    std::string word;
    std::istringstream in;
    std::pair<float, float> pending{0.0f, 0.0f};
    bool havePending = false;
    while (m_lines.Next(word, in)) {
      if (word == "end") {
        // A prefix still pending here has no operation to belong to. Only kinds with a keyword can
        // set it, so `keyword` is not null.
        if (havePending) return Fail(std::string(keyword) + " without an operation", error);
        if (node.children.empty()) return Fail(node.kind + " without operations", error);
        return true;
      }
      // Triangle lines carry no operand, so they may stand before, between or after the points.
      if (node.kind == "matrix" && word == "triangle") {
        for (int k = 0; k < 3; ++k) {
          long long index = 0;
          std::string text;
          if (!(in >> text) || !ParseNumber(text, index) || index < 0 || index > 24)
            return Fail("triangle needs three operation indices from 0 to 24", error);
          node.triangles.push_back(static_cast<int32_t>(index));
        }
        continue;
      }
      if (keyword != nullptr && word == keyword) {
        float first = 0.0f, second = 0.0f;
        std::string a, b;
        // With one value, as for random, the second number is not read and stays 0.
        if (!(in >> a) || !ParseFloat(a, first) || (values == 2 && (!(in >> b) || !ParseFloat(b, second))))
          return Fail(std::string(keyword) + " needs " + std::to_string(values) + " numbers", error);
        pending = {first, second};
        havePending = true;
        continue;
      }
      if (keyword != nullptr && !havePending) return Fail(node.kind + " needs " + keyword + " before " + word, error);
      std::unique_ptr<Node> child;
      if (!ParseOperationLine(word, in, child, error)) return false;
      node.children.push_back(std::move(child));
      node.operandValues.push_back(pending);
      // The prefix is used up, so the next operation of such a composite needs one of its own.
      havePending = false;
    }
    return Fail(node.kind + " without end", error);
  }

  SourceLines m_lines;
};

// Fields that the emitter does not set stay 0 in the image.
std::vector<uint8_t> Zeros(size_t bytes) { return std::vector<uint8_t>(bytes, 0); }
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { StoreBE32(bytes.data() + offset, value); }
// Stores the float's bit pattern in big-endian order: 1.0 becomes the bytes 3F 80 00 00.
void PutFloat(std::vector<uint8_t>& bytes, size_t offset, float value) {
  uint32_t word = 0;
  std::memcpy(&word, &value, 4);
  Put32(bytes, offset, word);
}

// Walks a tree depth first: Operation adds a node and calls Operand for each child, which calls
// Operation again. A block is added before its pointers are set, since Pointer needs the block it
// writes into.
class Emitter {
 public:
  explicit Emitter(ImageBuilder& image) : m_image(image) {}

  ImageBuilder::Block Operation(const Node& node) {
    if (node.kind == "play") return Play(node);
    if (node.kind == "message") return m_image.AddObject(ORVO::Character::MessageOperation::kClassName, Zeros(4));
    auto bytes = Zeros(CompoundOperation::Bytes(static_cast<uint32_t>(node.children.size())));
    Put32(bytes, offsetof(CompoundOperation, n), static_cast<uint32_t>(node.children.size()));
    const ImageBuilder::Block compound = m_image.AddObject(CompoundOperation::kClassName, std::move(bytes));
    m_image.Pointer(compound, offsetof(CompoundOperation, op), Operator(node));
    for (size_t i = 0; i < node.children.size(); ++i) {
      // The operand pointers follow the fixed part in source order, 4 bytes each, so the third one
      // lies 8 bytes past it.
      m_image.Pointer(compound, static_cast<uint32_t>(sizeof(CompoundOperation) + 4 * i), Operand(node, i));
    }
    return compound;
  }

 private:
  ImageBuilder::Block Play(const Node& node) {
    const uint32_t opcodes = static_cast<uint32_t>(node.opcodes.size());
    auto bytes = Zeros(AnimationOperation::Bytes(opcodes));
    Put32(bytes, offsetof(AnimationOperation, minimumLoops), static_cast<uint32_t>(node.minimumLoops));
    Put32(bytes, offsetof(AnimationOperation, maximumLoops), static_cast<uint32_t>(node.maximumLoops));
    Put32(bytes, offsetof(AnimationOperation, clipId), node.clip);
    // The count is a 16-bit field, unlike the 32-bit count of a compound operation.
    StoreBE16(bytes.data() + offsetof(AnimationOperation, n), static_cast<uint16_t>(opcodes));
    // The argument's low half first, as the opcode handlers read it.
    for (size_t i = 0; i < node.opcodes.size(); ++i) {
      uint8_t* opcode = bytes.data() + sizeof(AnimationOperation) + sizeof(ORVO::Character::Opcode) * i;
      const auto& [frame, code, argument] = node.opcodes[i];
      // Frame and code fit in 16 bits because ParsePlay refuses larger ones.
      StoreBE16(opcode + offsetof(ORVO::Character::Opcode, frame), static_cast<uint16_t>(frame));
      StoreBE16(opcode + offsetof(ORVO::Character::Opcode, type), static_cast<uint16_t>(code));
      // An argument of 0x12345678 puts 0x5678 in parameterLow and 0x1234 in parameterHigh.
      StoreBE16(opcode + offsetof(ORVO::Character::Opcode, parameterLow), static_cast<uint16_t>(argument));
      StoreBE16(opcode + offsetof(ORVO::Character::Opcode, parameterHigh), static_cast<uint16_t>(argument >> 16));
    }
    return m_image.AddObject(AnimationOperation::kClassName, std::move(bytes));
  }

  // The script records of an operator start at offset 4, one after another.
  void Scripts(std::vector<uint8_t>& bytes, const Node& node) {
    for (size_t i = 0; i < node.scripts.size(); ++i) {
      // The length of the text without the padding added below. Records are 20 bytes apart, so the
      // second one starts at offset 24.
      Put32(bytes, 4 + 20 * i + offsetof(LuaScript, chunkSize), static_cast<uint32_t>(node.scripts[i].size()));
    }
    // The operator's block does not exist yet, so the chunk pointers wait in this list until
    // Operator has added it. Clearing it drops the entries of the operator before.
    m_pendingScripts.clear();
    for (size_t i = 0; i < node.scripts.size(); ++i) {
      std::vector<uint8_t> text(node.scripts[i].begin(), node.scripts[i].end());
      // Rounds up to a multiple of 4 with zeros: 5 bytes become 8, and 4 stay 4.
      text.resize((text.size() + 3) & ~size_t{3}, 0);
      // An empty expression still gets a chunk of 4 zero bytes for its pointer, while its
      // chunkSize stays 0.
      if (text.empty()) text.resize(4, 0);
      m_pendingScripts.push_back({static_cast<uint32_t>(4 + 20 * i + offsetof(LuaScript, chunk)),
                                  m_image.AddBlob(std::move(text), 4)});
    }
  }

  ImageBuilder::Block Operator(const Node& node) {
    using namespace ORVO::Character;
    std::vector<uint8_t> bytes;
    const char* name = nullptr;
    const size_t count = node.children.size();
    if (node.kind == "sequence") {
      name = SequenceOperator::kClassName;
      bytes = Zeros(4);
    } else if (node.kind == "random") {
      name = RandomOperator::kClassName;
      bytes = Zeros(4);
    } else if (node.kind == "select") {
      name = SelectionOperator::kClassName;
      bytes = Zeros(sizeof(SelectionOperator));
    } else if (node.kind == "linear") {
      name = LinearBlendExOperator::kClassName;
      // Each child's range is stored here, after the fixed part, as two floats of 4 bytes; the
      // operands of a linear carry no values.
      bytes = Zeros(sizeof(LinearBlendExOperator) + 8 * count);
      Put32(bytes, offsetof(LinearBlendExOperator, n), static_cast<uint32_t>(count));
      for (size_t i = 0; i < count; ++i) {
        PutFloat(bytes, sizeof(LinearBlendExOperator) + 8 * i, node.operandValues[i].first);
        PutFloat(bytes, sizeof(LinearBlendExOperator) + 8 * i + 4, node.operandValues[i].second);
      }
    } else if (node.kind == "phase") {
      name = PhaseMatchedLinearBlendOperator::kClassName;
      // Laid out like linear: the cycle pairs follow the fixed part in the order of the children.
      bytes = Zeros(sizeof(PhaseMatchedLinearBlendOperator) + 8 * count);
      Put32(bytes, offsetof(PhaseMatchedLinearBlendOperator, n), static_cast<uint32_t>(count));
      for (size_t i = 0; i < count; ++i) {
        PutFloat(bytes, sizeof(PhaseMatchedLinearBlendOperator) + 8 * i, node.operandValues[i].first);
        PutFloat(bytes, sizeof(PhaseMatchedLinearBlendOperator) + 8 * i + 4, node.operandValues[i].second);
      }
    } else {
      name = MatrixBlendOperator::kClassName;
      bytes = Zeros(sizeof(MatrixBlendOperator) + 4 * node.triangles.size());
      // The division is exact, since each triangle line adds three indices: six indices give 2.
      Put32(bytes, offsetof(MatrixBlendOperator, k), static_cast<uint32_t>(node.triangles.size() / 3));
      for (size_t i = 0; i < node.triangles.size(); ++i) {
        Put32(bytes, sizeof(MatrixBlendOperator) + 4 * i, static_cast<uint32_t>(node.triangles[i]));
      }
    }
    // Must run after `bytes` has its full size, because it writes into the records, and before
    // AddObject, which takes the bytes over.
    Scripts(bytes, node);
    const ImageBuilder::Block op = m_image.AddObject(name, std::move(bytes));
    for (const auto& [offset, chunk] : m_pendingScripts) m_image.Pointer(op, offset, chunk);
    return op;
  }

  ImageBuilder::Block Operand(const Node& node, size_t i) {
    using namespace ORVO::Character;
    const std::pair<float, float> values = node.operandValues[i];
    ImageBuilder::Block operand;
    if (node.kind == "random") {
      auto bytes = Zeros(sizeof(WeightedOperand));
      // The weight is stored as an integer, so a fraction is cut off: 2.5 becomes 2.
      Put32(bytes, offsetof(WeightedOperand, weight), static_cast<uint32_t>(values.first));
      operand = m_image.AddObject(WeightedOperand::kClassName, std::move(bytes));
    } else if (node.kind == "matrix") {
      auto bytes = Zeros(sizeof(MatrixBlendOperand));
      PutFloat(bytes, offsetof(MatrixBlendOperand, x), values.first);
      PutFloat(bytes, offsetof(MatrixBlendOperand, y), values.second);
      operand = m_image.AddObject(MatrixBlendOperand::kClassName, std::move(bytes));
    } else {
      // sequence and select have no values, and those of linear and phase are already in the
      // operator.
      operand = m_image.AddObject(SimpleOperand::kClassName, Zeros(sizeof(SimpleOperand)));
    }
    m_image.Pointer(operand, offsetof(ORVO::Character::Operand, operation), Operation(*node.children[i]));
    return operand;
  }

  ImageBuilder& m_image;
  // Chunk pointers of the operator being built, as {offset in the operator, chunk}. One list is
  // enough because no child is emitted between filling and using it.
  std::vector<std::pair<uint32_t, ImageBuilder::Block>> m_pendingScripts;
};

}  // namespace

bool BuildStateFile(const std::string& text, std::vector<uint8_t>& image, std::string& error) {
  Source source;
  Parser parser(text);
  if (!parser.Parse(source, error)) return false;
  ImageBuilder builder;
  const uint32_t n = static_cast<uint32_t>(source.substates.size());
  auto record = Zeros(StateRecord::Bytes(n));
  Put32(record, offsetof(StateRecord, n), n);
  std::vector<uint8_t> bank;
  // The bank is built before the root record is added, because its size is a field of that record.
  if (!source.bank.empty() && !BuildClipBank(source.bank, bank, error)) {
    error = "bank: " + error;
    return false;
  }
  Put32(record, offsetof(StateRecord, bankSize), static_cast<uint32_t>(bank.size()));
  const ImageBuilder::Block root = builder.AddBlob(std::move(record), 4);
  // Without a bank the size and the pointer field both keep their zeros.
  if (!bank.empty()) builder.Pointer(root, offsetof(StateRecord, bankData), builder.AddBlob(std::move(bank), 16));
  if (!source.transitions.empty()) {
    // A count followed by one pointer for each transition: three transitions take 16 bytes. The
    // rows themselves are separate blobs.
    auto list = Zeros(4 + 4 * source.transitions.size());
    Put32(list, 0, static_cast<uint32_t>(source.transitions.size()));
    const ImageBuilder::Block listBlock = builder.AddBlob(std::move(list), 4);
    builder.Pointer(root, offsetof(StateRecord, transitions), listBlock);
    for (size_t i = 0; i < source.transitions.size(); ++i) {
      auto row = Zeros(sizeof(TransitionRecord));
      Put32(row, offsetof(TransitionRecord, from), source.transitions[i][0]);
      Put32(row, offsetof(TransitionRecord, to), source.transitions[i][1]);
      Put32(row, offsetof(TransitionRecord, substateId), source.transitions[i][2]);
      builder.Pointer(listBlock, static_cast<uint32_t>(4 + 4 * i), builder.AddBlob(std::move(row), 4));
    }
  }
  Emitter emitter(builder);
  for (uint32_t i = 0; i < n; ++i) {
    const ImageBuilder::Block substate = builder.AddBlob(Zeros(sizeof(Substate)), 4);
    // Substate pointers follow the fixed part of the root record in the order of the source.
    builder.Pointer(root, static_cast<uint32_t>(sizeof(StateRecord) + 4 * i), substate);
    builder.Pointer(substate, offsetof(Substate, operation), emitter.Operation(*source.substates[i].second));
    const std::string& name = source.substates[i].first;
    // A substate called "-" is written without a name, and its name field stays 0.
    if (name != "-") builder.Text(substate, offsetof(Substate, name), builder.AddText(name));
  }
  return builder.Build(root, image, error);
}

}  // namespace kestrel::tools
