#pragma once
// Which pages of a statement PDF OCR must read: those whose text layer gives
// no usable text (too few words, or characters no font maps) while the page
// shows something.
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/pdf/textlayer.h"

namespace zel::extractor {

class StretchedPages;

// 0-based indexes of the pages to read by OCR; ocr is "never", "always" or
// anything else for "auto". Throws the reader's error when the file cannot be read.
// With text_pages, what it read of each page (in "auto" mode) is kept there,
// so that a reading right after it need not take the pages apart again; with
// opened, the file is left open there (unless "never" opened none), and what
// its pages could not give is not sought again. With stretched, the
// reading's pages, each page OCR must read is told there (its picture share,
// whether it is drawn as shapes) from the same run of its content that gave
// its words: a page drawn as shapes costs a run as much as OCR costs.
std::vector<int> ocr_needed_pages(const QString& pdf_path, const std::optional<QString>& password, const QString& ocr,
                                  PageTexts* text_pages = nullptr,
                                  std::unique_ptr<textlayer::Document>* opened = nullptr,
                                  StretchedPages* stretched = nullptr);

bool _needs_ocr(const textlayer::Page& page, const std::vector<Word>& words);
bool _usable_text(const std::vector<Word>& words);

}  // namespace zel::extractor
