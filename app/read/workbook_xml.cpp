// The workbook's XML through expat, as its documentation advises for untrusted input: the document fed in
// pieces, no DTD, and so no entity but the five predefined ones and character references.
#include "app/read/workbook_xml.h"

#if defined(ZELVORA_WORKBOOKS)

#include <expat.h>

#include <cstring>
#include <memory>

namespace {

struct ParserState {
  XML_Parser parser;
  XmlReceiver* receiver;
  bool doctype = false;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParserState*>(data);
  state->receiver->start(name, attributes);
  if (state->receiver->stop) XML_StopParser(state->parser, XML_FALSE);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  auto* state = static_cast<ParserState*>(data);
  state->receiver->end(name);
  if (state->receiver->stop) XML_StopParser(state->parser, XML_FALSE);
}

void XMLCALL onText(void* data, const XML_Char* text, int size) {
  static_cast<ParserState*>(data)->receiver->text(text, static_cast<std::size_t>(size));
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* state = static_cast<ParserState*>(data);
  state->doctype = true;
  XML_StopParser(state->parser, XML_FALSE);
}

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::string_view localName(std::string_view name) {
  const std::size_t space = name.rfind(' ');
  return space == std::string_view::npos ? name : name.substr(space + 1);
}

const char* attributeValue(const char** attributes, std::string_view name) {
  for (; *attributes != nullptr; attributes += 2) {
    if (name == attributes[0]) return attributes[1];
  }
  return nullptr;
}

WorkbookProblem readXmlPart(WorkbookArchive& archive, const std::string& part, XmlReceiver& receiver) {
  // Namespaces resolved, so a prefix chosen by the writer does not matter.
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS("UTF-8", ' '));
  if (parser == nullptr) return WorkbookProblem::OutOfMemory;
  ParserState state{parser.get(), &receiver};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  bool malformed = false;
  const WorkbookProblem read = archive.read(part, [&](const char* bytes, std::size_t size) {
    if (XML_Parse(parser.get(), bytes, static_cast<int>(size), XML_FALSE) == XML_STATUS_OK) return true;
    malformed = !state.doctype && !receiver.stop;
    return false;
  });
  if (state.doctype) return WorkbookProblem::Doctype;
  if (malformed) return WorkbookProblem::BadXml;
  if (read != WorkbookProblem::None || receiver.stop) return read;
  if (XML_Parse(parser.get(), "", 0, XML_TRUE) != XML_STATUS_OK) {
    return state.doctype ? WorkbookProblem::Doctype : WorkbookProblem::BadXml;
  }
  return WorkbookProblem::None;
}

#else

std::string_view localName(std::string_view name) {
  return name;
}
const char* attributeValue(const char**, std::string_view) {
  return nullptr;
}
WorkbookProblem readXmlPart(WorkbookArchive&, const std::string&, XmlReceiver&) {
  return WorkbookProblem::NoReader;
}

#endif
