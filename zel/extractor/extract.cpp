#include "zel/extractor/extract.h"

#include "zel/extractor/basics/words.h"
#include "zel/extractor/reading/fallback_chain.h"

namespace zel::extractor {

namespace {

// The reading's module-wide settings hold for one call only: the callback
// leaves with it, and the letter spacing is back at its normal value
// whichever way the reading ends.
struct ReadingScope {
  ReadingScope(EventCallback events, const std::atomic<bool>* stop) {
    EVENTS::set(std::move(events));
    STOP::set(stop);
  }
  ~ReadingScope() {
    EVENTS::clear();
    STOP::clear();
    TEXT::set_xtol(1.5);
  }
};

}  // namespace

models::Statement extract(const QString& pdf_path, const std::optional<QString>& password, const QString& ocr, int dpi,
                          const std::optional<QString>& tesseract_cmd, const QString& ocr_lang, EventCallback events,
                          const std::atomic<bool>* stop) {
  ReadingScope scope(std::move(events), stop);
  _stop_point();
  return _extract_all(pdf_path, password, ocr, dpi, tesseract_cmd, ocr_lang);
}

}  // namespace zel::extractor
