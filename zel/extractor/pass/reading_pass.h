#pragma once
// One complete reading of a statement PDF with the OCR settings of one attempt:
// the pages' words, the table segments and their row records, then the statement.
#include <QString>
#include <memory>
#include <optional>
#include <set>

#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/ocr/parallel_ocr.h"
#include "zel/extractor/pass/pass_state.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// ocr: "auto", "always" or "never" (anything else acts as "auto"); median: the
// size of the median filter the attempt cleans its scanned pages with (a page
// read here, a heading band read again). Throws when the PDF cannot be opened
// or read; a page whose OCR fails becomes a warning and is skipped. text: the
// text layer of pages already read with the letter spacing in force, used
// instead of reading the pages again; each page's reading is taken out of it
// (moved, not copied) when the pass gets to the page, so that a long statement
// is not held twice. ocr_instead: the pages OCR'd in place of a text layer that
// holds no table, kept across the attempts of one reading so that each is OCR'd
// once. set_aside: where pages under a picture were read by OCR in place of
// their layer, gets the one of the two readings (the layer's, OCR's) not
// returned, whose lines the kept one may take where its balances fail; left
// alone otherwise. opened: the file opened already, as the reading of text
// found it (see ocr_needed_pages), taken over; the file is opened here without
// it.
models::Statement _extract_pass(const QString& pdf_path, const std::optional<QString>& password = std::nullopt,
                                const QString& ocr = QStringLiteral("auto"), int dpi = 300,
                                int median = OCR_PASS::DEFAULT_MEDIAN,
                                const std::optional<QString>& tesseract_cmd = std::nullopt,
                                const QString& ocr_lang = QStringLiteral("eng"), const PreOcr* pre = nullptr,
                                PageTexts* text = nullptr, StretchedPages* stretched = nullptr,
                                PreOcr* ocr_instead = nullptr, std::optional<models::Statement>* set_aside = nullptr,
                                std::unique_ptr<textlayer::Document> opened = nullptr);

// The reading of one page (from 0), which OCR read as ocr_read, as though the
// file held no other page: what the page's own table gives of its lines while
// the pages around it are still being read, taken with the settings the pass
// would take (ocr, dpi, median). Sends no event. None for a page mostly picture
// (a scan's page rather than one drawn as shapes), whose headings the walk
// would read again by OCR, or that, after the first page, holds no heading or
// rows dated above its first: the columns it takes from a page before it are
// not its own finding; throws as _extract_pass does. known: what was read of
// the page's text layer already (see ocr_needed_pages), which the page is not
// taken apart again for.
std::optional<models::Statement> _shapes_page_alone(const QString& pdf_path, const std::optional<QString>& password,
                                                    const QString& ocr, int dpi, int median,
                                                    const std::optional<QString>& tesseract_cmd,
                                                    const QString& ocr_lang, int pno, const PageOcrResult& ocr_read,
                                                    StretchedPages* stretched, const PageText* known = nullptr);

// The pages (from 0) among pages drawn as shapes rather than mostly
// picture: those _shapes_page_alone reads (told once for the reading that
// stretched holds). Throws as opening the file does.
std::set<int> _pages_drawn_as_shapes(const QString& pdf_path, const std::optional<QString>& password,
                                     const std::vector<int>& pages, StretchedPages* stretched);

// The warning for a page whose text or drawing could not be read (a damaged file).
QString damaged_page_warning(int page, const QString& error_text);

// The warning for a page whose OCR failed with the given error text.
QString ocr_failure_warning(int page, const QString& error_text);

}  // namespace zel::extractor
