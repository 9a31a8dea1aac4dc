// The XML classes: thin wrappers over the nodes of an XML implementation the host may
// install (gpVyxXmlImpl). Every read makes new wrappers; stores reach the
// implementation only for a node's name and value and for attributes. With no
// implementation installed a document has no node: its members answer undefined,
// "null" or 0 and its methods do nothing.

#include "vui/VyxBuiltinObjects.h"

// Stays null until an implementation is installed, so code that uses it must test it first, as
// PreDestroy does.
IVyxXmlImpl* gpVyxXmlImpl = nullptr;

namespace {

// The gap at 100 separates members that both nodes and documents answer from those for documents
// alone; VyxXmlNode::objectMemberLookup tests against kXmlContentType to tell them apart. The
// values are not table slots: the two member functions below map them by hand.
enum XmlMember : int32_t {
  kXmlAppendChild = 1, kXmlAttributes, kXmlChildNodes, kXmlCloneNode, kXmlFirstChild, kXmlHasChildNodes,
  kXmlInsertBefore, kXmlLastChild, kXmlNextSibling, kXmlNodeName, kXmlNodeType, kXmlNodeValue, kXmlParentNode,
  kXmlPreviousSibling, kXmlRemoveNode, kXmlToString,
  kXmlContentType = 100, kXmlCreateElement, kXmlCreateTextNode, kXmlDocTypeDecl, kXmlGetBytesTotal,
  kXmlGetBytesLoaded, kXmlIgnoreWhite, kXmlLoad, kXmlLoaded, kXmlParseXml, kXmlSend, kXmlSendAndLoad, kXmlStatus,
};

constexpr VyxMemberName kXmlNames[] = {
    {"appendChild", kXmlAppendChild},     {"attributes", kXmlAttributes},         {"childNodes", kXmlChildNodes},
    {"cloneNode", kXmlCloneNode},         {"firstChild", kXmlFirstChild},         {"hasChildNodes", kXmlHasChildNodes},
    {"insertBefore", kXmlInsertBefore},   {"lastChild", kXmlLastChild},           {"nextSibling", kXmlNextSibling},
    {"nodeName", kXmlNodeName},           {"nodeType", kXmlNodeType},             {"nodeValue", kXmlNodeValue},
    {"parentNode", kXmlParentNode},       {"previousSibling", kXmlPreviousSibling}, {"removeNode", kXmlRemoveNode},
    {"toString", kXmlToString},           {"contentType", kXmlContentType},       {"createElement", kXmlCreateElement},
    {"createTextNode", kXmlCreateTextNode}, {"docTypeDecl", kXmlDocTypeDecl},     {"getBytesTotal", kXmlGetBytesTotal},
    {"getBytesLoaded", kXmlGetBytesLoaded}, {"ignoreWhite", kXmlIgnoreWhite},     {"load", kXmlLoad},
    {"loaded", kXmlLoaded},               {"parseXml", kXmlParseXml},             {"send", kXmlSend},
    {"sendAndLoad", kXmlSendAndLoad},     {"status", kXmlStatus},
};
const VyxMemberIndex sXmlIndex(kXmlNames);

// Null means either a receiver of the wrong kind or a wrapper with no node. Callers that treat
// both alike can use this; XmlToString has to tell them apart and checks the kind itself.
IVyxXmlNode* XmlNodeOf(VyxValue* v, uint32_t kind) {
  return v != nullptr && v->IsKind(kind) ? static_cast<VyxXmlNode*>(v)->node : nullptr;
}

bool XmlIsAliveString(VyxValue* v) { return v->IsString(); }

// Fills the first four table slots, so appendChild, cloneNode, insertBefore and removeNode can be
// called by scripts but give undefined and leave the tree as it is.
VyxValue* XmlNothing(VyxValue*, int32_t) { return gpUndefinedValue; }

VyxValue* XmlHasChildNodes(VyxValue* receiver, int32_t) {
  IVyxXmlNode* node = XmlNodeOf(receiver, kVyxKindXmlNode);
  return VyxBoolean::Make(node != nullptr && node->hasChildNodes() != 0);
}

// A foreign receiver gives undefined, while a proper wrapper with no node, or whose node returns
// no text, gives the string "null".
VyxValue* XmlToString(VyxValue* receiver, int32_t) {
  if (receiver == nullptr || !receiver->IsKind(kVyxKindXmlNode)) return gpUndefinedValue;
  IVyxXmlNode* node = static_cast<VyxXmlNode*>(receiver)->node;
  const char* text = node != nullptr ? node->toString() : nullptr;
  return VyxString::Make(text != nullptr ? text : "null");
}

// The counts come from the document's own node, not from the host's byte-count slots, and are 0
// when there is no node.
template <bool kTotal>
VyxValue* XmlBytes(VyxValue* receiver, int32_t) {
  IVyxXmlNode* node = XmlNodeOf(receiver, kVyxKindXml);
  if (node == nullptr) return VyxInteger::Make(0);
  return VyxInteger::Make(kTotal ? node->getBytesTotal() : node->getBytesLoaded());
}

// Shared by load and parseXml, which differ in the call the node gets. Exactly one argument is
// accepted and it must already be text; a number is not converted. The result is undefined in all
// cases, so a script has to read loaded or status to learn how it went.
template <bool kLoad>
VyxValue* XmlTakeText(VyxValue* receiver, int32_t argc) {
  IVyxXmlNode* node = XmlNodeOf(receiver, kVyxKindXml);
  if (node == nullptr || argc != 1 || !XmlIsAliveString(VyxArg(0, argc))) return gpUndefinedValue;
  const ZQStringC text = VyxTextOf(VyxArg(0, argc));
  if (kLoad) {
    node->load(text.c_str());
  } else {
    node->parseXml(text.c_str());
  }
  return gpUndefinedValue;
}

// Node methods, then document methods.
constexpr VyxNativeRoutine kXmlRoutines[] = {XmlNothing,         XmlNothing,          XmlNothing,      XmlNothing,
                                             XmlHasChildNodes,   XmlToString,         XmlBytes<true>,  XmlBytes<false>,
                                             XmlTakeText<true>,  XmlTakeText<false>};
// XmlNodeMember and XmlDocumentMember name these slots by number, 0 to 5 and 6 to 9, so a routine
// added in the middle means renumbering both switches.
VyxMethodTable<10> sXmlMethods(kXmlRoutines);

// The wrapper gets the node kind, never the document kind, and so PreDestroy won't destroy a
// document through it. Two reads of firstChild give two script objects for the same node, which
// therefore differ when compared by identity.
VyxValue* XmlWrap(IVyxXmlNode* node) {
  if (node == nullptr) return gpUndefinedValue;
  VyxXmlNode* wrapper = new VyxXmlNode(kVyxKindXmlNode, node);
  if (wrapper == nullptr) return gpUndefinedValue;
  return wrapper;
}

// A missing text becomes the four-letter string "null", not a null value.
VyxValue* XmlText(const char* text) { return VyxString::Make(text != nullptr ? text : "null"); }

// Copies the attributes into the new object's hash, so reads see the values of this moment. With
// no node the object is still made, but empty.
VyxValue* XmlAttributesOf(IVyxXmlNode* node) {
  VyxXmlAttributes* attributes = new VyxXmlAttributes(node);
  if (attributes == nullptr) return nullptr;
  if (node != nullptr) {
    // The position of the walk is kept in the node, so it must be set to the start before the
    // loop. The walk ends at the first attribute that lacks a name or a value.
    node->beginAttributes();
    const char* name = nullptr;
    const char* value = nullptr;
    while (node->nextAttribute(name, value) && name != nullptr && value != nullptr) {
      attributes->hash.Set(ZQStringC(name), VyxString::Make(value));
    }
  }
  return attributes;
}

// Collects a wrapper for each child into a new array, in the order the node hands them out. As
// with attributes, the node keeps the position, so beginChildren has to come first.
VyxValue* XmlChildNodes(IVyxXmlNode* node) {
  if (node == nullptr) return gpUndefinedValue;
  VyxArray* children = new VyxArray();
  if (children == nullptr) return nullptr;
  node->beginChildren();
  for (IVyxXmlNode* child = node->nextChild(); child != nullptr; child = node->nextChild()) {
    // Storing at the current length appends. If the array refuses an element the walk stops, and
    // the children gathered so far are returned.
    if (!children->set(children->length, XmlWrap(child))) break;
  }
  return children;
}

// The members a node answers; null lets the lookup go on.
VyxValue* XmlNodeMember(IVyxXmlNode* node, int32_t member) {
  // Undefined counts as an answer here: gpUndefinedValue ends the lookup, while a null pointer
  // sends it on to the base object. That is why a missing node gives undefined and not null.
  switch (member) {
    case kXmlAttributes: return XmlAttributesOf(node);
    case kXmlChildNodes: return XmlChildNodes(node);
    case kXmlFirstChild: return node != nullptr ? XmlWrap(node->firstChild()) : gpUndefinedValue;
    case kXmlLastChild: return node != nullptr ? XmlWrap(node->lastChild()) : gpUndefinedValue;
    case kXmlNextSibling: return node != nullptr ? XmlWrap(node->nextSibling()) : gpUndefinedValue;
    case kXmlPreviousSibling: return node != nullptr ? XmlWrap(node->previousSibling()) : gpUndefinedValue;
    case kXmlParentNode: return node != nullptr ? XmlWrap(node->parentNode()) : gpUndefinedValue;
    case kXmlNodeName: return XmlText(node != nullptr ? node->getNodeName() : nullptr);
    case kXmlNodeValue: return XmlText(node != nullptr ? node->getNodeValue() : nullptr);
    case kXmlNodeType:
      if (node == nullptr) return gpUndefinedValue;
      return VyxInteger::Make(node->getNodeType());
    case kXmlAppendChild: return sXmlMethods.Get(0);
    case kXmlCloneNode: return sXmlMethods.Get(1);
    case kXmlInsertBefore: return sXmlMethods.Get(2);
    case kXmlRemoveNode: return sXmlMethods.Get(3);
    case kXmlHasChildNodes: return sXmlMethods.Get(4);
    case kXmlToString: return sXmlMethods.Get(5);
    default: return nullptr;
  }
}

// Called for documents alone. Without a node the flags read as false and the status as 0, so a
// script can't tell a missing implementation from a document that hasn't loaded.
VyxValue* XmlDocumentMember(IVyxXmlNode* node, int32_t member) {
  switch (member) {
    case kXmlContentType: return XmlText(node != nullptr ? node->getContentType() : nullptr);
    case kXmlDocTypeDecl: return XmlText(node != nullptr ? node->getDocTypeDecl() : nullptr);
    case kXmlIgnoreWhite: return VyxBoolean::Make(node != nullptr && node->getIgnoreWhite() != 0);
    case kXmlLoaded: return VyxBoolean::Make(node != nullptr && node->isLoaded() != 0);
    case kXmlStatus: return VyxInteger::Make(node != nullptr ? node->getStatus() : 0);
    case kXmlGetBytesTotal: return sXmlMethods.Get(6);
    case kXmlGetBytesLoaded: return sXmlMethods.Get(7);
    case kXmlLoad: return sXmlMethods.Get(8);
    case kXmlParseXml: return sXmlMethods.Get(9);
    default: return nullptr;
  }
}

}  // namespace

// Node members are tried first and work on documents too, so firstChild on a document is its top
// node's first child. A document member asked of a plain node skips both blocks and goes to the
// base lookup, like an unknown name.
VyxValue* VyxXmlNode::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  const int32_t member = sXmlIndex.Find(name);
  if (member != 0 && member < kXmlContentType) {
    if (VyxValue* answer = XmlNodeMember(node, member)) return answer;
  }
  if (member >= kXmlContentType && Kind() == kVyxKindXml) {
    if (VyxValue* answer = XmlDocumentMember(node, member)) return answer;
  }
  return VyxObject::objectMemberLookup(thisObject, name);
}

// A node takes a new name or value given as text; every other store, and every store
// on a document, is consumed.
int VyxXmlNode::objectMemberSet(VyxValue*, const ZQStringC& name, VyxValue* value) {
  if (Kind() == kVyxKindXmlNode && node != nullptr && value != nullptr && value->IsString()) {
    // These two names are matched without regard to case. The converted text lives until the
    // setter returns, so an implementation that wants to keep it has to copy it.
    if (name.EqualNoCase("nodeName")) node->setNodeName(VyxTextOf(value).c_str());
    if (name.EqualNoCase("nodeValue")) node->setNodeValue(VyxTextOf(value).c_str());
  }
  return 1;
}

// A document wrapper owns its node and gives it back to the implementation; a plain node wrapper
// just lets go, because its node belongs to a document. Clearing the pointer afterwards keeps a
// second call from destroying the document twice.
void VyxXmlNode::PreDestroy() {
  if (Kind() == kVyxKindXml && node != nullptr && gpVyxXmlImpl != nullptr) gpVyxXmlImpl->destroyDocument(node);
  node = nullptr;
}

void VyxXmlNode::CleanNativeFunctions() { sXmlMethods.Clean(); }

// The store goes to the node and not to the hash that XmlAttributesOf filled. A value that isn't
// text is dropped, yet the store still counts as handled, so the caller won't add a plain variable
// instead.
int VyxXmlAttributes::objectMemberSet(VyxValue*, const ZQStringC& name, VyxValue* value) {
  if (node != nullptr && value != nullptr && value->IsString()) node->setAttribute(name.c_str(), VyxTextOf(value).c_str());
  return 1;
}
