#include "zel/extractor/ocr/strip_ocr.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "zel/extractor/images/page_images.h"
#include "zel/extractor/images/preprocess.h"
#include "zel/extractor/images/render.h"
#include "zel/extractor/ocr/image_ocr.h"
#include "zel/extractor/ocr/vrules.h"

namespace zel::extractor {

namespace {

constexpr double PAD_POINTS = 4;            // above and below each strip
constexpr double MOST_OF_PAGE = 0.4;        // strips beyond this share of the page: read it whole
constexpr int GAP_PX = 24;                  // white between stacked strips
constexpr double EDGE_POINTS = 0.5;         // a word this near a strip's edge is cut by it
constexpr double LOST_ROWS = 2;             // rows a page's first or last line may have lost beside it
const QString STRIP_OPTIONS = QStringLiteral("--oem 1 --psm 6 -c preserve_interword_spaces=1");

// A word the strip's edge cuts through is read whole only by the first
// reading: the new reading's part of it goes, and the first reading's word
// there stays.
bool cut_by_edge(const Word& w, const Strip& s) {
  return w.top < s.top + EDGE_POINTS || w.bottom > s.bottom - EDGE_POINTS;
}

bool inside(const Word& w, const std::vector<Strip>& strips) {
  const double middle = w.yc();
  return std::any_of(strips.begin(), strips.end(),
                     [&](const Strip& s) { return middle >= s.top && middle < s.bottom; });
}

bool overlap(const Word& a, const Word& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.top < b.bottom && b.top < a.bottom;
}

// Whether the first reading's word w gives way to the new reading: inside a
// strip, and neither cut by its edge nor where the new reading's word was.
bool replaced(const Word& w, const std::vector<Strip>& strips, const std::vector<Word>& cut) {
  const double middle = w.yc();
  const bool in_strip = std::any_of(strips.begin(), strips.end(), [&](const Strip& s) {
    return middle >= s.top && middle < s.bottom && !cut_by_edge(w, s);
  });
  return in_strip && std::none_of(cut.begin(), cut.end(), [&](const Word& c) { return overlap(w, c); });
}

}  // namespace

double _line_height(const models::Statement& st, int page) {
  std::vector<double> heights;
  for (const auto& t : st.txns)
    if (t->page == page && t->bbox) heights.push_back(t->bbox->bottom - t->bbox->top);
  if (heights.empty()) return 0;
  std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
  return heights[heights.size() / 2];
}

std::vector<Strip> _failing_strips(const models::Statement& st, int page, double page_height) {
  std::vector<Strip> strips;
  const models::StatementTxn* before = nullptr;
  auto strip_of = [&](double top, double bottom) {
    strips.push_back(Strip{std::max(0.0, top - PAD_POINTS), std::min(page_height, bottom + PAD_POINTS)});
  };
  // Rows lost beside a page's break lie outside every line's box: where the
  // balance fails across the break, the strips reach a few rows past the
  // last line before it and the first line after it; so they do past the
  // statement's last line when it fails, as nothing after it can show a row
  // lost there. Above the statement's first line stands the heading, and no
  // balance before it to show a row lost.
  const double reach = LOST_ROWS * _line_height(st, page);
  const models::StatementTxn* last = st.txns.empty() ? nullptr : st.txns.back().get();
  for (const auto& t : st.txns) {
    if (t->balance_ok != true && t->page == page) {
      if (!t->bbox) return {};
      double top = t->bbox->top;
      if (before && before->page == page && before->bbox)
        top = std::min(top, before->bbox->top);
      else if (before)
        top -= reach;
      strip_of(top, t->bbox->bottom + (t.get() == last ? reach : 0.0));
    } else if (t->balance_ok != true && t->page == page + 1 && before && before->page == page && before->bbox) {
      // The next page's first line fails: this page's last balance may be the misread one.
      strip_of(before->bbox->top, before->bbox->bottom + reach);
    }
    before = t.get();
  }
  std::sort(strips.begin(), strips.end(), [](const Strip& a, const Strip& b) { return a.top < b.top; });
  std::vector<Strip> merged;
  for (const Strip& s : strips) {
    if (!merged.empty() && s.top <= merged.back().bottom)
      merged.back().bottom = std::max(merged.back().bottom, s.bottom);
    else
      merged.push_back(s);
  }
  double covered = 0;
  for (const Strip& s : merged) covered += s.bottom - s.top;
  if (covered > MOST_OF_PAGE * page_height) return {};
  return merged;
}

OcrPage _reread_strips(const OcrPage& base, const std::vector<Strip>& strips, const QString& pdf_path, int page_no,
                       int dpi, int med, const std::optional<QString>& password, const QString& lang,
                       StretchedPages* stretched) {
  const QImage cleaned = stretched ? stretched->cleaned(page_no, dpi, false, med)
                                   : preprocess(_render_page(pdf_path, page_no, dpi, password), false, med);
  const double k = dpi / 72.0;
  const std::vector<VRule> rules = _image_vrules(cleaned, 1.0 / k);
  std::vector<VRule> rules_px;
  for (const VRule& r : rules) rules_px.push_back(VRule{r.x * k, r.top * k, r.bottom * k});
  const QImage image = _erase_rules(cleaned, rules_px);

  // Each strip's rows on the page and its place in the stack.
  struct Placed {
    int from = 0, to = 0, at = 0;
  };
  std::vector<Placed> placed;
  int height = GAP_PX;
  for (const Strip& s : strips) {
    const int from = std::clamp(int(std::floor(s.top * k)), 0, image.height());
    const int to = std::clamp(int(std::ceil(s.bottom * k)), from, image.height());
    if (to <= from) continue;
    placed.push_back(Placed{from, to, height});
    height += to - from + GAP_PX;
  }
  if (placed.empty()) return base;
  QImage stack(image.width(), height, QImage::Format_Grayscale8);
  stack.fill(255);
  {
    QPainter painter(&stack);
    for (const Placed& p : placed)
      painter.drawImage(QPoint(0, p.at), image, QRect(0, p.from, image.width(), p.to - p.from));
  }
  // The stack's items moved back to their rows on the page.
  std::vector<EngineItem> items;
  for (EngineItem item : _engine_words(stack, lang, STRIP_OPTIONS)) {
    const int middle = item.top + item.height / 2;
    for (const Placed& p : placed)
      if (middle >= p.at && middle < p.at + (p.to - p.from)) {
        item.top += p.from - p.at;
        items.push_back(item);
        break;
      }
  }
  // Each strip's new words, in the engine's order.
  std::vector<Word> dropped;
  std::vector<std::vector<Word>> blocks(strips.size());
  std::vector<Word> cut;
  for (const Word& w : _item_words(items, dpi, base.rules, &dropped))
    for (std::size_t j = 0; j < strips.size(); ++j)
      if (w.yc() >= strips[j].top && w.yc() < strips[j].bottom) {
        (cut_by_edge(w, strips[j]) ? cut : blocks[j]).push_back(w);
        break;
      }

  // The new words take the place of the old ones, each strip's where the
  // page's reading order reaches past it.
  OcrPage out;
  out.rules = base.rules;
  out.turn = base.turn;
  for (const Word& w : base.dropped)
    if (!inside(w, strips)) out.dropped.push_back(w);
  for (const Word& w : dropped)
    if (inside(w, strips)) out.dropped.push_back(w);
  std::size_t next = 0;
  auto put_blocks_above = [&](double y) {
    for (; next < strips.size() && strips[next].bottom <= y; ++next)
      out.words.insert(out.words.end(), blocks[next].begin(), blocks[next].end());
  };
  for (const Word& w : base.words) {
    if (replaced(w, strips, cut)) continue;
    put_blocks_above(w.yc());
    out.words.push_back(w);
  }
  put_blocks_above(std::numeric_limits<double>::infinity());
  return out;
}

}  // namespace zel::extractor
