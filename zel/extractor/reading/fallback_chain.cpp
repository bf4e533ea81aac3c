#include "zel/extractor/reading/fallback_chain.h"

#include <algorithm>

#include "zel/errors.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/pass/ocr_needed.h"
#include "zel/extractor/reading/best_reading.h"

namespace zel::extractor {

namespace {

constexpr double NORMAL_XTOL = 1.5;
constexpr double WIDE_XTOL = 3.5;

bool found_table(const models::Statement& st) { return !st.txns.empty() || !st.schedule.empty(); }

int lines_checking_out(const models::Statement& st) {
  int n = 0;
  for (const auto& t : st.txns)
    if (t->balance_ok == true) ++n;
  return n;
}

// The text reading of a PDF read with "always", when some page has a usable
// text layer; absent when there is none or it cannot be made.
std::optional<models::Statement> text_reading(const QString& pdf_path, const std::optional<QString>& password,
                                              int pages, int dpi, const std::optional<QString>& tesseract_cmd,
                                              const QString& ocr_lang) {
  try {
    if (int(ocr_needed_pages(pdf_path, password, QStringLiteral("auto")).size()) >= pages) return std::nullopt;
    return _best_reading(pdf_path, password, QStringLiteral("auto"), dpi, tesseract_cmd, ocr_lang);
  } catch (...) {
    // The comparison only ever improves on the OCR reading.
    return std::nullopt;
  }
}

// Some page's text layer could not be used: it was read by OCR, or its OCR failed.
bool ocr_was_needed(const models::Statement& st) {
  if (!st.ocr_pages.empty()) return true;
  return std::any_of(st.warnings.begin(), st.warnings.end(),
                     [](const QString& w) { return w.contains(QLatin1String("OCR failed")); });
}

// Restores the normal letter spacing on every way out of the wide reading.
struct WideLetterSpacing {
  WideLetterSpacing() { TEXT::set_xtol(WIDE_XTOL); }
  ~WideLetterSpacing() { TEXT::set_xtol(NORMAL_XTOL); }
};

}  // namespace

models::Statement _extract_all(const QString& pdf_path, const std::optional<QString>& password, const QString& ocr,
                               int dpi, const std::optional<QString>& tesseract_cmd, const QString& ocr_lang) {
  models::Statement st = _best_reading(pdf_path, password, ocr, dpi, tesseract_cmd, ocr_lang);

  if (ocr == QLatin1String("always")) {
    std::optional<models::Statement> st_t = text_reading(pdf_path, password, st.pages, dpi, tesseract_cmd, ocr_lang);
    if (st_t && !st_t->txns.empty()) {
      const int t = lines_checking_out(*st_t), o = lines_checking_out(st);
      if (t >= o) {
        st_t->warnings << QStringLiteral(
                              "Setting 'Use OCR: Always' - the PDF's own text gave the better reading (%1 lines "
                              "check out, OCR %2), so it was used.")
                              .arg(t)
                              .arg(o);
        return std::move(*st_t);
      }
    }
  }
  // Every page read by OCR already: reading them again finds no more.
  if (found_table(st) || int(st.ocr_pages.size()) >= st.pages || ocr == QLatin1String("never")) return st;

  _ev(QStringLiteral("pass"),
      QStringLiteral("No table found in the PDF's text - reading again with wider letter spacing."));
  {
    WideLetterSpacing wide;
    models::Statement st2 = _best_reading(pdf_path, password, ocr, dpi, tesseract_cmd, ocr_lang);
    if (found_table(st2)) return st2;
  }

  // Where every page's text layer is usable, OCR would read the same text: a
  // text statement ends here, read or not.
  if (!ocr_was_needed(st)) return st;
  _ev(QStringLiteral("pass"),
      QStringLiteral("The PDF's text could not be used - reading every page with OCR (slower)."));
  models::Statement st3 = _best_reading(pdf_path, password, QStringLiteral("always"), dpi, tesseract_cmd, ocr_lang);
  if (found_table(st3)) {
    st3.warnings << QStringLiteral(
        "The PDF's own text could not be used to find the table, so the pages were read with OCR instead (slower; "
        "check the lines marked Review).");
    return st3;
  }

  QStringList failures;
  for (const QStringList* warnings : {&st.warnings, &st3.warnings})
    for (const QString& w : *warnings)
      if (w.contains(QLatin1String("OCR failed"))) failures << w;
  if (!failures.isEmpty())
    throw RuntimeError(QStringLiteral("This is a scanned PDF and the OCR engine could not read it:\n\n") +
                       failures.front() + QStringLiteral("\n\nPlease send this message to Korvane support."));
  return st;
}

}  // namespace zel::extractor
