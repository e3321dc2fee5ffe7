// A workbook part's XML, read as a stream of elements and text through expat; no DTD is ever read.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/read/workbook_archive.h"

// Names arrive as "<namespace> <local name>", or the local name alone where it has no namespace.
class XmlReceiver {
 public:
  virtual ~XmlReceiver() = default;
  // `attributes` alternates names and values and ends with a null.
  virtual void start(std::string_view name, const char** attributes) = 0;
  virtual void end(std::string_view name) = 0;
  // Character data in UTF-8, in pieces.
  virtual void text(const char* bytes, std::size_t size) = 0;
  // Set to read no further; the part is then left unread.
  bool stop = false;
};

// The local name of an element or attribute name.
std::string_view localName(std::string_view name);
// The value of the attribute named `name` (as the receiver gets names), or null.
const char* attributeValue(const char** attributes, std::string_view name);

// Reads the part through `receiver`: not well-formed XML gives BadXml, a DOCTYPE gives Doctype.
WorkbookProblem readXmlPart(WorkbookArchive& archive, const std::string& part, XmlReceiver& receiver);
