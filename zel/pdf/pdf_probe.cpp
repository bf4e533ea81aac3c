#include "zel/pdf/pdf_probe.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "zel/system/winproc.h"

namespace zel::pdf_probe {

namespace {

// A slow computer starting the program cold from its disk takes a second or
// two; PDFium's load itself reads a megabyte in a few milliseconds.
constexpr int BASE_MS = 8000;
constexpr int PER_MB_MS = 1000;

}  // namespace

QString program() {
#ifndef KORVANE_DELIVERED
  if (const auto chosen = winproc::env_value("KORVANE_PDF_PROBE"); chosen && !chosen->isEmpty())
    return QString::fromLocal8Bit(*chosen);
#endif
  const QString name = QString::fromLatin1(PROGRAM_NAME) + (winproc::ON_WINDOWS ? QStringLiteral(".exe") : QString());
  const QString core = winproc::core_module_path();
  return core.isEmpty() ? name : QFileInfo(core).dir().filePath(name);
}

int bound_ms(qint64 bytes) {
  const qint64 mb = (std::max<qint64>(bytes, 0) + (1 << 20) - 1) >> 20;
  return int(std::min<qint64>(BASE_MS + mb * PER_MB_MS, std::numeric_limits<int>::max()));
}

Outcome run(const QString& program, const QString& path, const QString& password, int bound,
            const std::atomic<bool>* stop) {
  Outcome outcome;
  outcome.bound = bound;
  winproc::RunResult result;
  try {
    result = winproc::standard_launcher().start_and_wait(program, {QDir::toNativeSeparators(path)}, {}, bound, false,
                                                         stop, password.toUtf8());
  } catch (const winproc::TimedOut&) {
    outcome.ended = Ended::TimedOut;
    return outcome;
  } catch (const winproc::Abandoned&) {
    outcome.ended = Ended::Stopped;
    return outcome;
  } catch (const OSError& e) {
    outcome.ended = Ended::NotStarted;
    outcome.detail = e.message();
    return outcome;
  }
  if (result.crashed) {
    outcome.ended = Ended::Crashed;
    return outcome;
  }
  if (const auto loaded = pdfium_load::read_answer(result.output); loaded && result.exit_code == 0) {
    outcome.ended = Ended::Answered;
    outcome.loaded = *loaded;
    return outcome;
  }
  // What it said on its error output tells a broken installation (a missing library) apart.
  const QString said = QString::fromLocal8Bit(result.error.trimmed()).left(200);
  outcome.detail = QStringLiteral("exit code %1").arg(result.exit_code);
  if (!said.isEmpty()) outcome.detail += QStringLiteral(": ") + said;
  return outcome;
}

}  // namespace zel::pdf_probe
