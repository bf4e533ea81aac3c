#include "zel/extractor/pass/ocr_needed.h"

#include <algorithm>
#include <exception>

#include "zel/extractor/images/page_images.h"
#include "zel/extractor/ocr/shape_spelling.h"
#include "zel/extractor/pass/layer_judge.h"
#include "zel/extractor/pass/page_content.h"

namespace zel::extractor {

namespace {

constexpr int MIN_USABLE_WORDS = 15;
constexpr double MIN_READABLE_SHARE = 0.5;
// Sound text layers hold a character no font maps in a few words at most (a
// bullet, a logo's letters); a layer whose fonts carry no Unicode map holds
// them all through its words.
constexpr int UNMAPPED_WORDS_DIVISOR = 10;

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

std::optional<QString> listed_damage(textlayer::Document& doc, int index) {
  try {
    return doc.damage(index);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A straight piece that runs neither level nor upright, by more than this in
// each direction (points): a rule drawn a rounding off the level is none.
constexpr double SLANT = 1.0;

bool slanted(const textlayer::Edge& e) {
  return e.box.x1 - e.box.x0 > SLANT && e.box.bottom - e.box.top > SLANT;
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

// Tells the reading what it asks of a page OCR reads, while the page's run is kept.
void tell_ocr_page(textlayer::Document& doc, int index, StretchedPages& stretched) {
  try {
    stretched.picture_share(index, [&] { return _picture_share(doc, index); });
    _drawn_as_shapes(doc, index, &stretched);
  } catch (const std::exception&) {
    // Left to be told where it is asked.
  }
}

}  // namespace

std::vector<int> ocr_needed_pages(const QString& pdf_path, const std::optional<QString>& password, const QString& ocr,
                                  PageTexts* text_pages, std::unique_ptr<textlayer::Document>* opened,
                                  StretchedPages* stretched) {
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
      const bool needs = words && _needs_ocr(page, *words);
      if (needs) out.push_back(i);
      if (needs && stretched) tell_ocr_page(*doc, i, *stretched);
      // The reader kept the edges from the same run that gave the words.
      if (words && text_pages)
        (*text_pages)[i] = PageText{std::move(*words), listed_edges(*doc, i), listed_width(*doc, i),
                                    listed_damage(*doc, i), needs};
    }
    try {
      doc->release_page(i);
    } catch (...) {
      // Releasing is housekeeping only.
    }
  }
  if (opened) *opened = std::move(doc);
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
    // renders as nothing to read, and so does one that draws rules alone:
    // letters drawn as outlines leave letter-sized shapes, and letters
    // stroked leave slanted strokes, where rules run level or upright.
    if (!words.empty()) return false;
    const std::vector<textlayer::Edge> edges = page.doc->edges(page.index);
    if (edges.empty()) return false;
    return std::any_of(edges.begin(), edges.end(), slanted) || page.doc->letter_count(page.index) > 0;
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

}  // namespace zel::extractor
