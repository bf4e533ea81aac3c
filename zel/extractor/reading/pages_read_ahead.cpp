/*
 * Runs one OCR pass on a separate thread and hands its result over at most once. The constructor
 * starts the task, take() blocks on the future and moves pages out, and the destructor raises the
 * shared flag before waiting, so the task cannot outlive the members it uses.
 */
#include "zel/extractor/reading/pages_read_ahead.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "zel/extractor/basics/events.h"

namespace zel::extractor {

PagesReadAhead::PagesReadAhead(const QString& pdf_path, const std::optional<QString>& password,
                               std::vector<int> pages, int dpi, int med, const std::optional<QString>& tesseract_cmd,
                               const QString& ocr_lang, StretchedPages& stretched)
    : pages_(std::move(pages)), dpi_(dpi), med_(med) {
  try {
    // stretched is captured by reference, so it must outlive this object.
    reading_ = std::async(std::launch::async, [=, this, &stretched] {
      // The attempt this reading runs beside shows the progress.
      const QuietEvents quiet;
      const HeldPages held{&given_up_, {}};
      return ocr_pages(pdf_path, pages_, dpi_, med_, tesseract_cmd, password, ocr_lang, {}, &stretched, &held);
    });
  } catch (const std::system_error&) {
    // Without a thread to spare the next attempt reads its own pages.
  }
}

PagesReadAhead::~PagesReadAhead() {
  given_up_ = true;
  if (reading_.valid()) reading_.wait();
}

PreOcr PagesReadAhead::take(std::vector<int>& wanted, int dpi, int med) {
  PreOcr taken;
  if (dpi != dpi_ || med != med_ || !reading_.valid()) return taken;
  const bool any = std::any_of(wanted.begin(), wanted.end(), [this](int page) {
    return std::find(pages_.begin(), pages_.end(), page) != pages_.end();
  });
  // Decided before get(), so a call with no page in common neither waits nor spends the result.
  if (!any) return taken;
  PreOcr read;
  try {
    // get() leaves the future invalid: later calls return empty, and pages not wanted now are
    // dropped.
    read = reading_.get();
  } catch (const std::exception&) {
    return taken;  // the attempt reads its pages itself and meets the failure there
  }
  std::vector<int> left;
  // With 2, 3, 5 wanted and 3 failed, taken holds 2 and 5 and wanted becomes 3.
  for (int page : wanted) {
    const auto it = read.find(page);
    if (it != read.end() && it->second.ok())
      taken.emplace(page, std::move(it->second));
    else
      left.push_back(page);
  }
  wanted = std::move(left);
  return taken;
}

}  // namespace zel::extractor
