/*
 * Compares both halves of the pair that pdf_status returns for a path and a password: a status
 * word and the message shown to the user. The first test writes damaged, circular and locked files
 * into a temporary directory, adds ready-made ones from the test data folder, and runs them all
 * through one table. The second test sends several passwords in a row to one encrypted file, so
 * that an answer depending on an earlier call would show.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/hostile_pdfs.h"
#include "tests/support/test_data.h"
#include "zel/pdf/pdfcheck.h"

using zel::pdfcheck::pdf_status;

namespace {

// File names are appended to this by plain concatenation, so it has to end with the slash.
const QString DATA = fixtures::test_data(QStringLiteral("pdfcheck/"));

const QString MISSING = QStringLiteral("The file could not be found.");
const QString NEEDS = QStringLiteral("This PDF is password-protected. Please enter the document password to continue.");
const QString WRONG = QStringLiteral("That password is not correct for this PDF. Please try again.");
const QString UNSUPPORTED = QStringLiteral(
    "This PDF uses an encryption method Korvane cannot open. Save an unprotected copy from the bank's website or "
    "print it to PDF, then open that copy.");
const QString DAMAGED = QStringLiteral("The PDF could not be opened - it may be damaged or not a PDF.");
const QString NO_PAGES = QStringLiteral("The PDF has no pages.");

}  // namespace

TEST(PdfCheck, EveryStatusWithItsMessage) {
  QTemporaryDir dir;
  // The name says PDF but the content is CSV text, so the expected "corrupt" can only come from
  // looking at the content.
  const QString text_file = dir.filePath("statement.pdf");
  {
    // The inner block closes the file, which writes out its buffer, before pdf_status opens it by
    // path.
    QFile file(text_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Date,Narration,Amount\n01/04/2024,Rent,1000.00\n");
  }
  const QString truncated = dir.filePath("truncated.pdf");
  {
    QFile source(DATA + "aes256.pdf");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile file(truncated);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first 200 bytes of an encrypted PDF. The expected answer is "corrupt", not
    // "needs_password": a user must not be asked for a password that cannot help.
    file.write(source.read(200));
  }
  // PDFium follows a page tree that holds itself without end; one that claims
  // pages it does not hold it counts as they stand.
  // Nor is it handed one whose node PDFium would read past damage into a circle.
  const QString circle = dir.filePath("circle.pdf"), claims = dir.filePath("claims.pdf");
  const QString damaged_node = dir.filePath("damaged node.pdf"), damaged_catalogue = dir.filePath("damaged root.pdf");
  test_support::write_bytes(circle, test_support::page_tree_holding_itself());
  // The claimed count is the largest 32-bit signed integer, yet the file is expected to be "ok":
  // an overstated count alone does not make a PDF unreadable.
  test_support::write_bytes(claims, test_support::one_page_claiming(2147483647));
  // The flag chooses where the damage lies, in a node of the page tree or in the catalogue above
  // it; both must give the same message.
  test_support::write_bytes(damaged_node, test_support::page_tree_through_damage(false));
  test_support::write_bytes(damaged_catalogue, test_support::page_tree_through_damage(true));
  const QString repaired = dir.filePath("repaired.pdf");
  test_support::write_bytes(repaired, test_support::page_tree_through_repair());
  const QString unreadable = "The PDF could not be opened - it is damaged: a part of its list of pages cannot be read.";
  // A tree that cannot be read without the password is walked with it.
  const QString locked = dir.filePath("locked.pdf"), locked_circle = dir.filePath("locked circle.pdf");
  test_support::write_bytes(locked, test_support::locked_with_tree_in_object_stream("stmt-pass"));
  test_support::write_bytes(locked_circle, test_support::locked_with_tree_in_object_stream("stmt-pass", true));

  // An empty password stands for none entered. Every "ok" row has an empty message and every other
  // status has a text.
  struct Case { QString path; const char* password; const char* status; QString message; };
  // Rows for one file differ only in the password, which shows what decides the status: rc4.pdf
  // refuses "Stmt-Pass" but opens with "stmt-pass", so case counts, while public_key.pdf stays
  // "unsupported" whatever is typed.
  const Case cases[] = {
      {DATA + "plain.pdf", "", "ok", QString()},
      {DATA + "plain.pdf", "anything", "ok", QString()},  // a password that is not needed does no harm
      {DATA + "owner_only.pdf", "", "ok", QString()},     // only an owner password: opens freely
      {DATA + "aes256.pdf", "", "needs_password", NEEDS},
      {DATA + "aes256.pdf", "wrong", "wrong_password", WRONG},
      {DATA + "aes256.pdf", "stmt-pass", "ok", QString()},
      {DATA + "aes256.pdf", "owner-pass", "ok", QString()},
      {DATA + "rc4.pdf", "", "needs_password", NEEDS},
      {DATA + "rc4.pdf", "Stmt-Pass", "wrong_password", WRONG},
      {DATA + "rc4.pdf", "stmt-pass", "ok", QString()},
      {DATA + "public_key.pdf", "", "unsupported", UNSUPPORTED},
      {DATA + "public_key.pdf", "x", "unsupported", UNSUPPORTED},
      {DATA + "no_pages.pdf", "", "corrupt", NO_PAGES},
      {text_file, "", "corrupt", DAMAGED},
      {truncated, "", "corrupt", DAMAGED},
      {circle, "", "corrupt", "The PDF could not be opened - it is damaged: its list of pages contains itself."},
      {claims, "", "ok", QString()},
      {damaged_node, "", "corrupt", unreadable},
      {damaged_catalogue, "", "corrupt", unreadable},
      {repaired, "", "corrupt", "The PDF could not be opened - it is damaged: its list of pages contains itself."},
      {locked, "", "needs_password", NEEDS},
      {locked, "wrong", "wrong_password", WRONG},
      {locked, "stmt-pass", "ok", QString()},
      {locked_circle, "stmt-pass", "corrupt",
       "The PDF could not be opened - it is damaged: its list of pages contains itself."},
      {dir.filePath("absent.pdf"), "", "missing", MISSING},
      {dir.path(), "", "missing", MISSING},  // a folder is no file
      {QString(), "", "missing", MISSING},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure; path and password are
  // printed because rows share files.
  for (const Case& c : cases) {
    const auto [status, message] = pdf_status(c.path, QString::fromUtf8(c.password));
    EXPECT_EQ(status.toStdString(), c.status) << c.path.toStdString() << " / " << c.password;
    EXPECT_EQ(message.toStdString(), c.message.toStdString()) << c.path.toStdString() << " / " << c.password;
  }
}

// The last call repeats the first. Once "stmt-pass" has opened the file, an empty password must
// again give "needs_password", so an unlocked file may not be remembered.
TEST(PdfCheck, PasswordAfterPasswordOnTheSameFile) {
  const char* expected[] = {"needs_password", "wrong_password", "wrong_password", "ok", "needs_password"};
  const char* tried[] = {"", "a", "b", "stmt-pass", ""};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(pdf_status(DATA + "rc4.pdf", QString::fromUtf8(tried[i])).first.toStdString(), expected[i]) << i;
}
