#include "zel/extractor/ocr/page_ocr.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zel/errors.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/images/preprocess.h"
#include "zel/extractor/images/letters_image.h"
#include "zel/extractor/images/render.h"
#include "zel/extractor/ocr/image_ocr.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/ocr/shape_spelling.h"
#include "zel/extractor/ocr/straddled_lines.h"
#include "zel/extractor/ocr/tiff_file.h"

namespace zel::extractor {

namespace {

constexpr double LOW_CONF = 25;
constexpr qsizetype SHORT_TEXT = 2;
constexpr double BORDER_REACH = 4;
// A page drawn as shapes whose words the engine read below this confidence
// on average, this share of them taller than TALL_WORD times the page's
// usual word, had its lines run together: a narration printed on two lines,
// half a row above and below its date's line, read in one line with it, as
// a block of even lines is read. Such a page is read again as blocks the
// engine finds on it (RAGGED_PSM), each column's lines apart from the
// others', and the surer reading kept: read as lines across the page, a
// balance printed half a line above its date's line and its side half a line
// below runs into that line just the same. A page read unsure for other
// reasons reads its words a line high, and no surer so.
constexpr double RUN_TOGETHER_CONF = 80;
constexpr double RUN_TOGETHER_SHARE = 0.2;
constexpr double TALL_WORD = 1.5;
constexpr int RAGGED_PSM = 3;
// The blocks are found without the engine's search for tables: a statement's
// page is one table, searched for as such at more than the cost of reading
// it, and the blocks so found cut its cells into pieces read worse than the
// cells read whole.
const QStringList RAGGED_OPTIONS{QStringLiteral("-c"), QStringLiteral("textord_tabfind_find_tables=0")};
// A page drawn as shapes this share of whose words stand across two lines
// of another column prints lines run together (a narration of two lines
// printed half a row above and below its date's line, its amounts beside
// them) as a read of even lines reads them.
constexpr double STRADDLED_SHARE = 0.4;

bool border_fragment(const Word& w, const std::vector<VRule>& rules) {
  static const QRegularExpression chars(QStringLiteral("^[|Il1!\\[\\]()]{1,3}$"),
                                        QRegularExpression::UseUnicodePropertiesOption);
  if (!chars.match(w.text).hasMatch()) return false;
  for (const VRule& r : rules)
    if (w.x0 - BORDER_REACH <= r.x && r.x <= w.x1 + BORDER_REACH) return true;
  return false;
}

// Makes sure the engine can write the word table (3.05 or newer).
void check_engine_version(const QString& cmd) {
  if (!_engine_version(cmd))
    throw OSError(QStringLiteral("tesseract (%1) cannot be used: it is not installed, cannot be started, or is "
                                 "older than 3.05")
                      .arg(cmd));
}

// An item the engine read with a letter or a digit: a word, not a mark.
bool has_letter_or_digit(const EngineItem& item) {
  static const QRegularExpression alnum(QStringLiteral("[A-Za-z0-9]"));
  return item.conf >= 0 && alnum.match(item.text).hasMatch();
}

// The confidence of the engine's words with a letter or a digit, each
// weighed by its characters; 0 without any.
double mean_confidence(const std::vector<EngineItem>& items) {
  double sum = 0, chars = 0;
  for (const EngineItem& item : items) {
    if (!has_letter_or_digit(item)) continue;
    const QString text = item.text.trimmed();
    sum += item.conf * double(text.size());
    chars += double(text.size());
  }
  return chars > 0 ? sum / chars : 0;
}

// Whether the engine read the page's lines run together (see RUN_TOGETHER_CONF).
bool run_together(const std::vector<EngineItem>& items) {
  std::vector<int> heights;
  for (const EngineItem& item : items)
    if (has_letter_or_digit(item)) heights.push_back(item.height);
  if (heights.empty() || mean_confidence(items) >= RUN_TOGETHER_CONF) return false;
  std::vector<int> sorted = heights;
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
  const double usual = sorted[sorted.size() / 2];
  const auto tall = std::count_if(heights.begin(), heights.end(), [&](int h) { return h > TALL_WORD * usual; });
  return double(tall) > RUN_TOGETHER_SHARE * double(heights.size());
}

// The prepared page's image read by the engine in layout mode psm.
std::vector<EngineItem> engine_items(const PreparedPage& prepared, int psm, const std::atomic<bool>* abandoned) {
  const QString image = prepared.dir->filePath(QStringLiteral("page.tif"));
  const QString base = prepared.dir->filePath(QStringLiteral("page_%1").arg(psm));
  const winproc::RunResult run =
      _run_engine(prepared.cmd,
                  QStringList{image, base} + _page_engine_args(prepared.lang, psm) +
                      (psm == RAGGED_PSM ? RAGGED_OPTIONS : QStringList{}),
                  abandoned);
  if (run.exit_code != 0)
    throw OSError(QStringLiteral("tesseract failed with status %1: %2")
                      .arg(run.exit_code)
                      .arg(QString::fromLocal8Bit(run.error).trimmed()));
  QFile tsv(base + QStringLiteral(".tsv"));
  if (!tsv.open(QIODevice::ReadOnly))
    throw OSError(QStringLiteral("tesseract wrote no word table: %1").arg(tsv.errorString()));
  return _engine_table(tsv.readAll());
}

// The page's word table as the engine reads it surest. A page drawn as
// shapes whose lines stand across its other columns' (STRADDLED_SHARE) is
// read as blocks first, and that reading kept where it reads sure: read as
// even lines, such a page runs its lines together (see RUN_TOGETHER_CONF),
// and a second read would only be thrown away. Where the blocks read unsure,
// or the page's lines stand as even lines, the page is read as lines, and
// again as blocks only where those ran together.
std::vector<EngineItem> surest_items(const PreparedPage& prepared, const std::atomic<bool>* abandoned) {
  const bool drawn = !prepared.letters.empty();
  std::optional<std::vector<EngineItem>> ragged;
  if (drawn && _straddled_share(prepared.letters) >= STRADDLED_SHARE) {
    ragged = engine_items(prepared, RAGGED_PSM, abandoned);
    if (mean_confidence(*ragged) >= RUN_TOGETHER_CONF) return std::move(*ragged);
  }
  std::vector<EngineItem> items = engine_items(prepared, OCR_PSM, abandoned);
  if (!drawn || !run_together(items)) return items;
  if (!ragged) ragged = engine_items(prepared, RAGGED_PSM, abandoned);
  return mean_confidence(*ragged) > mean_confidence(items) ? std::move(*ragged) : items;
}

}  // namespace

std::vector<Word> _tsv_words(const QByteArray& tsv, int dpi, const std::vector<VRule>& rules) {
  return _item_words(_engine_table(tsv), dpi, rules);
}

QStringList _page_engine_args(const QString& lang, int psm) {
  return {QStringLiteral("-l"), _checked_lang(lang), QStringLiteral("-c"), QStringLiteral("tessedit_create_tsv=1"),
          QStringLiteral("--oem"), QStringLiteral("1"), QStringLiteral("--psm"), QString::number(psm),
          QStringLiteral("-c"), QStringLiteral("preserve_interword_spaces=1")};
}

std::vector<Word> _item_words(const std::vector<EngineItem>& items, int dpi, const std::vector<VRule>& rules,
                              std::vector<Word>* dropped) {
  static const QRegularExpression alnum(QStringLiteral("[A-Za-z0-9]"));
  const double s = 72.0 / dpi;
  std::vector<Word> out;
  for (const EngineItem& item : items) {
    const QString text = item.text.trimmed();
    const double conf = std::trunc(item.conf);
    if (text.isEmpty() || conf < 0) continue;
    if (!alnum.match(text).hasMatch()) continue;
    const double left = item.left, top = item.top;
    Word w{text, left * s, (left + item.width) * s, top * s, (top + item.height) * s, conf};
    if (border_fragment(w, rules)) continue;
    if (conf >= LOW_CONF || text.size() > SHORT_TEXT)
      out.push_back(w);
    else if (dropped)
      dropped->push_back(w);
  }
  return out;
}

std::vector<Word> _mark_words(const std::vector<EngineItem>& items, int dpi) {
  static const QRegularExpression alnum(QStringLiteral("[A-Za-z0-9]"));
  const double s = 72.0 / dpi;
  std::vector<Word> out;
  for (const EngineItem& item : items) {
    const QString text = item.text.trimmed();
    if (text.isEmpty() || item.conf < 0 || alnum.match(text).hasMatch()) continue;
    out.push_back(Word{text, item.left * s, (item.left + item.width) * s, item.top * s, (item.top + item.height) * s,
                       std::trunc(item.conf)});
  }
  return out;
}

PreparedPage _prepared_page(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& tesseract_cmd,
                            const std::optional<QString>& password, const QString& lang, bool strong,
                            int median_size, StretchedPages* stretched) {
  PreparedPage prepared;
  prepared.lang = _checked_lang(lang);
  prepared.dpi = dpi;
  prepared.median_size = median_size;
  prepared.stretched = stretched;
  prepared.page_no = page_no;
  // This run uses the engine it found (or the shared setting), whatever other
  // threads write to the shared setting meanwhile.
  prepared.cmd = engine_cmd();
  if (const auto found = _find_tesseract(tesseract_cmd); found && !found->isEmpty()) {
    prepared.cmd = *found;
    set_engine_cmd(prepared.cmd);
  }
  prepared.dir = std::make_unique<QTemporaryDir>();  // private to this user (mode 0700)
  OcrPage& page = prepared.page;
  // The page is let go once written (and kept): the engine reads the file,
  // and the other workers' pages need the memory more.
  bool to_keep = false;
  std::vector<textlayer::Shape> letters = _drawn_letters(pdf_path, password, page_no, stretched);
  if (!letters.empty() && stretched) stretched->take_as_drawn(page_no);
  QImage cleaned = stretched ? stretched->cleaned(page_no, dpi, strong, median_size, &page.turn, &to_keep)
                             : preprocess(_render_page(pdf_path, page_no, dpi, password), strong, median_size,
                                          &page.turn, !letters.empty());
  page.rules = _image_vrules(cleaned, 72.0 / dpi);
  // Words stand where the page's shapes do only where it was not turned to be read.
  if (page.turn == 0) prepared.letters = std::move(letters);

  check_engine_version(prepared.cmd);
  if (!prepared.dir->isValid())
    throw OSError(QStringLiteral("cannot make a temporary folder for OCR: %1").arg(prepared.dir->errorString()));
  const QString image = prepared.dir->filePath(QStringLiteral("page.tif"));
  if (!prepared.letters.empty()) {
    // The engine reads the letters of a page drawn as shapes on their own.
    const QImage drawn = _letters_image(prepared.letters, cleaned.size(), dpi);
    if (!_write_tiff(image, drawn.width(), drawn.height(),
                     [&](int y, uchar* out) { std::memcpy(out, drawn.constScanLine(y), std::size_t(drawn.width())); }))
      throw OSError(QStringLiteral("cannot write the page image for OCR"));
  } else {
    // The rules are whited out row by row as the page is written: the cleaned
    // page stays as it is for other reads, and no second page is made.
    const RuleErasure erasure = _rule_erasure(cleaned, _rules_in_pixels(page.rules, dpi));
    if (!_write_tiff(image, cleaned.width(), cleaned.height(),
                     [&](int y, uchar* out) { _erased_row(cleaned, erasure, y, out); }))
      throw OSError(QStringLiteral("cannot write the page image for OCR"));
  }
  if (to_keep) prepared.unkept = std::move(cleaned);
  return prepared;
}

OcrPage _read_prepared(PreparedPage& prepared, const std::atomic<bool>* abandoned) {
  std::vector<EngineItem> items = surest_items(prepared, abandoned);
  OcrPage page = std::move(prepared.page);
  page.words = _item_words(items, prepared.dpi, page.rules, &page.dropped);
  if (!prepared.letters.empty()) _spell_by_shapes(page.words, page.dropped, prepared.letters, _mark_words(items, prepared.dpi));
  return page;
}

void _keep_cleaned(PreparedPage& prepared) {
  if (prepared.stretched && !prepared.unkept.isNull())
    prepared.stretched->keep(prepared.page_no, prepared.dpi, prepared.median_size, prepared.unkept);
  prepared.unkept = QImage();
}

OcrPage _ocr_page(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& tesseract_cmd,
                  const std::optional<QString>& password, const QString& lang, bool strong, int median_size,
                  StretchedPages* stretched) {
  PreparedPage prepared =
      _prepared_page(pdf_path, page_no, dpi, tesseract_cmd, password, lang, strong, median_size, stretched);
  _keep_cleaned(prepared);
  return _read_prepared(prepared);
}

std::vector<Word> _ocr_page_words(const QString& pdf_path, int page_no, int dpi,
                                  const std::optional<QString>& tesseract_cmd, const std::optional<QString>& password,
                                  const QString& lang, bool strong, int median_size, double* turn,
                                  std::vector<Word>* dropped, std::vector<VRule>* rules) {
  OcrPage page = _ocr_page(pdf_path, page_no, dpi, tesseract_cmd, password, lang, strong, median_size);
  if (rules) *rules = std::move(page.rules);
  if (turn) *turn = page.turn;
  if (dropped) *dropped = std::move(page.dropped);
  return std::move(page.words);
}

}  // namespace zel::extractor
