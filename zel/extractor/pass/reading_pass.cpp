#include "zel/extractor/pass/reading_pass.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "zel/errors.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/extract_log.h"
#include "zel/extractor/basics/stop.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/layout/heading_reread.h"
#include "zel/extractor/layout/heading_search.h"
#include "zel/extractor/layout/rules.h"
#include "zel/extractor/layout/wrapped_rows.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/ocr/page_ocr.h"
#include "zel/extractor/ocr/shape_spelling.h"
#include "zel/extractor/pass/damaged_drawing.h"
#include "zel/extractor/pass/layer_judge.h"
#include "zel/extractor/pass/ocr_needed.h"
#include "zel/extractor/pass/page_order.h"
#include "zel/extractor/pass/pass_result.h"
#include "zel/extractor/pass/row_walker.h"
#include "zel/extractor/pass/table_segments.h"
#include "zel/pdf/textlayer.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

// Pictures covering less than this share of an OCR'd page mean its text is
// drawn as shapes rather than scanned.
constexpr double VECTOR_PAGE_PICTURE_SHARE = 0.25;

QString error_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const zel::Error& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

// The share of the page its pictures cover (told once for the reading that
// stretched holds, when given).
double picture_share(textlayer::Document& doc, int pno, StretchedPages* stretched) {
  if (!stretched) return _picture_share(doc, pno);
  return stretched->picture_share(pno, [&] { return _picture_share(doc, pno); });
}

// A page whose pictures, drawn over one another, add up past the share is
// still drawn as shapes where its letters are (told once for the reading
// that stretched holds, when given).
bool is_vector_page(textlayer::Document& doc, int pno, StretchedPages* stretched) {
  return picture_share(doc, pno, stretched) < VECTOR_PAGE_PICTURE_SHARE || _drawn_as_shapes(doc, pno, stretched);
}

// The page's OCR words: from the pages read in advance when they hold it,
// else read now, cleaned with the median size med. Either way the page's
// borders end in rules, turn learns how far the page was turned to be read,
// and dropped gets the short words read too unsure to keep.
std::vector<Word> ocr_words(const QString& pdf_path, int pno, int dpi, int med,
                            const std::optional<QString>& tesseract_cmd, const std::optional<QString>& password,
                            const QString& ocr_lang, const PreOcr* pre, double& turn, std::vector<Word>& dropped,
                            std::vector<VRule>& rules) {
  if (pre) {
    const auto it = pre->find(pno);
    if (it != pre->end()) {
      if (it->second.error) std::rethrow_exception(it->second.error);
      rules = it->second.page.rules;
      turn = it->second.page.turn;
      dropped = it->second.page.dropped;
      return it->second.page.words;
    }
  }
  return _ocr_page_words(pdf_path, pno, dpi, tesseract_cmd, password, ocr_lang, false, med, &turn, &dropped, &rules);
}

// The page's reading in known, taken out of it; absent when known holds none.
std::optional<PageText> take_page(PageTexts* known, int pno) {
  if (!known) return std::nullopt;
  auto node = known->extract(pno);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

// The page's drawn borders from one listing of its edges (the one already
// made when known holds it); none when the reader cannot take the page apart.
std::pair<std::vector<VRule>, HRules> page_borders(textlayer::Document& doc, int pno, const PageText* known) {
  try {
    std::vector<textlayer::Edge> listed;
    if (!known || !known->edges) listed = doc.edges(pno);
    const std::vector<textlayer::Edge>& edges = known && known->edges ? *known->edges : listed;
    const double width = known && known->width ? *known->width : doc.page_size(pno).first;
    return {_vrules_of_edges(edges), _hrules_of_edges(edges, width)};
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<Word> layer_words(const textlayer::Page& page, std::optional<PageText>& known) {
  return known ? std::move(known->words) : _text_page_words(page);
}

// Whether OCR must read the page in place of its layer's words, as the
// reading in known found when there is one.
bool needs_ocr(const textlayer::Page& page, const std::vector<Word>& words, const std::optional<PageText>& known) {
  return known ? known->needs_ocr : _needs_ocr(page, words);
}

// The damage the reader met in the page's content, from its reading in known when there is one.
std::optional<QString> layer_damage(textlayer::Document& doc, int pno, const std::optional<PageText>& known) {
  if (known) return known->damage;
  try {
    return doc.damage(pno);
  } catch (const textlayer::ReaderError& e) {
    return e.message();
  }
}

bool dated_row_since(const std::vector<std::shared_ptr<RowRecord>>& rows, std::size_t from) {
  for (std::size_t i = from; i < rows.size(); ++i)
    if (rows[i]->kind == QLatin1String("new")) return true;
  return false;
}

// The page's lines as the table reads them: the rows a word processor
// wrapped joined again past the page's longer side, right of every word
// whichever way the page is turned. Absent where no row wrapped, or where
// the page's size cannot be read.
std::optional<std::vector<Line>> rejoined_rows(textlayer::Document& doc, int pno, const std::vector<Line>& lines,
                                               bool continued) {
  const std::vector<std::size_t> tails = _wrapped_tails(lines, continued);
  if (tails.empty()) return std::nullopt;
  try {
    const auto [width, height] = doc.page_size(pno);
    return _rejoin_tails(lines, tails, 2 * std::max(width, height));
  } catch (const textlayer::ReaderError&) {
    return std::nullopt;
  }
}

int mean_confidence(const std::vector<Word>& words) {
  double sum = 0;
  for (const Word& w : words) sum += w.conf;
  return int(std::nearbyint(sum / double(words.size())));
}

}  // namespace

QString damaged_page_warning(int page, const QString& error_text) {
  return QStringLiteral("Page %1 could not be read - this part of the PDF file is damaged (%2). The other pages "
                        "were read; check this page against a fresh copy of the statement.")
      .arg(page)
      .arg(error_text);
}

QString ocr_failure_warning(int page, const QString& error_text) {
  const QString hint = error_text.contains(QLatin1String("tesseract"), Qt::CaseInsensitive)
                           ? engine_install_hint()
                           : QString();
  return QStringLiteral("Page %1: OCR failed (%2). ").arg(page).arg(error_text) + hint;
}

namespace {

// What every walk over the pages of one reading shares.
struct PassInputs {
  const QString& pdf_path;
  const std::optional<QString>& password;
  bool always = false;
  bool never = false;
  int dpi = 300;
  int median = OCR_PASS::DEFAULT_MEDIAN;
  const std::optional<QString>& tesseract_cmd;
  const QString& ocr_lang;
  const PreOcr* pre = nullptr;
  PageTexts* text = nullptr;
};

// Reads the pages (from 0) in the given order into ps; the pages in
// ocr_instead are read by OCR whatever their text layer holds, or whether it
// can be read. Gives the columns in force after the first page that gave a
// dated row: the table's columns.
std::optional<std::vector<Column>> walk_pages(PassState& ps, textlayer::Document& doc, const PassInputs& in,
                                              const std::set<int>& ocr_instead, const std::vector<int>& order) {
  std::optional<std::vector<Column>> table_cols;
  std::optional<int> before;
  for (int pno : order) {
    _stop_point();
    if (before) {
      try {
        doc.release_page(*before);
      } catch (...) {
        // Releasing only frees memory early.
      }
    }
    before = pno;
    const textlayer::Page page{&doc, pno};
    std::optional<PageText> known = take_page(in.text, pno);
    auto [vrules, hrules] = page_borders(doc, pno, known ? &*known : nullptr);
    std::vector<Word> words;
    std::optional<QString> unreadable;  // why the page's layer could not be read
    if (!in.always) {
      try {
        words = layer_words(page, known);
      } catch (const textlayer::ReaderError& e) {
        ps.damaged[pno + 1] = DamagedLayer{e.message(), {}};
        unreadable = e.message();
        // A damaged page costs that page, not the statement, unless OCR reads it.
        if (!ocr_instead.count(pno)) {
          ps.st.warnings << damaged_page_warning(pno + 1, e.message());
          _ev(QStringLiteral("page"), pno + 1, ps.st.pages, QStringLiteral("text"));
          continue;
        }
      }
    }
    QString source = QStringLiteral("text");
    ps.page_rules = std::move(vrules);

    if (!in.never && (in.always || ocr_instead.count(pno) || needs_ocr(page, words, known))) {
      double turn = 0;
      std::vector<Word> dropped;
      try {
        words = ocr_words(in.pdf_path, pno, in.dpi, in.median, in.tesseract_cmd, in.password, in.ocr_lang, in.pre,
                          turn, dropped, ps.page_rules);
      } catch (...) {
        ps.st.warnings << ocr_failure_warning(pno + 1, error_text(std::current_exception()));
        if (unreadable) ps.st.warnings << damaged_page_warning(pno + 1, *unreadable);
        continue;
      }
      // OCR that reads nothing on a page whose layer could not be read leaves it damaged.
      if (unreadable && words.empty()) ps.st.warnings << damaged_page_warning(pno + 1, *unreadable);
      source = QStringLiteral("ocr");
      if (turn != 0) ps.st.page_turns[pno + 1] = turn;
      if (const auto bend = ps.stretched ? ps.stretched->bend(pno) : std::nullopt) ps.st.page_bends[pno + 1] = *bend;
      for (const Word& w : dropped)
        ps.st.ocr_dropped[pno + 1].push_back(models::DroppedWord{w.text, models::Box{w.x0, w.top, w.x1, w.bottom}});
      try {
        if (is_vector_page(doc, pno, ps.stretched)) ps.st.vector_pages.insert(pno + 1);
      } catch (...) {
        // Without the picture sizes the page is simply not marked.
      }
      ps.st.ocr_pages.push_back(pno + 1);
      if (!words.empty()) ps.st.ocr_confidence[pno + 1] = mean_confidence(words);
    } else if (const std::optional<QString> damage = layer_damage(doc, pno, known)) {
      ps.damaged[pno + 1] = DamagedLayer{*damage, words};
    }
    _ev(QStringLiteral("page"), pno + 1, ps.st.pages, source);

    const std::vector<Line> lines = _group_lines(words);
    QStringList texts;
    texts.reserve(qsizetype(lines.size()));
    for (const Line& line : lines) texts << _line_text(line);
    ps.full_text_parts << texts.join(QLatin1Char('\n'));
    const std::optional<std::vector<Column>> cols_before = ps.cols;
    const std::size_t rows_before = ps.raw_rows.size();
    const std::optional<std::vector<Line>> rejoined = rejoined_rows(doc, pno, lines, ps.row_runs_over);
    ps.row_runs_over = rejoined && !rejoined->empty() && _opens_wrapped_row(rejoined->back());
    _read_page_table(ps, pno, source, rejoined ? *rejoined : lines, hrules);
    if (source == QLatin1String("text")) _mark_undated_page(ps.raw_rows, rows_before);
    const bool dated = dated_row_since(ps.raw_rows, rows_before);
    if (dated && !table_cols) table_cols = ps.cols;
    if (!dated) {
      try {
        const PageSeen seen =
            _page_seen(words, lines, source == QLatin1String("ocr"), picture_share(doc, pno, ps.stretched),
                       cols_before ? &*cols_before : nullptr);
        // A page whose content broke off before it drew anything shows
        // nothing to name it by but the damage.
        if (!seen.ink)
          if (const std::optional<QString> damage = known ? known->damage : doc.damage(pno))
            ps.st.warnings << damaged_page_warning(pno + 1, *damage);
        ps.seen[pno + 1] = seen;
      } catch (const textlayer::ReaderError& e) {
        ps.st.warnings << damaged_page_warning(pno + 1, e.message());
        if (source == QLatin1String("text")) ps.damaged[pno + 1] = DamagedLayer{e.message(), words};
      }
    }
  }
  return table_cols;
}

std::set<int> pages_with_lines(const std::vector<std::shared_ptr<RowRecord>>& rows) {
  std::set<int> out;
  for (const auto& r : rows)
    if (r->kind == QLatin1String("new")) out.insert(r->page);
  return out;
}

// The statement's printed closing balance is read and its lines end elsewhere.
bool closing_unreached(const models::Statement& st) {
  return st.printed.closing && !(st.closing_balance && *st.closing_balance == *st.printed.closing);
}

// The order to walk the pages (from 0) in: that of what they print (see
// _reading_order) where OCR read every page ahead, the file's otherwise.
std::vector<int> page_order(const PassInputs& in, int pages) {
  std::vector<int> order(std::size_t(std::max(0, pages)));
  std::iota(order.begin(), order.end(), 0);
  if (!in.pre || in.never || pages < 2) return order;
  std::vector<PagePlace> places;
  for (int pno : order) {
    const auto it = in.pre->find(pno);
    if (it == in.pre->end() || it->second.error) return order;
    places.push_back(_page_place(_group_lines(it->second.page.words)));
  }
  return _reading_order(places);
}

// The user is told of pages read out of the file's order.
void note_order(models::Statement& st, const std::vector<int>& order) {
  if (std::is_sorted(order.begin(), order.end())) return;
  QStringList named;
  for (int pno : order) named << QString::number(pno + 1);
  st.warnings << QStringLiteral("The file holds the pages out of the statement's order: they were read in the order "
                                "they print (pages %1).")
                     .arg(named.join(QStringLiteral(", ")));
}

int proven_lines(const models::Statement& st) {
  return int(std::count_if(st.txns.begin(), st.txns.end(), [](const auto& t) { return t->balance_ok == true; }));
}

// The pages (from 0) as the window names them: "3, 7, 12".
QString pages_named(const std::set<int>& pages) {
  QStringList named;
  for (int pno : pages) named << QString::number(pno + 1);
  return named.join(QStringLiteral(", "));
}

PassState fresh_pass(const QString& pdf_path, const std::optional<QString>& password, StretchedPages* stretched,
                     int median, int pages) {
  PassState ps;
  ps.pdf_path = pdf_path;
  ps.password = password;
  ps.stretched = stretched;
  ps.median = median;
  ps.st.file = pdf_path;
  ps.st.pages = pages;
  return ps;
}

// The pages (from 1) read before the first that gave lines which print dated
// amounts yet gave no row: the table's columns, found only further on, may
// read them.
std::set<int> unread_before_table(const std::map<int, PageSeen>& seen, const std::set<int>& with_lines,
                                  const std::vector<int>& order) {
  std::set<int> out;
  for (int pno : order) {
    if (with_lines.count(pno + 1)) return out;
    const auto it = seen.find(pno + 1);
    if (it != seen.end() && it->second.dated_lines > 0) out.insert(pno + 1);
  }
  return {};  // no page gave lines
}

// The reading with the earlier pages read too holds every line of the first
// and, on those pages, only lines the running balance proves, the first
// line after them joining on to their last.
bool earlier_pages_proven(const models::Statement& again, const models::Statement& first,
                          const std::set<int>& earlier) {
  std::size_t added = 0;
  for (std::size_t i = 0; i < again.txns.size(); ++i) {
    const models::StatementTxn& t = *again.txns[i];
    if (!earlier.count(t.page)) continue;
    ++added;
    const bool joins = i + 1 == again.txns.size() || earlier.count(again.txns[i + 1]->page) ||
                       again.txns[i + 1]->balance_ok == true;
    if (t.balance_ok != true || !joins) return false;
  }
  return added > 0 && again.txns.size() == first.txns.size() + added &&
         proven_lines(again) == proven_lines(first) + int(added);
}

// Pages before the table's columns were found that print dated amounts are
// read again with those columns, before any page is handed to OCR; the
// reading that holds them replaces the first (with what its pages showed)
// where the running balance proves their lines. True when it did.
bool read_earlier_pages(textlayer::Document& doc, const PassInputs& in, const std::vector<Column>& table_cols,
                        const std::vector<int>& order, const HeadingRereads& rereads, PassState& ps,
                        models::Statement& first, std::set<int>& with_lines) {
  const std::set<int> earlier = unread_before_table(ps.seen, with_lines, order);
  if (earlier.empty()) return false;
  PassState again = fresh_pass(in.pdf_path, in.password, ps.stretched, in.median, first.pages);
  again.heading_rereads = rereads;
  again.cols = table_cols;
  _ev(QStringLiteral("total"), again.st.pages);
  note_order(again.st, order);
  walk_pages(again, doc, in, {}, order);
  std::set<int> again_lines = pages_with_lines(again.raw_rows);
  models::Statement second = _finish_pass(again);
  const bool proven = earlier_pages_proven(second, first, earlier);
  qCDebug(extract_log, "pages before the table's columns read again with them: %s",
          proven ? "their lines are proven" : "not kept");
  if (!proven) return false;
  first = std::move(second);
  ps.seen = std::move(again.seen);
  with_lines = std::move(again_lines);
  return true;
}

// Whether a line above the page's first heading begins with a date: a row
// of the table the page before began.
bool opens_with_dated_rows(const std::vector<Line>& lines, const HeadingEntry& first_heading) {
  return std::any_of(lines.begin(), lines.begin() + qsizetype(first_heading.i), [](const Line& line) {
    return parse_utils::find_date_prefix(parse_utils::ocr_fix_date(_line_text(line))).first.has_value();
  });
}

}  // namespace

std::optional<models::Statement> _shapes_page_alone(const QString& pdf_path, const std::optional<QString>& password,
                                                    const QString& ocr, int dpi, int median,
                                                    const std::optional<QString>& tesseract_cmd,
                                                    const QString& ocr_lang, int pno, const PageOcrResult& ocr_read,
                                                    StretchedPages* stretched, const PageText* known) {
  if (!ocr_read.ok()) return std::nullopt;
  const std::vector<Line> lines = _group_lines(ocr_read.page.words);
  const std::vector<HeadingEntry> heads = _page_headings(lines);
  if (std::any_of(heads.begin(), heads.end(), [](const HeadingEntry& head) { return _reread_wanted(head); }))
    return std::nullopt;
  // A later page without a heading of its own takes its columns from a page
  // before it in the statement's reading, which the page alone does not
  // know: its narration strips, cut across columns of its own finding, would
  // be read for nothing. So does one whose heading stands under dated rows,
  // the page before's table going on above it: the page takes the columns
  // that read those rows.
  if (pno > 0 && (heads.empty() || opens_with_dated_rows(lines, heads.front()))) return std::nullopt;
  auto doc = textlayer::Document::open(pdf_path, password.value_or(QString()));
  if (!is_vector_page(*doc, pno, stretched)) return std::nullopt;
  const QuietEvents quiet;
  const PreOcr pre{{pno, ocr_read}};
  PageTexts text;
  if (known) text.emplace(pno, *known);
  const PassInputs in{pdf_path, password, ocr == QLatin1String("always"), ocr == QLatin1String("never"), dpi, median,
                      tesseract_cmd, ocr_lang, &pre, &text};
  PassState ps = fresh_pass(pdf_path, password, stretched, median, doc->page_count());
  walk_pages(ps, *doc, in, {}, {pno});
  return _finish_pass(ps);
}

std::set<int> _pages_drawn_as_shapes(const QString& pdf_path, const std::optional<QString>& password,
                                     const std::vector<int>& pages, StretchedPages* stretched) {
  auto doc = textlayer::Document::open(pdf_path, password.value_or(QString()));
  std::set<int> drawn;
  for (int pno : pages)
    if (is_vector_page(*doc, pno, stretched)) drawn.insert(pno);
  return drawn;
}

models::Statement _extract_pass(const QString& pdf_path, const std::optional<QString>& password, const QString& ocr,
                                int dpi, int median, const std::optional<QString>& tesseract_cmd,
                                const QString& ocr_lang,
                                const PreOcr* pre, PageTexts* text, StretchedPages* stretched, PreOcr* ocr_instead,
                                std::optional<models::Statement>* set_aside,
                                std::unique_ptr<textlayer::Document> opened) {
  PassInputs in{pdf_path, password, ocr == QLatin1String("always"), ocr == QLatin1String("never"), dpi, median,
                tesseract_cmd, ocr_lang, pre, text};
  std::unique_ptr<textlayer::Document> doc =
      opened ? std::move(opened) : textlayer::Document::open(pdf_path, password.value_or(QString()));
  PassState ps = fresh_pass(pdf_path, password, stretched, median, doc->page_count());
  if (const int claimed = doc->claimed_page_count(); claimed > ps.st.pages)
    ps.st.warnings << QStringLiteral("The PDF claims %1 pages but holds %2; only the pages it holds were read.")
                          .arg(claimed)
                          .arg(ps.st.pages);
  _ev(QStringLiteral("total"), ps.st.pages);
  HeadingRereads rereads;
  if (pre && !in.never) rereads = _reread_headings_ahead(pdf_path, password, *pre, ps.st.pages, median, stretched);
  ps.heading_rereads = rereads;
  const std::vector<int> order = page_order(in, ps.st.pages);
  note_order(ps.st, order);
  const std::optional<std::vector<Column>> table_cols = walk_pages(ps, *doc, in, {}, order);
  std::set<int> with_lines = pages_with_lines(ps.raw_rows);
  models::Statement first = _finish_pass(ps);
  in.text = nullptr;  // the walk took the pages' readings out

  const bool earlier_read =
      table_cols && read_earlier_pages(*doc, in, *table_cols, order, rereads, ps, first, with_lines);

  // A text layer that holds nothing of the table between pages that gave
  // lines, or after them while the printed closing is not reached or where
  // the layer is not text, is not the page's print: the page is read again,
  // by OCR, in its place among the others (the walk carries columns and dates
  // page to page).
  // A page whose layer the reader met damage in is read by OCR too where
  // its drawing goes on past the point the damage cut its text short.
  std::set<int> again, damaged;
  if (!in.never) {
    for (int page : _pages_to_ocr_instead(ps.seen, with_lines, closing_unreached(first))) again.insert(page - 1);
    damaged = _pages_drawn_beyond_layer(pdf_path, password, *doc, ps.damaged, again);
  }
  // So is a text layer under a page's picture that misreads it: the page is
  // read by OCR too, and the reading whose lines the balance proves (or,
  // without one, whose lines hold) better is kept, page by page.
  const std::set<int> in_doubt = in.never ? std::set<int>{} : _layer_pages_in_doubt(first, *doc);
  if (again.empty() && damaged.empty() && in_doubt.empty()) return first;
  const auto announce = [](const std::set<int>& pages, const char* why) {
    if (pages.empty()) return;
    _ev(QStringLiteral("pass"),
        QStringLiteral("Page(s) %1: %2 - reading them with OCR.").arg(pages_named(pages), QLatin1String(why)));
  };
  announce(again, "the PDF's text there holds no statement line");
  announce(damaged, "the PDF's text there is damaged");
  announce(in_doubt, "the PDF's text under the page's picture misreads it");
  again.insert(damaged.begin(), damaged.end());
  again.insert(in_doubt.begin(), in_doubt.end());

  // The pages are OCR'd as a scan's pages are (once for the whole reading: a
  // further attempt finds them in ocr_instead), then read in their places by
  // another walk. An OCR that cannot start leaves the pages as the first walk
  // read them.
  PreOcr kept;
  PreOcr& done = ocr_instead ? *ocr_instead : kept;
  std::vector<int> to_read;
  for (int pno : again)
    if (!done.count(pno)) to_read.push_back(pno);
  try {
    if (!to_read.empty())
      for (auto& [pno, result] : ocr_pages(pdf_path, to_read, dpi, OCR_PASS::DEFAULT_MEDIAN, tesseract_cmd, password,
                                           ocr_lang, {}, stretched))
        done[pno] = std::move(result);
  } catch (const std::exception& e) {
    qCDebug(extract_log, "OCR of pages whose text is not their print skipped: %s", e.what());
    return first;
  }
  // The file is let go of before the last walk's statement is made.
  const auto read_by_ocr = [&](const std::set<int>& pages, bool last) {
    PreOcr ocr_read = pre ? *pre : PreOcr{};
    for (int pno : pages) ocr_read[pno] = done.at(pno);
    PassState redo = fresh_pass(pdf_path, password, stretched, median, first.pages);
    redo.heading_rereads = rereads;
    if (earlier_read) redo.cols = table_cols;
    PassInputs redo_in = in;
    redo_in.pre = &ocr_read;
    _ev(QStringLiteral("total"), redo.st.pages);
    note_order(redo.st, order);
    walk_pages(redo, *doc, redo_in, pages, order);
    if (last) doc.reset();
    // A page whose layer is not text stays named where OCR reads no line from it either.
    for (int pno : pages) {
      const auto layer = ps.seen.find(pno + 1);
      const auto read = redo.seen.find(pno + 1);
      if (layer != ps.seen.end() && read != redo.seen.end() && !layer->second.reads_like_text)
        read->second.reads_like_text = false;
    }
    return _finish_pass(redo);
  };
  models::Statement second = read_by_ocr(again, in_doubt.empty());
  if (!in_doubt.empty()) {
    const std::set<int> better = _pages_ocr_reads_better(first, second, in_doubt);
    std::set<int> layer_kept;
    for (int pno : in_doubt)
      if (!better.count(pno)) layer_kept.insert(pno);
    if (!layer_kept.empty()) {
      for (int pno : layer_kept) again.erase(pno);
      if (again.empty()) return first;
      second = read_by_ocr(again, true);
    }
    if (!better.empty()) second.warnings << _layer_replaced_warning(better, first);
  }
  // OCR may read worse than a layer it replaces: the better-proven reading
  // is kept, and of two proving as many lines, the one with more (a layer
  // cut short by damage keeps its lines where OCR cannot read its page).
  const int first_proven = proven_lines(first), second_proven = proven_lines(second);
  const bool keep_first =
      first_proven > second_proven || (first_proven == second_proven && first.txns.size() > second.txns.size());
  models::Statement& returned = keep_first ? first : second;
  if (set_aside && !in_doubt.empty()) *set_aside = std::move(keep_first ? second : first);
  return std::move(returned);
}

}  // namespace zel::extractor
