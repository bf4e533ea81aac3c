/*
 * Loads a PDF through QPdfDocument and passes the result on as one line of text: answer writes the
 * error code and page count, and read_answer turns such a line back into the same values.
 */
#include "zel/pdf/pdfium_load.h"

#include <QList>
#include <QPdfDocument>

namespace zel::pdfium_load {

namespace {
constexpr char WORD[] = "loaded";
}

Loaded load_and_count(const QString& path, const QString& password) {
  QPdfDocument document;
  if (!password.isEmpty()) document.setPassword(password);
  Loaded loaded;
  loaded.error = int(document.load(path));
  if (loaded.error == int(QPdfDocument::Error::None)) loaded.pages = document.pageCount();
  document.close();
  return loaded;
}

QByteArray answer(const Loaded& loaded) {
  return QByteArray(WORD) + ' ' + QByteArray::number(loaded.error) + ' ' + QByteArray::number(loaded.pages) + '\n';
}

std::optional<Loaded> read_answer(const QByteArray& output) {
  const QList<QByteArray> words = output.trimmed().split(' ');
  // "loaded 0 12" gives error 0 and 12 pages; a doubled space makes a fourth, empty word and is
  // refused.
  if (words.size() != 3 || words[0] != WORD) return std::nullopt;
  bool error_ok = false, pages_ok = false;
  const Loaded loaded{words[1].toInt(&error_ok), words[2].toInt(&pages_ok)};
  if (!error_ok || !pages_ok) return std::nullopt;
  return loaded;
}

}  // namespace zel::pdfium_load
