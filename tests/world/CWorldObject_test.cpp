// The world without compartment streaming: nothing pending, no
// compartment in a slot, no sky box and no physics world; the memory loan is real.

#include <gtest/gtest.h>

#include <cstring>

#include "core/CVector3.h"
#include "core/VOP.h"
#include "world/CWorldObject.h"
#include "world/HavokBase.h"

namespace {

TEST(WorldObject, NoCompartmentIsPendingOrHeld) {
  CWorldObject world;
  world.AcquireCompartmentsAsync(7, CVector3(1.0f, 2.0f, 3.0f));
  world.AcquireCompartmentAsync(12);
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 0);
  EXPECT_EQ(world.GetIdOfCompartmentInSlot(1), 0u);
  EXPECT_EQ(world.GetIdOfCompartmentInSlot(2), 0u);
  WaitForCompartmentsToLoad();  // returns at once
}

TEST(WorldObject, BorrowedMemoryIsUsableUntilReturned) {
  VOP_startmemory();  // the heaps, as start-up brings them up
  CWorldObject world;
  BorrowMemToken token = world.BorrowMemory(1, 3'000'000);
  ASSERT_TRUE(token.FinalizeMemoryAcquire());
  void* block = token.GetBorrowedMem();
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xAB, 3'000'000);
  EXPECT_EQ(world.BorrowMemory(1, 16).GetBorrowedMem(), nullptr);  // one loan at a time
  world.ReturnBorrowedMemory();
  EXPECT_EQ(token.GetBorrowedMem(), nullptr);
}

TEST(WorldObject, ABorrowLargerThanTheMemoryGetsNone) {
  VOP_startmemory();
  CWorldObject world;
  BorrowMemToken token = world.BorrowMemory(1, 0x7FFFFFF0);
  token.FinalizeMemoryAcquire();
  EXPECT_EQ(token.GetBorrowedMem(), nullptr);
}

TEST(World, TheLevelHasOnePhysicsWorld) {
  EXPECT_TRUE(CreateHavokWorld(HavokWorldSettings{}));
  EXPECT_NE(Physics::g_phkWorld, 0u);
  ReleaseHavokWorld();
  EXPECT_EQ(Physics::g_phkWorld, 0u);
}

}  // namespace
