#pragma once
#include <QString>
#include <utility>

namespace zel::pdfcheck {

// How a PDF opens, as (status, message for the user): "ok", "missing",
// "needs_password", "wrong_password", "unsupported" or "corrupt". Every
// problem with the file or the password is a status, never an exception.
// The password is only handed to the PDF engine; it is never kept or shown.
std::pair<QString, QString> pdf_status(const QString& path, const QString& password = QString());

}  // namespace zel::pdfcheck
