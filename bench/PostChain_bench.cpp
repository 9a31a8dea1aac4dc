// The post chain's drawing per frame at 640 x 448 for 1, 2 and 4 split-screen views,
// on 1 and 8 GPU pixel threads, against the game's frame of 16.68 ms: each view is
// cleared, then the bloom borrows its glow region (render bin 27), gives it back,
// multiplies, blurs twice and adds the glow, and the radial blur draws four passes
// over it (bin 32), as the chain runs them before the hands. The screen is flipped
// and waited for each frame, so the GPU's work is in the time.
//   PostChain_Frame/views/threads/chain  frame_ms: host time of a frame (chain 0: the
//                                        views cleared and the screen flipped alone;
//                                        the chain's cost is the difference)
//                                        share_of_frame: frame_ms / 16.68 ms

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "bench/support/BenchScreen.h"
#include "core/GameTicks.h"
#include "effects/BackBufferCopy.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "render/CDrawContext.h"
#include "render/CViewport.h"

namespace {

constexpr double kFrameMs = 1000.0 / kTicksPerSecond;
constexpr float kWidth = 640.0f, kHeight = 448.0f;

// The split-screen layouts' viewports: index (as the filters map it to a player) and
// rectangle.
struct ViewLayout {
  int index;
  float left, top, right, bottom;
};
const std::vector<ViewLayout>& Layout(int views) {
  static const std::vector<ViewLayout> one = {{0, 0, 0, kWidth, kHeight}};
  static const std::vector<ViewLayout> two = {{1, 0, 0, kWidth, kHeight / 2}, {2, 0, kHeight / 2, kWidth, kHeight}};
  static const std::vector<ViewLayout> four = {{8, 0, 0, kWidth / 2, kHeight / 2},
                                               {9, kWidth / 2, 0, kWidth, kHeight / 2},
                                               {10, 0, kHeight / 2, kWidth / 2, kHeight},
                                               {11, kWidth / 2, kHeight / 2, kWidth, kHeight}};
  return views == 1 ? one : views == 2 ? two : four;
}

// The screen, its camera and the copy buffers, made once.
struct Chain : benchsupport::BenchScreen {
  Chain() {
    BackBufferCopy::InitClass();
    CBloomFilter::Init();
    for (int player = 0; player < CFilter::kMaxPlayers; ++player) {
      CBloomFilter::GetSingleton()->Set(player, 160, CColor{255, 220, 170, 255}, 2, 0, false);
    }
    blur.strength = 200.0f;
    blur.colour = CColor4f{255.0f, 255.0f, 255.0f, 255.0f};
    blur.passes = 4;
    blur.passStep = 0.02f;
    blur.alphaLevel = 255;
    blur.outward = true;
  }

  // A view of a layout: its viewport and the draw context over it, made once.
  struct View {
    CViewport viewport;
    CDrawContext* context = nullptr;
  };
  std::vector<std::unique_ptr<View>>& Views(int views) {
    std::vector<std::unique_ptr<View>>& made = layouts[views];
    if (!made.empty()) return made;
    for (const ViewLayout& layout : Layout(views)) {
      auto view = std::make_unique<View>();
      view->viewport = CViewport(layout.left, layout.top, layout.right, layout.bottom, layout.index);
      view->context = screen.NewDrawContext(camera, view->viewport);
      made.push_back(std::move(view));
    }
    return made;
  }

  void Frame(int views, bool chain) {
    for (const std::unique_ptr<View>& view : Views(views)) {
      CDrawContext* context = view->context;
      if (context == nullptr) continue;
      g_viewport = view->viewport;
      camera.PostUpdate(0.0f);
      context->BeginDraw(true);
      context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
      CBloomFilter& bloom = *CBloomFilter::GetSingleton();
      if (chain) bloom.Prepare(*context);
      context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
      if (chain) {
        bloom.Apply(*context);
        CBlurFilter::GetSingleton()->Apply_NGC(blur);
      }
      context->EndDraw();
    }
    Show();
  }

  CBlurFilter::Setting blur;
  std::map<int, std::vector<std::unique_ptr<View>>> layouts;
};

Chain& TheChain() {
  static Chain* chain = new Chain;  // lives for the program: the screen is never shut down here
  return *chain;
}

// Arg 0: views (1, 2, 4); arg 1: GPU pixel threads; arg 2: 1 with the chain, 0 the
// views cleared and the screen flipped alone (the frame the chain's time is set
// beside).
void PostChain_Frame(benchmark::State& state) {
  Chain& chain = TheChain();
  const int views = static_cast<int>(state.range(0));
  const bool withChain = state.range(2) != 0;
  static auto* frameBuffer = new kestrel::gx::EmbeddedFrameBuffer;
  auto pipeline = std::make_unique<kestrel::gx::GpuPipeline>(*frameBuffer, static_cast<uint32_t>(state.range(1)));
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(pipeline.get());
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    chain.Frame(views, withChain);
    kestrel::gx::CommandProcessorWaitIdle();
  }
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  kestrel::gx::SetCommandSink(nullptr);
  const double frameMs = state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0.0;
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_frame"] = frameMs / kFrameMs;
}
BENCHMARK(PostChain_Frame)
    ->ArgNames({"views", "threads", "chain"})
    ->ArgsProduct({{1, 2, 4}, {1, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
