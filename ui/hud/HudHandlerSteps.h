#pragma once
// The HUD layout reader's shared steps (ui/hud/HudHandler.h): reading attributes by id
// with their defaults, and the steps every element table names (Add, Place,
// Screen-place, Sprite, Size, Offset, Colour, Font). Main thread.

#include <cstdint>

#include "render/CColor.h"
#include "ui/hud/HudManager.h"

class CFont;
class CHeadsUpDisplay;
class SpriteObject;

namespace Xml {

class Parser;

namespace hudread {

// One element being read.
struct Element {
  const Parser& parser;
  const char* name;
  const char** attributes;
  CHeadsUpDisplay& hud;
};

// An attribute's value, or the default when the element lacks it.
const char* Text(const char** attributes, uint32_t id, const char* otherwise = "");
int32_t Int(const char** attributes, uint32_t id, int32_t otherwise);
float Float(const char** attributes, uint32_t id, float otherwise);
bool Bool(const char** attributes, uint32_t id, bool otherwise);
// The id a value names: the CRC-32 of the text as written; 0 for an empty text.
uint32_t IdOf(const char* text);
// The element's own name attribute as an id.
int32_t NameId(const Element& element);

// Prints why the element is refused, naming the file, the line and the element.
// Returns false, the reader's answer for a refused element.
bool Refuse(const Element& element, const char* why);

// Add: mode 0, and mode 1 too when the element's second-mode switch is on.
void AddWithSecondMode(const Element& element, HudManager& manager, HudObject* object);
// Place: against the view (no parent) or linked under the parent in the manager.
void Place(const Element& element, HudManager& manager, HudObject& object);
void ScreenPlace(const Element& element, HudObject& object);
void SpriteStep(const Element& element, SpriteObject& object);
void SizeStep(const Element& element, HudObject& object);
void OffsetStep(const Element& element, HudObject& object);
// The colour channels, each `otherwise` when absent; alpha 255 without `withAlpha`.
CColor ColourOf(const Element& element, uint8_t otherwise, bool withAlpha);
void ColourStep(const Element& element, HudObject& object, uint8_t otherwise, bool withAlpha);
// The font of the element's font name and size: the font, or none and scale 16.
void FontStep(const Element& element, CFont*& font, float& scale);

}  // namespace hudread

}  // namespace Xml
