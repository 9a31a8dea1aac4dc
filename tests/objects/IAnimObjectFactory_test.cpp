// With no object definitions loaded the animated-object factory makes nothing.

#include <gtest/gtest.h>

#include "objects/IAnimObjectFactory.h"

namespace {

TEST(AnimObjectFactory, MakesNoObjectWithoutDefinitions) {
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  ASSERT_NE(factory, nullptr);
  factory->Init();
  EXPECT_EQ(factory->AllocateObject(0x234643ED, 3, nullptr), nullptr);
  factory->ReleaseObject(nullptr);
  factory->Shutdown();
}

}  // namespace
