#include "zel/extractor/basics/stop.h"

namespace zel::extractor {

namespace {
// Read from the OCR workers' threads as well as the reading's own.
std::atomic<const std::atomic<bool>*> stop_slot{nullptr};
}  // namespace

void STOP::set(const std::atomic<bool>* flag) { stop_slot.store(flag); }

void STOP::clear() { stop_slot.store(nullptr); }

const std::atomic<bool>* STOP::flag() { return stop_slot.load(); }

bool STOP::requested() {
  const std::atomic<bool>* flag = stop_slot.load();
  return flag && flag->load();
}

void _stop_point() {
  if (STOP::requested()) throw Stopped(QStringLiteral("the reading was stopped"));
}

}  // namespace zel::extractor
