// Memory of the four C conversions on the benchmark data sets: the peak of
// heap bytes in use during one call beyond what was in use before it, as a
// multiple of the input size; whether anything stays in use after a call,
// and whether the peak grows from call to call; and the page faults per call
// in a process whose allocator settings are the defaults, where memory that
// the allocator hands back to the kernel after a call is faulted in again by
// the next one.
//
// Heap bytes are counted by wrapping malloc and its relatives in this
// program, which the library's allocations (operator new included) resolve
// to. Every measurement runs in a child process of its own, so one does not
// inherit the allocator state another one left.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "quorvil.h"

#ifndef QUORVIL_BENCH_DATA
#error "QUORVIL_BENCH_DATA must name the folder of the benchmark documents"
#endif

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<long long> g_in_use{0};
std::atomic<long long> g_peak{0};

void count(void* pointer, long long sign) {
  if (pointer == nullptr) return;
  const long long now = g_in_use.fetch_add(sign * static_cast<long long>(malloc_usable_size(pointer))) +
                        sign * static_cast<long long>(malloc_usable_size(pointer));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  void* p = __libc_malloc(size);
  count(p, 1);
  return p;
}
void* calloc(std::size_t n, std::size_t size) {
  void* p = __libc_calloc(n, size);
  count(p, 1);
  return p;
}
void* realloc(void* old, std::size_t size) {
  count(old, -1);
  void* p = __libc_realloc(old, size);
  if (p != nullptr) {
    count(p, 1);
  } else if (size != 0) {
    count(old, 1);  // the old block is still there
  }
  return p;
}
void* memalign(std::size_t alignment, std::size_t size) {
  void* p = __libc_memalign(alignment, size);
  count(p, 1);
  return p;
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  count(p, 1);
  *out = p;
  return 0;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
void free(void* pointer) {
  count(pointer, -1);
  __libc_free(pointer);
}
}

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

using Function = char* (*)(const char*);

struct Operation {
  const char* name;
  Function function;
  bool on_notation;  // input: the notation text, otherwise the JSON text
};

constexpr Operation kOperations[] = {
    {"quorvil_parse", quorvil_parse, true},
    {"quorvil_to_json", quorvil_to_json, true},
    {"quorvil_from_json", quorvil_from_json, false},
};
constexpr int kCalls = 10;

struct Figures {
  long long peak_first = 0;   // bytes above the level before the call
  long long peak_last = 0;
  long long left_in_use = 0;  // bytes still in use after all calls
  long first_faults = 0;
  double faults_per_call = 0;  // calls 2 .. kCalls
  bool ok = false;
};

Figures measure(const Operation& op, const std::string& input) {
  Figures f;
  const long long before = g_in_use.load();
  for (int call = 0; call < kCalls; ++call) {
    g_peak.store(g_in_use.load());
    const long faults = minor_faults();
    char* out = op.function(input.c_str());
    const long spent = minor_faults() - faults;
    if (out == nullptr) return f;
    quorvil_free_string(out);
    const long long peak = g_peak.load() - before;
    if (call == 0) {
      f.peak_first = peak;
      f.first_faults = spent;
    } else {
      f.faults_per_call += static_cast<double>(spent) / (kCalls - 1);
    }
    f.peak_last = peak;
  }
  f.left_in_use = g_in_use.load() - before;
  f.ok = true;
  return f;
}

// Runs one measurement in a child process and reads its figures back.
bool measure_in_child(const Operation& op, const std::string& input, Figures& figures) {
  int channel[2];
  if (pipe(channel) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(channel[0]);
    const Figures f = measure(op, input);
    const ssize_t written = write(channel[1], &f, sizeof f);
    _exit(f.ok && written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
  }
  close(channel[1]);
  const ssize_t got = read(channel[0], &figures, sizeof figures);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return got == static_cast<ssize_t>(sizeof figures) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One call of the named conversion on the text read from standard input,
// in this process: prints the peak of heap bytes above the level before the
// call and whether the call returned null. bench/scaling.py runs it once per
// shape and size.
int peak_of_one_call(const char* name) {
  const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  for (const Operation& op : kOperations) {
    if (std::strcmp(op.name, name) != 0) continue;
    const long long before = g_in_use.load();
    g_peak.store(before);
    char* out = op.function(input.c_str());
    const long long peak = g_peak.load() - before;
    if (out != nullptr) quorvil_free_string(out);
    std::printf("%lld %s\n", peak, out == nullptr ? "null" : "text");
    return 0;
  }
  std::fprintf(stderr, "no conversion named %s\n", name);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) return peak_of_one_call(argv[2]);
  std::printf("%-13s %-18s %10s %12s %7s %12s %10s %8s %11s\n", "data", "operation", "input", "peak bytes",
              "x input", "later peak", "left over", "faults", "faults/call");
  for (const char* name : {"flat", "nested", "twitter", "citm_catalog", "canada"}) {
    const std::string json = read_file(std::string(QUORVIL_BENCH_DATA) + "/" + name + ".json");
    char* converted = quorvil_from_json(json.c_str());
    if (json.empty() || converted == nullptr) {
      std::fprintf(stderr, "%s: cannot read or convert the data set\n", name);
      return 1;
    }
    const std::string notation(converted);
    quorvil_free_string(converted);
    for (const Operation& op : kOperations) {
      const std::string& input = op.on_notation ? notation : json;
      Figures f;
      if (!measure_in_child(op, input, f)) {
        std::printf("%-13s %-18s %10zu  (null: the notation of this data set does not parse back)\n", name,
                    op.name, input.size());
        continue;
      }
      std::printf("%-13s %-18s %10zu %12lld %7.2f %12lld %10lld %8ld %11.1f\n", name, op.name, input.size(),
                  f.peak_first, static_cast<double>(f.peak_first) / static_cast<double>(input.size()),
                  f.peak_last, f.left_in_use, f.first_faults, f.faults_per_call);
    }
  }
  std::printf(
      "\npeak bytes: heap in use during the first call beyond the level before it (result included);\n"
      "later peak: the same for call %d; left over: heap still in use after %d calls and frees;\n"
      "faults: page faults of the first call; faults/call: mean of the calls after it.\n",
      kCalls, kCalls);
  return 0;
}
