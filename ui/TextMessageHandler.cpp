#include "ui/TextMessageHandler.h"

void TextMessageHandler::AddMessage(int32_t, const char*, uint32_t) {}
