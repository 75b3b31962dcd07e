// Benchmarks: locate_table over large files with the marker near the end and
// with none, and a load followed by a save. The files are made on first use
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

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

std::filesystem::path g_dir;

// The name of a search file of this size, with or without a marker.
std::string search_file_name(std::int64_t size, bool marker) {
  return "search-" + std::to_string(size / kMiB) + "MiB-" + (marker ? "end" : "none") + ".res";
}

// The options of that file: the marker just before a short tail at the end,
// or no marker at all.
SampleOptions search_file_options(std::int64_t size, bool marker) {
  SampleOptions options;
  options.size = size;
  options.include_marker = marker;
  options.marker_position = size - (kBaseOffset + kTableExtent - 1 + kSampleTailLength);
  return options;
}

// Makes the file unless it is there with the right size; returns its path.
std::string ensure_file(const std::string& name, const SampleOptions& options) {
  const std::filesystem::path path = g_dir / name;
  std::error_code error;
  const auto size = static_cast<std::uintmax_t>(sample_size(options));
  if (std::filesystem::file_size(path, error) != size) {
    write_sample(path.string(), options);
  }
  return path.string();
}

// One search of a file per iteration, opened afresh as the program does.
void locate(benchmark::State& state, std::int64_t size, bool marker) {
  const SampleOptions options = search_file_options(size, marker);
  const std::string path = ensure_file(search_file_name(size, marker), options);
  // -1 stands for "not found".
  const FilePosition want = marker ? options.marker_position + kBaseOffset : -1;
  for (auto _ : state) {
    ByteFile files;
    files.open_bytes(path, kResourceFileNumber);
    const std::optional<FilePosition> found = locate_table(files, kResourceFileNumber);
    files.close_all();
    benchmark::DoNotOptimize(found);
    if (found.value_or(-1) != want) {
      state.SkipWithError("wrong search result");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * (size - (kScanStart - 1)));
}

// A load of the 55 fields and a save of them (lock, check, writes, sync), on
// a small sample file.
void load_and_save(benchmark::State& state) {
  SampleOptions options;
  const std::string path = ensure_file("elma.res", options);
  const FilePosition base = options.marker_position + kBaseOffset;
  ByteFile files;
  for (auto _ : state) {
    const LevelNameTable table = load_names(files, path, base);
    LevelNameTable expected = table;
    save_names(files, path, table, base, expected);
  }
  state.SetBytesProcessed(state.iterations() * 2 * kNameBytes);  // read and written
}

BENCHMARK_CAPTURE(locate, 64MiB_marker_at_end, 64 * kMiB, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(locate, 64MiB_no_marker, 64 * kMiB, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(locate, 1GiB_marker_at_end, 1024 * kMiB, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(locate, 1GiB_no_marker, 1024 * kMiB, false)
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
