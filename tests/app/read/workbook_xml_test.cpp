// A part's names resolved from the namespace declarations in scope, checked against expat's own namespace
// processing on the same documents: the same names, attributes and text, and the same documents refused.
#include "app/read/workbook_xml.h"

#include <gtest/gtest.h>

#if defined(ZELVORA_READS_WORKBOOKS)

#include <expat.h>

#include <random>
#include <string>
#include <vector>

#include "tests/app/read/stored_zip.h"

namespace {

const std::vector<std::string_view> kUris = {"urn:a", "urn:b", "urn:c",
                                             "http://www.w3.org/XML/1998/namespace"};

std::string expanded(std::string_view uri, std::string_view local) {
  std::string name;
  if (!uri.empty()) {
    name += '{';
    name += uri;
    name += '}';
  }
  name += local;
  return name;
}

// The events as one text: "<name attr=value ...>" for a start, "</name>" for an end, text as it comes.
class Recorder final : public XmlReceiver {
 public:
  Recorder() : XmlReceiver({kUris[0], kUris[1], kUris[2], kUris[3]}) {}
  std::string events;

  void start(const XmlName& name, const XmlAttribute* attributes, std::size_t count) override {
    events += '<';
    events += nameOf(name);
    for (std::size_t i = 0; i < count; ++i) {
      events += ' ';
      events += nameOf(attributes[i].name);
      events += '=';
      events += attributes[i].value;
    }
    events += '>';
  }
  void end(const XmlName& name) override { events += "</" + nameOf(name) + ">"; }
  void text(const char* bytes, std::size_t size) override { events.append(bytes, size); }

 private:
  std::string nameOf(const XmlName& name) const {
    if (name.ns == 0) return std::string(name.local);
    if (name.ns > static_cast<int>(kUris.size())) return "{?}" + std::string(name.local);
    return expanded(kUris[static_cast<std::size_t>(name.ns - 1)], name.local);
  }
};

// The same events from expat with its namespace processing.
struct Oracle {
  std::string events;
  static std::string nameOf(const char* name) {
    const std::string_view whole(name);
    const std::size_t cut = whole.find('\x01');
    return cut == std::string_view::npos ? std::string(whole)
                                         : expanded(whole.substr(0, cut), whole.substr(cut + 1));
  }
  static void XMLCALL start(void* data, const XML_Char* name, const XML_Char** attributes) {
    std::string& events = static_cast<Oracle*>(data)->events;
    events += '<';
    events += nameOf(name);
    for (; *attributes != nullptr; attributes += 2) {
      events += ' ';
      events += nameOf(attributes[0]);
      events += '=';
      events += attributes[1];
    }
    events += '>';
  }
  static void XMLCALL end(void* data, const XML_Char* name) {
    static_cast<Oracle*>(data)->events += "</" + nameOf(name) + ">";
  }
  static void XMLCALL text(void* data, const XML_Char* bytes, int size) {
    static_cast<Oracle*>(data)->events.append(bytes, static_cast<std::size_t>(size));
  }
};

// Whether expat with namespaces takes the document, and its events.
bool oracleReads(const std::string& document, std::string& events) {
  XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
  Oracle oracle;
  XML_SetUserData(parser, &oracle);
  XML_SetElementHandler(parser, Oracle::start, Oracle::end);
  XML_SetCharacterDataHandler(parser, Oracle::text);
  const bool ok =
      XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  events = oracle.events;
  return ok;
}

// Whether the reader takes the document as a workbook's part, and its events.
bool readerReads(const std::string& document, std::string& events) {
  stored_zip::MemorySource source(stored_zip::archive({{"part.xml", document}}));
  WorkbookArchive archive;
  EXPECT_EQ(archive.open(source), WorkbookProblem::None);
  Recorder recorder;
  const WorkbookProblem problem = readXmlPart(archive, "part.xml", recorder);
  EXPECT_TRUE(problem == WorkbookProblem::None || problem == WorkbookProblem::BadXml) << document;
  events = recorder.events;
  return problem == WorkbookProblem::None;
}

void expectAsExpat(const std::string& document) {
  std::string expected, got;
  const bool expatTakes = oracleReads(document, expected);
  const bool readerTakes = readerReads(document, got);
  ASSERT_EQ(readerTakes, expatTakes) << document;
  if (expatTakes) {
    ASSERT_EQ(got, expected) << document;
  }
}

TEST(WorkbookXml, ResolvesNamesAsExpatsNamespaceProcessingDoes) {
  const char* documents[] = {
      // A default namespace holds the elements, never an attribute without a prefix.
      R"(<doc xmlns="urn:a"><row r="1"><c t="s">x</c></row></doc>)",
      // Prefixes other than a writer's usual ones.
      R"(<o:doc xmlns:o="urn:a" xmlns:t="urn:b"><t:row t:x="1" o:y="2" z="3"/></o:doc>)",
      // A prefix declared again inside, for that element and below only.
      R"(<p:a xmlns:p="urn:a"><p:b xmlns:p="urn:b" p:x="1"><p:c/></p:b><p:d p:y="2"/></p:a>)",
      // The default namespace declared again and undeclared.
      R"(<a xmlns="urn:a"><b xmlns="urn:b"><c xmlns=""><d/></c><e/></b><f/></a>)",
      // A declaration after the attribute that uses it.
      R"(<p:a p:x="1" xmlns:p="urn:a"/>)",
      // Two prefixes of one namespace, on different names.
      R"(<a xmlns:p="urn:a" xmlns:q="urn:a"><b p:x="1" q:y="2"/></a>)",
      // The xml prefix needs no declaration.
      R"(<a xml:lang="hu" xmlns:xml="http://www.w3.org/XML/1998/namespace">t</a>)",
      R"(<a xml:space="preserve">t</a>)",
      // More prefixes in turn than are remembered, one declared again halfway.
      R"(<r xmlns:p1="urn:a" xmlns:p2="urn:b" xmlns:p3="urn:c" xmlns:p4="urn:a" xmlns:p5="urn:b" xmlns:p6="urn:c">)"
      R"(<p1:e p2:x="1" p3:y="2"/><p4:e p5:x="1" p6:y="2"/><p3:e xmlns:p3="urn:a" p3:x="3"><p3:f/></p3:e>)"
      R"(<p3:e p1:x="4"/><p6:e/><p5:e/><p4:e/><p3:e/><p2:e/><p1:e/></r>)",
      // Refused by both: a prefix never declared, on an element and on an attribute.
      R"(<a><p:b/></a>)",
      R"(<a p:x="1"/>)",
      R"(<a><b xmlns:p="urn:a"/><p:c/></a>)",
      // One attribute twice, under two prefixes of one namespace.
      R"(<a xmlns:p="urn:a" xmlns:q="urn:a" p:x="1" q:x="2"/>)",
      // A prefix undeclared, xml bound elsewhere, xmlns declared, the xml namespace under another prefix.
      R"(<a xmlns:p=""/>)",
      R"(<a xmlns:xml="urn:a"/>)",
      R"(<a xmlns:xmlns="urn:a"/>)",
      R"(<a xmlns:p="http://www.w3.org/XML/1998/namespace"/>)",
      R"(<a xmlns:p="http://www.w3.org/2000/xmlns/"/>)",
      R"(<xmlns:a/>)",
      // Names no namespace allows.
      R"(<a:b:c xmlns:a="urn:a"/>)",
      R"(<a xmlns:p="urn:a" p:b:c="1"/>)",
      R"(<:a/>)",
      R"(<a :b="1"/>)",
  };
  for (const char* document : documents) expectAsExpat(document);
}

// Many prefixed attributes on one element: a repeated name is found among them too.
TEST(WorkbookXml, FindsARepeatedNameAmongManyAttributes) {
  std::string distinct = R"(<a xmlns:p="urn:a" xmlns:q="urn:b")";
  for (int i = 0; i < 40; ++i) distinct += " p:n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  for (int i = 0; i < 40; ++i) distinct += " q:n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  expectAsExpat(distinct + "/>");
  std::string repeated = R"(<a xmlns:p="urn:a" xmlns:q="urn:a")";
  for (int i = 0; i < 40; ++i) repeated += " p:n" + std::to_string(i) + "=\"1\"";
  repeated += " q:n39=\"2\"";
  expectAsExpat(repeated + "/>");
}

// Random documents of a few prefixes declared, declared again, undeclared and used at random.
TEST(WorkbookXml, RandomDocumentsReadAsExpatReadsThem) {
  std::mt19937 random(20210630);
  const char* prefixes[] = {"", "a", "b", "c", "d", "e", "f"};
  const char* uris[] = {"urn:a", "urn:b", "urn:c"};
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    // Every prefix declared at the root; inside, declared again to another namespace, now and then
    // undeclared (which only the default namespace may be), and now and then one never declared used.
    std::string document = "<r";
    for (int p = 1; p < 7; ++p)
      document += std::string(" xmlns:") + prefixes[p] + "=\"" + uris[pick(3)] + "\"";
    document += ">";
    std::vector<std::string> open;
    int elements = 0;
    do {
      if (!open.empty() && pick(3) == 0) {
        document += "</" + open.back() + ">";
        open.pop_back();
        continue;
      }
      const std::string prefix = pick(40) == 0 ? "g" : prefixes[pick(7)];
      const std::string name = prefix.empty() ? "e" : prefix + ":e";
      document += "<" + name;
      for (int d = pick(3); d > 0; --d) {
        const std::string declared = prefixes[pick(7)];
        document += " xmlns";
        if (!declared.empty()) document += ":" + declared;
        document += "=\"";
        document += pick(20) == 0 ? "" : uris[pick(3)];
        document += "\"";
      }
      for (int k = pick(4); k > 0; --k) {
        const std::string attribute = prefixes[pick(7)];
        if (!attribute.empty())
          document += " " + attribute + ":";
        else
          document += " ";
        if (pick(3) == 0) {
          document += 'x';
        } else {
          document += 'y';
          document += std::to_string(k);
        }
        document += "=\"";
        document += std::to_string(k);
        document += '"';
      }
      document += ">t";
      open.push_back(name);
      ++elements;
    } while (!open.empty() && elements < 12);
    while (!open.empty()) {
      document += "</" + open.back() + ">";
      open.pop_back();
    }
    document += "</r>";
    std::string ignored;
    if (!oracleReads(document, ignored)) ++refused;
    expectAsExpat(document);
    if (HasFatalFailure()) return;
  }
  // Both outcomes were tried many times.
  EXPECT_GT(refused, 300);
  EXPECT_LT(refused, 2000);
}

// Documents far larger than a workbook's usual XML, in the shapes that cost a reader most: many nested
// declarations left one by one, many prefixes in scope at once, and single tokens of megabytes.
TEST(WorkbookXml, ReadsHugeDeclarationsAndTokensAsExpatDoes) {
  const int many = 50000;
  std::string nested = "<r>";
  for (int i = 0; i < many; ++i) nested += "<e xmlns:p" + std::to_string(i) + "=\"urn:a\" p0:x=\"1\">";
  for (int i = 0; i < many; ++i) nested += "</e>";
  nested += "</r>";
  std::string prefixes = "<r";
  for (int i = 0; i < many; ++i)
    prefixes += " xmlns:p" + std::to_string(i) + "=\"urn:" + char('a' + i % 3) + "\"";
  prefixes += ">";
  for (int i = 0; i < many; ++i)
    prefixes += "<p" + std::to_string(i % 9) + ":e p" + std::to_string(i % 7) + ":x=\"1\"/>";
  prefixes += "</r>";
  expectAsExpat(nested);
  expectAsExpat(prefixes);
}

// Expat parses a token that runs on past a piece again from its start; the reader gives it pieces that
// grow with such a token, so a token of megabytes is parsed again a few times its size in all, not once
// for every 64 KiB of it.
TEST(WorkbookXml, ParsesALongTokenAgainOnlyAFewTimesItsSize) {
  const std::string filler(8 << 20, 'x');
  const std::string documents[] = {
      "<r a=\"" + filler + "\"/>",
      "<r>" + filler.substr(0, 100) + "<!--" + filler + "--></r>",
      "<r" + filler + "/>",
      "<r><?pi " + filler + "?></r>",
      "<r>" + filler + "<![CDATA[" + filler + "]]></r>",
  };
  for (const std::string& document : documents) {
    stored_zip::MemorySource source(stored_zip::archive({{"part.xml", document}}));
    WorkbookArchive archive;
    ASSERT_EQ(archive.open(source), WorkbookProblem::None);
    Recorder recorder;
    ASSERT_EQ(readXmlPart(archive, "part.xml", recorder), WorkbookProblem::None) << document.substr(0, 20);
    std::string expected;
    ASSERT_TRUE(oracleReads(document, expected));
    ASSERT_EQ(recorder.events, expected) << document.substr(0, 20);
    EXPECT_LE(recorder.parsedAgain, 3 * document.size()) << document.substr(0, 20);
  }
}

}  // namespace

#endif
