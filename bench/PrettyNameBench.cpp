// Cleaning display names the way the library tree does for every comic it shows.
#include "ComicUtilities.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Velloran;

namespace {

std::vector<std::string> Names() {
    // Every shape must hold exactly one int conversion, since each is used as the format for a
    // single number: 7 gives "Batman 007" from the first and "X-Men 7" from the seventh.
    const char* const shapes[] = {"Batman %03d",        "Batman - %03d",         "Batman Issue %d",
                                  "Spawn Vol %d (2010)", "Saga %03d (2012)",     "Title V01 c%02d",
                                  "X-Men %d",           "100 Bullets %03d",      "The Walking Dead - Issue #%03d",
                                  "Batman Vol 2 Issue %02d"};
    std::vector<std::string> names;
    char buffer[128];
    // Ten shapes by 100 numbers give 1,000 distinct names.
    for (int number = 1; number <= 100; ++number)
        for (const char* shape : shapes) {
            std::snprintf(buffer, sizeof(buffer), shape, number);
            names.push_back(buffer);
        }
    return names;
}

void PrettyComicNames(benchmark::State& state) {
    // Built before the loop so that formatting the names is not timed.
    const std::vector<std::string> names = Names();
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(ComicUtilities::GetPrettyComicName(name));
    // One iteration cleans the whole list, so the item rate counts single names while the reported
    // time covers all 1,000.
    state.SetItemsProcessed(static_cast<long>(state.iterations() * names.size()));
}

// The longest names a file system allows, in the shape that makes the patterns
// backtrack most.
void PrettyComicNamesOfMaximalLength(benchmark::State& state) {
    // 9 + 240 + 1 = 250 characters; the final x keeps the run of spaces from ending the name.
    const std::string name = "Batman V2" + std::string(240, ' ') + "x";
    for (auto _ : state)
        benchmark::DoNotOptimize(ComicUtilities::GetPrettyComicName(name));
}

} // namespace

BENCHMARK(PrettyComicNames)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();
// Microseconds here, as an iteration cleans one name, not 1,000.
BENCHMARK(PrettyComicNamesOfMaximalLength)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly();

BENCHMARK_MAIN();
