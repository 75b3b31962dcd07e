// Benchmarks: locate_table over large files with the marker near the end, with
// none, and with "?" as one byte in 64 before the marker (dense), and a load
// followed by a save. The files are made on first use
// in a temporary directory that is removed at the end, or, when
// TIBRASK_BENCH_DIR names a directory, kept there for other tools to read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "table/load_save.hpp"
#include "table/locate.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// What fills a search file around its table.
enum class Filler {
  kPlain,  // sample filler: no "?" at all
  kDense,  // dense sample filler: "?" as one byte in 64
};

struct SearchFile {
  std::int64_t size;
  bool marker;
  Filler filler;
};

std::filesystem::path g_dir;

// The file's name, from its size, marker and filler.
std::string search_file_name(const SearchFile& file) {
  return "search-" + std::to_string(file.size / kMiB) + "MiB-" + (file.marker ? "end" : "none") +
         (file.filler == Filler::kDense ? "-dense" : "") + ".res";
}

// The sample options of the file: the marker just before a short tail at the
// end, or no marker at all.
SampleOptions search_file_options(const SearchFile& file) {
  SampleOptions options;
  options.size = file.size;
  options.include_marker = file.marker;
  options.marker_position = file.size - (kBaseOffset + kTableExtent - 1 + kSampleTailLength);
  options.dense_question_marks = file.filler == Filler::kDense;
  return options;
}

// Makes the file unless it is there with the right size; returns its path.
std::string ensure_file(const std::string& name, const SampleOptions& options) {
  const std::filesystem::path path = g_dir / name;
  std::error_code error;
  const auto size = static_cast<std::uintmax_t>(sample_size(options));
  if (std::filesystem::file_size(path, error) != size) write_sample(path.string(), options);
  return path.string();
}

// One search of a file per iteration, opened afresh as the program does.
void locate(benchmark::State& state, SearchFile file) {
  const SampleOptions options = search_file_options(file);
  const std::string path = ensure_file(search_file_name(file), options);
  // -1 stands for "not found".
  const FilePosition want = file.marker ? options.marker_position + kBaseOffset : -1;
  for (auto _ : state) {
    ByteFile files;
    const ScopedOpen opened = ScopedOpen::read_only(files, path, kResourceFileNumber);
    const std::optional<FilePosition> found = locate_table(files, kResourceFileNumber);
    benchmark::DoNotOptimize(found);
    if (found.value_or(-1) != want) {
      state.SkipWithError("wrong search result");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * (file.size - (kScanStart - 1)));
  // tools/bench_search.sh puts the figure beside dd and grep on this file.
  state.SetLabel(search_file_name(file));
}

// A load of the 55 fields and a save of them (lock, check, writes, sync), on
// a small sample file.
void load_and_save(benchmark::State& state) {
  SampleOptions options;
  const std::string path = ensure_file("elma.res", options);
  const FilePosition base = options.marker_position + kBaseOffset;
  ByteFile files;
  for (auto _ : state) {
    const LevelNameTable table = load_names_read_only(files, path, base, kLockWait);
    LevelNameTable expected = table;
    save_names(files, path, table, base, expected, kLockWait);
  }
  state.SetBytesProcessed(state.iterations() * 2 * kNameBytes);  // read and written
}

BENCHMARK_CAPTURE(locate, 64MiB_marker_at_end, SearchFile{64 * kMiB, true, Filler::kPlain})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(locate, 64MiB_no_marker, SearchFile{64 * kMiB, false, Filler::kPlain})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(locate, 64MiB_dense_marker_at_end, SearchFile{64 * kMiB, true, Filler::kDense})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(locate, 1GiB_marker_at_end, SearchFile{1024 * kMiB, true, Filler::kPlain})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(locate, 1GiB_no_marker, SearchFile{1024 * kMiB, false, Filler::kPlain})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(locate, 1GiB_dense_marker_at_end, SearchFile{1024 * kMiB, true, Filler::kDense})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(load_and_save)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tibrask

// Runs the benchmarks on files in TIBRASK_BENCH_DIR, or in a temporary
// folder removed at the end.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::optional<tibrask::test::TempDir> scratch;
  const char* kept = std::getenv("TIBRASK_BENCH_DIR");
  if (kept != nullptr && *kept != '\0') {
    tibrask::g_dir = std::filesystem::absolute(kept);
    std::error_code error;
    std::filesystem::create_directories(tibrask::g_dir, error);
  } else {
    try {
      scratch.emplace();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "tibrask_bench: temporary folder: %s\n", error.what());
      return 1;
    }
    tibrask::g_dir = scratch->path();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
