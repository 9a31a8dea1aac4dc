// Seeds of ImageRestore_fuzz: valid images of its classes (FuzzNode, FuzzTable,
// FuzzLeaf), laid out by the image builder. Layouts, big-endian:
//   FuzzNode  (36): class, next, other, name {chars, length}, data, dataCount, items, itemCount
//   FuzzTable (8 + 8n): class, count, n x {block, size}
//   FuzzLeaf  (17+): class, claimedSize, characters, characterCount, alignment byte

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/ImageBuilder.h"

namespace kestrel::fuzz {

namespace {

using tools::ImageBuilder;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t word : words) {
    bytes.resize(bytes.size() + 4);
    StoreBE32(bytes.data() + bytes.size() - 4, word);
  }
  return bytes;
}

ImageBuilder::Block Node(ImageBuilder& builder, uint32_t dataCount, uint32_t itemCount) {
  return builder.AddObject("FuzzNode", Words({0, 0, 0, 0, 0, 0, dataCount, 0, itemCount}));
}

ImageBuilder::Block Leaf(ImageBuilder& builder, uint32_t characterCount) {
  std::vector<uint8_t> bytes = Words({0, 20, 0, characterCount});
  bytes.push_back(8);  // alignment of the characters
  bytes.resize(20);
  return builder.AddObject("FuzzLeaf", bytes);
}

void Write(const std::string& folder, const char* name, ImageBuilder& builder) {
  std::vector<uint8_t> image;
  std::string error;
  if (builder.Build(0, image, error)) WriteSeed(folder, name, image.data(), image.size());
}

void MakeSeeds(const std::string& folder) {
  {
    // A graph: root -> child (text, data, items [leaf, child, null]); root -> table.
    ImageBuilder builder;
    const auto root = Node(builder, 0, 0);
    const auto child = Node(builder, 2, 3);
    const auto text = builder.AddText("child");
    const auto data = builder.AddBlob(Words({1, 2}), 4);
    const auto items = builder.AddBlob(std::vector<uint8_t>(12, 0), 4);
    const auto leaf = Leaf(builder, 5);
    const auto characters = builder.AddBlob({'a', 'b', 'c', 'd', 'e'}, 8);
    const auto table = builder.AddObject("FuzzTable", Words({0, 2, 0, 0, 0, 0}));
    const auto block0 = builder.AddBlob(std::vector<uint8_t>(3, 7), 1);
    const auto block1 = builder.AddBlob(std::vector<uint8_t>(130, 9), 1);
    builder.Pointer(root, 4, child);
    builder.Pointer(root, 8, table);
    builder.Pointer(child, 4, ImageBuilder::kNull);
    builder.Pointer(child, 8, child);
    builder.Text(child, 12, text);
    builder.Pointer(child, 20, data);
    builder.Pointer(child, 28, items);
    builder.Pointer(items, 0, leaf);
    builder.Pointer(items, 4, child);
    builder.Pointer(items, 8, ImageBuilder::kNull);
    builder.Pointer(leaf, 8, characters);
    builder.BlockTable(table, 4, {block0, block1});
    Write(folder, "graph.img", builder);
  }
  {
    ImageBuilder builder;
    const auto leaf = Leaf(builder, 3);
    builder.Pointer(leaf, 8, builder.AddBlob({'x', 'y', 'z'}, 8));
    Write(folder, "leaf.img", builder);
  }
  {
    // A chain of nodes, each naming the next.
    ImageBuilder builder;
    ImageBuilder::Block previous = Node(builder, 0, 0);
    for (int i = 0; i < 6; ++i) {
      const auto node = Node(builder, 0, 0);
      builder.Pointer(previous, 4, node);  // fields in the order FuzzNode restores them
      builder.Text(previous, 12, builder.AddText("n" + std::to_string(i)));
      previous = node;
    }
    Write(folder, "chain.img", builder);
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_imageRestoreSeeds, "ImageRestore", MakeSeeds);

}  // namespace kestrel::fuzz
