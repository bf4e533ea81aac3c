#pragma once
// Reading what the program writes as XML the way a strict reader does: every
// character checked, so a document XML 1.0 would refuse is caught here.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

namespace test_support {

struct StrictReading {
  QString error;      // empty when the document is well-formed
  QStringList texts;  // the text of every element named as asked, in document order
};

StrictReading read_strictly(const QByteArray& document, const QString& tag);

// Every part of a zip archive (an .xlsx workbook), by name, as stored.
std::map<QString, QByteArray> zip_parts(const QString& path);

}  // namespace test_support
