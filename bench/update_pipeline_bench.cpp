// Measures the update pipeline (load the layout, read the configuration, find the table,
// build the pairs, write the new file) on the largest files it takes: a 32 767-byte layout
// and a configuration of 255 entries. In memory for the program's own cost, and on the real
// file system with its flushes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "layout/layout_image.h"
#include "layout/layout_writer.h"
#include "layout/rewrite_plan.h"
#include "services/files/files.h"
#include "services/posix/host_files_posix.h"
#include "support/memory_host_files.h"

namespace deadkeys {
namespace {

const ByteString kLayoutPath("c:\\windows\\system\\kbdsp.kbd");
const ByteString kConfigPath("c:\\windows\\system\\kbdsp.txt");
constexpr int kEntries = 255;
constexpr int kLayoutLength = 32767;

// Five groups of 51 entries (50 bases and the space bar): 255 results, 510 pair bytes.
std::string LargestConfiguration() {
  std::string text;
  for (int group = 0; group < 5; ++group) {
    std::string bases, results;
    for (int k = 0; k < kEntries / 5 - 1; ++k) {
      bases += static_cast<char>('0' + k);
      results += static_cast<char>(0xC0 + k);
    }
    text += bases + " \r\n" + results + "\xB4\r\n";
  }
  return text;
}

// A layout whose table leaves room for the new one within 32 767 bytes.
std::string LargestLayout() {
  const int table_start = kLayoutLength - 3 * kEntries - 1;
  std::string bytes = "DS";
  while (static_cast<int>(bytes.size()) < table_start - 8)
    bytes += static_cast<char>('A' + bytes.size() % 26);
  bytes += "\xB4`^\xA8~";
  bytes += static_cast<char>(kEntries);
  bytes += '\0';
  while (static_cast<int>(bytes.size()) < kLayoutLength) bytes += 'e';
  return bytes;
}

void RunPipeline(FileServices& files) {
  files.OpenFile(FileMode::kBinary, 1, kLayoutPath);
  files.OpenFile(FileMode::kInput, 2, kConfigPath);
  // The table stands where no known layout has it; the rewrite goes on, as after an "s".
  FileRewriteInputs inputs(files, 2, [] { return true; });
  RewritePlan plan = PlanRewrite(LoadLayout(files, 1), kKnownLayouts.front(), inputs);
  if (!plan.Accepted()) std::abort();  // the inputs are made to be accepted
  benchmark::DoNotOptimize(WriteLayout(files, 3, kLayoutPath, plan.new_image));
}

void BM_UpdatePipelineInMemory(benchmark::State& state) {
  const std::string layout = LargestLayout();
  const std::string config = LargestConfiguration();
  MemoryHostFiles host;
  host.PutFile("/c/WINDOWS/SYSTEM/KBDSP.KBD", layout);
  host.PutFile("/c/WINDOWS/SYSTEM/KBDSP.TXT", config);
  for (auto _ : state) {
    FileServices files(host, "/c");
    RunPipeline(files);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(layout.size()));
}
BENCHMARK(BM_UpdatePipelineInMemory);

// What the pipeline cannot go below: the same host calls (open, read the layout whole, write it
// back through a staging file), done the plainest way, with nothing composed in between.
void BM_CopyLayoutInMemory(benchmark::State& state) {
  const std::string layout = LargestLayout();
  const std::string path = "/c/WINDOWS/SYSTEM/KBDSP.KBD";
  MemoryHostFiles host;
  host.PutFile(path, layout);
  for (auto _ : state) {
    HostFiles::Handle folder = -1;
    HostFiles::Handle in = -1;
    HostFiles::Handle out = -1;
    std::string name;
    std::string bytes;
    host.OpenFolderOf(path, &folder, &name);
    host.Open(folder, name, HostFiles::Opening::kReadWrite, &in);
    host.Read(in, layout.size(), &bytes);
    host.Close(in);
    host.Open(folder, name + ".new", HostFiles::Opening::kCreateStaging, &out);
    host.Write(out, bytes);
    host.Close(out);
    host.Rename(folder, name + ".new", name);
    host.FlushFolder(folder);
    host.Close(folder);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(layout.size()));
}
BENCHMARK(BM_CopyLayoutInMemory);

void BM_UpdatePipelineOnDisk(benchmark::State& state) {
  std::filesystem::path root = std::filesystem::temp_directory_path() / "deadkeys-bench-drive";
  std::filesystem::create_directories(root / "WINDOWS/SYSTEM");
  std::ofstream(root / "WINDOWS/SYSTEM/KBDSP.KBD", std::ios::binary) << LargestLayout();
  std::ofstream(root / "WINDOWS/SYSTEM/KBDSP.TXT", std::ios::binary) << LargestConfiguration();
  PosixHostFiles host;
  for (auto _ : state) {
    FileServices files(host, root.string());
    RunPipeline(files);
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_UpdatePipelineOnDisk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace deadkeys
