// Generated statements printed again with their letters drawn as shapes, as a
// print to PDF that keeps no font makes them: no text layer, every page read
// by OCR, and every date and figure read as exactly as from the text.
#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <set>

#include "tests/support/qt_print.h"
#include "tests/support/statement_layouts.h"
#include "zel/checks/gaps.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/ocr/shape_spelling.h"
#include "zel/pdf/textlayer.h"

namespace zel::extractor {
namespace {

using fixtures::GeneratedStatement;
using fixtures::Layout;

// Why the statements cannot be made and read here; none when they can.
std::optional<std::string> missing_tool() {
  for (const char* tool : {"gs", "tesseract"})
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
      return std::string(tool) + " is not on the search path (Ghostscript makes the letters shapes, Tesseract reads them)";
  return std::nullopt;
}

// The PDF at `from` printed again to `to` by Ghostscript, its letters drawn as filled outlines.
void draw_letters_as_shapes(const QString& from, const QString& to) {
  QProcess gs;
  gs.start(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-o"), to, QStringLiteral("-sDEVICE=pdfwrite"),
                                  QStringLiteral("-dNoOutputFonts"), from});
  ASSERT_TRUE(gs.waitForFinished(-1));
  ASSERT_EQ(gs.exitCode(), 0) << gs.readAllStandardError().toStdString();
}

QString figures(const QDate& date, const Decimal& debit, const Decimal& credit, const std::optional<Decimal>& balance) {
  return QStringLiteral("%1 | %2 | %3 | %4")
      .arg(date.toString(Qt::ISODate), debit.to_string(), credit.to_string(),
           balance ? balance->to_string() : QStringLiteral("-"));
}

// The generated statement's pages printed, then printed again with their
// letters drawn as shapes, and read.
models::Statement read_drawn(const GeneratedStatement& gen) {
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("text.pdf"));
  const QString drawn = dir.filePath(QStringLiteral("drawn.pdf"));
  fixtures::write_text_pdf(text, gen.pages);
  draw_letters_as_shapes(text, drawn);
  return extract(drawn);
}

// Every line read with the date and figures printed, none in review.
void expect_read_as_printed(const models::Statement& st, const GeneratedStatement& gen) {
  SCOPED_TRACE("warnings: " + st.warnings.join(QStringLiteral("\n")).toStdString());
  EXPECT_EQ(int(st.ocr_pages.size()), st.pages);
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  for (std::size_t i = 0; i < gen.truth.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    const fixtures::TrueLine& truth = gen.truth[i];
    EXPECT_EQ(figures(t.date, t.debit, t.credit, t.balance), figures(truth.date, truth.debit, truth.credit, truth.balance))
        << "line " << i + 1;
    EXPECT_NE(t.status, QStringLiteral("review"))
        << "line " << i + 1 << ": " << t.issues->join(QStringLiteral("; ")).toStdString();
  }
  EXPECT_EQ(st.closing_balance, gen.truth.back().balance);
}

class DrawnLayouts : public testing::TestWithParam<Layout> {};

TEST_P(DrawnLayouts, ReadEveryDateAndFigureAsPrintedWithNoLineInReview) {
  if (const auto why = missing_tool()) GTEST_SKIP() << *why;
  Layout layout = GetParam();
  layout.lines = 16;
  const GeneratedStatement gen = fixtures::make_statement(layout, 11);
  SCOPED_TRACE(layout.name.toStdString());
  expect_read_as_printed(read_drawn(gen), gen);
}

INSTANTIATE_TEST_SUITE_P(BankPrints, DrawnLayouts, testing::ValuesIn(fixtures::bank_layouts()),
                         [](const testing::TestParamInfo<Layout>& info) { return std::to_string(info.index); });
// A serial column headed "#": OCR alone keeps no word without a letter or digit.
std::vector<Layout> hash_serial_layouts() {
  std::vector<Layout> out;
  for (const Layout& layout : fixtures::misread_layouts())
    if (layout.serial_heading == QLatin1String("#")) out.push_back(layout);
  return out;
}

INSTANTIATE_TEST_SUITE_P(HashSerial, DrawnLayouts, testing::ValuesIn(hash_serial_layouts()),
                         [](const testing::TestParamInfo<Layout>& info) { return std::to_string(info.index); });

// The first bank's print with one thing printed otherwise.
std::vector<Layout> first_print_otherwise() {
  const Layout first = fixtures::bank_layouts().front();
  // Amounts below a rupee printed without their zero (".83"): the point is the figure's own.
  Layout paise = first;
  paise.name = QStringLiteral("split columns, amounts below a rupee without their zero");
  paise.paise_lines = true;
  // Whole rupees printed bare: a dated line's "12" under "2010" is its own
  // amount, not the rest of a figure whose point was lost.
  Layout whole = first;
  whole.name = QStringLiteral("split columns, whole rupees printed without paise");
  whole.whole_rupee_lines = true;
  // Narrations of two lines printed half a line above and below their date's
  // line: a block of even lines runs the three together.
  Layout straddled = first;
  straddled.name = QStringLiteral("split columns, narrations over and under the date line");
  straddled.wrap = 2;
  straddled.straddled = true;
  // The balance straddles the date line too, its figure over it and its
  // side under it: read as lines across the page, the figure and the side
  // run into the lines of the narration and the date.
  Layout straddled_balance = straddled;
  straddled_balance.name = QStringLiteral("split columns, narrations and balances over and under the date line");
  straddled_balance.balance_side = true;
  straddled_balance.centred_balance = true;
  straddled_balance.ruled = true;
  return {paise, whole, straddled, straddled_balance};
}

INSTANTIATE_TEST_SUITE_P(FirstPrintOtherwise, DrawnLayouts, testing::ValuesIn(first_print_otherwise()),
                         [](const testing::TestParamInfo<Layout>& info) { return std::to_string(info.index); });

// The first bank's print of sixteen lines, some of whole rupees printed bare.
Layout whole_rupee_layout() {
  Layout layout = fixtures::bank_layouts().front();
  layout.whole_rupee_lines = true;
  layout.lines = 16;
  return layout;
}

// The figures of a date printed as the letters OCR takes them for ("OS/O3"
// for "05/03"), where each digit of its day has such a letter.
QString in_letters(const QString& date) {
  QString out = date;
  for (qsizetype k = 0; k < out.size() && out[k].isDigit(); ++k) {
    switch (out[k].unicode()) {
      case u'0': out[k] = u'O'; break;
      case u'1': out[k] = u'I'; break;
      case u'2': out[k] = u'Z'; break;
      case u'5': out[k] = u'S'; break;
      case u'8': out[k] = u'B'; break;
      default: return {};
    }
  }
  return out;
}

// Whole rupees printed bare, a day's date read as letters: each of its lines
// is still a line of its own, with its own amount and balance, not the
// wrapped narration of the line above (two lines' figures then lost in one).
TEST(DrawnDates, ALineWhoseDayOcrReadsAsLettersIsReadAsItsOwnLine) {
  if (const auto why = missing_tool()) GTEST_SKIP() << *why;
  const Layout layout = whole_rupee_layout();
  GeneratedStatement gen = fixtures::make_statement(layout, 11);
  // A line of whole rupees past the first whose day has letters for its digits.
  QString printed, lettered;
  for (std::size_t i = 1; i < gen.truth.size() && lettered.isEmpty(); ++i) {
    const fixtures::TrueLine& t = gen.truth[i];
    const bool whole = (t.debit + t.credit).fixed(2).endsWith(QLatin1String(".00"));
    printed = t.date.toString(layout.date_format);
    if (whole && t.date != gen.truth[i - 1].date) lettered = in_letters(printed);
  }
  ASSERT_FALSE(lettered.isEmpty());
  for (fixtures::Page& page : gen.pages)
    for (fixtures::Text& text : page.texts)
      if (text.text == printed) text.text = lettered;
  expect_read_as_printed(read_drawn(gen), gen);
}

// A pale watermark over the whole page: a wide band of light grey across it.
QImage watermark() {
  QImage picture(300, 424, QImage::Format_Grayscale8);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(226, 226, 226));
  painter.drawPolygon(QPolygonF({QPointF(40, 424), QPointF(150, 60), QPointF(260, 424), QPointF(200, 424),
                                 QPointF(150, 220), QPointF(100, 424)}));
  return picture;
}

// Letters drawn as shapes over a pale picture that covers the page are still
// all it prints: the page is read as drawn (its blank cells blank, whole
// rupees a line's own), not as a scan of the picture.
TEST(DrawnOverAPicture, APageWhoseLettersAreDrawnOverAPaleWatermarkIsReadAsDrawn) {
  if (const auto why = missing_tool()) GTEST_SKIP() << *why;
  const Layout layout = whole_rupee_layout();
  GeneratedStatement gen = fixtures::make_statement(layout, 11);
  for (fixtures::Page& page : gen.pages) page.picture = watermark();
  const models::Statement st = read_drawn(gen);
  EXPECT_EQ(int(st.vector_pages.size()), st.pages);
  expect_read_as_printed(st, gen);
}

// A letterhead over the whole page: a dark band above the table holding the
// bank's logo, and a dark band at its foot, the paper blank between them.
QImage letterhead() {
  QImage picture(300, 424, QImage::Format_Grayscale8);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  const QColor ink(20, 20, 70);
  painter.fillRect(QRect(0, 0, 300, 12), ink);
  painter.fillRect(QRect(16, 3, 50, 6), Qt::white);
  painter.fillRect(QRect(0, 408, 300, 16), ink);
  return picture;
}

// The same letterhead with print under every line of the table as well, as a
// scanned page laying its own print where the letters stand.
QImage scan_under_the_letters() {
  QImage picture = letterhead();
  QPainter painter(&picture);
  for (int y = 50; y < 390; y += 11) painter.fillRect(QRect(20, y, 260, 4), QColor(60, 60, 60));
  return picture;
}

// Letters drawn as shapes over a letterhead are all the page prints where
// they stand: the page is read as drawn, its heading and lines as printed.
// Over a picture that prints where they stand too, the page is a scan.
TEST(DrawnOverAPicture, APageWhoseLettersAreDrawnOverALetterheadIsReadAsDrawn) {
  if (const auto why = missing_tool()) GTEST_SKIP() << *why;
  const Layout layout = whole_rupee_layout();
  GeneratedStatement gen = fixtures::make_statement(layout, 11);
  for (fixtures::Page& page : gen.pages) page.picture = letterhead();
  const models::Statement st = read_drawn(gen);
  EXPECT_EQ(int(st.vector_pages.size()), st.pages);
  expect_read_as_printed(st, gen);

  for (fixtures::Page& page : gen.pages) page.picture = scan_under_the_letters();
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("text.pdf")), drawn = dir.filePath(QStringLiteral("drawn.pdf"));
  fixtures::write_text_pdf(text, gen.pages);
  draw_letters_as_shapes(text, drawn);
  auto doc = textlayer::Document::open(drawn);
  for (int page = 0; page < doc->page_count(); ++page) EXPECT_FALSE(_drawn_as_shapes(*doc, page)) << "page " << page;

}

// One amount column without a side, the date printed on the first of its
// day's lines only, every amount's paise printed in smaller type beside its
// rupees, and on some lines a point OCR loses ("3,665.15" read 366515). Each
// such line is still a line of its own, not the wrapped narration of the
// line above; its amount is told by the balances, the deposit after one too.
GeneratedStatement small_paise_statement() {
  constexpr double SIZE = 9, PAISE_SIZE = 6.5, LOST_POINT_SIZE = 1.5, ADVANCE = 0.602, STEP = 22;
  constexpr double DATE = 40, NARRATION = 130, AMOUNT_RIGHT = 430, BALANCE_RIGHT = 560;
  const auto mono_right = [&](fixtures::Page& page, const QString& text, double right, double y, double size) {
    page.texts.push_back({text, right - double(text.size()) * ADVANCE * size, y, size, true});
  };
  GeneratedStatement gen;
  fixtures::Page page;
  page.texts.push_back({QStringLiteral("Date"), DATE, 110, SIZE});
  page.texts.push_back({QStringLiteral("Transaction Details"), NARRATION, 110, SIZE});
  mono_right(page, QStringLiteral("Amount"), AMOUNT_RIGHT, 110, SIZE);
  mono_right(page, QStringLiteral("Balance"), BALANCE_RIGHT, 110, SIZE);
  // Paise amounts, a deposit negative; three days of four lines.
  const std::vector<long long> amounts = {-69768, -2880,  -366515, -15137, -178099, -7354,
                                          -216239, -8930, -2316637, -95676, 10000000, -13215};
  // Lines whose point is drawn too small for OCR: one under a withdrawal, one over a deposit.
  const std::set<std::size_t> lost_points = {2, 9};
  long long balance = 7866877;
  double y = 140;
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    const QDate date(2025, 5, 3 + int(i / 4));
    balance += amounts[i];
    if (i % 4 == 0) page.texts.push_back({date.toString(QStringLiteral("dd/MM/yyyy")), DATE, y, SIZE});
    page.texts.push_back({QStringLiteral("POS/5123%1/MERCHANT").arg(1000 + i), NARRATION, y, SIZE});
    const QString money = fixtures::money(std::llabs(amounts[i]));
    const QString paise = money.right(2);
    const double paise_left = AMOUNT_RIGHT - double(paise.size()) * ADVANCE * PAISE_SIZE;
    mono_right(page, paise, AMOUNT_RIGHT, y, PAISE_SIZE);
    const double point = lost_points.count(i) ? LOST_POINT_SIZE : PAISE_SIZE;
    mono_right(page, QStringLiteral("."), paise_left, y, point);
    mono_right(page, money.chopped(3), paise_left - ADVANCE * point, y, SIZE);
    mono_right(page, fixtures::money(balance), BALANCE_RIGHT, y, SIZE);
    const Decimal amount = fixtures::rupees(std::llabs(amounts[i]));
    gen.truth.push_back({date, {}, {}, amounts[i] < 0 ? amount : Decimal(), amounts[i] > 0 ? amount : Decimal(),
                         fixtures::rupees(balance)});
    y += STEP;
  }
  gen.pages.push_back(page);
  return gen;
}

TEST(DrawnSmallPaise, ALineWhoseAmountLostItsSmallPointIsReadAsItsOwnLine) {
  if (const auto why = missing_tool()) GTEST_SKIP() << *why;
  const GeneratedStatement gen = small_paise_statement();
  const models::Statement st = read_drawn(gen);
  SCOPED_TRACE("warnings: " + st.warnings.join(QStringLiteral("\n")).toStdString());
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  for (std::size_t i = 0; i < gen.truth.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    const fixtures::TrueLine& truth = gen.truth[i];
    EXPECT_EQ(figures(t.date, t.debit, t.credit, t.balance), figures(truth.date, truth.debit, truth.credit, truth.balance))
        << "line " << i + 1 << ": " << t.note->toStdString();
  }
  EXPECT_EQ(st.closing_balance, gen.truth.back().balance);
}

// A row the file lost (as a word processor's re-save loses one): its
// placeholder is in review, while the line after it, which the balances prove
// only together with the placeholder, has its amount proven by its drawn
// digits, the same shapes as those of the figures the balances prove.
TEST(DrawnGap, TheLineAfterALostRowIsProvenByTheShapesOfItsDigits) {
  if (const auto why = missing_tool()) GTEST_SKIP() << *why;
  Layout layout = fixtures::bank_layouts().front();
  layout.lines = 16;
  GeneratedStatement gen = fixtures::make_statement(layout, 11);
  const std::size_t lost = 5;
  const QString balance = fixtures::money(gen.truth[lost].balance.to_string().remove(u'.').toLongLong());
  bool erased = false;
  for (fixtures::Page& page : gen.pages) {
    const auto at = std::find_if(page.texts.begin(), page.texts.end(),
                                 [&](const fixtures::Text& t) { return t.text == balance; });
    if (at == page.texts.end()) continue;
    const double baseline = at->baseline;
    std::erase_if(page.texts, [&](const fixtures::Text& t) { return t.baseline == baseline; });
    erased = true;
    break;
  }
  ASSERT_TRUE(erased) << balance.toStdString();
  models::Statement st = read_drawn(gen);
  ASSERT_EQ(gaps::insert_gaps(st).size(), 1u) << st.warnings.join(u'\n').toStdString();
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  const models::StatementTxn& gap = *st.txns[lost];
  const models::StatementTxn& after = *st.txns[lost + 1];
  EXPECT_EQ(gap.origin, QStringLiteral("gap"));
  EXPECT_EQ(gap.status, QStringLiteral("review"));
  const fixtures::TrueLine& truth = gen.truth[lost + 1];
  EXPECT_EQ(figures(after.date, after.debit, after.credit, after.balance),
            figures(truth.date, truth.debit, truth.credit, truth.balance));
  EXPECT_EQ(after.status, QStringLiteral("ok")) << after.issues->join(QStringLiteral("; ")).toStdString();
}

// Print twice the size of the table's, drawn over one cell of a line so that
// its letters reach into the figure's: a browser's page header over the top
// line's balance, a stamp over an amount.
struct Overprint {
  const char* name;
  std::size_t page;
  bool balance;  // a balance drawn over, else an amount
  bool topmost;  // the page's topmost such figure, else the one in the page's middle
  const char* print;
};

class DrawnOverprint : public testing::TestWithParam<Overprint> {};

// The figure is still read, and the balances around it prove it.
TEST_P(DrawnOverprint, AFigureLargerPrintIsDrawnOverIsReadAndProven) {
  if (const auto why = missing_tool()) GTEST_SKIP() << *why;
  const Overprint& over = GetParam();
  Layout layout = fixtures::bank_layouts().front();
  layout.lines = 16;
  GeneratedStatement gen = fixtures::make_statement(layout, 11);
  ASSERT_LT(over.page, gen.pages.size());
  fixtures::Page& page = gen.pages[over.page];
  const auto text = [](const Decimal& d) { return fixtures::money(d.to_string().remove(u'.').toLongLong()); };
  std::set<QString> printed;
  for (const fixtures::TrueLine& line : gen.truth)
    printed.insert(text(over.balance ? line.balance : line.debit + line.credit));
  std::vector<fixtures::Text> figures;
  for (const fixtures::Text& t : page.texts)
    if (printed.count(t.text)) figures.push_back(t);
  ASSERT_FALSE(figures.empty());
  std::sort(figures.begin(), figures.end(), [](const auto& a, const auto& b) { return a.baseline < b.baseline; });
  const fixtures::Text figure = over.topmost ? figures.front() : figures[figures.size() / 2];
  // The print's letters are about half as wide as it is high; it ends where the figure does.
  constexpr double MONO_ADVANCE = 0.602, SIZE = 18, ADVANCE = 0.52;
  const QString print = QString::fromLatin1(over.print);
  const double figure_right = figure.x + double(figure.text.size()) * MONO_ADVANCE * figure.size;
  page.texts.push_back({print, figure_right - double(print.size()) * ADVANCE * SIZE, figure.baseline - 3, SIZE});
  expect_read_as_printed(read_drawn(gen), gen);
}

INSTANTIATE_TEST_SUITE_P(OverACell, DrawnOverprint,
                         testing::Values(Overprint{"page_number_over_the_top_balance", 1, true, true, "2 of 2"},
                                         Overprint{"stamp_over_an_amount", 0, false, false, "PAID"}),
                         [](const testing::TestParamInfo<Overprint>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel::extractor
