// A workbook part's XML, read as a stream of elements and text through expat; no DTD is ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/read/workbook_archive.h"

// A name as the document means it: its namespace and its local part. `ns` is 0 for no namespace, i + 1
// for the receiver's namespaces[i], and another number, the same for the same URI within a part, for
// any other namespace.
struct XmlName {
  int ns = 0;
  std::string_view local;
};

struct XmlAttribute {
  XmlName name;
  const char* value;
};

class XmlReceiver {
 public:
  // The namespace URIs the receiver tells names by, in the order that numbers them from 1.
  explicit XmlReceiver(std::initializer_list<std::string_view> namespaces = {}) : namespaces(namespaces) {}
  virtual ~XmlReceiver() = default;
  virtual void start(const XmlName& name, const XmlAttribute* attributes, std::size_t count) = 0;
  virtual void end(const XmlName& name) = 0;
  // Character data in UTF-8, in pieces.
  virtual void text(const char* bytes, std::size_t size) = 0;
  // Set to read no further; the part is then left unread.
  bool stop = false;
  // The bytes the parser was given again because a token ran on past a piece: a few times the longest
  // token at most, whatever the part.
  std::uint64_t parsedAgain = 0;
  const std::vector<std::string_view> namespaces;
};

// The value of the attribute of that namespace and local name, or null.
inline const char* attributeValue(const XmlAttribute* attributes, std::size_t count, int ns,
                                  std::string_view local) {
  for (std::size_t i = 0; i < count; ++i) {
    if (attributes[i].name.ns == ns && attributes[i].name.local == local) return attributes[i].value;
  }
  return nullptr;
}

// Reads the part through `receiver`: not well-formed XML (namespaces included: an undeclared prefix, an
// attribute given twice under two prefixes of one namespace) gives BadXml, a DOCTYPE gives Doctype.
WorkbookProblem readXmlPart(WorkbookArchive& archive, const std::string& part, XmlReceiver& receiver);
