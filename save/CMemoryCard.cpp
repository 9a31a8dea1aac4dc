#include "save/CMemoryCard.h"

namespace {
constinit CMemoryCard s_memoryCard;
}

CMemoryCard* g_hMemoryCard = &s_memoryCard;

bool CMemoryCard::OnStartup_RebootVersion() { return false; }

void LoadStaticRevIconData() {}
