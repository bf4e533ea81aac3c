#include "zel/pdf/textlayer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <future>

#include "tests/support/hostile_pdfs.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/reading_faults.h"
#include "tests/support/statement_layouts.h"

using namespace zel::textlayer;

namespace {

class TextLayer : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(TextLayer, CharacterBoxesHangFromTheDescender) {
  fixtures::Page page;
  page.texts.push_back({QStringLiteral("Opening Balance"), 100, 200, 10});
  fixtures::write_text_pdf(path("a.pdf"), {page});
  auto doc = Document::open(path("a.pdf"));
  ASSERT_EQ(doc->page_count(), 1);
  const auto size = doc->page_size(0);
  EXPECT_NEAR(size.first, 595, 0.01);
  EXPECT_NEAR(size.second, 842, 0.01);
  const auto words = zel::textlayer::words(doc->chars(0), 1.5, 2);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "Opening");
  EXPECT_EQ(words[1].text, "Balance");
  // DejaVu Sans descender is 0.236 em: the box is size tall and reaches below the baseline.
  EXPECT_NEAR(words[0].box.bottom, 200 + 2.36, 0.05);
  EXPECT_NEAR(words[0].box.top, 200 + 2.36 - 10, 0.05);
  EXPECT_NEAR(words[0].box.x0, 100, 1.0);
  EXPECT_LT(words[0].box.x1, words[1].box.x0);
}

TEST_F(TextLayer, EdgesOfLinesRectanglesAndImages) {
  fixtures::Page page = fixtures::statement_page(0, 5, /*ruled=*/true);
  fixtures::write_text_pdf(path("r.pdf"), {page});
  auto doc = Document::open(path("r.pdf"));
  const auto edges = doc->edges(0);
  int vertical = 0, horizontal = 0;
  for (const Edge& e : edges) {
    if (e.orientation == 'v') vertical++;
    if (e.orientation == 'h') horizontal++;
  }
  EXPECT_EQ(vertical, 6);
  EXPECT_EQ(horizontal, 2);
  EXPECT_TRUE(doc->images(0).empty());

  fixtures::Page boxed;
  boxed.rects.push_back(QRectF(50, 60, 200, 30));
  boxed.lines.push_back(QLineF(10, 10, 40, 40));
  fixtures::write_text_pdf(path("b.pdf"), {boxed});
  auto box_doc = Document::open(path("b.pdf"));
  std::vector<Edge> sides = box_doc->edges(0);
  ASSERT_EQ(sides.size(), 5u);
  int h = 0, v = 0;
  for (const Edge& e : sides) {
    if (e.box.x0 >= 49) {
      (e.orientation == 'h' ? h : v)++;
      EXPECT_TRUE(e.box.x0 >= 49.9 && e.box.x1 <= 250.1 && e.box.top >= 59.9 && e.box.bottom <= 90.1);
    } else {
      EXPECT_EQ(e.orientation, 'v') << "a slanted lone line counts as vertical";
    }
  }
  EXPECT_EQ(h, 2);
  EXPECT_EQ(v, 2);

  fixtures::write_scanned_pdf(path("s.pdf"), {fixtures::statement_page(0, 3)});
  auto scan = Document::open(path("s.pdf"));
  const auto images = scan->images(0);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NEAR(images[0].x1 - images[0].x0, 595, 0.5);
  EXPECT_NEAR(images[0].bottom - images[0].top, 842, 0.5);
  EXPECT_TRUE(scan->chars(0).empty());
  EXPECT_TRUE(scan->pale_images(0).empty()) << "a scan's print is dark";

  // A watermark in light grey under the print is pale; a tint it darkens past a quarter of black is not.
  for (const auto& [grey, pale] : std::vector<std::pair<int, bool>>{{230, true}, {200, true}, {150, false}}) {
    fixtures::Page marked = fixtures::statement_page(0, 3);
    marked.picture = QImage(60, 80, QImage::Format_Grayscale8);
    marked.picture.fill(Qt::white);
    for (int y = 20; y < 60; ++y)
      for (int x = 10; x < 50; ++x) marked.picture.setPixel(x, y, qRgb(grey, grey, grey));
    fixtures::write_text_pdf(path("w.pdf"), {marked});
    auto doc_marked = Document::open(path("w.pdf"));
    ASSERT_EQ(doc_marked->images(0).size(), 1u);
    EXPECT_EQ(doc_marked->pale_images(0).size(), pale ? 1u : 0u) << "grey " << grey;
  }
}

TEST_F(TextLayer, PasswordsAndBrokenFiles) {
  fixtures::write_statement_pdf(path("plain.pdf"), 2, 5);
  fixtures::write_encrypted_copy(path("plain.pdf"), path("locked.pdf"), QStringLiteral("s3cret"));
  EXPECT_THROW(Document::open(path("locked.pdf")), PasswordError);
  EXPECT_THROW(Document::open(path("locked.pdf"), QStringLiteral("wrong")), PasswordError);
  auto doc = Document::open(path("locked.pdf"), QStringLiteral("s3cret"));
  EXPECT_EQ(doc->page_count(), 2);
  EXPECT_FALSE(doc->chars(1).empty());
  EXPECT_THROW(doc->chars(2), ReaderError);
  EXPECT_THROW(doc->chars(-1), ReaderError);

  EXPECT_THROW(Document::open(path("missing.pdf")), ReaderError);
  QFile junk(path("junk.pdf"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is not a PDF at all");
  junk.close();
  EXPECT_THROW(Document::open(path("junk.pdf")), ReaderError);
}

// A page tree's count is the file's word only: the pages counted are the ones
// its tree holds, and a tree that holds itself is refused, never followed, as
// is one with a node that cannot be read, where a lenient engine reads a circle.
TEST_F(TextLayer, PagesAreTheOnesTheTreeHoldsWhateverItClaims) {
  struct Case {
    const char* name;
    QByteArray bytes;
    int pages;    // -1: refused
    int claimed;
    QString fault = PAGE_TREE_HOLDS_ITSELF;  // why it is refused
  };
  const Case cases[] = {
      {"claims_all_it_can", test_support::one_page_claiming(2147483647), 1, 2147483647},
      {"claims_ten", test_support::one_page_claiming(10), 1, 10},
      {"claims_what_it_holds", test_support::one_page_claiming(1), 1, 1},
      {"claims_none", test_support::one_page_claiming(0), 0, 0},
      {"holds_itself_first", test_support::page_tree_holding_itself(true), -1, 0},
      {"holds_itself_after_its_page", test_support::page_tree_holding_itself(false), -1, 0},
      {"holds_itself_through_a_damaged_node", test_support::page_tree_through_damage(false), -1, 0,
       PAGE_TREE_UNREADABLE},
      {"holds_itself_through_a_damaged_catalogue", test_support::page_tree_through_damage(true), -1, 0,
       PAGE_TREE_UNREADABLE},
      {"holds_itself_where_a_repair_finds_no_circle", test_support::page_tree_through_repair(), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(c.name);
    test_support::write_bytes(file, c.bytes);
    EXPECT_EQ(page_tree_fault(file), c.pages < 0 ? c.fault : QString());
    if (c.pages < 0) {
      try {
        Document::open(file);
        ADD_FAILURE() << "a tree that cannot be followed opened";
      } catch (const ReaderError& e) {
        EXPECT_TRUE(e.message().contains(c.fault)) << e.message().toStdString();
      }
      continue;
    }
    auto doc = Document::open(file);
    EXPECT_EQ(doc->page_count(), c.pages);
    EXPECT_EQ(doc->claimed_page_count(), c.claimed);
    if (c.pages > 0) EXPECT_FALSE(doc->chars(0).empty());
  }
  fixtures::write_statement_pdf(path("sound.pdf"), 3, 5);
  EXPECT_EQ(page_tree_fault(path("sound.pdf")), QString());
  EXPECT_EQ(page_tree_fault(path("absent.pdf")), QString());
  EXPECT_EQ(Document::open(path("sound.pdf"))->page_count(), 3);
}

// The run that reads a page's text counts its letter-sized shapes as its
// own run of them would find them, and keeps its pictures for telling their
// tones, asked before or after what that run reads.
TEST_F(TextLayer, TheOneRunCountsLettersAndKeepsPictures) {
  fixtures::write_vector_text_pdf(path("drawn.pdf"), fixtures::statement_page(0, 5));
  fixtures::write_statement_pdf(path("text.pdf"), 1, 5);
  fixtures::write_scanned_pdf(path("scan.pdf"), {fixtures::statement_page(0, 3)});
  fixtures::Page marked = fixtures::statement_page(0, 3);
  marked.picture = QImage(60, 80, QImage::Format_Grayscale8);
  marked.picture.fill(QColor(220, 220, 220));
  fixtures::write_text_pdf(path("marked.pdf"), {marked});
  for (const auto& [name, drawn, pale] : std::vector<std::tuple<const char*, bool, std::size_t>>{
           {"drawn.pdf", true, 0}, {"text.pdf", false, 0}, {"scan.pdf", false, 0}, {"marked.pdf", false, 1}}) {
    SCOPED_TRACE(name);
    for (const bool counted_first : {true, false}) {
      auto doc = Document::open(path(name));
      std::size_t counted = 0;
      if (counted_first) counted = doc->letter_count(0);
      const std::vector<Box> pale_pictures = doc->pale_images(0);
      (void)doc->chars(0);
      if (!counted_first) counted = doc->letter_count(0);
      EXPECT_EQ(counted, doc->shapes(0).size());
      EXPECT_EQ(counted > 20, drawn) << counted;
      EXPECT_EQ(pale_pictures.size(), pale);
      doc->release_page(0);
      EXPECT_EQ(doc->letter_count(0), counted) << "read again once released";
    }
  }
}

TEST_F(TextLayer, ReleasedPagesReadAgain) {
  fixtures::write_statement_pdf(path("p.pdf"), 1, 3);
  auto doc = Document::open(path("p.pdf"));
  const auto first = doc->chars(0);
  doc->release_page(0);
  doc->release_page(0);
  const auto again = doc->chars(0);
  ASSERT_EQ(first.size(), again.size());
  EXPECT_EQ(first.front().box, again.front().box);
}

// What a page of forms nested deeper than the reader follows cannot give is
// not tried again, by the same document, once the page is released; the
// pages beside it are not taken for it.
TEST_F(TextLayer, APageThatFailedFailsAlikeOnceReleased) {
  fixtures::Layout layout;
  layout.pages = 2;
  layout.lines = 20;
  fixtures::write_pdf_with_damaged_page(path("nested.pdf"), fixtures::make_statement(layout).pages, 0);
  auto doc = Document::open(path("nested.pdf"));
  const auto error_of = [&](auto ask) -> QString {
    try {
      ask();
    } catch (const ReaderError& e) {
      return e.message();
    }
    return {};
  };
  const auto images = [&] { doc->images(0); };
  const auto edges = [&] { doc->edges(0); };
  const QString images_error = error_of(images), edges_error = error_of(edges);
  ASSERT_FALSE(images_error.isEmpty());
  ASSERT_FALSE(edges_error.isEmpty());
  doc->release_page(0);
  EXPECT_EQ(error_of(images), images_error);
  EXPECT_EQ(error_of(edges), edges_error);
  EXPECT_FALSE(doc->chars(1).empty());
  EXPECT_NO_THROW(doc->images(1));
}

TEST_F(TextLayer, OneDocumentPerThread) {
  fixtures::write_statement_pdf(path("st.pdf"), 6, 20);
  auto count = [&] {
    auto doc = Document::open(path("st.pdf"));
    size_t n = 0;
    for (int i = 0; i < doc->page_count(); ++i)
      n += zel::textlayer::words(doc->chars(i), 1.5, 2).size() + doc->edges(i).size();
    return n;
  };
  const size_t expected = count();
  std::vector<std::future<size_t>> runs;
  for (int t = 0; t < 4; ++t) runs.push_back(std::async(std::launch::async, count));
  for (auto& r : runs) EXPECT_EQ(r.get(), expected);
}

TEST(TextLayerWords, BlanksSplitAndGapsUseTheTolerance) {
  auto c = [](char32_t code, double x0, double x1, double top = 10) { return Char{code, Box{x0, x1, top, top + 10}}; };
  // "ab" then a 2-point gap then "c", a tab, "d" on a line 1.5 points lower.
  const std::vector<Char> chars = {c('a', 0, 5),    c('b', 5, 10),        c('c', 12, 17),
                                   c('\t', 17, 20), c('d', 20, 25, 11.5), c('e', 0, 5, 30)};
  auto texts = [](const std::vector<TextWord>& ws) {
    QStringList out;
    for (const auto& w : ws) out << w.text;
    return out.join(QLatin1Char(','));
  };
  EXPECT_EQ(texts(words(chars, 1.5, 2)), "ab,c,d,e");
  EXPECT_EQ(texts(words(chars, 3.5, 2)), "abc,d,e");
  EXPECT_EQ(texts(words(chars, 3.5, 1)), "abc,d,e");
  const auto ws = words(chars, 3.5, 2);
  EXPECT_EQ(ws[0].box, (Box{0, 17, 10, 20}));
}

// A word processor's PDF may hold zero-width characters, soft hyphens and
// byte-order marks in its text: drawn as nothing, they are part of no word and
// end none, wherever they stand.
TEST(TextLayerWords, InvisibleFormatCharactersAreNoPartOfAWord) {
  auto c = [](char32_t code, double x0, double x1) { return Char{code, Box{x0, x1, 10, 20}}; };
  const std::vector<Char> chars = {c(0x200B, 0, 0),  c('1', 0, 5),   c(0xFEFF, 5, 5),  c('2', 5, 10),
                                   c(0x00AD, 10, 10), c('3', 10, 15), c(0x200B, 15, 15), c(' ', 15, 22),
                                   c(0x2060, 22, 22), c('C', 22, 27), c('r', 27, 31),   c(0x202E, 31, 31)};
  QStringList texts;
  for (const auto& w : words(chars, 1.5, 2)) texts << w.text;
  EXPECT_EQ(texts, (QStringList{"123", "Cr"}));
  EXPECT_EQ(words(chars, 1.5, 2).front().box, (Box{0, 15, 10, 20}));
}

TEST(TextLayerWords, AGlyphDrawnTwiceOverItselfCountsOnce) {
  auto c = [](char32_t code, double x0) { return Char{code, Box{x0, x0 + 5, 10, 20}}; };
  auto text = [](const std::vector<Char>& chars) {
    QStringList out;
    for (const auto& w : words(chars, 1.5, 2)) out << w.text;
    return out.join(QLatin1Char(','));
  };
  // Bold faked by drawing the word again 0.4 points to the right, in the content's order.
  EXPECT_EQ(text({c('a', 0), c('l', 5), c('l', 10), c('a', 0.4), c('l', 5.4), c('l', 10.4)}), "all");
  // A glyph drawn three times, each copy a little further.
  EXPECT_EQ(text({c('0', 0), c('0', 0.3), c('0', 0.6), c('7', 5)}), "07");
  // Equal letters side by side, slightly kerned, stay two; so does another letter over the first.
  EXPECT_EQ(text({c('o', 0), c('o', 4.5)}), "oo");
  EXPECT_EQ(text({c('i', 0), c('l', 0.4)}), "il");
}

}  // namespace
