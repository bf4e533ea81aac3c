#include "tests/support/hostile_pdfs.h"

#include <QFile>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace {

// A file of these objects (numbered from 1, the catalogue first) with its
// cross-reference table.
QByteArray pdf_of(const std::vector<QByteArray>& objects) {
  QByteArray pdf = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  for (std::size_t n = 0; n < objects.size(); ++n) {
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(qsizetype(n + 1)) + " 0 obj\n" + objects[n] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  const QByteArray size = QByteArray::number(qsizetype(objects.size() + 1));
  pdf += "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

// Catalogue (from `catalogue`), page tree (object 2, from `pages`), one page
// of text, its content and font, then the `more` objects (from 6).
QByteArray one_page_file(const QByteArray& pages, const std::vector<QByteArray>& more = {},
                         const QByteArray& catalogue = "<< /Type /Catalog /Pages 2 0 R >>") {
  const QByteArray content = "BT /F1 11 Tf 60 760 Td (Date Narration Withdrawal Deposit Balance) Tj ET";
  std::vector<QByteArray> objects = {
      catalogue,
      pages,
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return pdf_of(objects);
}

// Bytes where a dictionary's next name should be: a strict reader gives up
// on the dictionary, a lenient one skips them and reads on.
const QByteArray NOT_A_NAME = "\xfb\xff\xff\xff";

}  // namespace

QByteArray page_tree_holding_itself(bool before_page) {
  return one_page_file(QByteArray("<< /Type /Pages /Kids [") + (before_page ? "2 0 R 3 0 R" : "3 0 R 2 0 R") +
                       "] /Count 2 >>");
}

QByteArray one_page_claiming(long long claimed) {
  return one_page_file("<< /Type /Pages /Kids [3 0 R] /Count " + QByteArray::number(claimed) + " >>");
}

QByteArray page_tree_through_damage(bool catalogue) {
  if (catalogue)
    return one_page_file("<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", {},
                         "<< /Type /Catalog " + NOT_A_NAME + " /Pages 2 0 R >>");
  return one_page_file("<< /Type /Pages /Kids [6 0 R 3 0 R] /Count 2 >>",
                       {"<< /Type /Pages /Kids [2 0 R] " + NOT_A_NAME + " /Count 1 >>"});
}

void write_bytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace test_support
