#pragma once
// Cache maintenance. The host GPU and the platform layer read memory coherently, so
// these calls have nothing to do.

#include <cstdint>

inline void DCFlushRange(void*, uint32_t) {}
inline void DCFlushRangeNoSync(void*, uint32_t) {}
inline void DCStoreRange(void*, uint32_t) {}
inline void DCStoreRangeNoSync(void*, uint32_t) {}
inline void DCInvalidateRange(void*, uint32_t) {}
inline void ICInvalidateRange(void*, uint32_t) {}
inline void PPCSync() {}
