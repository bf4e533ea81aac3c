#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// PDFium's load and page count of a PDF, and the one line in which the PDF
// check program (korvane-pdfprobe) tells them. A file can keep PDFium going
// without end, so Korvane has this done in that program, never on a thread of
// its own.
namespace zel::pdfium_load {

// What the load made of a file: its error (QPdfDocument::Error's value) and,
// when it loaded, how many pages PDFium counts.
struct Loaded {
  int error = 0;
  int pages = 0;
  bool operator==(const Loaded&) const = default;
};

// Loads `path` with `password` (empty: none) in the calling process.
Loaded load_and_count(const QString& path, const QString& password);

// The answer line for `loaded`, and the load an answer tells; none when the
// output holds no answer.
QByteArray answer(const Loaded& loaded);
std::optional<Loaded> read_answer(const QByteArray& output);

}  // namespace zel::pdfium_load
