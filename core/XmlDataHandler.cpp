/*
 * Dispatches each XML element's start and end to one reader, chosen from a fixed table by element
 * CRC. ElementStart offers an element to the current reader first and turns to the table only when
 * that declines. It then pushes the resulting row, which ElementEnd uses and pops, so starts and
 * ends must come in matching pairs.
 */
#include "core/XmlDataHandler.h"

#include "core/Print.h"
#include "core/Services.h"
#include "core/XmlGameDataHandlers.h"

using kestrel::core::g_services;

// Root elements named here only by CRC accept any name with that upper-cased CRC.
constinit const Xml::CallbackRow g_XmlGameCallbacks[] = {
    {1841172131u, &Xml::g_levelRootHandler},             // LEVEL
    {0x15BEDC38u, &Xml::g_gameRootHandler},              // GAME
    {0x469A87AAu, &g_services.xmlGameVersionHandler},    // GAME_VERSION
    {0x37B529F2u, &g_services.xmlHudHandler},            // HUD
    {Xml::StringTableHandler::kRootCrc, &Xml::g_stringTableRootHandler},
    {NameCrcIgnoringCase("VEHICLE"), &g_services.xmlVehicleHandler},
    {0x020483E7u, &Xml::g_compStreamDataRootHandler},    // COMPSTREAMDATA
    {Xml::AnimStreamDataHandler::kRootCrc, &Xml::g_animStreamDataRootHandler},
    {0xB8B89A51u, &g_services.xmlMapCycleHandler},       // MAPCYCLE
    {0x63251841u, &g_services.xmlMultiPlayerUIHandler},  // MULTIPLAYERUI
    {0, nullptr},
};

namespace Xml {

const CallbackRow* DataHandler::FindCallback(uint32_t elementCrc) {
  // The CRC 0 row stops the walk before any compare, so an element CRC of 0 finds nothing.
  for (const CallbackRow* row = g_XmlGameCallbacks; row->elementCrc != 0; ++row)
    if (row->elementCrc == elementCrc && row->handler != nullptr && row->handler->installed())
      return row;
  return nullptr;
}

bool DataHandler::ElementStart(const Parser&, uint32_t elementCrc, const char* elementName,
                               const char** attributes) {
  if (skippedDepth_ != 0 || depth_ == kMaxDepth) {
    if (!reportedTooDeep_) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "Xml::DataHandler: %s: elements nested deeper than %d levels skipped "
                   "(line %u)\n",
                   context_->GetDocumentName(), kMaxDepth, context_->GetCurrentLineNumber());
      reportedTooDeep_ = true;
    }
    // Counted so the matching ends are absorbed: with 11 open, two deeper starts make this 2, and
    // their ends bring it to 0 before the eleventh closes.
    ++skippedDepth_;
    return false;
  }
  bool handled = false;
  if (current_ != nullptr && current_->handler->start != nullptr)
    handled = current_->handler->start(*context_, elementCrc, elementName, attributes);
  if (!handled) {
    current_ = FindCallback(elementCrc);
    // A root element's own start result does not count as handled.
    if (current_ != nullptr && current_->handler->start != nullptr)
      current_->handler->start(*context_, elementCrc, elementName, attributes);
  }
  // Pushed even when null, so each end pops its own start. LEVEL inside GAME fills slots 1 and 2,
  // and LEVEL's end restores GAME's row from slot 1.
  stack_[++depth_] = current_;
  return handled;
}

bool DataHandler::ElementEnd(const Parser&, uint32_t elementCrc, const char* elementName) {
  if (skippedDepth_ != 0) {
    --skippedDepth_;
    return false;
  }
  if (depth_ == 0) return false;  // more ends than starts: nothing is open
  bool result = false;
  if (current_ != nullptr && current_->handler->end != nullptr)
    result = current_->handler->end(*context_, elementCrc, elementName);
  // Slot 0 stays null, so no reader is current once the outermost element ends.
  current_ = stack_[--depth_];
  return result;
}

}  // namespace Xml
