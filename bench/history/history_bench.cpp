// The space history on the host, measured on a space of 1 MB of generated prose edited 1,000
// times, one word each time: the time to record a version, the worst time to rebuild any of them,
// and the store's size on disk against 2% of the 1,000 texts (1 GB). Google Benchmark prints
// the counters; `--benchmark_out=FILE --benchmark_out_format=json` keeps them.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "services/history_store.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vellumar::HistoryStore;

constexpr std::size_t kSpaceBytes = 1'000'000;
constexpr int kEdits = 1000;
constexpr std::int64_t kStart = 1'800'000'000'000;

// Made-up words from syllables, so that the text is varied as prose is.
std::string word(std::mt19937& random) {
  static const char* const kSyllables[] = {"ka",  "lo",  "mer", "tis", "an",  "dru", "vel", "os",
                                           "pha", "ren", "qui", "sto", "lum", "ber", "ni",  "gath"};
  std::string made;
  const int syllables = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < syllables; ++i) made += kSyllables[random() % std::size(kSyllables)];
  return made;
}

// Document JSON of paragraphs of prose, about kSpaceBytes long.
std::string generated_space(std::mt19937& random) {
  std::string doc = R"({"type":"doc","content":[)";
  bool first = true;
  while (doc.size() < kSpaceBytes) {
    if (!first) doc += ',';
    first = false;
    doc += R"({"type":"paragraph","content":[{"type":"text","text":")";
    const int words = 20 + static_cast<int>(random() % 80);
    for (int i = 0; i < words; ++i) {
      if (i > 0) doc += random() % 12 == 0 ? ", " : " ";
      doc += word(random);
    }
    doc += R"(."}]})";
  }
  return doc + "]}";
}

// Replaces one word of a paragraph's text with a different one.
void edit_one_word(std::string& doc, std::mt19937& random) {
  constexpr std::string_view kText = R"("text":")";
  for (;;) {
    std::size_t at = doc.find(kText, random() % doc.size());
    if (at == std::string::npos) continue;
    at += kText.size();
    const std::size_t space = doc.find(' ', at);
    if (space == std::string::npos) continue;
    const std::size_t start = space + 1;
    const std::size_t end = doc.find_first_of(" ,.\"", start);
    if (end == std::string::npos || end == start) continue;
    const std::string replacement = word(random);
    if (doc.compare(start, end - start, replacement) == 0) continue;
    doc.replace(start, end - start, replacement);
    return;
  }
}

std::uintmax_t size_on_disk(const fs::path& store) {
  std::uintmax_t total = 0;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code error;
    const auto size = fs::file_size(store.string() + suffix, error);
    if (!error) total += size;
  }
  return total;
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time this thread has taken, which other programs on a busy machine do not add to.
double thread_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_EditedSpaceHistory(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "vellumar-history-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return state.SkipWithError("no temporary folder");
  const fs::path folder = pattern;
  const fs::path file = folder / "history.sqlite";
  std::optional<HistoryStore> store;
  if (auto opened = HistoryStore::open(file)) store.emplace(std::move(*opened));
  if (!store) return state.SkipWithError("cannot open the store");

  std::mt19937 random(7);
  std::string doc = generated_space(random);
  std::int64_t at = kStart;
  if (!store->record("Space", doc, at).value_or(false)) return state.SkipWithError("no record");
  std::vector<double> records;
  std::vector<double> records_cpu;
  for (auto _ : state) {
    state.PauseTiming();
    edit_one_word(doc, random);
    ++at;
    state.ResumeTiming();
    const auto start = Clock::now();
    const double start_cpu = thread_cpu_ms();
    const auto recorded = store->record("Space", doc, at);
    records_cpu.push_back(thread_cpu_ms() - start_cpu);
    records.push_back(milliseconds_since(start));
    if (!recorded.value_or(false)) return state.SkipWithError("a version was not recorded");
  }

  std::vector<double> rebuilds;
  double worst_rebuild_cpu = 0;
  const auto versions = store->versions("Space");
  if (!versions) return state.SkipWithError("cannot list versions");
  for (const auto& version : *versions) {
    const auto start = Clock::now();
    const double start_cpu = thread_cpu_ms();
    const auto text = store->version_text(version.id);
    worst_rebuild_cpu = std::max(worst_rebuild_cpu, thread_cpu_ms() - start_cpu);
    rebuilds.push_back(milliseconds_since(start));
    if (!text || text->size() != version.size) return state.SkipWithError("a version is wrong");
  }
  store.reset();
  const double stored = static_cast<double>(size_on_disk(file));
  const double budget = 0.02 * static_cast<double>(records.size()) * kSpaceBytes;
  std::error_code ignored;
  fs::remove_all(folder, ignored);

  std::ranges::sort(records);
  std::ranges::sort(records_cpu);
  double sum = 0;
  for (const double ms : records) sum += ms;
  double sum_cpu = 0;
  for (const double ms : records_cpu) sum_cpu += ms;
  state.counters["versions"] = static_cast<double>(versions->size());
  state.counters["record_ms_mean"] = sum / static_cast<double>(records.size());
  state.counters["record_ms_p95"] = records[records.size() * 95 / 100];
  state.counters["record_ms_max"] = records.back();
  state.counters["record_cpu_ms_mean"] = sum_cpu / static_cast<double>(records_cpu.size());
  state.counters["record_cpu_ms_max"] = records_cpu.back();
  // On a busy machine the worst is often one rebuild the scheduler held up: the 99th percentile
  // and the processor time tell the code's own.
  std::ranges::sort(rebuilds);
  state.counters["rebuild_ms_worst"] = rebuilds.back();
  state.counters["rebuild_ms_p99"] = rebuilds[rebuilds.size() * 99 / 100];
  state.counters["rebuild_ms_median"] = rebuilds[rebuilds.size() / 2];
  state.counters["rebuild_cpu_ms_worst"] = worst_rebuild_cpu;
  state.counters["store_MB"] = stored / 1e6;
  state.counters["budget_MB"] = budget / 1e6;
  state.counters["store_of_budget"] = stored / budget;
}

BENCHMARK(BM_EditedSpaceHistory)->Iterations(kEdits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
