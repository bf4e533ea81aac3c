/*
 * Cuts the strip holding a page's heading lines out of the page image, recognises its words again
 * and runs the heading search over them, to put printed columns where the earlier search had
 * guessed. The reading and the logging are kept apart: one function catches failures into an
 * outcome, a second logs that outcome and picks the heading, and a third runs both in turn for
 * callers wanting a single step. Whenever the new reading falls short, the heading passed in comes
 * back unchanged.
 */
#include "zel/extractor/layout/heading_reread.h"

#include <QRegularExpression>
#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "zel/errors.h"
#include "zel/extractor/basics/extract_log.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/images/preprocess.h"
#include "zel/extractor/images/render.h"
#include "zel/extractor/layout/heading_search.h"
#include "zel/extractor/ocr/image_ocr.h"

namespace zel::extractor {

namespace {

// In page points, added above and below the band before it is scaled to pixels.
constexpr double BAND_MARGIN = 8;
// Body lines given to the heading search below the re-read heading, so that it
// can infer a date column as it does on the page.
constexpr std::size_t PROBE_LINES = 7;
const QString ENGINE_LANG = QStringLiteral("eng");
// Sparse text: words standing alone in boxes or on a coloured band are found.
const QString ENGINE_OPTIONS = QStringLiteral("--oem 1 --psm 11");

// A guess is known only by the opening parenthesis of its label, so code that makes or rewrites
// labels must keep that mark.
bool guessed(const Column& c) { return c.label.startsWith(QLatin1Char('(')); }

QString pairs_text(const std::vector<Column>& cols) {
  QStringList out;
  for (const Column& c : cols) out << QStringLiteral("('%1', '%2')").arg(c.name, c.label);
  return QLatin1Char('[') + out.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Turns strip pixels back into page points, so that the words can stand beside the page's own
// lines. At 300 dpi k is about 4.167, so an item 500 pixels from the left lies at 120 points. Only
// the vertical positions need an offset, because the strip starts at the page's left edge.
std::vector<Word> band_words(const QImage& strip, double band_top, double k) {
  static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
  std::vector<Word> words;
  for (const EngineItem& item : _engine_words(strip, ENGINE_LANG, ENGINE_OPTIONS)) {
    const QString text = item.text.trimmed();
    // Items without an ASCII letter, such as bare figures or pieces of ruling, are dropped along
    // with those of negative confidence.
    if (text.isEmpty() || item.conf < 0 || !letter.match(text).hasMatch()) continue;
    words.push_back(Word{text, item.left / k, (item.left + item.width) / k, band_top + item.top / k,
                         band_top + (item.top + item.height) / k, item.conf});
  }
  return words;
}

HeadingEntry reread(const QString& pdf_path, int pno, const std::optional<QString>& password,
                    const std::vector<Line>& lines, const HeadingEntry& head, int dpi, int med,
                    StretchedPages* stretched) {
  double band_top = 0, band_bottom = 0;
  bool any = false;
  for (std::size_t n = head.i; n < head.body && n < lines.size(); ++n)
    for (const Word& w : lines[n]) {
      band_top = any ? std::min(band_top, w.top) : w.top;
      band_bottom = any ? std::max(band_bottom, w.bottom) : w.bottom;
      any = true;
    }
  if (!any) throw RuntimeError(QStringLiteral("the heading lines hold no words"));
  band_top -= BAND_MARGIN;
  band_bottom += BAND_MARGIN;

  const QImage page = stretched ? stretched->cleaned(pno, dpi, false, med)
                                : preprocess(_render_page(pdf_path, pno, dpi, password), false, med);
  // Pixels per point, at 72 points to the inch. A band from 92 to 118 points at 300 dpi is cut
  // from pixel row 383 to row 491.
  const double k = dpi / 72.0;
  const QImage strip =
      _white_crop(page, 0, static_cast<int>(band_top * k), page.width(), static_cast<int>(band_bottom * k));
  if (strip.isNull()) return head;
  const std::vector<Word> words = band_words(strip, band_top, k);
  if (words.empty()) return head;

  std::vector<Line> probe = _group_lines(words);
  // Taken before body lines are appended: it marks where the re-read lines end, and the search
  // below relies on it.
  const std::size_t reread_count = probe.size();
  for (std::size_t n = head.body; n < lines.size() && n < head.body + PROBE_LINES; ++n) probe.push_back(lines[n]);

  std::optional<std::vector<Column>> found;
  for (std::size_t j = 0; j < reread_count; ++j) {
    const std::optional<HeaderFound> answer = _try_header(probe, j);
    // A heading that reaches into the appended body lines is refused; they are there only as
    // context.
    if (!answer || answer->last >= reread_count) continue;
    // The answer with the most columns wins, and the earliest one on a tie.
    if (!found || answer->cols.size() > found->size()) found = answer->cols;
  }
  if (!found) return head;
  // Guessed columns of the new answer count here too; it need only name every field of head.
  std::set<QString> kept_names;
  for (const Column& c : *found) kept_names.insert(c.name);
  for (const Column& c : head.cols)
    if (!kept_names.count(c.name)) return head;

  std::map<QString, Column> printed;
  for (const Column& c : *found)
    if (!guessed(c)) printed[c.name] = c;

  std::vector<Column> cols;
  bool moved = false;
  // Walking head's own columns keeps their order and number: extra columns found by the re-read
  // are ignored, and those already printed stay untouched.
  for (const Column& c : head.cols) {
    const auto p = printed.find(c.name);
    if (guessed(c) && NUMERIC.count(c.name) && p != printed.end()) {
      cols.push_back(Column{c.name, p->second.x0, p->second.x1, p->second.label});
      // A changed label alone does not count as a move, so head is then returned with its old
      // label.
      moved = moved || p->second.x0 != c.x0 || p->second.x1 != c.x1;
    } else {
      cols.push_back(c);
    }
  }
  if (!moved) return head;
  return HeadingEntry{head.i, cols, head.body};
}

}  // namespace

bool _reread_wanted(const HeadingEntry& head) { return std::any_of(head.cols.begin(), head.cols.end(), guessed); }

HeadingRereadOutcome _reread_outcome(const QString& pdf_path, int pno, const std::optional<QString>& password,
                                     const std::vector<Line>& lines, const HeadingEntry& head, int dpi, int med,
                                     StretchedPages* stretched) {
  try {
    return {reread(pdf_path, pno, password, lines, head, dpi, med, stretched), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  }
}

HeadingEntry _settled_reread(int pno, const HeadingEntry& head, const HeadingRereadOutcome& outcome) {
  if (!outcome.head) {
    qCDebug(extract_log, "heading re-read skipped: %s", outcome.failure.c_str());
    return head;
  }
  // A re-read that moved no column gives head itself.
  if (*outcome.head != head)
    qCDebug(extract_log, "page %d heading re-read: %s", pno + 1, qUtf8Printable(pairs_text(outcome.head->cols)));
  return *outcome.head;
}

HeadingEntry _reread_header(const QString& pdf_path, int pno, const std::optional<QString>& password,
                            const std::vector<Line>& lines, const HeadingEntry& head, int dpi, int med,
                            StretchedPages* stretched) {
  if (!_reread_wanted(head)) return head;
  return _settled_reread(pno, head, _reread_outcome(pdf_path, pno, password, lines, head, dpi, med, stretched));
}

}  // namespace zel::extractor
