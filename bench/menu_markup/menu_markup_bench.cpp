// Parsing a 1 MB menu package text and reading every element's text: the
// menu markup reader against expat parsing the same text with character-data
// callbacks. Both sides report the number of elements without children and a
// checksum of their decoded texts, which must agree.

#include "menu/MNU_XmlDoc.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
struct Result
{
    long leaves = 0;
    unsigned long checksum = 0;
    bool operator!=(const Result& o) const { return leaves != o.leaves || checksum != o.checksum; }
};

void AddText(Result& r, const std::string& text)
{
    ++r.leaves;
    for (unsigned char c : text) r.checksum = r.checksum * 31 + c;
}

// A package of pages, areas and elements with keyframes, about 1 MB.
std::string MakePackage()
{
    std::string t = "<?xml version=\"1.0\"?>\n<!-- menu package -->\n<PACKAGE>\n  <NAME>Bench</NAME>\n";
    for (int page = 0; t.size() < (1u << 20); ++page)
    {
        t += "  <PAGE>\n    <NAME>Page" + std::to_string(page) + "</NAME>\n";
        for (int area = 0; area < 8; ++area)
        {
            t += "    <AREA>\n      <NAME>Area" + std::to_string(area) + "</NAME>\n";
            for (int element = 0; element < 6; ++element)
            {
                t += "      <ELEMENT>\n        <KIND>" + std::to_string(element % 4) + "</KIND>\n";
                t += "        <TEXT>Start &amp; continue &lt;" + std::to_string(element) + "&gt;</TEXT>\n";
                t += "        <KEYFRAME><FRAME>" + std::to_string(element * 10) +
                     "</FRAME><POS>10 20</POS><EASE>Linear</EASE></KEYFRAME>\n";
                t += "      </ELEMENT>\n";
            }
            t += "    </AREA>\n";
        }
        t += "  </PAGE>\n";
    }
    t += "</PACKAGE>\n";
    return t;
}

const std::string& Package()
{
    static const std::string text = MakePackage();
    return text;
}

// Reads the current child: its text when it has no children, else its
// children in turn.
void Visit(MNU_CXmlDoc& doc, Result& r)
{
    std::string text = doc.GetChildText();
    doc.EnterChild();
    if (doc.FindChild(nullptr))
    {
        do Visit(doc, r);
        while (doc.FindChild(nullptr));
    }
    else AddText(r, text);
    doc.LeaveElement();
}

// Both sides keep their reader between passes (its buffers stay allocated),
// so that each pass measures parsing rather than the system's page faults.
Result RunOurs()
{
    static MNU_CXmlDoc doc;
    Result r;
    if (!doc.Parse(Package())) return r;
    while (doc.FindChild(nullptr)) Visit(doc, r);
    return r;
}

// expat: the text of an element is the character data it receives while it
// has no child element; an element that gets a child reports no text.
struct ExpatState
{
    Result result;
    std::string text;
    bool hadChild = false;
};

Result RunExpat()
{
    ExpatState s;
    static XML_Parser parser = XML_ParserCreate(nullptr);
    XML_ParserReset(parser, nullptr);
    XML_SetUserData(parser, &s);
    XML_SetElementHandler(
        parser,
        [](void* user, const XML_Char*, const XML_Char**) {
            auto* st = static_cast<ExpatState*>(user);
            st->text.clear();
            st->hadChild = false;
        },
        [](void* user, const XML_Char*) {
            auto* st = static_cast<ExpatState*>(user);
            if (!st->hadChild) AddText(st->result, st->text);
            st->hadChild = true;  // the parent now has a child
            st->text.clear();
        });
    XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char* s, int length) {
        static_cast<ExpatState*>(user)->text.append(s, size_t(length));
    });
    const std::string& text = Package();
    if (XML_Parse(parser, text.data(), int(text.size()), 1) != XML_STATUS_OK) s.result = Result{};
    return s.result;
}

void BM_MenuMarkup(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(RunOurs());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Package().size()));
}
BENCHMARK(BM_MenuMarkup)->Unit(benchmark::kMillisecond);

void BM_Expat(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(RunExpat());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Package().size()));
}
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);

void Compare(int rounds)
{
    Result results[2];
    bench::Rounds r = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
        for (int i = 0; i < 5; ++i) results[side] = side == 0 ? RunOurs() : RunExpat();
    });
    if (results[0] != results[1] || results[0].leaves == 0)
    {
        std::fprintf(stderr, "menu_markup: the sides disagree (%ld texts, %lu) against (%ld, %lu)\n",
                     results[0].leaves, results[0].checksum, results[1].leaves, results[1].checksum);
        std::exit(1);
    }
    std::printf("menu markup: %zu bytes, %ld element texts; %.2f ms a pass, expat %.2f ms\n", Package().size(),
                results[0].leaves, r.MedianWall(0) / 5 * 1e3, r.MedianWall(1) / 5 * 1e3);
    bench::PrintRatio("menu markup 1 MB parse and texts: MNU_CXmlDoc / expat", r.Ratios(0, 1), 0.8);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    benchmark::RunSpecifiedBenchmarks();
    Compare(rounds);
    benchmark::Shutdown();
    return 0;
}
