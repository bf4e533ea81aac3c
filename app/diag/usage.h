#pragma once
// How one run of the window program is used, and how much memory it holds.

#include <nlohmann/json.hpp>

namespace app::diag {

// Wall-clock and active time of one run plus the window's work counters.
// Active time grows only while the last input is at most `idle` seconds old.
// No lock: every caller runs on the window thread.
class Usage {
 public:
  explicit Usage(int idle = 300);

  // Records user input now.
  void touch();
  // Advances the active time to now (the current time when 0).
  void tick(double now = 0);
  // "session_s", "active_s", "pdfs", "pages", "ok", "failed", "rows", "posted",
  // "ocr_s", after a tick; the three times rounded to whole seconds, half to even.
  nlohmann::ordered_json summary();

  int idle;
  double start;
  double last_input;
  double active = 0.0;
  long long pdfs = 0;
  long long pages = 0;
  long long ok = 0;
  long long failed = 0;
  long long rows = 0;
  long long posted = 0;
  double ocr_s = 0.0;

 private:
  double last_tick_;
};

// Resident memory of this process in megabytes (2^20 bytes), one decimal;
// 0.0 when it cannot be known. Never throws; any thread.
double memory_mb();

// A byte count as megabytes with one decimal, an exact half to the even tenth.
double megabytes(unsigned long long bytes);

}  // namespace app::diag
