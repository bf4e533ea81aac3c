#include "zel/pdf/pdfcheck.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <exception>
#include <new>

#include "zel/pdf/textlayer.h"

namespace zel::pdfcheck {
namespace {

std::pair<QString, QString> corrupt(const QString& message) { return {QStringLiteral("corrupt"), message}; }

// A file marked encrypted whose content is not (PDFium still wants a
// password for it) reads without one: the user is not asked for a password
// there is none of.
bool opens_as_it_stands(const QString& path) {
  try {
    return textlayer::Document::open(path)->page_count() > 0;
  } catch (const std::exception&) {
    return false;
  }
}

std::pair<QString, QString> open_and_count(const QString& path, const QString& password) {
  QPdfDocument document;
  if (!password.isEmpty()) document.setPassword(password);
  const QPdfDocument::Error error = document.load(path);
  if (error != QPdfDocument::Error::None) document.close();
  switch (error) {
    case QPdfDocument::Error::None: {
      const int pages = document.pageCount();
      document.close();
      if (pages < 1) return corrupt(QStringLiteral("The PDF has no pages."));
      return {QStringLiteral("ok"), QString()};
    }
    case QPdfDocument::Error::IncorrectPassword:
      if (password.isEmpty() && opens_as_it_stands(path)) return {QStringLiteral("ok"), QString()};
      if (!password.isEmpty())
        return {QStringLiteral("wrong_password"), QStringLiteral("That password is not correct for this PDF. Please try again.")};
      return {QStringLiteral("needs_password"),
              QStringLiteral("This PDF is password-protected. Please enter the document password to continue.")};
    case QPdfDocument::Error::UnsupportedSecurityScheme:
      return {QStringLiteral("unsupported"),
              QStringLiteral("This PDF uses an encryption method Korvane cannot open. Save an unprotected copy from the "
                             "bank's website or print it to PDF, then open that copy.")};
    case QPdfDocument::Error::Unknown:
    case QPdfDocument::Error::FileNotFound:
    case QPdfDocument::Error::InvalidFileFormat:
      // PDFium's general, file and format errors.
      return corrupt(QStringLiteral("The PDF could not be opened - it may be damaged or not a PDF."));
    case QPdfDocument::Error::DataNotYetAvailable:
      return corrupt(QStringLiteral("The PDF could not be opened (data not available)."));
  }
  return corrupt(QStringLiteral("The PDF could not be opened (unexpected result)."));
}

}  // namespace

std::pair<QString, QString> pdf_status(const QString& path, const QString& password) {
  if (!QFileInfo(path).isFile()) return {QStringLiteral("missing"), QStringLiteral("The file could not be found.")};
  try {
    // PDFium follows such a tree without end, on whichever thread asked.
    if (const QString fault = textlayer::page_tree_fault(path, password); !fault.isEmpty())
      return corrupt(QStringLiteral("The PDF could not be opened - it is damaged: ") + fault + u'.');
    return open_and_count(path, password);
  } catch (const std::bad_alloc&) {
    return corrupt(QStringLiteral("The PDF could not be opened (out of memory)."));
  } catch (const std::exception&) {
    return corrupt(QStringLiteral("The PDF could not be opened (internal error)."));
  }
}

}  // namespace zel::pdfcheck
