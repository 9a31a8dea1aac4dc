/*
 * Keeps one slot of hooks per render bin, filled by bin number on installation and later copied
 * onto a draw context in ascending bin order.
 */
#include "render/InstalledRenderBins.h"

namespace kestrel::render {

namespace {

struct InstalledBin {
  bool installed = false;
  CDrawContext::BinCallbacks callbacks;
};

constinit InstalledBin g_installed[CDrawContext::kRenderBinCount];

}  // namespace

void InstallBinCallbacks(ERenderBins bin, const CDrawContext::BinCallbacks& callbacks) {
  const int index = static_cast<int>(bin);
  if (index < 0 || index >= CDrawContext::kRenderBinCount) return;
  g_installed[index].installed = true;
  g_installed[index].callbacks = callbacks;
}

void SetInstalledBinCallbacks(CDrawContext& drawContext) {
  for (int index = 0; index < CDrawContext::kRenderBinCount; ++index) {
    // Bins with nothing installed are skipped, so whatever the context holds for them stays
    // untouched.
    if (g_installed[index].installed) drawContext.SetBinCallbacks(static_cast<ERenderBins>(index), g_installed[index].callbacks);
  }
}

}  // namespace kestrel::render
