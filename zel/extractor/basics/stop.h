#pragma once
// The stop of a reading the user gave up on. The reader's entry point holds
// the caller's flag for the duration of one reading; the long steps (a page
// walked, drawn or read by the OCR engine) look at it and end the reading.
#include <atomic>

#include "zel/errors.h"

namespace zel::extractor {

// The reading was stopped before it ended.
class Stopped : public zel::Error {
 public:
  using Error::Error;
  QString kind() const override { return QStringLiteral("Stopped"); }
};

namespace STOP {
void set(const std::atomic<bool>* flag);
void clear();
// The reading's flag, for a child process to be ended by; null without one.
const std::atomic<bool>* flag();
bool requested();
}  // namespace STOP

// Throws Stopped once the reading in progress was stopped; every later call
// throws too, so a step that goes on past one failure meets the next.
void _stop_point();

}  // namespace zel::extractor
