// A channel day (about 60 KB, 40 telecasts of some 20 elements) read by the
// tolerant parser, by it plus the typed reader, and by the DOM family, each
// beside libxml2's own xmlReadMemory of the same bytes.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

#include "xml/FastWriterXML.h"
#include "xml/ParserBaseSimpleXML.h"
#include "xml/XmlDom.h"

namespace {

// Builds the input with the project's own writer: one prgspalte under root with a channel name and
// a date, then 40 sendung elements, each holding the 14 elements named in kNames, a pps_redakt
// group and two dar entries. The text element carries 560 plus 200 filler characters, so it makes
// up most of each telecast's bytes.
std::string ChannelDay() {
  TFastWriterBaseSimpleXML w;
  w.OpenTag("root");
  w.OpenTag("prgspalte");
  w.Element("sendername", "Kanal Eins");
  w.Element("sendedatum", "24.12.2024");
  for (int i = 0; i < 40; ++i) {
    w.OpenTag("sendung");
    w.Element("titel", "Die gro\xC3\x9F" "e Sendung Nummer " + std::to_string(i));
    w.Element("ut", "Folge " + std::to_string(i) + ": M\xC3\xBCnchen & Umgebung");
    // The start hour is 6 + i / 3 in integer division: i = 0 to 2 give 6 and i = 39 gives 19, so
    // the telecasts run from 6:15 to 19:15, three per hour.
    w.Element("zeit", "2024-12-24 " + std::to_string(6 + i / 3) + ":15:00");
    w.Element("endzeit", "2024-12-24 " + std::to_string(6 + i / 3) + ":45:00");
    w.IntElement("dauermin", 30);
    w.Element("genre", "Dokumentation");
    w.Element("land", "D");
    w.IntElement("jahr", 2000 + i % 24);
    w.Element("regie", "Hans M\xC3\xBCller");
    w.Element("text", std::string(560, 'x') + " \xC3\xA4\xC3\xB6\xC3\xBC <b>fett</b> " + std::string(200, 'y'));
    w.Element("hinweis", "Wiederholung vom Vortag");
    w.Element("bild", "bild" + std::to_string(i) + ".jpg");
    w.Element("stereo", "st");
    w.Element("breit", "16:9");
    w.OpenTag("pps_redakt");
    w.Element("tipp", "1");
    w.Element("wertung", "3");
    w.Element("kategorie", "Spielfilm");
    w.CloseTag("pps_redakt");
    for (int a = 0; a < 2; ++a) {
      w.OpenTag("dar");
      w.Element("darname", "Schauspieler " + std::to_string(a));
      w.Element("rolle", "Rolle " + std::to_string(a));
      w.CloseTag("dar");
    }
    w.CloseTag("sendung");
  }
  w.CloseTag("prgspalte");
  w.CloseTag("root");
  return w.Text();
}

// The function-local static builds the document once, on first use, so its generation never falls
// inside a timed loop and every benchmark reads the same bytes.
const std::string& Doc() {
  static const std::string doc = ChannelDay();
  return doc;
}

const char* const kNames[] = {"titel", "ut", "zeit", "endzeit", "dauermin", "genre", "land", "jahr",
                              "regie", "text", "hinweis", "bild", "stereo", "breit"};

// Times the tolerant parser alone; DoNotOptimize on the root keeps the parse from being dropped,
// and the bytes processed turn the result into throughput.
void BM_SimpleParse(benchmark::State& state) {
  for (auto _ : state) {
    TSimpleXMLDocument doc;
    doc.LoadFromStream(Doc(), true);
    benchmark::DoNotOptimize(doc.Root());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Doc().size()));
  state.counters["doc_bytes"] = double(Doc().size());
}

// Overload pairs for both node families, so one template walks either: pointers end at null for
// the simple tree, value nodes test false at the end for the DOM.
const TSimpleXMLNode* Next(const TSimpleXMLNode* n) { return NextSibling(n); }
const TSimpleXMLNode* Child(const TSimpleXMLNode* n, const char* name) { return n->Children().Find(name); }
TXmlDomNode Next(TXmlDomNode n) { return n.NextSiblingElement(); }
TXmlDomNode Child(TXmlDomNode n, const char* name) { return n.ChildElement(name); }

// Visits each telecast from first along its siblings, reading the kNames children as text,
// dauermin as a number with 0 as the default and the kategorie inside pps_redakt; the summed
// lengths give a result the optimizer has to compute.
template <class Parser, class Node>
size_t ReadTelecasts(const Parser& p, Node prg, Node first) {
  size_t sum = 0;
  (void)prg;
  for (Node s = first; s; s = Next(s)) {
    for (const char* name : kNames) sum += p.ChildText(s, name).size();
    sum += static_cast<size_t>(p.ChildInt(s, "dauermin", 0));
    Node pps = Child(s, "pps_redakt");
    sum += p.ChildText(pps, "kategorie").size();
  }
  return sum;
}

void BM_SimpleParseTyped(benchmark::State& state) {
  TParserBaseSimpleXML p;
  for (auto _ : state) {
    TSimpleXMLDocument doc;
    doc.LoadFromStream(Doc(), true);
    // Items(0) is root's first child, the prgspalte; Find gives its first sendung, where the walk
    // starts.
    const TSimpleXMLNode* prg = doc.Root()->Children().Items(0);
    const TSimpleXMLNode* first = prg->Children().Find("sendung");
    benchmark::DoNotOptimize(ReadTelecasts(p, prg, first));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Doc().size()));
}

void BM_DomParseTyped(benchmark::State& state) {
  TParserBaseXML p;
  for (auto _ : state) {
    TXmlDomDocument doc;
    doc.LoadFromString(Doc());
    TXmlDomNode prg = doc.DocumentElement().FirstChildElement();
    benchmark::DoNotOptimize(ReadTelecasts(p, prg, prg.ChildElement("sendung")));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Doc().size()));
}

// The baseline only builds and frees libxml2's tree, with network access off; the free sits inside
// the loop, as the other documents are destroyed at each iteration's end.
void BM_Reference_libxml2_xmlReadMemory(benchmark::State& state) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(Doc().data(), int(Doc().size()), nullptr, nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Doc().size()));
}

}  // namespace

BENCHMARK(BM_Reference_libxml2_xmlReadMemory);
BENCHMARK(BM_SimpleParse);
BENCHMARK(BM_SimpleParseTyped);
BENCHMARK(BM_DomParseTyped);
