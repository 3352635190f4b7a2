// Time to read and lay out a large organ: 8 blocks of 64 stops with two moves
// each, 64 output ranks, 10 mixtures of 7 rank rows over 64 notes. Once with
// pictures of one pixel, so that the figure is the reading and the layout,
// and once with pictures of the size a console uses, so that it includes the
// picture files' I/O and decoding. Also the whole loading sequence and the
// save of its combination file (fsync included).
//
// BM_ColdLoad is what the organist waits for: the whole loading sequence in
// a fresh process (this program started again with --cold-load), nothing
// decoded, allocated or paged in before, with the process's peak memory.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/OrganLoading.h"
#include "config/OrganFile.h"
#include "organ/CombinationFile.h"
#include "organ/Organ.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace {

constexpr int kBlocks = 8;
constexpr int kStops = 64;
constexpr int kRanks = 64;
constexpr int kMixtures = 10;

void writeBmp(const std::string& path, int width, int height) {
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixels = stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> b{'B', 'M'};
  auto put32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(54 + pixels);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(width));
  put32(static_cast<uint32_t>(height));
  put32(1 | (24 << 16));  // planes, bits per pixel
  put32(0);
  put32(pixels);
  for (int i = 0; i < 4; ++i) put32(0);
  b.resize(b.size() + pixels, 0x60);
  writeText(path, std::string(b.begin(), b.end()));
}

std::string largeOrgan() {
  std::string t =
      "PORT_BASE 378\nPORT_BASE_HALL 278\nMIDI_INPUTS:Teensy MIDI\nMIDI_OUTPUTS:Sampler\n"
      "ECRANS 2 2560 740\nCLAVIERS 8\nDELTAXCLAV 20\nDX_DY_STOPS 4 4\nJEUX 64\nOUTPUTDB25 1\n";
  for (int r = 0; r < kRanks; ++r) t += "Rang " + std::to_string(r) + ";" + std::to_string(r) + "7;CARTE1X64;FOND\n";
  t += "BOUTONS BLACK\nNBLOCSBOUTONS 8\n";
  for (int b = 0; b < kBlocks; ++b) {
    const bool couplers = b == kBlocks - 1;
    t += "KEYBOARD\n" + std::string(couplers ? "TIRASSES" : "CLAVIER " + std::to_string(b)) + "\n";
    t += "XY0 " + std::to_string(10 + 150 * (b % 4)) + " " + std::to_string(60 + 200 * (b / 4)) + "\nCOL 8\n";
    t += "STOPNUMBER 64\n";
    for (int k = 0; k < kStops; ++k) {
      const int number = b * kStops + k + 1;
      t += std::to_string(number) + (k % 4 == 0 ? "EXT2" : "") + ";Jeu " + std::to_string(number) +
           ";jeu_on.bmp;jeu_of.bmp;NB_MOVES:2\n";
      if (couplers) {
        t += "C" + std::to_string(k % 7) + " C" + std::to_string((k + 1) % 7) + " 1 1 56\n";
        t += "C" + std::to_string(k % 7) + " C7 1 1 30\n";
      } else {
        t += std::to_string(k % kRanks) + " " + std::to_string(b) + " 1 1 56\n";
        t += std::to_string((k + 7) % kRanks) + " " + std::to_string(b) + " 13 1 44\n";
      }
    }
  }
  t += "COMBINAISONS 20\nIMAGEON;piston_on.bmp;IMAGEOF;piston_of.bmp\nXY0 10 440\n";
  const char* controls[] = {"ENREG", "RENVOI", "SENSITIF", "INCR", "DECR"};
  for (int i = 0; i < 5; ++i)
    t += std::string(controls[i]) + ";IMAGEON;c_on.bmp;IMAGEOF;c_of.bmp\nXY0 " + std::to_string(400 + 40 * i) +
         " 20\n";
  t += "BACKGROUND\nfond.bmp\nEXPRESSION 600 65 625 280\nMIXTURES\nNBJEUX 10\n";
  for (int m = 0; m < kMixtures; ++m) {
    t += "JEU " + std::to_string(m * 8 + 6) + " NBRANGS 7 NBNOTES 64 NBCLAV " + std::to_string(m % 7) + "\n";
    for (int n = 1; n <= 64; ++n) {
      t += std::to_string(n);
      for (int r = 0; r < 7; ++r) t += " " + std::to_string((m + r) % kRanks) + " " + std::to_string((n + 12 * r) % 64 + 1);
      t += "\n";
    }
  }
  return t;
}

// A folder holding the organ and its pictures, each of the given size; the
// benchmark runs inside it.
struct OrganDir {
  HeadlessDisplay display{2, 2560, 740};
  std::string previous;

  OrganDir(const std::string& name, int stopW, int stopH, int buttonW, int buttonH) {
    previous = platform::currentFolder();
    const std::string dir = makeScratchDir(name);
    std::filesystem::create_directories(dir + "/boutons");
    for (const char* f : {"jeu_on", "jeu_of"}) writeBmp(dir + "/boutons/" + f + ".bmp", stopW, stopH);
    for (const char* f : {"on", "of", "extension_on", "extension_of", "piston_on", "piston_of", "c_on", "c_of",
                          "envoion70", "envoiof70", "bouton_sensitif_on", "bouton_sensitif_off", "renvoi_on",
                          "renvoi_of", "bouton_ventus_on", "bouton_ventus_off", "parchemin", "parchemin_off",
                          "parchemin_fleche_on", "parchemin_fleche_off"})
      writeBmp(dir + "/boutons/" + f + ".bmp", buttonW, buttonH);
    writeBmp(dir + "/fond.bmp", stopW * 8, stopH * 8);
    writeText(dir + "/orgue.wri", largeOrgan());
    if (!platform::enterFolder(dir)) previous.clear();
  }
  ~OrganDir() {
    if (!previous.empty()) platform::enterFolder(previous);
  }
};

// arg 0: pictures of one pixel; arg 1: 120 x 80 stops, 80 x 40 buttons.
OrganDir makeDir(int64_t realistic, const char* name) {
  return realistic ? OrganDir(name, 120, 80, 80, 40) : OrganDir(name, 1, 1, 1, 1);
}

void BM_ReadOrganFile(benchmark::State& state) {
  OrganDir dir = makeDir(state.range(0), "bench_organ_read");
  for (auto _ : state) {
    Organ organ;
    readOrganFile(organ, *dir.display.display, "orgue.wri");
    benchmark::DoNotOptimize(organ.stopBlocks[kBlocks - 1].stops[kStops - 1].buttonArea);
  }
  state.SetLabel(state.range(0) ? "pictures 120x80" : "pictures 1x1");
}
BENCHMARK(BM_ReadOrganFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadOrgan(benchmark::State& state) {
  OrganDir dir = makeDir(state.range(0), "bench_organ_load");
  for (auto _ : state) {
    Organ organ;
    loadOrgan(organ, "orgue.wri");
    benchmark::DoNotOptimize(organ.combinationMemory.get());
  }
  state.SetLabel(state.range(0) ? "pictures 120x80" : "pictures 1x1");
}
BENCHMARK(BM_LoadOrgan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1000 combinations of 512 stops and their names: 576,000 bytes, written
// beside the old file, flushed to disk and renamed over it.
void BM_SaveCombinationFile(benchmark::State& state) {
  OrganDir dir = makeDir(0, "bench_organ_save");
  Organ organ;
  loadOrgan(organ, "orgue.wri");
  for (auto _ : state) saveCombinationFile(organ);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1000 * (kBlocks * kStops + 64));
}
BENCHMARK(BM_SaveCombinationFile)->Unit(benchmark::kMillisecond);

// The child: one load in the folder, then its time and peak memory on
// standard output.
int coldLoadChild(const char* dir) {
  if (!platform::enterFolder(dir)) return 2;
  const auto start = std::chrono::steady_clock::now();
  HeadlessDisplay display{2, 2560, 740};
  Organ organ;
  loadOrgan(organ, "orgue.wri");
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  // CPU time too: on a shared machine the wall time is mostly waiting.
  const double cpuMs = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
                       (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
  std::printf("%.3f %ld %.3f\n", ms, use.ru_maxrss, cpuMs);
  return 0;
}

void BM_ColdLoad(benchmark::State& state) {
  OrganDir dir = makeDir(state.range(0), "bench_organ_cold");
  const std::string folder = platform::currentFolder();
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    state.SkipWithError("no /proc/self/exe");
    return;
  }
  std::vector<double> peaksMb, processMs, cpuMs;
  double cpu = 0;
  auto once = [&](double& loadMs, double& peakMb, double& wallMs) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char flag[] = "--cold-load";
    char* argv[] = {self, flag, const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char text[128] = {};
    ssize_t got = spawned == 0 ? read(out[0], text, sizeof text - 1) : -1;
    close(out[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    long kb = 0;
    return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(text, "%lf %ld %lf", &loadMs, &kb, &cpu) == 3 && (peakMb = kb / 1024.0, true);
  };
  double loadMs, peakMb, wallMs;
  // The first load writes the combination file; a console's file exists.
  if (!once(loadMs, peakMb, wallMs)) {
    state.SkipWithError("the child load failed");
    return;
  }
  for (auto _ : state) {
    if (!once(loadMs, peakMb, wallMs)) {
      state.SkipWithError("the child load failed");
      break;
    }
    state.SetIterationTime(loadMs / 1000);
    peaksMb.push_back(peakMb);
    processMs.push_back(wallMs);
    cpuMs.push_back(cpu);
  }
  std::sort(peaksMb.begin(), peaksMb.end());
  std::sort(processMs.begin(), processMs.end());
  std::sort(cpuMs.begin(), cpuMs.end());
  if (!peaksMb.empty()) {
    state.counters["process_cpu_ms"] = cpuMs[cpuMs.size() / 2];
    state.counters["peak_MB"] = peaksMb[peaksMb.size() / 2];
    state.counters["process_ms"] = processMs[processMs.size() / 2];
  }
  state.SetLabel(state.range(0) ? "fresh process, pictures 120x80" : "fresh process, pictures 1x1");
}
BENCHMARK(BM_ColdLoad)->Arg(1)->Arg(0)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--cold-load") == 0) return coldLoadChild(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
