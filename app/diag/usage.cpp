/*
 * Measures how long a session ran and how much of it had recent input, and reads the process's
 * memory from /proc. tick() adds the time since the previous tick; summary() ticks first, so its
 * active time is current.
 */
#include "app/diag/usage.h"

#include <unistd.h>

#include <cmath>
#include <fstream>

#include "app/diag/diag.h"

namespace app::diag {

Usage::Usage(int idle_seconds) : idle(idle_seconds), start(now_s()), last_input(start), last_tick_(start) {}

void Usage::touch() { last_input = now_s(); }

void Usage::tick(double now) {
  if (now == 0) now = now_s();
  const double step = now - last_tick_;
  // The step counts whole or not at all: with idle 300 and the last input at 100, a tick at 410
  // adds nothing, even if the one before was at 390.
  if (now - last_input <= idle) active += step;
  last_tick_ = now;
}

nlohmann::ordered_json Usage::summary() {
  tick(now_s());
  return {{"session_s", (long long)std::nearbyint(now_s() - start)},
          {"active_s", (long long)std::nearbyint(active)},
          {"pdfs", pdfs},
          {"pages", pages},
          {"ok", ok},
          {"failed", failed},
          {"rows", rows},
          {"posted", posted},
          {"ocr_s", (long long)std::nearbyint(ocr_s)}};
}

double megabytes(unsigned long long bytes) {
  // 1310720 bytes are 1.25 MB: 12.5 rounds to 12, giving 1.2.
  return std::nearbyint(double(bytes) / 1048576.0 * 10.0) / 10.0;
}

double memory_mb() {
  try {
    // The second figure of statm is the resident set, in pages.
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0.0;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return 0.0;
    return megabytes(resident * (unsigned long long)page);
  } catch (...) {
    return 0.0;
  }
}

}  // namespace app::diag
