#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <utility>

#include "zel/pdf/pdf_probe.h"

namespace zel::pdfcheck {

// How a PDF opens, as (status, message for the user): "ok", "missing",
// "needs_password", "wrong_password", "unsupported" or "corrupt"; or, saying
// nothing of the file, "stopped" (`stop` was set: the open was cancelled) and
// "unchecked" (the PDF check program could not run, so the file is not
// opened). Every problem with the file or the password is a status, never an
// exception. The password is only handed to the PDF engine; it is never kept
// or shown. PDFium's load runs in the PDF check program (pdf_probe.h), so a
// file that keeps it going is refused as damaged once its time is up.
std::pair<QString, QString> pdf_status(const QString& path, const QString& password = QString(),
                                       const std::atomic<bool>* stop = nullptr);

// PDFium's load of a file, however it is reached.
using Load = std::function<pdf_probe::Outcome(const QString& path, const QString& password)>;
// pdf_status with PDFium's load reached through `load` (the fuzz target's
// loads in its own process, to find the files that keep PDFium going).
std::pair<QString, QString> _pdf_status(const QString& path, const QString& password, const Load& load);

}  // namespace zel::pdfcheck
