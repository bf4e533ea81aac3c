#pragma once
// The process's own memory figures from /proc, for the memory benchmarks.
#include <fstream>
#include <string>

namespace bench {

// A "<field>: <n> kB" line of /proc/self/status ("VmRSS", "VmHWM"); 0 when absent.
inline long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return 0;
}

// Starts the peak resident size (VmHWM) afresh from the current size.
inline void reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace bench
