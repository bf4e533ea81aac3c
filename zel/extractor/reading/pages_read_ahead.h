#pragma once
// Pages read whole for the reading's next attempt while the attempt before
// it still reads.
#include <QString>
#include <atomic>
#include <future>
#include <optional>
#include <vector>

#include "zel/extractor/images/page_images.h"
#include "zel/extractor/ocr/parallel_ocr.h"

namespace zel::extractor {

// The pages an attempt reads whole, read whole for the next attempt too on
// the workers this one leaves idle: a page whose lines mostly fail at one
// clean-up is likely read whole at the next, whose engine runs would
// otherwise wait for this attempt's end. A page so read is the page the next
// attempt reads (the same drawing, clean-up and engine run), shown as no
// progress and kept in no cache until taken; one it does not read whole is
// given up.
class PagesReadAhead {
 public:
  // Starts reading the pages (from 0) at dpi with the median size med.
  PagesReadAhead(const QString& pdf_path, const std::optional<QString>& password, std::vector<int> pages, int dpi,
                 int med, const std::optional<QString>& tesseract_cmd, const QString& ocr_lang,
                 StretchedPages& stretched);
  // Stops the engine runs going (their pages are not wanted) and waits for them.
  ~PagesReadAhead();
  PagesReadAhead(const PagesReadAhead&) = delete;
  PagesReadAhead& operator=(const PagesReadAhead&) = delete;

  // The pages of wanted read ahead at dpi and med without a failure, taken
  // out of wanted; waits for the reading ahead where it has any of them.
  PreOcr take(std::vector<int>& wanted, int dpi, int med);

 private:
  const std::vector<int> pages_;
  const int dpi_;
  const int med_;
  std::atomic<bool> given_up_{false};
  std::future<PreOcr> reading_;
};

}  // namespace zel::extractor
