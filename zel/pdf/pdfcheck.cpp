#include "zel/pdf/pdfcheck.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <exception>
#include <new>

#include "zel/pdf/textlayer.h"

namespace zel::pdfcheck {
namespace {

std::pair<QString, QString> corrupt(const QString& message) { return {QStringLiteral("corrupt"), message}; }

// `what` says what is wrong with the file.
std::pair<QString, QString> damaged(const QString& what) {
  return corrupt(QStringLiteral("The PDF could not be opened - it is damaged: ") + what + u'.');
}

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

QString seconds(int ms) {
  const int whole = (ms + 999) / 1000;
  return whole == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(whole);
}

// The check program could not tell: the file is not opened, and the user is
// told that Korvane itself is at fault, not the file.
std::pair<QString, QString> unchecked(const QString& what) {
  return {QStringLiteral("unchecked"),
          QStringLiteral("Korvane could not check this PDF before opening it: its PDF check program ") + what +
              QStringLiteral(". Reinstall Korvane; until then no PDF opens (Excel and CSV downloads still do).")};
}

std::pair<QString, QString> status_of_load(const QString& path, const QString& password,
                                           const pdf_probe::Outcome& outcome) {
  using pdf_probe::Ended;
  switch (outcome.ended) {
    case Ended::Answered:
      break;
    case Ended::TimedOut:
      return damaged(QStringLiteral("it did not finish opening within ") + seconds(outcome.bound));
    case Ended::Crashed:
      return damaged(QStringLiteral("opening it made the PDF reader fail"));
    case Ended::Stopped:
      return {QStringLiteral("stopped"), QStringLiteral("The PDF was not opened: its open was cancelled.")};
    case Ended::NotStarted:
      return unchecked(QStringLiteral("could not be started (") + outcome.detail + u')');
    case Ended::NoAnswer:
      return unchecked(QStringLiteral("failed (") + outcome.detail + u')');
  }
  switch (QPdfDocument::Error(outcome.loaded.error)) {
    case QPdfDocument::Error::None:
      if (outcome.loaded.pages < 1) return corrupt(QStringLiteral("The PDF has no pages."));
      return {QStringLiteral("ok"), QString()};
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

std::pair<QString, QString> pdf_status(const QString& path, const QString& password, const std::atomic<bool>* stop) {
  return _pdf_status(path, password, [stop](const QString& file, const QString& given) {
    return pdf_probe::run(pdf_probe::program(), file, given, pdf_probe::bound_ms(QFileInfo(file).size()), stop);
  });
}

std::pair<QString, QString> _pdf_status(const QString& path, const QString& password, const Load& load) {
  if (!QFileInfo(path).isFile()) return {QStringLiteral("missing"), QStringLiteral("The file could not be found.")};
  try {
    // PDFium follows such a tree without end: said at once, in its own
    // words, rather than when the check program's time is up.
    if (const QString fault = textlayer::page_tree_fault(path, password); !fault.isEmpty()) return damaged(fault);
    return status_of_load(path, password, load(path, password));
  } catch (const std::bad_alloc&) {
    return corrupt(QStringLiteral("The PDF could not be opened (out of memory)."));
  } catch (const std::exception&) {
    return corrupt(QStringLiteral("The PDF could not be opened (internal error)."));
  }
}

}  // namespace zel::pdfcheck
