#pragma once
// The global matrices that model files bind to by name (the viewport and model
// drawing write them; render methods read them).

namespace ZQGL {

// Publishes the six matrices in the loader's symbol pool.
void SymbolInit();
// Withdraws them.
void SymbolShutdown();

}  // namespace ZQGL
