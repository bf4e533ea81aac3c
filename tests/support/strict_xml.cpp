/*
 * Reads written files back for tests: one function parses XML and gathers the texts of one
 * element, the other unpacks a zip archive into memory. They share nothing; a malformed document
 * is reported in the returned value, an unreadable archive by an exception.
 */
#include "tests/support/strict_xml.h"

#include <zip.h>

#include <QFile>
#include <QXmlStreamReader>
#include <stdexcept>

namespace test_support {

StrictReading read_strictly(const QByteArray& document, const QString& tag) {
  StrictReading out;
  QXmlStreamReader reader(document);
  // A parse error ends this loop too, so the texts found before it are returned beside the error.
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement() && reader.name() == tag)
      out.texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
  }
  if (reader.hasError())
    out.error = reader.errorString() + QStringLiteral(" at line %1, column %2").arg(reader.lineNumber()).arg(reader.columnNumber());
  return out;
}

std::map<QString, QByteArray> zip_parts(const QString& path) {
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
  if (!archive) throw std::runtime_error("not a zip archive: " + path.toStdString());
  std::map<QString, QByteArray> parts;
  const zip_int64_t n = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_file_t* file = zip_stat_index(archive, i, 0, &st) == 0 ? zip_fopen_index(archive, i, 0) : nullptr;
    QByteArray data(file ? static_cast<qsizetype>(st.size) : 0, Qt::Uninitialized);
    const bool whole = file && zip_fread(file, data.data(), st.size) == static_cast<zip_int64_t>(st.size);
    if (file) zip_fclose(file);
    // Nothing else closes the archive, so it is closed by hand before the throw.
    if (!whole) {
      zip_close(archive);
      throw std::runtime_error("a part of " + path.toStdString() + " cannot be read");
    }
    // The name belongs to the archive, so it is copied before zip_close.
    parts[QString::fromUtf8(st.name)] = data;
  }
  zip_close(archive);
  return parts;
}

}  // namespace test_support
