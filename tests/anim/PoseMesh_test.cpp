#include "anim/PoseMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CRC32.h"
#include "tests/support/PartModel.h"

namespace {

using ORVO::Anim::Pose::Mesh;
using MeshPointer = ORVO::Resource::Pointer<Mesh>;
using testsupport::PartModel;

constexpr uint16_t kOpaqueBit = 1u << Mesh::kOpaquePart;
constexpr uint16_t kTranslucentBit = 1u << Mesh::kTranslucentPart;

// Each pass selects the shown parts of its kind: names without '*' in the opaque
// pass, names with it in the translucent one; hidden parts in neither. Bits of other
// selectors are left as the file has them.
TEST(PoseMeshParts, EachPassSelectsItsShownParts) {
  PartModel model({"bodyShape", "*glassShape", "helmetShape", "*visorShape"}, 0x0100);
  MeshPointer mesh = Mesh::Create(model.model);
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(mesh->HasTranslucentParts());
  mesh->Hide("helmetShape");
  mesh->Hide("visorShape");

  struct Case {
    bool opaquePass;
    std::vector<uint16_t> masks;
  };
  for (const Case& c : {Case{true, {0x0100 | kOpaqueBit, 0x0100, 0x0100, 0x0100}},
                        Case{false, {0x0100, 0x0100 | kTranslucentBit, 0x0100, 0x0100}}}) {
    mesh->DrawSetup(c.opaquePass);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(model.Mask(k), c.masks[k]) << "pass " << c.opaquePass << " part " << k;
  }

  // Shown again, both hidden parts draw in their passes.
  mesh->Show(ZQ::CRC32::CalcString("helmetShape"));
  mesh->Show("visorShape");
  mesh->DrawSetup(true);
  EXPECT_EQ(model.Mask(2), 0x0100 | kOpaqueBit);
  EXPECT_EQ(model.Mask(3), 0x0100);
  mesh->DrawSetup(false);
  EXPECT_EQ(model.Mask(2), 0x0100);
  EXPECT_EQ(model.Mask(3), 0x0100 | kTranslucentBit);

  // HideAll leaves nothing to draw in either pass.
  mesh->HideAll();
  for (bool pass : {true, false}) {
    mesh->DrawSetup(pass);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(model.Mask(k), 0x0100) << "pass " << pass << " part " << k;
  }
}

// Part ids are the names without their '*'; two parts of one name share an entry
// (the later part's); unknown ids and names are ignored.
TEST(PoseMeshParts, IdsNamesAndSharedEntries) {
  PartModel model({"*insigniaShape", "capShape", "capShape"}, kOpaqueBit | kTranslucentBit);
  MeshPointer mesh = Mesh::Create(model.model);
  ASSERT_TRUE(mesh);

  mesh->Hide("*insigniaShape");  // hashes the '*' too: no such part
  mesh->Hide(0x12345678u);
  mesh->Hide("noSuchShape");
  EXPECT_FALSE(mesh->IsHidden(ZQ::CRC32::CalcString("insigniaShape")));
  mesh->DrawSetup(false);
  EXPECT_EQ(model.Mask(0), kTranslucentBit);

  mesh->Hide("insigniaShape");
  EXPECT_TRUE(mesh->IsHidden(ZQ::CRC32::CalcString("insigniaShape")));
  mesh->DrawSetup(false);
  EXPECT_EQ(model.Mask(0), 0u);

  // The shared entry writes the later part's mask; the earlier one keeps the file's.
  mesh->Hide("capShape");
  mesh->DrawSetup(true);
  EXPECT_EQ(model.Mask(1), kOpaqueBit | kTranslucentBit);
  EXPECT_EQ(model.Mask(2), 0u);
  mesh->Show("capShape");
  mesh->DrawSetup(true);
  EXPECT_EQ(model.Mask(2), kOpaqueBit);
}

}  // namespace
