// The workbook's XML through expat, as its documentation advises for untrusted input: the document fed in
// pieces, no DTD, and so no entity but the five predefined ones and character references. Namespaces are
// resolved here, from the declarations in scope, rather than by expat: its namespace processing hashes
// each prefixed attribute's whole URI, a third of the time of an OpenDocument spreadsheet.
#include "app/read/workbook_xml.h"

#if defined(ZELVORA_WORKBOOKS)

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// A name cut at its colon: false for a name that no namespace-aware reader takes (two colons, an empty
// prefix or local part). Names are short: one loop over the bytes, not a call for their length and
// another for the colon.
bool splitName(const char* name, std::string_view& prefix, std::string_view& local) {
  const char* p = name;
  while (*p != '\0' && *p != ':') ++p;
  if (*p == '\0') {
    prefix = {};
    local = std::string_view(name, static_cast<std::size_t>(p - name));
    return true;
  }
  const char* start = p + 1;
  const char* end = start;
  while (*end != '\0' && *end != ':') ++end;
  prefix = std::string_view(name, static_cast<std::size_t>(p - name));
  local = std::string_view(start, static_cast<std::size_t>(end - start));
  return *end == '\0' && !prefix.empty() && !local.empty();
}

bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The prefixes in scope, and the number of each namespace URI. Each prefix keeps its own stack of
// bindings, so that neither finding a prefix nor leaving an element walks the declarations of every
// element around it: a document of many nested declarations, or of many prefixes, is read in time linear
// in its size.
class Namespaces {
 public:
  explicit Namespaces(const std::vector<std::string_view>& known) {
    for (std::string_view uri : known) idOf(uri);
    scopes_.emplace("xml", std::vector<int>{idOf(kXmlNamespace)});
    defaults_ = &scopes_[std::string()];
  }
  // The stacks are pointed to: a copy would point into the original.
  Namespaces(const Namespaces&) = delete;
  Namespaces& operator=(const Namespaces&) = delete;

  // The namespace a prefix stands for: 0 for the empty prefix without a default namespace, -1 for a
  // prefix not declared.
  int lookup(std::string_view prefix) {
    if (prefix.empty()) return default_;
    for (const Cached& c : cache_) {
      if (same(c.prefix, prefix)) return c.ns;
    }
    const auto found = scopes_.find(prefix);
    if (found == scopes_.end() || found->second.empty()) return -1;
    // The map's own text, which stays while the map does; the cache is emptied whenever a scope ends.
    cache_[next_] = Cached{found->first, found->second.back()};
    next_ = (next_ + 1) % kCached;
    return found->second.back();
  }

  // A declaration of `prefix` (empty for the default namespace); false where the namespaces'
  // rules forbid it.
  bool declare(std::string_view prefix, std::string_view uri) {
    if (prefix == "xmlns" || uri == kXmlnsNamespace) return false;
    if ((prefix == "xml") != (uri == kXmlNamespace)) return false;
    // Only the default namespace may be undeclared in XML 1.0.
    if (uri.empty() && !prefix.empty()) return false;
    auto found = scopes_.find(prefix);
    if (found == scopes_.end()) found = scopes_.emplace(std::string(prefix), std::vector<int>()).first;
    found->second.push_back(uri.empty() ? 0 : idOf(uri));
    declared_.push_back(&found->second);
    if (prefix.empty()) default_ = found->second.back();
    clearCache();
    return true;
  }

  std::size_t depth() const { return declared_.size(); }
  void leave(std::size_t depth) {
    if (declared_.size() == depth) return;
    while (declared_.size() > depth) {
      declared_.back()->pop_back();
      declared_.pop_back();
    }
    default_ = defaults_->empty() ? 0 : defaults_->back();
    clearCache();
  }

 private:
  struct Cached {
    std::string_view prefix;
    int ns = -1;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  static constexpr std::size_t kCached = 4;

  int idOf(std::string_view uri) {
    const auto [at, added] = ids_.emplace(std::string(uri), static_cast<int>(ids_.size()) + 1);
    return at->second;
  }
  void clearCache() {
    // A prefix no name has: the entry never matches.
    for (Cached& c : cache_) c = Cached{"xmlns", -1};
  }

  std::unordered_map<std::string, int> ids_;
  // Each prefix's bindings in scope, innermost last; the map's nodes, and so these stacks, never move.
  std::unordered_map<std::string, std::vector<int>, TextHash, std::equal_to<>> scopes_;
  // The stack each declaration in scope went onto, in the order of the declarations.
  std::vector<std::vector<int>*> declared_;
  const std::vector<int>* defaults_ = nullptr;
  // The default namespace in scope, asked for by every name without a prefix.
  int default_ = 0;
  Cached cache_[kCached] = {{"xmlns", -1}, {"xmlns", -1}, {"xmlns", -1}, {"xmlns", -1}};
  std::size_t next_ = 0;
};

struct ParserState {
  ParserState(XML_Parser p, XmlReceiver& r) : parser(p), receiver(&r), namespaces(r.namespaces) {}
  XML_Parser parser;
  XmlReceiver* receiver;
  Namespaces namespaces;
  bool doctype = false;
  bool badNamespace = false;
  // Each open element's namespace, where its local name stands in its name and how long it is, and the
  // bindings in scope outside it. The end tag gives the same name again (the start tag's bytes may have
  // moved by then).
  struct Open {
    int ns;
    uint32_t localOffset;
    uint32_t localSize;
    std::size_t outside;
  };
  std::vector<Open> open;
  std::vector<XmlAttribute> attributes;

  void fail() {
    badNamespace = true;
    XML_StopParser(parser, XML_FALSE);
  }
};

// Two attributes of one name: a and b prefixed with the same namespace. Only prefixed names can be the
// same once resolved; expat refuses the same name written twice.
bool repeatedName(std::vector<XmlAttribute>& attributes, std::size_t prefixed) {
  if (prefixed < 2) return false;
  if (prefixed <= 16) {
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (attributes[i].name.ns == 0) continue;
      for (std::size_t k = i + 1; k < attributes.size(); ++k) {
        if (attributes[k].name.ns == attributes[i].name.ns &&
            attributes[k].name.local == attributes[i].name.local)
          return true;
      }
    }
    return false;
  }
  std::vector<std::pair<int, std::string_view>> names;
  for (const XmlAttribute& a : attributes) {
    if (a.name.ns != 0) names.emplace_back(a.name.ns, a.name.local);
  }
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParserState*>(data);
  if (state->badNamespace) return;
  Namespaces& namespaces = state->namespaces;
  const std::size_t outside = namespaces.depth();
  // The declarations first: they hold for the element's own name and attributes.
  std::size_t declarations = 0;
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
    const char* attribute = a[0];
    if (attribute[0] != 'x' || std::strncmp(attribute, "xmlns", 5) != 0) continue;
    if (attribute[5] == '\0') {
      if (!namespaces.declare({}, a[1])) return state->fail();
    } else if (attribute[5] == ':') {
      const std::string_view prefix(attribute + 6);
      if (prefix.empty() || prefix.find(':') != std::string_view::npos || !namespaces.declare(prefix, a[1]))
        return state->fail();
    } else {
      continue;
    }
    ++declarations;
  }
  std::string_view prefix;
  XmlName element;
  if (!splitName(name, prefix, element.local) || prefix == "xmlns") return state->fail();
  element.ns = namespaces.lookup(prefix);
  if (element.ns < 0) return state->fail();
  std::vector<XmlAttribute>& resolved = state->attributes;
  resolved.clear();
  std::size_t prefixed = 0;
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
    XmlAttribute attribute{{}, a[1]};
    if (!splitName(a[0], prefix, attribute.name.local)) return state->fail();
    if (declarations > 0 && (prefix == "xmlns" || (prefix.empty() && attribute.name.local == "xmlns")))
      continue;
    if (!prefix.empty()) {
      if (prefix == "xmlns") return state->fail();
      attribute.name.ns = namespaces.lookup(prefix);
      if (attribute.name.ns < 0) return state->fail();
      ++prefixed;
    }
    resolved.push_back(attribute);
  }
  if (repeatedName(resolved, prefixed)) return state->fail();
  state->open.push_back({element.ns, static_cast<uint32_t>(element.local.data() - name),
                         static_cast<uint32_t>(element.local.size()), outside});
  state->receiver->start(element, resolved.data(), resolved.size());
  if (state->receiver->stop) XML_StopParser(state->parser, XML_FALSE);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  auto* state = static_cast<ParserState*>(data);
  if (state->badNamespace || state->open.empty()) return;
  const ParserState::Open element = state->open.back();
  state->open.pop_back();
  state->receiver->end(XmlName{element.ns, std::string_view(name + element.localOffset, element.localSize)});
  state->namespaces.leave(element.outside);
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

// A piece is never made larger: a token held back longer than this grows by this much a piece.
constexpr std::uint64_t kLargestPiece = std::uint64_t{1} << 28;

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

WorkbookProblem readXmlPart(WorkbookArchive& archive, const std::string& part, XmlReceiver& receiver) {
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (parser == nullptr) return WorkbookProblem::OutOfMemory;
  ParserState state(parser.get(), receiver);
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  bool malformed = false;
  // Expat parses a token that runs on past a piece again from its start with the next piece, so a piece
  // at least as long as what it holds back keeps a long token (a hostile attribute of megabytes) from
  // being parsed again for every 64 KiB: the pieces grow as the token does, and it is parsed a few times.
  std::uint64_t fed = 0;
  std::uint64_t heldBack = 0;
  // Each piece is inflated into expat's own buffer and parsed there.
  const WorkbookProblem read = archive.read(
      part,
      [&](std::size_t& size) {
        size = std::max<std::size_t>(size, std::min<std::uint64_t>(heldBack, kLargestPiece));
        return static_cast<char*>(XML_GetBuffer(parser.get(), static_cast<int>(size)));
      },
      [&](const char*, std::size_t size) {
        receiver.parsedAgain += heldBack;
        fed += size;
        if (XML_ParseBuffer(parser.get(), static_cast<int>(size), XML_FALSE) == XML_STATUS_OK) {
          const XML_Index at = XML_GetCurrentByteIndex(parser.get());
          heldBack = at < 0 ? fed : fed - std::min<std::uint64_t>(static_cast<std::uint64_t>(at), fed);
          return true;
        }
        malformed = state.badNamespace || (!state.doctype && !receiver.stop);
        return false;
      });
  if (state.doctype) return WorkbookProblem::Doctype;
  if (malformed) return WorkbookProblem::BadXml;
  if (read != WorkbookProblem::None || receiver.stop) return read;
  if (XML_Parse(parser.get(), "", 0, XML_TRUE) != XML_STATUS_OK || state.badNamespace) {
    return state.doctype ? WorkbookProblem::Doctype : WorkbookProblem::BadXml;
  }
  return WorkbookProblem::None;
}

#else

WorkbookProblem readXmlPart(WorkbookArchive&, const std::string&, XmlReceiver&) {
  return WorkbookProblem::NoReader;
}

#endif
