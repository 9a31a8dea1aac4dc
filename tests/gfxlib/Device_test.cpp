// The graphics device: its list of render contexts, which one is current, the memory
// hooks its contexts come from, and the interface record the screen fills.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GraphicsFrameFixture.h"
#include "gfxlib/DevicePrivate.h"
#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/TextureRenderContext.h"
#include "gfxlib/TextureRenderContextPrivate.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ViewPortPrivate.h"
#include "gfxlib/ZQGLInterface.h"
#include "gfxlib/ZQGLMemory.h"

using ZQGLInternal::DevicePrivate;

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
};

// A hook that hands out blocks of one private region, so a test can tell where an
// object came from.
uint8_t* g_region = nullptr;
// The offset of the first unused byte in the region. It must be set to 0 whenever `g_region` is
// given a new block.
uint32_t g_used = 0;
constexpr uint32_t kRegionSize = 64 * 1024;
// Hands out blocks from the front of the region and returns null when the request does not fit.
// The offset moves on in steps of 32, so a request of 33 bytes uses 64. As the region's size is a
// multiple of 32 too, rounding up a block that fits cannot carry the offset past the end.
void* RegionMalloc(unsigned long size, const char*) {
  if (g_used + size > kRegionSize) return nullptr;
  void* block = g_region + g_used;
  g_used += static_cast<uint32_t>((size + 31) & ~31ul);
  return block;
}
// Single blocks are not given back; the test frees the region as a whole.
void RegionFree(void*, unsigned long) {}

// Hooks that keep the blocks they hand out, with their sizes, and check each free
// against them; `g_failAllocations` makes every allocation fail.
struct HookedBlock {
  const uint8_t* start;
  unsigned long size;
};
// Blocks still allocated, in the order they were handed out, so a test can take the newest by its
// index.
std::vector<HookedBlock> g_blocks;
int g_badFrees = 0;
bool g_failAllocations = false;
// A forced failure returns before anything is recorded, so the list holds only blocks that were
// really handed out.
void* KeepingMalloc(unsigned long size, const char* label) {
  if (g_failAllocations) return nullptr;
  void* block = ZQGLInternal::DefaultMalloc(size, label);
  g_blocks.push_back({static_cast<const uint8_t*>(block), size});
  return block;
}
// A free counts as bad if the block was not handed out here or if its size differs from the one
// asked for. A block with the wrong size also stays in the list, so it shows both in `g_badFrees`
// and as a list that is not empty. The memory goes back to the default hook in either case.
void CheckingFree(void* block, unsigned long size) {
  const auto it =
      std::find_if(g_blocks.begin(), g_blocks.end(), [&](const HookedBlock& b) { return b.start == block; });
  if (it == g_blocks.end() || it->size != size) {
    ++g_badFrees;
  } else {
    g_blocks.erase(it);
  }
  ZQGLInternal::DefaultFree(block, size);
}
// True only if the whole object lies within the block, its last byte included, not just its start.
bool InBlock(const HookedBlock& block, const void* p, size_t bytes) {
  const auto* q = static_cast<const uint8_t*>(p);
  return q >= block.start && q + bytes <= block.start + block.size;
}

class DeviceHooksTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The device is made before the hooks are installed, so it is not in `g_blocks` and the first
    // context a test makes is block 0.
    device = new ZQGL::Device;
    g_blocks.clear();
    g_badFrees = 0;
    g_failAllocations = false;
    ZQGL::Device::SetNewOverride(KeepingMalloc);
    ZQGL::Device::SetDeleteOverride(CheckingFree);
  }
  void TearDown() override {
    // The hooks are set through static functions and would outlast this device, so the defaults
    // are put back for the tests that follow.
    delete device;
    ZQGL::Device::SetNewOverride(ZQGLInternal::DefaultMalloc);
    ZQGL::Device::SetDeleteOverride(ZQGLInternal::DefaultFree);
    g_failAllocations = false;
  }

  ZQGL::Device* device = nullptr;
};

}  // namespace

TEST_F(DeviceTest, InitMakesTheDeviceCurrentAndInitialised) {
  auto* device = new ZQGL::Device;
  ASSERT_NE(device, nullptr);
  // A device is current from its construction on; Init changes only whether it counts as
  // initialised. Deleting it clears the pointer again.
  EXPECT_EQ(ZQGL::Device::Get(), device);
  EXPECT_FALSE(device->IsInitialised());
  EXPECT_TRUE(device->Init());
  EXPECT_TRUE(device->IsInitialised());
  delete device;
  EXPECT_EQ(ZQGL::Device::Get(), nullptr);
}

TEST_F(DeviceTest, SecondContextIsCurrentAndDeletingItMakesTheFirstCurrentAgain) {
  auto* device = new ZQGL::Device;
  device->Init();
  ZQGL::RenderContext* first = device->NewRenderContext();
  ZQGL::RenderContext* second = device->NewRenderContext();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // New contexts go in at the head of the list, so the newest is first and links to the older one.
  // Deleting it hands the current place to the next in the list, while GetCurrentContext becomes
  // null instead of moving on.
  EXPECT_EQ(device->GetFirstRenderContext(), second);
  EXPECT_EQ(second->GetPrivateBase().mpNextContext, first);
  EXPECT_EQ(device->GetCurrentRenderContext(), second);
  EXPECT_EQ(device->GetCurrentContext(), second);

  device->DeleteRenderContext(second);
  EXPECT_EQ(device->GetFirstRenderContext(), first);
  EXPECT_EQ(device->GetCurrentRenderContext(), first);
  EXPECT_EQ(device->GetCurrentContext(), nullptr);  // the context drawn into went

  device->DeleteRenderContext(first);
  EXPECT_EQ(device->GetCurrentRenderContext(), nullptr);
  EXPECT_EQ(device->GetFirstRenderContext(), nullptr);
  delete device;
}

TEST_F(DeviceTest, DeletingAContextNotInTheListLeavesTheListAlone) {
  auto* device = new ZQGL::Device;
  auto* other = new ZQGL::Device;
  ZQGL::RenderContext* mine = device->NewRenderContext();
  ZQGL::RenderContext* foreign = other->NewRenderContext();
  // The context belongs to the other device's list, so the call must find no match and leave both
  // lists as they were.
  device->DeleteRenderContext(foreign);
  EXPECT_EQ(device->GetFirstRenderContext(), mine);
  EXPECT_EQ(other->GetFirstRenderContext(), foreign);
  delete other;
  delete device;
}

TEST_F(DeviceTest, HooksInstalledBeforeTheDeviceServeItsContextsAndViewports) {
  // Taken straight from the default allocator, not through the hook, since this is the memory the
  // hook will hand out.
  g_region = static_cast<uint8_t*>(ZQGLInternal::DefaultMalloc(kRegionSize, "test region"));
  g_used = 0;
  ASSERT_NE(g_region, nullptr);
  auto* device = new ZQGL::Device;  // made by its creator, before the hooks change
  ZQGL::Device::SetNewOverride(RegionMalloc);
  ZQGL::Device::SetDeleteOverride(RegionFree);
  ZQGL::RenderContext* context = device->NewRenderContext();
  ZQGL::ViewPort* viewPort = context->NewViewPort();
  const auto inRegion = [](const void* p) {
    return static_cast<const uint8_t*>(p) >= g_region && static_cast<const uint8_t*>(p) < g_region + kRegionSize;
  };
  EXPECT_FALSE(inRegion(device));
  EXPECT_TRUE(inRegion(context));
  EXPECT_TRUE(inRegion(viewPort));
  // The context has to go while RegionFree is still installed: its block is a part of the region,
  // not one the default allocator handed out. The region itself is freed last.
  device->DeleteRenderContext(context);
  ZQGL::Device::SetNewOverride(ZQGLInternal::DefaultMalloc);
  ZQGL::Device::SetDeleteOverride(ZQGLInternal::DefaultFree);
  delete device;
  ZQGLInternal::DefaultFree(g_region, kRegionSize);
}

TEST_F(DeviceHooksTest, EachContextAndViewportIsOneBlockWithItsPrivatePartFreedWithItsSize) {
  ZQGL::RenderContext* screen = device->NewRenderContext();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(g_blocks.size(), 1u);
  // The public object and its private part are checked against the same block; two separate
  // allocations would also have made the count above 2.
  EXPECT_TRUE(InBlock(g_blocks[0], screen, sizeof(*screen)));
  EXPECT_TRUE(InBlock(g_blocks[0], &screen->Private(), sizeof(ZQGLInternal::RenderContextPrivate)));

  ZQGL::TextureRenderContext* texture = device->NewTextureRenderContext();
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(g_blocks.size(), 2u);
  EXPECT_TRUE(InBlock(g_blocks[1], texture, sizeof(*texture)));
  EXPECT_TRUE(InBlock(g_blocks[1], &texture->Private(), sizeof(ZQGLInternal::TextureRenderContextPrivate)));

  ZQGL::ViewPort* viewPort = texture->NewViewPort();
  ASSERT_NE(viewPort, nullptr);
  ASSERT_EQ(g_blocks.size(), 3u);
  EXPECT_TRUE(InBlock(g_blocks[2], viewPort, sizeof(*viewPort)));
  EXPECT_TRUE(InBlock(g_blocks[2], &viewPort->Private(), sizeof(ZQGLInternal::ViewPortPrivate)));
  EXPECT_EQ(viewPort->Private().mpOwner, viewPort);

  // Taken down from the inside out, the viewport before the context that owns it. An empty list
  // with no bad frees then means that each block came back once with the size it was asked for.
  texture->DeleteViewPort(viewPort);
  device->DeleteTextureRenderContext(texture);
  device->DeleteRenderContext(screen);
  EXPECT_TRUE(g_blocks.empty());
  EXPECT_EQ(g_badFrees, 0);
}

TEST_F(DeviceHooksTest, FailingHooksMakeNoContextOrViewportAndLeaveTheListsAlone) {
  ZQGL::RenderContext* screen = device->NewRenderContext();
  ASSERT_NE(screen, nullptr);
  // Allocation fails only from here on, so there is already a context in the list that the failed
  // calls could damage.
  g_failAllocations = true;
  EXPECT_EQ(device->NewRenderContext(), nullptr);
  EXPECT_EQ(device->NewTextureRenderContext(), nullptr);
  EXPECT_EQ(screen->NewViewPort(), nullptr);
  EXPECT_EQ(device->GetFirstRenderContext(), screen);
  EXPECT_EQ(device->GetCurrentRenderContext(), screen);
  EXPECT_EQ(screen->GetPrivateBase().mpNextContext, nullptr);
  EXPECT_EQ(screen->Private().mpViewPortList, nullptr);
  g_failAllocations = false;
  device->DeleteRenderContext(screen);
  EXPECT_EQ(g_badFrees, 0);
}

TEST_F(DeviceTest, InterfaceRecordsDeviceCurrentContextAndANewViewportOnIt) {
  auto* device = new ZQGL::Device;
  device->Init();
  device->NewRenderContext();
  ZQGL::RenderContext* current = device->NewRenderContext();
  ZQGLInterface::Init();
  const ZQGLInterface& record = ZQGLInterface::s_Interface;
  EXPECT_EQ(record.mpDevice, device);
  EXPECT_EQ(record.mpRenderContext, current);
  ASSERT_NE(record.mpViewPort, nullptr);
  EXPECT_EQ(record.mpViewPort->Private().mpRenderContext, current);
  delete device;
  // The record is static and still points at the deleted device and its contexts, so it is emptied
  // before another test can read it.
  ZQGLInterface::s_Interface = ZQGLInterface{};
}
