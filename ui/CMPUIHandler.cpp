#include "ui/CMPUIHandler.h"

bool CMPUIHandler::m_bShowFinalStatsOnly = false;
