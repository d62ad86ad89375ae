// The host's side of the search across spaces, measured on a folder of generated spaces: the
// first build of the index, reconciling with nothing changed, re-indexing one saved space,
// queries, and the size of the index against the text it holds. Prints one JSON object.
//
//   vellumar_search_bench --spaces DIR --index FILE [--build-only] [--query TEXT]...
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "services/space_search.hpp"
#include "services/space_text.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using vellumar::SpaceSearch;

// Each measured step runs this many times and the median is reported. It is also the number of
// spaces edited in measure_reindex.
constexpr int kRepeats = 7;
// This is the most hits each query asks for.
constexpr std::size_t kShown = 100;

struct Options {
  fs::path spaces;
  fs::path index;
  bool build_only = false;
  std::vector<std::string> queries;
};

// A flag that takes a value only matches when a value follows it, so a trailing "--query" falls
// through to the unknown-argument error. "--query" may repeat, and each value is appended. Every
// error throws and ends in main's catch with exit code 1.
Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--build-only") {
      options.build_only = true;
    } else if (i + 1 < argc && arg == "--spaces") {
      options.spaces = argv[++i];
    } else if (i + 1 < argc && arg == "--index") {
      options.index = argv[++i];
    } else if (i + 1 < argc && arg == "--query") {
      options.queries.emplace_back(argv[++i]);
    } else {
      throw std::runtime_error("unknown argument " + std::string(arg));
    }
  }
  if (options.spaces.empty() || options.index.empty()) {
    throw std::runtime_error("--spaces and --index are required");
  }
  return options;
}

// The samples are taken by copy, so sorting them leaves the caller's order alone. With an even
// count, the result is the mean of the two middle values: {1, 2, 3, 4} gives middle 2, then (2 +
// 3) / 2 = 2.5.
double median(std::vector<double> samples) {
  std::ranges::sort(samples);
  const std::size_t middle = samples.size() / 2;
  return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

// The processor time of all the process's threads, which other programs on a busy machine do
// not inflate the way they inflate the time on the clock.
double cpu_milliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Seconds and microseconds are converted to milliseconds: 1 s and 500000 µs give 1500 ms.
  const auto ms = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
  // User and system time are added together, so work done in the kernel counts as well.
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Timing {
  double ms = 0;
  double cpu_ms = 0;
};

template <class Work>
Timing timing_of(Work work) {
  const auto start = Clock::now();
  const double cpu_start = cpu_milliseconds();
  work();
  return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
          cpu_milliseconds() - cpu_start};
}

template <class Work>
json median_timing_of(Work work) {
  std::vector<double> times;
  std::vector<double> cpu_times;
  for (int run = 0; run < kRepeats; ++run) {
    const Timing timing = timing_of([&] { work(run); });
    times.push_back(timing.ms);
    cpu_times.push_back(timing.cpu_ms);
  }
  return {{"ms", median(times)}, {"cpuMs", median(cpu_times)}};
}

std::string contents_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> space_files(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::ranges::sort(files);
  return files;
}

void remove_index(const fs::path& index) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(index.string() + suffix);
}

json measure_queries(SpaceSearch& search, const std::vector<std::string>& queries) {
  json per_query = json::array();
  std::vector<double> medians;
  std::vector<double> cpu_medians;
  for (const auto& query : queries) {
    std::size_t matching = 0;
    json timing = median_timing_of([&](int) {
      const auto answer = search.search(query, kShown);
      // A failed search throws and ends the whole benchmark, rather than timing a failure.
      if (!answer) throw std::runtime_error(answer.error());
      // The count is overwritten on each run; the one reported comes from the last run of the same
      // query.
      matching = answer->hits.matching_spaces;
    });
    medians.push_back(timing["ms"]);
    cpu_medians.push_back(timing["cpuMs"]);
    timing["query"] = query;
    timing["matchingSpaces"] = matching;
    per_query.push_back(std::move(timing));
  }
  return {{"ms", median(medians)}, {"cpuMs", median(cpu_medians)}, {"queries", per_query}};
}

// Saves change one word near the end of a space, as typing does.
json measure_reindex(SpaceSearch& search, const std::vector<fs::path>& files) {
  std::vector<fs::path> edited;
  for (int run = 0; run < kRepeats; ++run) {
    // Spaces are picked spread over the sorted list. With 70 files, runs 0 to 6 take files 0, 10,
    // …, 60. With 3 files, they take 0, 0, 0, 1, 1, 2, 2, so one file can be edited more than
    // once.
    const fs::path& file = files[static_cast<std::size_t>(run) * files.size() / kRepeats];
    std::string contents = contents_of(file);
    // " edited" is inserted just before the last `"}`. If the file has none, rfind gives npos,
    // replace throws std::out_of_range, and main reports the error.
    contents.replace(contents.rfind("\"}"), 0, " edited");
    // Every chosen file is rewritten before timing starts, so only the index update is measured.
    // The files in the spaces folder stay edited after the run.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
    edited.push_back(file);
  }
  return median_timing_of([&](int run) {
    search.file_written(edited[static_cast<std::size_t>(run)]);
    search.wait_idle();
  });
}

json measure_reconcile(SpaceSearch& search) {
  return median_timing_of([&](int) {
    // This runs right after the build, with nothing changed on disk, so it measures only the cost
    // of checking.
    search.reconcile();
    search.wait_idle();
  });
}

std::uintmax_t text_bytes(const std::vector<fs::path>& files) {
  std::uintmax_t total = 0;
  // This counts the text that space_text extracts, not the raw file size, so it compares directly
  // with the index size.
  for (const auto& file : files) total += vellumar::space_text(contents_of(file)).text.size();
  return total;
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = read_options(argc, argv);
  const auto files = space_files(options.spaces);
  // The index and its "-wal" and "-shm" files are removed first, so the build starts from nothing.
  // fs::remove without an error code throws if a removal fails.
  remove_index(options.index);
  json results = {{"spaces", files.size()}};
  {
    // The search lives only in this block, so it is destroyed before the index file's size is read
    // below.
    SpaceSearch search(options.spaces, options.index);
    const Timing build = timing_of([&] {
      search.start();
      // Waiting for idle puts all the background indexing that start begins into the build time.
      search.wait_idle();
    });
    results["build"] = {{"ms", build.ms}, {"cpuMs", build.cpu_ms}};
    if (!options.build_only) {
      // Reconcile runs first, while the files are untouched. Re-indexing goes last because it
      // edits files on disk.
      results["reconcileUnchanged"] = measure_reconcile(search);
      results["search"] = measure_queries(search, options.queries);
      results["reindexOne"] = measure_reindex(search, files);
    }
  }
  results["indexBytes"] = fs::file_size(options.index);
  results["textBytes"] = text_bytes(files);
  std::cout << results.dump() << '\n';
  return 0;
} catch (const std::exception& error) {
  std::cerr << "vellumar_search_bench: " << error.what() << '\n';
  return 1;
}
