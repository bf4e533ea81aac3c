/*
 * Builds small PDF files with awkward structures for testing readers: page trees that contain
 * themselves, false page counts, damaged dictionaries and an encrypted file whose page tree is in
 * an object stream. The simpler ones pass a page tree to one_page_file(), which adds a page of
 * text and leaves the file layout to pdf_of_objects(). The encrypted file and the one for repair
 * are laid out by hand, since they need control over offsets and object headers. Object numbers
 * are written into the text as references, so objects cannot be reordered freely.
 */
#include "tests/support/hostile_pdfs.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/support/raw_pdf.h"

namespace test_support {

namespace {

// Catalogue (from `catalogue`), page tree (object 2, from `pages`), one page
// of text, its content and font, then the `more` objects (from 6).
QByteArray one_page_file(const QByteArray& pages, const std::vector<QByteArray>& more = {},
                         const QByteArray& catalogue = "<< /Type /Catalog /Pages 2 0 R >>") {
  const QByteArray content = "BT /F1 11 Tf 60 760 Td (Date Narration Withdrawal Deposit Balance) Tj ET";
  // The position in this list fixes the object number that references rely on: the font comes
  // fifth because the page names 5 0 R, and the first of `more` becomes 6 0 R.
  std::vector<QByteArray> objects = {
      catalogue,
      pages,
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return pdf_of_objects(objects);
}

// Bytes where a dictionary's next name should be: a strict reader gives up
// on the dictionary, a lenient one skips them and reads on.
const QByteArray NOT_A_NAME = "\xfb\xff\xff\xff";

// RC4, the cipher of the PDF standard security handler's revision 2.
QByteArray rc4(const QByteArray& key, const QByteArray& data) {
  // The key must not be empty, since its size is a divisor below. RC4 is symmetric, so the same
  // function would also decrypt.
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 255;
    std::swap(s[i], s[j]);
  }
  QByteArray out(data.size(), '\0');
  for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    std::swap(s[i], s[j]);
    out[n] = static_cast<char>(data[n] ^ s[(s[i] + s[j]) & 255]);
  }
  return out;
}

QByteArray md5(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5); }

// Little-endian bytes of `value`, `count` of them.
QByteArray little(quint32 value, int count) {
  // For example, little(4, 3) gives the bytes 04 00 00, and -4 as an unsigned value in four bytes
  // gives FC FF FF FF.
  QByteArray out;
  for (int i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 255);
  return out;
}

}  // namespace

// Follows revision 2 of the standard security handler with a 40-bit key; `password` is the user
// password. With `circle`, the page tree lists itself before its page, which a reader can see only
// after decrypting and unpacking object 6.
QByteArray locked_with_tree_in_object_stream(const QByteArray& password, bool circle) {
  const QByteArray pad = QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
  // Brings any password to exactly 32 bytes by appending the padding and cutting; an empty
  // password yields the padding itself.
  const auto padded = [&pad](const QByteArray& pw) { return (pw + pad).left(32); };
  const QByteArray id = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
  const qint32 permissions = -4;
  // Has to come before the file key, which hashes this value along with the password, permissions
  // and file id. Changing any of these without the matching entry in the file would make the
  // password fail.
  const QByteArray owner = rc4(md5(padded("owner")).left(5), padded(password));
  const QByteArray key = md5(padded(password) + owner + little(quint32(permissions), 4) + id).left(5);
  const QByteArray user = rc4(key, pad);
  // Each object has its own key: the 5 key bytes, 3 of the object number and 2 of the generation
  // are hashed, and 10 bytes (5 + 5) are kept.
  const auto object_key = [&key](int num) { return md5(key + little(quint32(num), 3) + little(0, 2)).left(10); };

  // Objects 1, 2, 3 and 5 in the object stream 6; the content 4, the
  // encryption dictionary 7 and the cross-reference stream 8 outside it.
  const std::vector<std::pair<int, QByteArray>> packed = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, QByteArray("<< /Type /Pages /Kids ") + (circle ? "[2 0 R 3 0 R] /Count 2" : "[3 0 R] /Count 1") + " >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
          ">> >>"},
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
  };
  // The head lists each object's number and its offset within the body, taken before the object is
  // appended. It begins "1 0 2 34", as object 1 takes 33 bytes and a line break. Its size becomes
  // /First, where the body starts.
  QByteArray head, body;
  for (const auto& [num, object] : packed) {
    head += QByteArray::number(num) + ' ' + QByteArray::number(body.size()) + ' ';
    body += object + '\n';
  }
  QByteArray pdf = "%PDF-1.5\n";
  std::map<int, qsizetype> offsets;
  const auto add = [&pdf, &offsets](int num, const QByteArray& object) {
    offsets[num] = pdf.size();
    pdf += QByteArray::number(num) + " 0 obj\n" + object + "\nendobj\n";
  };
  const QByteArray content = rc4(object_key(4), "BT /F1 11 Tf 60 760 Td (Date Narration Balance) Tj ET");
  add(4, "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  // The stream is encrypted as a whole under the key of object 6; the objects inside get no
  // encryption of their own.
  const QByteArray stream = rc4(object_key(6), head + body);
  add(6, "<< /Type /ObjStm /N " + QByteArray::number(qsizetype(packed.size())) + " /First " +
             QByteArray::number(head.size()) + " /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" +
             stream + "\nendstream");
  // Stays in plain form outside the object stream, because a reader needs it before it can decrypt
  // anything.
  add(7, "<< /Filter /Standard /V 1 /R 2 /O <" + owner.toHex() + "> /U <" + user.toHex() + "> /P " +
             QByteArray::number(permissions) + " >>");
  // Noted before the rows are built, as the cross-reference stream also lists itself.
  offsets[8] = pdf.size();
  QByteArray rows;
  // Writes 7 bytes, high byte first, to match /W [1 4 2]. Object 2, second in the object stream,
  // is row(2, 6, 1): 02, 00 00 00 06, 00 01.
  const auto row = [&rows](int type, quint32 field, quint16 index) {
    rows += static_cast<char>(type);
    for (int i = 3; i >= 0; --i) rows += static_cast<char>((field >> (8 * i)) & 255);
    rows += static_cast<char>(index >> 8);
    rows += static_cast<char>(index & 255);
  };
  row(0, 0, 65535);
  for (int num = 1; num <= 8; ++num) {
    const auto in_stream = std::find_if(packed.begin(), packed.end(), [num](const auto& p) { return p.first == num; });
    if (in_stream != packed.end())
      row(2, 6, quint16(in_stream - packed.begin()));
    else
      row(1, quint32(offsets[num]), 0);
  }
  // The cross-reference stream is not encrypted, and its /ID must be the id hashed into the key.
  // /Size 9 covers objects 0 to 8.
  pdf += "8 0 obj\n<< /Type /XRef /Size 9 /W [1 4 2] /Root 1 0 R /Encrypt 7 0 R /ID [<" + id.toHex() + "> <" +
         id.toHex() + ">] /Length " + QByteArray::number(rows.size()) + " >>\nstream\n" + rows +
         "\nendstream\nendobj\nstartxref\n" + QByteArray::number(offsets[8]) + "\n%%EOF\n";
  return pdf;
}

// `before_page` decides whether a reader meets the circle before or after the real page. /Count
// says 2 although there is one page.
QByteArray page_tree_holding_itself(bool before_page) {
  return one_page_file(QByteArray("<< /Type /Pages /Kids [") + (before_page ? "2 0 R 3 0 R" : "3 0 R 2 0 R") +
                       "] /Count 2 >>");
}

// The claim is written as given, so zero, negative and huge values are possible while /Kids still
// holds one page.
QByteArray one_page_claiming(long long claimed) {
  return one_page_file("<< /Type /Pages /Kids [3 0 R] /Count " + QByteArray::number(claimed) + " >>");
}

// With `catalogue`, the damage stands before /Pages and the tree lists itself directly. Otherwise
// the damage is in object 6, an inner node that leads back to object 2, so the circle runs 2, 6,
// 2.
QByteArray page_tree_through_damage(bool catalogue) {
  if (catalogue)
    return one_page_file("<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", {},
                         "<< /Type /Catalog " + NOT_A_NAME + " /Pages 2 0 R >>");
  return one_page_file("<< /Type /Pages /Kids [6 0 R 3 0 R] /Count 2 >>",
                       {"<< /Type /Pages /Kids [2 0 R] " + NOT_A_NAME + " /Count 1 >>"});
}

// The circle runs from object 2 to 5 and back. In the damaged header the literal is split after
// \xbf, because the 0 that follows would otherwise be read as part of the hex escape.
QByteArray page_tree_through_repair() {
  // Object 3's line is damaged, so a reader that repairs the file finds object
  // 2 again further on, as a stream; the table still leads to the circle.
  const std::vector<std::pair<QByteArray, QByteArray>> written = {
      {"1 0 obj", "<< /Type /Catalog /Pages 2 0 R >>"},
      {"2 0 obj", "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 2 >>"},
      {"3 \xbf" "0 obj", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>"},
      {"2 0 obj", "<< /Length 36 >>\nstream\nBT /F1 12 Tf 72 720 Td (Hello) Tj ET\nendstream"},
      {"5 0 obj", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"},
  };
  QByteArray pdf = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  for (const auto& [head, object] : written) {
    offsets.push_back(pdf.size());
    pdf += head + "\n" + object + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  // Offsets are in written order, so the second "2 0 obj" fills the entry of object 4. Each entry
  // must be exactly 20 bytes, hence the padding: object 1, right after the 9-byte header, becomes
  // 0000000009.
  for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

// Replaces an existing file, and throws on failure so that a test does not carry on without its
// input.
void write_bytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace test_support
