#pragma once
// The built-in classes whose objects scripts construct with the new operator (beside
// Array, Error and Date): Color, LoadVars, Sound and the XML document, node and
// attributes wrappers. VyxNewBuiltinObject makes the object a class name calls for.
// Main thread only.

#include <cstdint>

#include "vui/VyxBuiltinClass.h"

class VyxCIH;

// A Color reads and writes the colour transform of one display instance.
class VyxScriptColour : public VyxObject {
 public:
  explicit VyxScriptColour(VyxValue* target);
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  void RegisterReferences(VyxMarkStack& marks) override;
  void DestroyGCPointers() override;
  static void CleanNativeFunctions();
  // The target's instance record when the Color has one.
  class VyxCharacterInst* Instance() const;
  bool TargetAlive() const;

  VyxCIH* target = nullptr;  // counted
};

// LoadVars exchanges its members with the host as name=value text.
class VyxLoadVars : public VyxObject {
 public:
  VyxLoadVars() : VyxObject(kVyxKindLoadVars) {}
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  static void CleanNativeFunctions();
  int32_t loaded = 0;
};

// A Sound plays one sound its movie exports, through the host. It keeps the movie by
// its serial, not its address, so a movie unloaded meanwhile is simply not found.
class VyxSound : public VyxObject {
 public:
  explicit VyxSound(VyxValue* context);
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  static void CleanNativeFunctions();

  uint32_t movieSerial = 0;        // the movie whose exports attachSound searches; 0: none
  int32_t soundCharacter = -1;     // the attached sound's character index; -1: none
  ZQStringC linkageName;
};

// The XML implementation a host may install: documents, nodes and attributes live
// there; the script classes only translate member reads, stores and calls. Nothing
// installs one in this game, so documents are made without a node.
class IVyxXmlNode {
 public:
  virtual ~IVyxXmlNode() = default;
  virtual void beginAttributes() = 0;
  virtual bool nextAttribute(const char*& name, const char*& value) = 0;
  virtual void setAttribute(const char* name, const char* value) = 0;
  virtual void beginChildren() = 0;
  virtual IVyxXmlNode* nextChild() = 0;
  virtual IVyxXmlNode* firstChild() = 0;
  virtual IVyxXmlNode* lastChild() = 0;
  virtual IVyxXmlNode* nextSibling() = 0;
  virtual IVyxXmlNode* previousSibling() = 0;
  virtual IVyxXmlNode* parentNode() = 0;
  virtual int32_t hasChildNodes() = 0;
  virtual const char* getNodeName() = 0;
  virtual const char* getNodeValue() = 0;
  virtual void setNodeName(const char* text) = 0;
  virtual void setNodeValue(const char* text) = 0;
  virtual int32_t getNodeType() = 0;
  virtual const char* toString() = 0;
  virtual const char* getContentType() = 0;
  virtual const char* getDocTypeDecl() = 0;
  virtual int32_t getBytesTotal() = 0;
  virtual int32_t getBytesLoaded() = 0;
  virtual int32_t getIgnoreWhite() = 0;
  virtual int32_t isLoaded() = 0;
  virtual int32_t getStatus() = 0;
  virtual void load(const char* url) = 0;
  virtual void parseXml(const char* text) = 0;
};

class IVyxXmlImpl {
 public:
  virtual ~IVyxXmlImpl() = default;
  // A document node for the text (null: no text), or null.
  virtual IVyxXmlNode* createDocument(const char* text) = 0;
  // Destroys a document with its whole tree.
  virtual void destroyDocument(IVyxXmlNode* document) = 0;
};

extern IVyxXmlImpl* gpVyxXmlImpl;

// A node wrapper (kind 32) or, as VyxXml, a document (kind 33) that owns its node.
class VyxXmlNode : public VyxObject {
 public:
  VyxXmlNode(uint8_t kind, IVyxXmlNode* node) : VyxObject(kind), node(node) {}
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  int objectMemberSet(VyxValue* thisObject, const ZQStringC& name, VyxValue* value) override;
  void PreDestroy() override;
  static void CleanNativeFunctions();
  IVyxXmlNode* node = nullptr;
};

class VyxXmlAttributes : public VyxObject {
 public:
  explicit VyxXmlAttributes(IVyxXmlNode* node) : VyxObject(kVyxKindXmlAttributes), node(node) {}
  int objectMemberSet(VyxValue* thisObject, const ZQStringC& name, VyxValue* value) override;
  IVyxXmlNode* node = nullptr;
};

// The object the class name calls for, built with the constructor's arguments (the
// top argc values of the stack) in the context of target. False when the name is
// not one of these classes; object is null when there was no memory.
bool VyxNewBuiltinObject(VyxValue* target, const ZQStringC& className, int32_t argc, VyxObject*& object);
