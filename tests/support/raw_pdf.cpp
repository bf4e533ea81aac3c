/*
 * Joins object bodies into one PDF, noting each object's byte offset as it is appended so that the
 * table at the end can point back to it.
 */
#include "tests/support/raw_pdf.h"

namespace test_support {

QByteArray pdf_of_objects(const std::vector<QByteArray>& objects, int root) {
  QByteArray pdf = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  for (std::size_t n = 0; n < objects.size(); ++n) {
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(qsizetype(n + 1)) + " 0 obj\n" + objects[n] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  const QByteArray size = QByteArray::number(qsizetype(objects.size() + 1));
  pdf += "xref\n0 " + size + "\n0000000000 65535 f \n";
  // Every entry must be exactly 20 bytes, hence ten zero-padded digits and the space before the
  // newline.
  for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + size + " /Root " + QByteArray::number(root) + " 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace test_support
