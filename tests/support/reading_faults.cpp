/*
 * Makes statement PDFs whose text layer disagrees with the visible print, or whose bytes are
 * damaged. Some functions alter pages or statements in memory, such as misread rows or respaced
 * figures; the writers turn pages into files. Where a layer is to be hidden, its text is drawn
 * first and a picture or white boxes go over it, so extraction and the eye find different words.
 * The byte-level writers start from a complete file and overwrite ranges in place, keeping every
 * length so that the cross-reference table stays right.
 */
#include "tests/support/reading_faults.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "tests/support/layout_drawing.h"
#include "tests/support/raw_pdf.h"

namespace fixtures {

namespace {

constexpr double SCAN_DPI = 300;

// Characters to the codes a font's glyphs carry in the layer, kept across the
// pages as one font's would be: the n-th character met gets `code(n)`.
class GlyphCodes {
 public:
  explicit GlyphCodes(QChar (*code)(int n)) : code_(code) {}

  // Spaces pass through, so word gaps survive. A new character takes the next code and keeps it;
  // the map's size is read before the insertion, so numbering starts at 0. With glyph_number,
  // "ABA" becomes the characters 0x21, 0x22, 0x21.
  QString of(const QString& text) {
    QString out;
    for (QChar c : text) {
      if (c.isSpace()) {
        out += c;
        continue;
      }
      auto it = codes_.find(c);
      if (it == codes_.end()) it = codes_.insert(c, code_(int(codes_.size())));
      out += *it;
    }
    return out;
  }

 private:
  QChar (*code_)(int);
  QHash<QChar, QChar> codes_;
};

// Glyph numbers in place of characters.
QChar glyph_number(int n) { return QChar(char16_t(0x21 + n)); }

// What a font without a Unicode map leaves: every third glyph has no
// character at all, the others a letter that is not theirs.
QChar unmapped_glyph(int n) { return n % 3 == 2 ? QChar::ReplacementCharacter : QChar(char16_t(u'B' + (n * 7) % 24)); }

// Draws the lines and texts of a page, but not its rects or picture. Positions are points times
// scale: at 300 dpi the scale is about 4.17 and the image is 2480 by 3509 pixels, rounded up so
// that no edge is lost.
QImage scan_of(const Page& page, double dpi = SCAN_DPI, QImage::Format format = QImage::Format_Grayscale8) {
  const double scale = dpi / 72.0;
  QImage scan(int(std::ceil(A4_WIDTH * scale)), int(std::ceil(A4_HEIGHT * scale)), format);
  // Point sizes follow the image's resolution.
  scan.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  scan.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  // A new QImage holds uninitialised pixels, so the white has to be laid before anything is drawn.
  scan.fill(Qt::white);
  QPainter p(&scan);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QPen(Qt::black, 0.8 * scale));
  for (const QLineF& l : page.lines) p.drawLine(QLineF(l.p1() * scale, l.p2() * scale));
  for (const Text& t : page.texts) {
    QFont f(t.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    // The painter converts point sizes by the image's dots per metre, so the size is not
    // multiplied by scale as the positions are; doing both would enlarge the text twice.
    f.setPointSizeF(t.size);
    p.setFont(f);
    p.drawText(QPointF(t.x * scale, t.baseline * scale), t.text);
  }
  return scan;
}

// A branch's round stamp in blue ink, its centre at (x, y) points and its rim
// radius points out, on a picture of scale pixels to the point: two rings,
// the branch's name and number between them, a star in the middle, and the
// initials scrawled across it.
void draw_round_stamp(QPainter& p, double x, double y, double radius, double scale) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 60, 170);
  p.setPen(QPen(ink, 1.4 * scale));
  p.setBrush(Qt::NoBrush);
  const QPointF centre(x * scale, y * scale);
  p.drawEllipse(centre, radius * scale, radius * scale);
  p.drawEllipse(centre, 0.68 * radius * scale, 0.68 * radius * scale);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(6.5);
  f.setBold(true);
  p.setFont(f);
  const QString rim = QStringLiteral("MARROW BANK * KORA BRANCH * 4417 *");
  for (qsizetype k = 0; k < rim.size(); ++k) {
    p.save();
    p.translate(centre);
    // Each letter is turned about the centre, then moved out to 0.8 of the radius, between the
    // rings at 1 and 0.68. The 34 characters stand about 10.6 degrees apart, clockwise from the
    // left. The save and restore round each letter keep these turns from adding up.
    p.rotate(360.0 * double(k) / double(rim.size()) - 90);
    p.translate(0, -0.8 * radius * scale);
    p.drawText(QPointF(-2 * scale, 2.5 * scale), rim.mid(k, 1));
    p.restore();
  }
  p.drawText(QRectF(centre.x() - radius * scale, centre.y() - 6 * scale, 2 * radius * scale, 12 * scale),
             Qt::AlignCenter, QStringLiteral("4417"));
  // The curve runs from lower left to upper right. As the brush is off, drawPath strokes it only
  // and leaves the print below visible.
  QPainterPath scrawl(QPointF(centre.x() - 0.6 * radius * scale, centre.y() + 0.3 * radius * scale));
  scrawl.cubicTo(QPointF(centre.x(), centre.y() - radius * scale),
                 QPointF(centre.x() + 0.2 * radius * scale, centre.y() + radius * scale),
                 QPointF(centre.x() + 0.9 * radius * scale, centre.y() - 0.7 * radius * scale));
  p.drawPath(scrawl);
  p.restore();
}

// Points as the page's units, A4 without margins, as the reading fixtures draw.
void begin_a4(QPdfWriter& writer, QPainter& pdf, const QString& path) {
  // At 72 units to the inch a painter unit is a point, so Text coordinates need no scaling. Size
  // and margins are set before begin because begin opens the first page with them.
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QSizeF(A4_WIDTH, A4_HEIGHT), QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  if (!pdf.begin(&writer)) throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

// A page whose flag is false or absent gets the picture alone. A flagged page first gets its texts
// as glyph numbers, from one GlyphCodes for the whole file, so a character has the same code on
// every page.
void write_scan_over_glyph_numbers(const QString& path, const std::vector<Page>& pages,
                                   const std::vector<bool>& layered) {
  QPdfWriter writer(path);
  QPainter pdf;
  begin_a4(writer, pdf, path);
  GlyphCodes glyphs(glyph_number);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The painter's begin already opened the first page; a call for index 0 would leave a blank
    // page in front.
    if (i) writer.newPage();
    if (i < layered.size() && layered[i]) {
      for (const Text& t : pages[i].texts) {
        QFont f(QStringLiteral("DejaVu Sans Mono"));
        f.setPointSizeF(t.size);
        pdf.setFont(f);
        pdf.drawText(QPointF(t.x, t.baseline), glyphs.of(t.text));
      }
    }
    // The picture covers the layer, as a scanner's page image covers its hidden text.
    pdf.drawImage(QRectF(0, 0, A4_WIDTH, A4_HEIGHT), scan_of(pages[i]));
  }
  pdf.end();
}

// Rows holding a dd/MM/yyyy date take five turns, from the top down: letters for digits in the
// monospaced texts, a spoiled date, a spoiled Dr or Cr, the whole row lost, and no change. Rows
// without a date are kept and do not use up a turn.
Page misread_page(const Page& page) {
  // Letters a poor OCR takes some digits for.
  const auto as_letters = [](QString text) {
    return text.replace(QLatin1Char('0'), QLatin1Char('O')).replace(QLatin1Char('1'), QLatin1Char('l'));
  };
  // Texts form a row only when their baselines are exactly equal. The map sorts by baseline, so
  // the turns follow the page downwards whatever order the texts were added in.
  std::map<double, std::vector<std::size_t>> by_baseline;
  for (std::size_t k = 0; k < page.texts.size(); ++k) by_baseline[page.texts[k].baseline].push_back(k);
  Page out = page;
  std::vector<bool> lost(page.texts.size(), false);
  int dated = 0;
  for (const auto& [baseline, texts] : by_baseline) {
    const auto date = std::find_if(texts.begin(), texts.end(), [&](std::size_t k) {
      return QDate::fromString(page.texts[k].text, QStringLiteral("dd/MM/yyyy")).isValid();
    });
    if (date == texts.end()) continue;
    const int fault = dated++ % 5;
    for (std::size_t k : texts) {
      Text& t = out.texts[k];
      const bool mark = t.text == QLatin1String("Dr") || t.text == QLatin1String("Cr");
      // For example, 1,250.00 becomes l,25O.OO.
      if (fault == 0 && t.mono) t.text = as_letters(t.text);
      // The date also loses its twos: 02/11/2024 becomes OZ/ll/ZOZ4, which no longer parses as a
      // date.
      if (fault == 1 && k == *date) t.text = as_letters(t.text).replace(QLatin1Char('2'), QLatin1Char('Z'));
      if (fault == 2 && mark) t.text = t.text == QLatin1String("Dr") ? QStringLiteral("0r") : QStringLiteral("Cn");
      // Lost texts are only marked here and left out at the end, since erasing now would shift the
      // indexes by_baseline holds.
      if (fault == 3) lost[k] = true;
    }
  }
  Page kept = out;
  kept.texts.clear();
  for (std::size_t k = 0; k < out.texts.size(); ++k)
    if (!lost[k]) kept.texts.push_back(out.texts[k]);
  return kept;
}

// Writes one page for each entry of order, which may repeat or skip pages. illegible is an index
// into pages, not a position in order, and a negative value spoils none. The PDF page is A4 with
// its width and height exchanged, to take a picture turned by a quarter.
void write_sideways_scan(const QString& path, const std::vector<Page>& pages, const std::vector<std::size_t>& order,
                         int illegible) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QSizeF(A4_HEIGHT, A4_WIDTH), QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter pdf;
  if (!pdf.begin(&writer)) throw std::runtime_error("cannot write " + path.toStdString());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i) writer.newPage();
    QImage scan = scan_of(pages[order[i]]);
    // A mirrored picture keeps its ink and layout, but no rotation makes its letters readable.
    if (int(order[i]) == illegible) scan = scan.mirrored(true, false);
    // Pages at even positions are turned clockwise and those at odd positions anticlockwise, so
    // one file holds both directions. The turned copy has its sides exchanged, which fits the
    // landscape rectangle without distortion.
    pdf.drawImage(QRectF(0, 0, A4_HEIGHT, A4_WIDTH), scan.transformed(QTransform().rotate(i % 2 ? -90 : 90)));
  }
  pdf.end();
}

// A text goes as a whole when its left edge lies before x, even if it reaches past x. Lines are
// kept with their ends moved to x: a horizontal rule from 28 to 560 cut at 100 runs from 100 to
// 560, and a vertical one left of x lands on x.
Page cut_left_of(const Page& page, double x) {
  Page out = page;
  out.texts.clear();
  for (const Text& t : page.texts)
    if (t.x >= x) out.texts.push_back(t);
  for (QLineF& l : out.lines) {
    if (l.x1() < x) l.setP1({x, l.y1()});
    if (l.x2() < x) l.setP2({x, l.y2()});
  }
  return out;
}

Page mangled_figures_page(const Page& page) {
  const auto swapped = [](QString text) {
    // Both marks are exchanged in a single pass; two replacements in a row would turn the freshly
    // made points back into commas.
    for (QChar& c : text) c = c == u',' ? u'.' : c == u'.' ? u',' : c;
    return text;
  };
  std::map<double, std::vector<std::size_t>> by_baseline;
  for (std::size_t k = 0; k < page.texts.size(); ++k) by_baseline[page.texts[k].baseline].push_back(k);
  Page out = page;
  int dated = 0;
  for (const auto& [baseline, texts] : by_baseline) {
    const bool has_date = std::any_of(texts.begin(), texts.end(), [&](std::size_t k) {
      return QDate::fromString(page.texts[k].text, QStringLiteral("dd/MM/yyyy")).isValid();
    });
    std::vector<std::size_t> figures;
    for (std::size_t k : texts)
      if (page.texts[k].mono) figures.push_back(k);
    // This check stands before dated is advanced, so a skipped row does not use up a turn.
    if (!has_date || figures.size() < 2) continue;
    // The balance stands rightmost; the amount is the figure before it.
    std::sort(figures.begin(), figures.end(),
              [&](std::size_t a, std::size_t b) { return page.texts[a].x < page.texts[b].x; });
    Text& balance = out.texts[figures.back()];
    Text& amount = out.texts[figures[figures.size() - 2]];
    switch (dated++ % 4) {
      case 0: balance.text.replace(u',', u'.'); break;
      case 1: amount.text.replace(u'.', u','); break;
      case 2: balance.text = swapped(balance.text); break;
      default: break;
    }
  }
  return out;
}

Page spaced_figures_page(const Page& page) {
  // Matches whole texts only: an optional sign or opening parenthesis, digits and commas, exactly
  // two decimals, then perhaps Cr or Dr. 1,250.00 Cr passes; 1250.5 and a date do not.
  static const QRegularExpression figure(QStringLiteral(R"(^[+\-(]?[\d,]*\d\.\d{2}\)?( ?(Cr|Dr|CR|DR))?$)"));
  Page out = page;
  for (Text& t : out.texts) {
    if (!t.mono || !figure.match(t.text).hasMatch()) continue;
    // All characters of the monospaced font are equally wide, so width is count times advance
    // times size. The right edge is taken before the text grows and restored after: 1,250.00 goes
    // from 8 characters to 10 as "1, 250. 00", and x moves left by two advances, keeping the
    // column aligned.
    const double right = t.x + double(t.text.size()) * drawing::MONO_ADVANCE * t.size;
    t.text.replace(u',', QStringLiteral(", ")).replace(u'.', QStringLiteral(". "));
    t.x = right - double(t.text.size()) * drawing::MONO_ADVANCE * t.size;
  }
  return out;
}

// layers needs at least as many entries as pages, since both are read by the same index. Only the
// texts of a layer page are used; the picture comes from pages, so the hidden words may differ
// from the print in wording and place.
void write_scan_over_layer(const QString& path, const std::vector<Page>& pages, const std::vector<Page>& layers) {
  QPdfWriter writer(path);
  QPainter pdf;
  begin_a4(writer, pdf, path);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i) writer.newPage();
    for (const Text& t : layers[i].texts) {
      QFont f(t.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
      f.setPointSizeF(t.size);
      pdf.setFont(f);
      pdf.drawText(QPointF(t.x, t.baseline), t.text);
    }
    // The picture covers the layer, as a scanner's page image covers its hidden text.
    pdf.drawImage(QRectF(0, 0, A4_WIDTH, A4_HEIGHT), scan_of(pages[i]));
  }
  pdf.end();
}

void write_scan_with_margin_stamp(const QString& path, const std::vector<Page>& pages, int dpi, std::size_t stamped,
                                  double stamp_y) {
  QPdfWriter writer(path);
  QPainter pdf;
  begin_a4(writer, pdf, path);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i) writer.newPage();
    // The stamp is blue, so the scan needs a colour format here in place of the grayscale default.
    QImage scan = scan_of(pages[i], dpi, QImage::Format_RGB32);
    // An index past the last page stamps nothing. With COL_DATE at 40 the centre lies 8 points
    // from the left edge and the rim spans -22 to 38, so the page edge cuts the stamp. The inner
    // block ends its painter before the image is saved and replaced.
    if (i == stamped) {
      QPainter p(&scan);
      // Pressed in the margin, its rim reaching to the dates.
      draw_round_stamp(p, COL_DATE - 32, stamp_y, 30, dpi / 72.0);
    }
    // Saved as the branch's scanner saves it: a JPEG of middling quality.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The scan is encoded and decoded again so that the picture drawn carries JPEG artefacts. The
    // order matters: save fills jpeg through the buffer, and only then can loadFromData read it.
    if (!scan.save(&buffer, "JPG", 40) || !scan.loadFromData(jpeg, "JPG"))
      throw std::runtime_error("cannot encode a JPEG scan");
    pdf.drawImage(QRectF(0, 0, A4_WIDTH, A4_HEIGHT), scan);
  }
  pdf.end();
}

// Only scanned_page becomes a picture over the given layer lines; the other pages keep real text,
// lines and rects. An index that matches no page, such as -1, leaves the whole file as text.
void write_text_pdf_with_covered_scan(const QString& path, const std::vector<Page>& pages, int scanned_page,
                                      const QStringList& layer) {
  QPdfWriter writer(path);
  QPainter pdf;
  begin_a4(writer, pdf, path);
  const auto draw_text = [&pdf](const Text& t) {
    QFont f(t.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(t.size);
    pdf.setFont(f);
    pdf.drawText(QPointF(t.x, t.baseline), t.text);
  };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i) writer.newPage();
    if (int(i) != scanned_page) {
      pdf.setPen(QPen(Qt::black, 0.8));
      for (const QLineF& l : pages[i].lines) pdf.drawLine(l);
      for (const QRectF& r : pages[i].rects) pdf.drawRect(r);
      for (const Text& t : pages[i].texts) draw_text(t);
      continue;
    }
    double baseline = 60;
    // The baseline grows before it is used, so the lines stand at 74, 88, 102 and so on. They need
    // not match the print in the picture above them.
    for (const QString& line : layer) draw_text({line, 40, baseline += 14});
    // The picture covers the layer.
    pdf.drawImage(QRectF(0, 0, A4_WIDTH, A4_HEIGHT), scan_of(pages[i]));
  }
  pdf.end();
}

// A flagged page shows its words as filled outlines, which carry no characters, while the coded
// words below them are what extraction finds. A page whose flag is false or absent is written as
// ordinary text.
void write_outlines_over_unmapped_layer(const QString& path, const std::vector<Page>& pages,
                                        const std::vector<bool>& unmapped) {
  QPdfWriter writer(path);
  QPainter pdf;
  begin_a4(writer, pdf, path);
  // One map serves the whole file. The first four different characters met become B, I, the
  // replacement character and W.
  GlyphCodes glyphs(unmapped_glyph);
  const auto font = [](const Text& t) {
    QFont f(t.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(t.size);
    return f;
  };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i) writer.newPage();
    const bool outlined = i < unmapped.size() && unmapped[i];
    if (outlined) {
      // The layer's words lie where the print is, hidden under the page's white.
      for (const Text& t : pages[i].texts) {
        pdf.setFont(font(t));
        const QString layer = glyphs.of(t.text);
        pdf.drawText(QPointF(t.x, t.baseline), layer);
        // The box is measured from the coded string, not the original, because that is what was
        // drawn. The writer is passed so that the metrics follow its 72 units to the inch, and a
        // point on each side covers glyph edges.
        pdf.fillRect(QFontMetricsF(font(t), &writer).boundingRect(layer).translated(t.x, t.baseline).adjusted(-1, -1, 1, 1),
                     Qt::white);
      }
    }
    // Rules and print are drawn after all the white boxes, which would otherwise blot out parts of
    // them.
    pdf.setPen(QPen(Qt::black, 0.8));
    for (const QLineF& l : pages[i].lines) pdf.drawLine(l);
    for (const QRectF& r : pages[i].rects) pdf.drawRect(r);
    for (const Text& t : pages[i].texts) {
      if (!outlined) {
        pdf.setFont(font(t));
        pdf.drawText(QPointF(t.x, t.baseline), t.text);
        continue;
      }
      QPainterPath outline;
      outline.addText(QPointF(t.x, t.baseline), font(t), t.text);
      pdf.fillPath(outline, Qt::black);
    }
  }
  pdf.end();
}

// Numbering starts afresh on every call, so two pages converted separately may give one character
// different codes. For the first layered page, the texts equal those write_scan_over_glyph_numbers
// draws, in the same monospaced font.
Page glyph_numbers_page(const Page& page) {
  GlyphCodes glyphs(glyph_number);
  Page out = page;
  for (Text& t : out.texts) {
    t.text = glyphs.of(t.text);
    t.mono = true;
  }
  return out;
}

// Needs at least one page and one line in truth. The opening row takes the first line's date, the
// closing row the last line's date and balance.
void print_balances_below_table(GeneratedStatement& statement) {
  Page& last = statement.pages.back();
  double bottom = 0;
  // The lowest baseline is searched for, not taken from the last text, so the order of texts does
  // not matter. With the lowest at 700, the two rows go to 730 and 742.
  for (const Text& t : last.texts) bottom = std::max(bottom, t.baseline);
  const TrueLine& first = statement.truth.front();
  const TrueLine& final = statement.truth.back();
  const auto row = [&last](const QString& label, const QDate& date, const zel::Decimal& amount, double baseline) {
    last.texts.push_back({label + QStringLiteral(" as on ") + date.toString(QStringLiteral("dd/MM/yyyy")), 28, baseline, 8});
    last.texts.push_back({amount.fixed(2, true), 500, baseline, 8, true});
  };
  row(QStringLiteral("Opening Balance"), first.date, statement.opening, bottom + 30);
  row(QStringLiteral("Closing Balance"), final.date, final.balance, bottom + 42);
}

// Rows stand 22 points apart from 130 down, all on one page. After three rows, at 130, 152 and
// 174, the first line of below stands at 216 and the next at 230.
Page plain_statement_page(const std::vector<PrintedRow>& rows, const QStringList& below) {
  Page page;
  page.texts.push_back({QStringLiteral("MARROW CO-OPERATIVE BANK LTD"), 40, 50, 14});
  page.texts.push_back({QStringLiteral("Statement of Account"), 40, 70, 9});
  const double head = 105;
  page.texts.push_back({QStringLiteral("Date"), COL_DATE, head});
  page.texts.push_back({QStringLiteral("Narration"), COL_NARRATION, head});
  page.texts.push_back({QStringLiteral("Withdrawal"), COL_WITHDRAWAL, head});
  page.texts.push_back({QStringLiteral("Deposit"), COL_DEPOSIT, head});
  page.texts.push_back({QStringLiteral("Balance"), COL_BALANCE, head});
  double y = 130;
  for (const PrintedRow& r : rows) {
    page.texts.push_back({r.date, COL_DATE, y});
    page.texts.push_back({r.narration, COL_NARRATION, y});
    // Empty amounts and balances are left out, so they add no text to the page; date and narration
    // are added even when empty.
    if (!r.withdrawal.isEmpty()) page.texts.push_back({r.withdrawal, COL_WITHDRAWAL, y});
    if (!r.deposit.isEmpty()) page.texts.push_back({r.deposit, COL_DEPOSIT, y});
    if (!r.balance.isEmpty()) page.texts.push_back({r.balance, COL_BALANCE, y});
    y += 22;
  }
  y += 20;
  for (const QString& line : below) {
    page.texts.push_back({line, COL_DATE, y});
    y += 14;
  }
  return page;
}

// A row here is any distinct baseline on the last page, so headings and notes count as well as
// transactions. Only the printed texts go; truth keeps its lines. n must not be negative, as it is
// converted to an unsigned count.
void drop_last_rows(GeneratedStatement& statement, int n) {
  std::vector<Text>& texts = statement.pages.back().texts;
  std::vector<double> baselines;
  for (const Text& t : texts)
    if (std::find(baselines.begin(), baselines.end(), t.baseline) == baselines.end()) baselines.push_back(t.baseline);
  // Sorting through reverse iterators puts the largest baseline, the lowest row, first. With 130,
  // 152, 174 and n = 2, the resize keeps 174 and 152 as the rows to erase; the min stops it from
  // adding zeros when there are fewer rows.
  std::sort(baselines.rbegin(), baselines.rend());
  baselines.resize(std::min(baselines.size(), std::size_t(n)));
  std::erase_if(texts, [&](const Text& t) {
    return std::find(baselines.begin(), baselines.end(), t.baseline) != baselines.end();
  });
}

namespace {

// The depth of the chain on the damaged page: each form but the last only draws the next.
constexpr int NESTED_FORMS = 2000;

// The invisible format characters a text may hold, each written with a code
// that WinAnsi gives no character of its own, and the font's Unicode map names.
const std::pair<char16_t, char> INVISIBLE_CODES[] = {{0x00AD, '\x7F'}, {0x200B, '\x81'}, {0x200C, '\x8D'},
                                                     {0x200D, '\x8F'}, {0x2060, '\x90'}, {0xFEFF, '\x9D'}};

// Lists only the invisible characters, one pair a line: code 7F, for instance, stands for 00AD,
// padded to four hex digits. The other codes are left to the WinAnsi encoding the font names.
QByteArray to_unicode_map() {
  QByteArray pairs;
  for (const auto& [character, code] : INVISIBLE_CODES)
    pairs += "<" + QByteArray(1, code).toHex().toUpper() + "> <" +
             QByteArray::number(int(character), 16).rightJustified(4, '0').toUpper() + ">\n";
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Adobe-Identity-UCS def "
         "/CMapType 2 def\n1 begincodespacerange <00> <FF> endcodespacerange\n" +
         QByteArray::number(qsizetype(std::size(INVISIBLE_CODES))) + " beginbfchar\n" + pairs +
         "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

// Writes a PDF literal string. Characters outside the table go through Latin-1, so the text must
// fit in it.
QByteArray pdf_string(const QString& text) {
  QByteArray out = "(";
  for (QChar q : text) {
    const auto invisible = std::find_if(std::begin(INVISIBLE_CODES), std::end(INVISIBLE_CODES),
                                        [q](const auto& pair) { return pair.first == q.unicode(); });
    const char c = invisible != std::end(INVISIBLE_CODES) ? invisible->second : q.toLatin1();
    // A bare parenthesis or backslash would end the string early or change its meaning, so each
    // gets a backslash.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// Gives each text a line of its own, which write_pdf_with_unknown_operators relies on to count
// texts. PDF measures y from the bottom, so a baseline of 130 becomes 712. Only the texts are
// written, all in the font F1.
QByteArray page_content(const Page& page) {
  QByteArray out;
  for (const Text& t : page.texts)
    out += "BT /F1 " + QByteArray::number(t.size) + " Tf 1 0 0 1 " + QByteArray::number(t.x) + " " +
           QByteArray::number(A4_HEIGHT - t.baseline) + " Tm " + pdf_string(t.text) + " Tj ET\n";
  return out;
}

}  // namespace

// Builds the file object by object. With a damaged_page that matches no page, such as -1, it
// writes an undamaged file, which the other damage writers use as their start.
void write_pdf_with_damaged_page(const QString& path, const std::vector<Page>& pages, int damaged_page) {
  std::vector<QByteArray> objects;  // object n is objects[n - 1]
  const auto add = [&objects](const QByteArray& body) {
    objects.push_back(body);
    return int(objects.size());
  };
  // No filter is named, so the content stands in the file as plain bytes that can be found and
  // overwritten. Length counts the data without the newline before endstream.
  const auto stream = [](const QByteArray& dict, const QByteArray& data) {
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // The font and the page tree take numbers 1 and 2 at once, because the pages refer to them
  // before their bodies can be written.
  const int font = add({});  // filled in below, its Unicode map after the pages' contents
  const int pages_id = add({});  // filled in below
  QByteArray kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    QByteArray resources = "/Font << /F1 " + QByteArray::number(font) + " 0 R >>";
    QByteArray content = page_content(pages[i]);
    if (int(i) == damaged_page) {
      // Each form draws the next one; the last draws nothing.
      int next = 0;
      // Built from the innermost form outwards, since each must name the number of one already
      // added. After the loop, next is the outermost, which the page draws.
      for (int k = NESTED_FORMS; k >= 1; --k) {
        const QByteArray inner = next ? "/Fm " + QByteArray::number(next) + " 0 R" : QByteArray();
        const QByteArray draw = next ? "q /Fm Do Q" : "";
        next = add(stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /XObject << " + inner +
                              " >> >>",
                          draw));
      }
      resources += " /XObject << /Fm " + QByteArray::number(next) + " 0 R >>";
      content = "q /Fm Do Q\n";
    }
    const int contents = add(stream({}, content));
    const int page = add("<< /Type /Page /Parent " + QByteArray::number(pages_id) + " 0 R /MediaBox [0 0 595 842] "
                         "/Resources << " + resources + " >> /Contents " + QByteArray::number(contents) + " 0 R >>");
    kids += QByteArray::number(page) + " 0 R ";
  }
  objects[std::size_t(pages_id - 1)] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(pages.size())) + " >>";
  const int catalog = add("<< /Type /Catalog /Pages " + QByteArray::number(pages_id) + " 0 R >>");
  // Added after the pages, so that the file's first streams are the page contents, as
  // write_pdf_overwriting expects.
  const int to_unicode = add(stream({}, to_unicode_map()));
  objects[std::size_t(font - 1)] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                                   "/ToUnicode " + QByteArray::number(to_unicode) + " 0 R >>";

  const QByteArray pdf = test_support::pdf_of_objects(objects, catalog);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

void write_pdf_with_cells_in_format_characters(const QString& path, const std::vector<Page>& pages) {
  const QString marks[] = {QStringLiteral("\u200B"), QStringLiteral("\uFEFF"), QStringLiteral("\u200D"),
                           QStringLiteral("\u2060"), QStringLiteral("\u00AD"), QStringLiteral("\u200C")};
  std::size_t next = 0;
  std::vector<Page> wrapped = pages;
  for (Page& page : wrapped) {
    std::vector<Text> texts;
    for (const Text& t : page.texts) {
      // The first pass adds a mark, the second the text and another mark, so each text is enclosed
      // in the order of the content stream. The counter runs on across pages: three texts use up
      // the six marks, then they start again.
      for (int side = 0; side < 2; ++side) {
        if (side == 1) texts.push_back(t);
        texts.push_back({marks[next++ % std::size(marks)], t.x, t.baseline, t.size});
      }
    }
    page.texts = std::move(texts);
  }
  write_pdf_with_damaged_page(path, wrapped, -1);
}

namespace {

// Writes the pages as write_pdf_with_damaged_page does, without the nested
// forms, then hands each flagged page's content stream (its bytes from..to
// in the file) to overwrite, which changes bytes in place: every offset in
// the file stays as it was.
template <typename Overwrite>
void write_pdf_overwriting(const QString& path, const std::vector<Page>& pages, const std::vector<bool>& damaged,
                           Overwrite overwrite) {
  // No page is damaged at this point, so no form streams stand between the page contents.
  write_pdf_with_damaged_page(path, pages, -1);
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) throw std::runtime_error("cannot open " + path.toStdString());
  QByteArray pdf = file.readAll();
  // Each page's content is one stream, in page order.
  qsizetype at = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The text searched for is 10 bytes long, so from is the first byte of the content. Each
    // search starts at the end of the stream before, which keeps the matches in step with the
    // pages.
    const qsizetype from = pdf.indexOf(">>\nstream\n", at) + 10;
    const qsizetype to = pdf.indexOf("\nendstream", from);
    at = to;
    if (i < damaged.size() && damaged[i]) overwrite(pdf, from, to);
  }
  // Reading left the position at the end of the file; without the seek the changed bytes would be
  // appended.
  file.seek(0);
  if (file.write(pdf) != pdf.size()) throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

void write_pdf_with_overwritten_strings(const QString& path, const std::vector<Page>& pages,
                                        const std::vector<bool>& damaged) {
  write_pdf_overwriting(path, pages, damaged, [](QByteArray& pdf, qsizetype from, qsizetype to) {
    char junk = 1;
    for (qsizetype k = from; k < to; ++k) {
      if (pdf[k] != '(') continue;
      // The string runs to its closing parenthesis, escapes and all.
      qsizetype end = k + 1;
      while (end < to && pdf[end] != ')') end += pdf[end] == '\\' ? 2 : 1;
      // The bytes run 2 to 8, then 1, and round again. None is a parenthesis or backslash, so the
      // string still ends where it did, and the operators and positions round it stay intact.
      for (qsizetype c = k + 1; c < end; ++c) pdf[c] = junk = char(junk % 8 + 1);
      k = end;
    }
  });
}

void write_pdf_with_overwritten_content(const QString& path, const std::vector<Page>& pages,
                                        const std::vector<bool>& damaged) {
  write_pdf_overwriting(path, pages, damaged, [](QByteArray& pdf, qsizetype from, qsizetype to) {
    // Newlines and spaces are overwritten too, so the whole stream becomes one unbroken word
    // without a single operator.
    for (qsizetype k = from; k < to; ++k) pdf[k] = char('x' + k % 3);
  });
}

void write_pdf_with_unknown_operators(const QString& path, const std::vector<Page>& pages,
                                      const std::vector<bool>& damaged) {
  // MuPDF gives a page up after a hundred errors; each "x" is one.
  constexpr int UNKNOWN_OPERATORS = 150;
  constexpr int TEXTS_KEPT = 12;  // the heading and the first rows
  write_pdf_overwriting(path, pages, damaged, [](QByteArray& pdf, qsizetype from, qsizetype to) {
    qsizetype at = from;
    // Each step moves to the start of the next text's line. A page of twelve texts or fewer
    // reaches the end of its content here and stays unchanged.
    for (int k = 0; k < TEXTS_KEPT && at >= 0 && at < to; ++k) at = pdf.indexOf('\n', at) + 1;
    int written = 0;
    for (; at > 0 && at < to && written < UNKNOWN_OPERATORS; ++at) {
      if (pdf[at] == '\n') continue;  // each text's line stays a line
      const bool letter = (at - from) % 2 == 0;
      // Letters and spaces alternate, so each x is a word of its own. Only letters are counted, so
      // 150 of them take about 300 bytes, or fewer if the content ends first.
      pdf[at] = letter ? 'x' : ' ';
      written += letter;
    }
  });
}

// Starts from the output of write_text_pdf and spoils the object holding a page's resources, so
// the content keeps its drawing commands while the fonts they name are gone.
void write_text_pdf_with_lost_resources(const QString& path, const std::vector<Page>& pages,
                                        const std::vector<bool>& damaged) {
  write_text_pdf(path, pages);
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) throw std::runtime_error("cannot open " + path.toStdString());
  QByteArray pdf = file.readAll();
  // The word boundary keeps the page tree's /Pages from matching, and the search does not pass a
  // closing angle bracket, so the resources number comes from the same dictionary.
  static const QRegularExpression page_object(QStringLiteral("/Type /Page\\b[^>]*?/Resources (\\d+) 0 R"));
  // The page objects stand in page order.
  QRegularExpressionMatchIterator found = page_object.globalMatch(QString::fromLatin1(pdf));
  for (std::size_t i = 0; i < pages.size() && found.hasNext(); ++i) {
    const QRegularExpressionMatch m = found.next();
    if (i >= damaged.size() || !damaged[i]) continue;
    // The leading newline keeps object 5 from being found inside "15 0 obj".
    const QByteArray head = "\n" + m.captured(1).toLatin1() + " 0 obj\n";
    const qsizetype from = pdf.indexOf(head) + head.size();
    const qsizetype to = pdf.indexOf("endobj", from);
    // When the head is not found, indexOf gives -1 and from falls one short of the head's size,
    // which this test catches.
    if (from < head.size() || to < 0) throw std::runtime_error("no resources object in " + path.toStdString());
    // The object's opening line and its endobj are left alone; only the body between them is lost,
    // and its length stays the same.
    for (qsizetype k = from; k < to; ++k) pdf[k] = pdf[k] == '\n' ? '\n' : char('x' + k % 3);
  }
  file.seek(0);
  if (file.write(pdf) != pdf.size()) throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace fixtures
