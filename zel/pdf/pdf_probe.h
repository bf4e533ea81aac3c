#pragma once
#include <QString>
#include <atomic>

#include "zel/pdf/pdfium_load.h"

// PDFium's load and page count of a PDF, done by the PDF check program in a
// process of its own that is killed when it takes longer than the file's size
// allows or when the open is cancelled: a file that keeps PDFium going
// without end, or crashes it, holds no thread of Korvane's.
namespace zel::pdf_probe {

inline constexpr char PROGRAM_NAME[] = "korvane-pdfprobe";

// The check program beside the core library (the installed program's folder,
// a build's core folder). A development build takes the program that
// KORVANE_PDF_PROBE names instead, so tests can stand in one that misbehaves.
QString program();

// How long the check of a file of `bytes` may take, in milliseconds: far
// more than a real statement needs on a slow computer.
int bound_ms(qint64 bytes);

enum class Ended {
  Answered,     // the load is in `loaded`
  Crashed,      // the program died of the file
  TimedOut,     // still going at the bound: killed
  Stopped,      // the open was cancelled: killed
  NotStarted,   // the program is missing or cannot start (`detail` says why)
  NoAnswer,     // it exited without an answer (`detail` says how)
};

struct Outcome {
  Ended ended = Ended::NoAnswer;
  pdfium_load::Loaded loaded;
  QString detail;
  int bound = 0;  // the time it was given, in milliseconds
};

// Runs `program` on `path` within `bound` milliseconds, stopped when `stop`
// is set. The password goes to its standard input, never to its command line
// or environment.
Outcome run(const QString& program, const QString& path, const QString& password, int bound,
            const std::atomic<bool>* stop = nullptr);

}  // namespace zel::pdf_probe
