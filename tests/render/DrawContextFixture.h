#pragma once
// A draw context over a camera, a viewport and a screen with no graphics device:
// enough to file, sort and run commands and to derive the matrices. Commands record
// their first argument word in `Ran()` when they run.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/VOP.h"
#include "render/CCamera.h"
#include "render/CDrawContextZQGL.h"
#include "render/CScreenZQGL.h"
#include "render/CViewport.h"

namespace drawtest {

inline std::vector<uint32_t>& Ran() {
  static std::vector<uint32_t> ran;
  return ran;
}

inline void Record(CDrawContext*, uint32_t* arguments) { Ran().push_back(arguments[0]); }

// A view whose sphere test answers as told, with nothing to begin or clear.
class ViewTestDrawContext : public CDrawContext {
 public:
  using CDrawContext::CDrawContext;
  void BeginDraw(bool) override {}
  void EndDraw() override {}
  void ClearZBuffer() override {}
  void ClearAlphaBuffer(int) override {}
  bool IsSphereInView(const CVector3&, float) override { return inView; }
  bool inView = true;
};

class DrawContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    Ran().clear();
    context = new CDrawContextZQGL(camera, viewport, screen, nullptr, 0.0f);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override { delete context; }

  // Takes a command and files it with the given keys; its first argument is `id`.
  CDrawContext::DrawCommandElement* File(int bin, uint32_t id, float key1, float key2) {
    CDrawContext::DrawCommandElement* command = context->AllocateEmptyDrawCommand();
    if (command == nullptr) return nullptr;
    command->sortKey1 = key1;
    command->sortKey2 = key2;
    command->args[0] = id;
    command->execute = Record;
    context->AddPreAllocatedCommand(static_cast<ERenderBins>(bin), command);
    return command;
  }

  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  CDrawContext* context = nullptr;
};

}  // namespace drawtest
