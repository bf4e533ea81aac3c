#pragma once
// Reading one page by OCR: render, clean, find and erase rules, run the engine,
// turn its word table into words in PDF points.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/ocr/image_ocr.h"
#include "zel/extractor/ocr/vrules.h"

namespace zel::extractor {

class StretchedPages;

constexpr int OCR_PSM = 6;

struct OcrPage {
  std::vector<Word> words;
  // The short words read too unsure to keep among the words: where one
  // stands, the page's reading may lack a letter or two.
  std::vector<Word> dropped;
  std::vector<VRule> rules;
  // How far the page was turned to be read (see preprocess): the words and
  // rules stand on the page so turned, not on the page as the file holds it.
  double turn = 0;
  bool operator==(const OcrPage&) const = default;
};

// A page drawn, cleaned and written for the engine, its rules found: what is
// left of its read is the engine run (_read_prepared).
struct PreparedPage {
  std::unique_ptr<QTemporaryDir> dir;  // the page's image and the engine's word table
  QString cmd;
  QString lang;
  int dpi = 0;
  OcrPage page;  // its rules and turn
  // The cleaned page, made now and not yet kept for the re-reads: kept by
  // _keep_cleaned while the engine reads the page.
  QImage unkept;
  StretchedPages* stretched = nullptr;
  int page_no = 0;
  int median_size = 0;
  // The page's letter shapes where it is drawn as shapes (see shape_spelling.h), which spell its words.
  std::vector<textlayer::Shape> letters;
};

// The page prepared for its engine run, the failures of everything before it
// thrown. stretched: where the reading keeps its rendered, stretched pages;
// none: the page is rendered and stretched for this read alone.
PreparedPage _prepared_page(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& tesseract_cmd,
                            const std::optional<QString>& password, const QString& lang, bool strong = false,
                            int median_size = 3, StretchedPages* stretched = nullptr);
// Runs the engine on the prepared page and reads its words; throws the
// engine's failure, or that the run was abandoned (once abandoned is set).
// Touches nothing of unkept, so that _keep_cleaned may run beside it.
OcrPage _read_prepared(PreparedPage& prepared, const std::atomic<bool>* abandoned = nullptr);
// Keeps the prepared page's cleaned image for the re-reads, when it was made
// now, and lets it go.
void _keep_cleaned(PreparedPage& prepared);

// The page prepared and read, one after the other.
OcrPage _ocr_page(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& tesseract_cmd,
                  const std::optional<QString>& password, const QString& lang, bool strong = false,
                  int median_size = 3, StretchedPages* stretched = nullptr);

// The page's words, cleaned with the median size median_size; turn, when
// given, learns how far the page was turned to be read, dropped its dropped
// words and rules its vertical rules (see OcrPage). None of them is written
// when the page cannot be read.
std::vector<Word> _ocr_page_words(const QString& pdf_path, int page_no, int dpi,
                                  const std::optional<QString>& tesseract_cmd, const std::optional<QString>& password,
                                  const QString& lang, bool strong = false, int median_size = 3,
                                  double* turn = nullptr, std::vector<Word>* dropped = nullptr,
                                  std::vector<VRule>* rules = nullptr);

// The engine's tab-separated word table to words (s = 72 / dpi), with the
// row filters and without border fragments near the given rules.
std::vector<Word> _tsv_words(const QByteArray& tsv, int dpi, const std::vector<VRule>& rules);
// The same for word-table items already read; dropped, when given, gets the
// short words left out as read too unsure.
std::vector<Word> _item_words(const std::vector<EngineItem>& items, int dpi, const std::vector<VRule>& rules,
                              std::vector<Word>* dropped = nullptr);

// The items _item_words leaves out for having no letter or digit, as words
// in points (s = 72 / dpi): marks, or pieces of borders.
std::vector<Word> _mark_words(const std::vector<EngineItem>& items, int dpi);

// The engine options of a page read: language, word table, model, layout mode.
QStringList _page_engine_args(const QString& lang, int psm = OCR_PSM);

}  // namespace zel::extractor
