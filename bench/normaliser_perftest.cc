// SPDX-License-Identifier: MIT
// How long the name chain takes per file in a preview pass.
//
// Every preview pass recomputes the new name of every listed file, and the
// window answers the user once per pass, so the time of one pass over a full
// list (25,000 names) is the program's input latency. One iteration here is
// two such passes over a seeded, realistic list: one with category "EN  ",
// one with "DE  ", both with the extension switched to ".MP" and an artist
// prefix. The summary at the end gives the median per name, for the fast
// path and, from the same run, for the plain reference.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "normaliser/normaliser.h"
#include "normaliser/plain_chain.h"
#include "testing/seeded_random.h"

using namespace mp3tidy;

namespace {

constexpr std::size_t kListSize = 25000;

using Random = testing_support::SeededRandom;

constexpr std::array<std::string_view, 24> kArtists = {"the beatles",
                                                       "Die Aerzte",
                                                       "ABBA",
                                                       "Herbert Groenemeyer",
                                                       "Muenchener Freiheit",
                                                       "Dj Bobo",
                                                       "Juergen Drews",
                                                       "Bon Jovi",
                                                       "THE WHO",
                                                       "Nena",
                                                       "Peter Maffay",
                                                       "Die Toten Hosen",
                                                       "Roxette",
                                                       "madonna",
                                                       "Boehse Onkelz",
                                                       "Udo Juergens",
                                                       "Michael Jackson",
                                                       "Modern Talking",
                                                       "Scooter",
                                                       "Pur",
                                                       "Andrea Berg",
                                                       "a-ha",
                                                       "Simply Red",
                                                       "Wolfgang Petry"};
constexpr std::array<std::string_view, 40> kTitleWords = {
    "let",   "it",     "be",   "Sommerwind", "Liebe", "fuer",  "immer",   "Schoene", "Maedchen", "Gruen",
    "Nacht", "my",     "life", "Heart",      "of",    "Glass", "Traeume", "und",     "the",      "Final",
    "Tanz",  "Herz",   "Zeit", "Koenig",     "Sonne", "Regen", "Blue",    "Moon",    "Strasse",  "Heute",
    "Feuer", "Wasser", "Luft", "Engel",      "Ueber", "Alles", "Dance",   "Night",   "Baby",     "Love"};
constexpr std::array<std::string_view, 12> kRemarks = {" (live)",
                                                       " (Live)",
                                                       " (album version)",
                                                       " (Album Version)",
                                                       " (Remix)",
                                                       "[Remix]",
                                                       " (cover)",
                                                       " (Extended)",
                                                       " (radio edit)",
                                                       " (1)",
                                                       " (Original Version)",
                                                       " (re-rec)"};
constexpr std::array<std::string_view, 8> kTags = {" - www.mp3-archiv.example",
                                                   "-ministry",
                                                   "-mod",
                                                   " 320 lame cbr",
                                                   "-[www.mp3-boerse.example]",
                                                   "[mp3city]",
                                                   "-syndikat",
                                                   " - www.musik-sauger.example"};

std::string MakeName(Random& random) {
  std::string name;
  const bool underscores = random.Percent(20);
  if (random.Percent(70)) {
    char number[8];
    std::snprintf(number, sizeof number, "%02zu", 1 + random.Below(20));
    name += number;
    name += random.Pick(std::array<std::string_view, 4>{" - ", " ", "_", "-"});
  }
  std::string_view artist = random.Pick(kArtists);
  std::string_view title_first = random.Pick(kTitleWords);
  name += artist;
  switch (random.Below(10)) {
    case 0:
      name += "-";
      break;
    case 1: {
      char number[16];
      std::snprintf(number, sizeof number, " - %02zu - ", 1 + random.Below(20));
      name += number;
      break;
    }
    default:
      name += " - ";
      break;
  }
  name += title_first;
  for (std::size_t words = random.Below(5); words > 0; --words) {
    name += ' ';
    name += random.Pick(kTitleWords);
  }
  if (random.Percent(30)) name += random.Pick(kRemarks);
  if (random.Percent(10)) name += random.Pick(kTags);
  if (underscores)
    for (char& c : name)
      if (c == ' ') c = '_';
  name += ".mp3";
  return name;
}

std::vector<std::string> MakeList() {
  Random random{20261212};
  std::vector<std::string> names;
  names.reserve(kListSize);
  while (names.size() < kListSize) {
    std::string name = MakeName(random);
    if (name.size() >= 20 && name.size() <= 90) names.push_back(std::move(name));
  }
  return names;
}

const std::vector<std::string>& List() {
  static const std::vector<std::string> names = MakeList();
  return names;
}

std::array<NameOptions, 2> PassOptions() {
  std::array<NameOptions, 2> passes;
  passes[0].CategoryCode = "EN  ";
  passes[1].CategoryCode = "DE  ";
  for (NameOptions& o : passes) {
    o.ArtistPrefix = "Various";
    o.TypeMP = 1;
  }
  return passes;
}

constexpr double kNamesPerIteration = 2.0 * kListSize;

void BM_FastPathReusedBuffers(benchmark::State& state) {
  const auto& names = List();
  const auto passes = PassOptions();
  NamePass pass;
  for (auto _ : state) {
    for (const NameOptions& options : passes) {
      // As the driver does: the options are prepared when a pass begins.
      pass.Restart(options);
      for (const std::string& name : names) {
        // As the driver does: the name is left in the working space (a
        // preview copies only the first file's name into a text).
        const std::string_view computed = pass.ComputeNewNameView(name);
        benchmark::DoNotOptimize(computed.data());
        benchmark::DoNotOptimize(computed.size());
      }
    }
    benchmark::ClobberMemory();
  }
}

void BM_ComputeNewNameNewString(benchmark::State& state) {
  const auto& names = List();
  const auto passes = PassOptions();
  for (auto _ : state) {
    for (const NameOptions& options : passes) {
      for (const std::string& name : names) {
        Text NewName = ComputeNewName(name, options);
        benchmark::DoNotOptimize(NewName.data());
      }
    }
  }
}

void BM_PlainChain(benchmark::State& state) {
  const auto& names = List();
  const auto passes = PassOptions();
  for (auto _ : state) {
    for (const NameOptions& options : passes) {
      for (const std::string& name : names) {
        Text NewName = ComputeNewNamePlain(name, options);
        benchmark::DoNotOptimize(NewName.data());
      }
    }
  }
}

// Many short repetitions: on a shared machine another load comes and goes
// in bursts of a second or more, and the median of many short runs is far
// less moved by one burst than the median of a few long ones.
BENCHMARK(BM_FastPathReusedBuffers)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.1)
    ->Repetitions(31)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ComputeNewNameNewString)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainChain)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

struct PerName {
  double WallNs = 0;
  double CpuNs = 0;
};

// Prints the usual table and keeps the medians of each benchmark, per name.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, PerName> medians;

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      const double to_ns = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit) / kNamesPerIteration;
      medians[run.run_name.function_name] = {run.GetAdjustedRealTime() * to_ns, run.GetAdjustedCPUTime() * to_ns};
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& m = reporter.medians;
  std::printf("\n%zu names per pass, one pass with \"EN  \" and one with \"DE  \" per iteration; medians per name:\n",
              kListSize);
  const auto show = [&](const char* benchmark, const char* label) {
    if (m.count(benchmark) == 0) return;
    std::printf("%s: wall %.1f ns, CPU %.1f ns per name\n", label, m.at(benchmark).WallNs, m.at(benchmark).CpuNs);
  };
  show("BM_PlainChain", "plain reference chain (ComputeNewNamePlain)");
  show("BM_ComputeNewNameNewString", "ComputeNewName, a new string per call");
  show("BM_FastPathReusedBuffers", "fast path (NamePass::ComputeNewNameView)");
  if (m.count("BM_FastPathReusedBuffers"))
    std::printf("fast path, median wall time: %.1f ns/name\n", m.at("BM_FastPathReusedBuffers").WallNs);
  return 0;
}
