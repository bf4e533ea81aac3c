#include "zel/extractor/words.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

#include "zel/extractor/page_content.h"

namespace zel::extractor {

namespace {

constexpr double YTOL = 2.0;
constexpr int MIN_USABLE_WORDS = 15;
constexpr double MIN_READABLE_SHARE = 0.5;
// Sound text layers hold a character no font maps in a few words at most (a
// bullet, a logo's letters); a layer whose fonts carry no Unicode map holds
// them all through its words.
constexpr int UNMAPPED_WORDS_DIVISOR = 10;
constexpr double LINE_TOLERANCE = 0.55;
constexpr double HEIGHT_WITHOUT_HEIGHTS = 8.0;

std::atomic<double> text_xtol{1.5};

std::optional<std::vector<textlayer::Edge>> listed_edges(textlayer::Document& doc, int index) {
  try {
    return doc.edges(index);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<double> listed_width(textlayer::Document& doc, int index) {
  try {
    return doc.page_size(index).first;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A word mostly of letters and digits, as a font with a Unicode map gives it.
bool readable(const QString& word) {
  const auto good = std::count_if(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); });
  return 2 * good >= word.size();
}

// Enough words, most of them control characters and symbols: the fonts carry
// no Unicode map, and the page shows text its layer does not hold.
bool garbled(const std::vector<Word>& words) {
  if (words.size() < MIN_USABLE_WORDS) return false;
  const auto good = std::count_if(words.begin(), words.end(), [](const Word& w) { return readable(w.text); });
  return double(good) < MIN_READABLE_SHARE * double(words.size());
}

// A character a font without a Unicode map leaves in the layer: the
// replacement character, a control character or a private-use code.
bool unmapped(QChar c) {
  return c == QChar::ReplacementCharacter || c.category() == QChar::Other_Control ||
         c.category() == QChar::Other_PrivateUse;
}

// Enough words, one in ten or more holding an unmapped character: the layer's
// letters are glyph numbers that mean nothing, however many of them are letters.
bool unmapped_letters(const std::vector<Word>& words) {
  if (words.size() < MIN_USABLE_WORDS) return false;
  const auto marked = std::count_if(words.begin(), words.end(), [](const Word& w) {
    return std::any_of(w.text.begin(), w.text.end(), [](QChar c) { return unmapped(c); });
  });
  return marked * UNMAPPED_WORDS_DIVISOR >= qsizetype(words.size());
}

}  // namespace

double TEXT::xtol() { return text_xtol.load(); }
void TEXT::set_xtol(double points) { text_xtol.store(points); }

std::vector<Word> _text_page_words(const textlayer::Page& page) {
  std::vector<textlayer::TextWord> words = textlayer::words(page.doc->chars(page.index), TEXT::xtol(), YTOL);
  std::vector<Word> out;
  out.reserve(words.size());
  for (textlayer::TextWord& w : words) out.push_back(Word{std::move(w.text), w.box.x0, w.box.x1, w.box.top, w.box.bottom});
  return out;
}

std::vector<int> ocr_needed_pages(const QString& pdf_path, const std::optional<QString>& password, const QString& ocr,
                                  PageTexts* text_pages) {
  std::vector<int> out;
  if (ocr == QLatin1String("never")) return out;
  auto doc = textlayer::Document::open(pdf_path, password.value_or(QString()));
  const int n = doc->page_count();
  for (int i = 0; i < n; ++i) {
    textlayer::Page page{doc.get(), i};
    if (ocr == QLatin1String("always")) {
      out.push_back(i);
    } else {
      std::optional<std::vector<Word>> words;
      try {
        words = _text_page_words(page);
      } catch (const textlayer::ReaderError&) {
        // A damaged page is left to the reading pass, which names it and reads the others.
      }
      if (words && _needs_ocr(page, *words)) out.push_back(i);
      // The reader kept the edges from the same run that gave the words.
      if (words && text_pages) (*text_pages)[i] = PageText{std::move(*words), listed_edges(*doc, i), listed_width(*doc, i)};
    }
    try {
      doc->release_page(i);
    } catch (...) {
      // Releasing is housekeeping only.
    }
  }
  return out;
}

bool _needs_ocr(const textlayer::Page& page, const std::vector<Word>& words) {
  if (_usable_text(words)) return false;
  // A layer without meaning is junk whether a picture or the fonts' own
  // outlines show the page: OCR reads what is drawn.
  if (garbled(words) || unmapped_letters(words)) return true;
  try {
    if (!page.doc->images(page.index).empty()) return true;
    // Without a picture, a page with no layer shows only what it draws
    // (text as outlines); one that draws nothing, blank or emptied by damage,
    // renders as nothing to read.
    return words.empty() && !page.doc->edges(page.index).empty();
  } catch (const textlayer::ReaderError&) {
    // The page's drawing cannot be read: the file is damaged there, and
    // drawing the page for OCR fails the same way, or slowly. The reading
    // pass names the page.
    return false;
  } catch (...) {
    return true;
  }
}

bool _usable_text(const std::vector<Word>& words) {
  if (words.size() < MIN_USABLE_WORDS || garbled(words)) return false;
  return reads_like_text(words);
}

std::vector<Line> _group_lines(const std::vector<Word>& words) {
  std::vector<Line> lines;
  if (words.empty()) return lines;
  std::vector<double> heights;
  for (const Word& w : words)
    if (w.bottom > w.top) heights.push_back(w.bottom - w.top);
  const double tol = LINE_TOLERANCE * (heights.empty() ? HEIGHT_WITHOUT_HEIGHTS : median(heights));

  std::vector<Word> sorted = words;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Word& a, const Word& b) {
    if (a.yc() != b.yc()) return a.yc() < b.yc();
    return a.x0 < b.x0;
  });
  double line_sum = 0;
  for (Word& w : sorted) {
    const double yc = w.yc();
    if (!lines.empty() && std::abs(yc - line_sum / double(lines.back().size())) <= tol) {
      lines.back().push_back(std::move(w));
      line_sum += yc;
    } else {
      lines.emplace_back().push_back(std::move(w));
      line_sum = yc;
    }
  }
  for (Line& line : lines)
    std::stable_sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
  return lines;
}

double _line_y(const Line& line) {
  double sum = 0;
  for (const Word& w : line) sum += w.yc();
  return sum / double(line.size());
}

QString _line_text(const Line& line) {
  // Every line of a page is made into text several times over: built at its
  // final size in one piece.
  if (line.empty()) return QString();
  qsizetype size = 0;
  for (const Word& w : line) size += w.text.size() + 1;
  QString text;
  text.reserve(size);
  for (const Word& w : line) {
    if (&w != &line.front()) text += QLatin1Char(' ');
    text += w.text;
  }
  return text;
}

}  // namespace zel::extractor
