// Text fields of movies as text records drawn with the game's fonts (slots 18 to 20)
// and the placeholder labels replaced by string-table texts and by the storage
// message the load/save manager shows.

#include <cstdlib>
#include <cstring>

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "effects/CFont.h"
#include "gfxlib/Font.h"
#include "render/CScreen.h"
#include "savedata/StorageMessages.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/CVyxVeskFontManager.h"
#include "ui/frontend/UILoadSaveHandler.h"
#include "ui/hud/CFontManager.h"
#include "vui/VyxHost.h"

namespace {

// The null counts as an end, which is what stops the label scan at the end of the text. Tabs and
// punctuation do not end a label, so "$NAME." looks up "NAME." with its dot.
bool IsLabelEnd(char c) { return c == 0 || c == ' ' || c == '\n'; }

// Appends up to the room left; returns the new length.
int Append(uint16_t* out, int length, const uint16_t* text) {
  // Text past kVyxPlaceholderChars is dropped silently. No terminator is written here; the caller
  // adds it once after the last append.
  for (; *text != 0 && length < kVyxPlaceholderChars; ++text) out[length++] = *text;
  return length;
}

int AppendBytes(uint16_t* out, int length, const char* text, size_t count) {
  for (size_t i = 0; i < count && length < kVyxPlaceholderChars; ++i) {
    // Going through uint8_t prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. Bytes
    // are widened one by one, not decoded as UTF-8.
    out[length++] = static_cast<uint8_t>(text[i]);
  }
  return length;
}

// A "$" label: the string-table text, or the label as written.
int AppendStringLabel(uint16_t* out, int length, const char* label, size_t labelLength) {
  char name[kVyxLabelChars + 1];
  // labelLength counts the "$", so the name is one shorter. A name over kVyxLabelChars is cut
  // before hashing, which keeps the terminator inside the buffer.
  const size_t kept = labelLength - 1 < kVyxLabelChars ? labelLength - 1 : kVyxLabelChars;
  std::memcpy(name, label + 1, kept);
  name[kept] = 0;
  const char* text = System::StringTable::Find(ZQ::CRC32::CalcString(name));
  // An unknown name is shown with its sigil, so "$FOO" appears on screen as "$FOO".
  if (text == nullptr) return AppendBytes(out, length, label, labelLength);
  uint16_t wide[kVyxPlaceholderChars + 1];
  Utf8_To_Unicode(text, wide, kVyxPlaceholderChars);
  return Append(out, length, wide);
}

StorageMessages* ShownStorageMessages() {
  // The callback is optional, so null means either that none is installed or that it has no
  // messages to show.
  return g_loadSaveJobs.messages != nullptr ? g_loadSaveJobs.messages() : nullptr;
}

// A "#" label: the current storage message's text when the number is its id, else
// the label of its last option of that id (nothing when none has it); looking at the
// options marks the labels drawn.
int AppendStorageLabel(uint16_t* out, int length, const char* label) {
  StorageMessages* messages = ShownStorageMessages();
  if (messages == nullptr) return length;
  const TRCMsg& current = messages->CurrentMessage();
  // Parsing starts after the "#" and stops at the first non-digit: "#12" gives 12, and a label
  // without leading digits gives 0.
  const auto number = static_cast<uint32_t>(std::strtoul(label + 1, nullptr, 10));
  // This return comes before labelsDrawn is set, so showing the message's own text does not count
  // as showing its options.
  if (number == current.messageId) return Append(out, length, current.text);
  const uint16_t* optionLabel = nullptr;
  for (uint32_t i = 0; i < current.optionCount && i < TRCMsg::kMaxOptions; ++i) {
    if (current.options[i].id == number) optionLabel = current.options[i].label;
  }
  // Set even when no option matched. drawStringVF needs this flag before it reports a question as
  // drawn.
  messages->labelsDrawn.store(true);
  return optionLabel != nullptr ? Append(out, length, optionLabel) : length;
}

// The length excludes the terminator, so 5 characters take 12 bytes. The caller owns the copy and
// releases it with VyxMemFree; null means the allocation failed.
uint16_t* CopyToMovieHeap(const uint16_t* text, int length) {
  auto* copy = static_cast<uint16_t*>(CVyxManager::VyxMemAlloc(sizeof(uint16_t) * (static_cast<size_t>(length) + 1)));
  if (copy != nullptr) {
    std::memcpy(copy, text, sizeof(uint16_t) * static_cast<size_t>(length));
    copy[length] = 0;
  }
  return copy;
}

// Only the first character decides the path: "$OK now" has its labels replaced, while "Press $OK"
// is converted as plain UTF-8 and keeps its "$". Null becomes an empty heap string, so a null
// result can only mean a failed allocation.
uint16_t* ConvertText(const char* text) {
  if (text == nullptr) text = "";
  if (text[0] == '$' || text[0] == '#') {
    // The expanded length is unknown beforehand, so the text is built on the stack and then copied
    // at its exact size.
    uint16_t converted[kVyxPlaceholderChars + 1];
    ConvertPlaceHolderLabelToWideCharText(text, converted);
    int length = 0;
    while (converted[length] != 0) ++length;
    return CopyToMovieHeap(converted, length);
  }
  // Counting first sizes the buffer by converted characters rather than by UTF-8 bytes, plus one
  // for the terminator.
  const int32_t characters = GetUnicodeStrLen(text);
  auto* wide = static_cast<uint16_t*>(CVyxManager::VyxMemAlloc(sizeof(uint16_t) * (static_cast<size_t>(characters) + 1)));
  if (wide != nullptr) Utf8_To_Unicode(text, wide, characters);
  return wide;
}

}  // namespace

// The out buffer must hold kVyxPlaceholderChars + 1 elements, and text must not be null. For "$OK
// now" the label is 3 characters long; its replacement is appended, then " now" is copied as it
// stands.
void ConvertPlaceHolderLabelToWideCharText(const char* text, uint16_t* out) {
  int length = 0;
  const char* p = text;
  while (*p != 0 && length < kVyxPlaceholderChars) {
    if (*p != '$' && *p != '#') {
      out[length++] = static_cast<uint8_t>(*p++);
      continue;
    }
    // The length includes the sigil. A second sigil does not end a label, so "$A$B" is one label
    // named "A$B".
    size_t labelLength = 1;
    while (!IsLabelEnd(p[labelLength])) ++labelLength;
    if (labelLength == 1) {
      // A sigil without a name is an ordinary character.
      out[length++] = static_cast<uint8_t>(*p++);
      continue;
    }
    if (*p == '$') {
      length = AppendStringLabel(out, length, p, labelLength);
    } else {
      length = AppendStorageLabel(out, length, p);
    }
    // The whole label is skipped even if its replacement was cut short or empty, so none of its
    // characters leak into the output.
    p += labelLength;
  }
  out[length] = 0;
}

// Takes the first free record and returns it as the handle for the draw and deallocate slots. Null
// is returned only for null parameters or a full table; a missing font or failed text allocation
// still yields a record, which drawStringVF skips and the player can release normally.
void* CVyxVeskFontManager::allocateStringVF(VyxAllocateStringParameters* parameters) {
  VyxVeskTextRecord* record = nullptr;
  for (uint32_t i = 0; i < ms_nTextRecords && record == nullptr; ++i) {
    if ((ms_pTextRecords[i].flags & kVyxTextInUse) == 0) record = &ms_pTextRecords[i];
  }
  if (parameters == nullptr) return nullptr;
  // Cleared before anything can fail, so the early returns report a zero size.
  parameters->result = 0;
  parameters->width = parameters->height = 0.0f;
  if (record == nullptr) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: all %u text records are in use; a text field is not shown\n", ms_nTextRecords);
    return nullptr;
  }
  const char* fontName = parameters->font != nullptr ? parameters->font : "";
  const int size = static_cast<int>(parameters->fontSize);
  CFont* font = nullptr;
  float scale = 1.0f, baseline = 0.0f;
  if (!CFontManager::GetInstance()->FindFont(ZQ::CRC32::CalcString(fontName), size, &font, &scale, &baseline)) {
    VyxAuxZQGLVESK_DebugPrint("Cannot find font (%s:%d).\n", fontName, size);
    font = nullptr;
  }
  *record = VyxVeskTextRecord{};
  record->font = font;
  // Moves alpha to the lowest byte, the order VyxAuxZQGLVESK_TransformColour takes: 0x80FF0000
  // becomes 0xFF000080.
  record->colour = VyxAuxRotateColour(parameters->colour);
  record->flags = kVyxTextInUse | (parameters->wordWrap != 0 ? kVyxTextWordWrap : 0u);
  record->box[0] = parameters->left;
  record->box[1] = parameters->top;
  record->box[2] = parameters->right;
  record->box[3] = parameters->bottom;
  record->alignment = parameters->alignment;
  record->scale[0] = scale * CScreen::m_sWidthScale;
  record->scale[1] = scale * CScreen::m_sHeightScale;
  record->text = ConvertText(parameters->text);
  const float fontSize = static_cast<float>(size);
  record->box[1] += fontSize - baseline * record->scale[0];
  record->box[3] += fontSize - baseline * record->scale[1];
  if (font == nullptr || record->text == nullptr) return record;
  float keptX = 1.0f, keptY = 1.0f;
  // The scale belongs to the font object, not to the record, so it is put back after measuring to
  // leave other users of the font unaffected.
  font->GetScale(keptX, keptY);
  font->SetScale(record->scale[0], record->scale[1]);
  if ((record->flags & kVyxTextWordWrap) != 0) {
    // The font is already set to the screen scale, so the wrap width must be scaled too: a box
    // from 100 to 300 at a width scale of 1.5 wraps at 300.
    const int width = static_cast<int>((parameters->right - parameters->left) * CScreen::m_sWidthScale);
    CFontManager::FormatTextToFitWidth(record->text, font, width, nullptr, nullptr);
    // Wrapped text reports its box as its size, not the measured extent.
    parameters->width = parameters->right - parameters->left;
    parameters->height = parameters->bottom - parameters->top;
  } else {
    float x = 0, y = 0, w = 0, h = 0;
    // Without a font handle the reported width stays 0, while the height is still the font size.
    if (font->GetHandle() != nullptr) FONT_getrectw(font->GetHandle(), record->text, &x, &y, &w, &h);
    parameters->width = w;
    parameters->height = fontSize;
  }
  font->SetScale(keptX, keptY);
  return record;
}

// Clearing the flag frees the slot for the next allocateStringVF. Nulling the text makes
// drawStringVF ignore the handle until the slot is taken again.
void CVyxVeskFontManager::deallocateStringVF(void* handle, int32_t) {
  auto* record = static_cast<VyxVeskTextRecord*>(handle);
  if (record == nullptr) return;
  record->flags &= ~kVyxTextInUse;
  CVyxManager::VyxMemFree(record->text);
  record->text = nullptr;
}

void CVyxVeskFontManager::drawStringVF(void* handle, int32_t) {
  auto* record = static_cast<VyxVeskTextRecord*>(handle);
  if (record == nullptr || record->font == nullptr || record->text == nullptr) return;
  float x = record->box[0];
  uint32_t justification = 0;
  // The anchor follows the alignment: for a box from 100 to 300, alignment 1 anchors at 300, 2 at
  // 200 and other values at 100.
  if (record->alignment == 1) {
    x = record->box[2];
    justification = CFont::kJustifyRight;
  } else if (record->alignment == 2) {
    x = 0.5f * (record->box[0] + record->box[2]);
    justification = CFont::kJustifyCentreX;
  }
  float screenX = 0, screenY = 0;
  VyxAuxZQGLVESK_TransformPoint(x, record->box[1], &screenX, &screenY);
  screenX += CVyxManager::m_fCurrentVyxXOffset;
  screenY += CVyxManager::m_fCurrentVyxYOffset;
  // Pulls the point towards the screen centre as the scale drops below 1: at scale 0.9 on a
  // 1280-wide screen, x = 0 moves to 64. The movie offset is added first, so it shrinks too.
  screenX += (0.5f * static_cast<float>(CScreen::m_sWidth) - screenX) * (1.0f - CVyxManager::GetScreenWidthScale());
  screenY += (0.5f * static_cast<float>(CScreen::m_sHeight) - screenY) * (1.0f - CVyxManager::GetScreenHeightScale());
  CFont& font = *record->font;
  float keptX = 1.0f, keptY = 1.0f;
  font.GetScale(keptX, keptY);
  const uint32_t keptJustification = font.GetJustification();
  font.SetScale(record->scale[0], record->scale[1]);
  font.SetJustification(justification);
  // The record keeps the untransformed colour, so each draw follows the movie's current colour
  // transform.
  font.SetColor(VyxAuxZQGLVESK_TransformColour(record->colour));
  if ((record->flags & kVyxTextWordWrap) != 0) {
    CFontManager::RenderMultiLine(&font, screenX, screenY, record->text);
  } else {
    font.DrawTextW(screenX, screenY, record->text);
  }
  font.SetScale(keptX, keptY);
  font.SetJustification(keptJustification);
  // A question's options on the screen in the memory-card state: the manager may now
  // take the player's answer.
  if (g_loadSaveJobs.inMemoryCardState != nullptr && g_loadSaveJobs.inMemoryCardState()) {
    StorageMessages* messages = ShownStorageMessages();
    // labelsDrawn is set while label text is converted, so a question is not reported as drawn
    // before its options were looked up.
    if (messages != nullptr && messages->CurrentMessage().needsReply != 0 && messages->labelsDrawn.load())
      messages->messageDrawn.store(true);
  }
}
