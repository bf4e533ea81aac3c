/*
 * Paints small pictures into in-memory pixmaps, so a colour is fixed at the moment of the call and
 * a later theme change needs a new call. Line icons go through SVG: path data is looked up in a
 * constant table, set into a one-path document with the stroke colour and rendered. The dot and
 * the message badge are painted directly. The functions share no state but that table, and pixmaps
 * need the application object to exist first.
 */
#include "app/theme/icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "app/theme/theme.h"

namespace app::theme {

// The path text goes into an SVG attribute unescaped, so an entry must hold no quote or markup
// character.
const std::map<QString, QString> ICONS = {
    {QStringLiteral("doc"), QStringLiteral("M7 3h8l4 4v14H7zM15 3v4h4")},
    {QStringLiteral("rules"), QStringLiteral("M4 6h16M4 12h10M4 18h6")},
    {QStringLiteral("people"), QStringLiteral("M9 11a3.5 3.5 0 100-7 3.5 3.5 0 000 7zM3 20a6 6 0 0112 0M15.5 4.3a3.5 3.5 0 "
                                              "010 6.4M18 14.5a6 6 0 013 5.5")},
    {QStringLiteral("gear"), QStringLiteral("M12 15a3 3 0 100-6 3 3 0 000 6zM19 12h2M3 12h2M12 3v2M12 19v2M17 "
                                            "7l1.5-1.5M5.5 18.5L7 17M17 17l1.5 1.5M5.5 5.5L7 7")},
    {QStringLiteral("upload"), QStringLiteral("M12 16V4M7 9l5-5 5 5M4 20h16")},
    {QStringLiteral("checkbox"), QStringLiteral("M5 4h14a1 1 0 011 1v14a1 1 0 01-1 1H5a1 1 0 01-1-1V5a1 1 0 "
                                                "011-1zM8 12l3 3 5-6")},
    {QStringLiteral("square"), QStringLiteral("M5 4h14a1 1 0 011 1v14a1 1 0 01-1 1H5a1 1 0 01-1-1V5a1 1 0 011-1z")},
    {QStringLiteral("trash"), QStringLiteral("M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6")},
    {QStringLiteral("link"), QStringLiteral("M10 14a4 4 0 005.7 0l3-3a4 4 0 00-5.7-5.7l-1 1M14 10a4 4 0 00-5.7 "
                                            "0l-3 3a4 4 0 005.7 5.7l1-1")},
    {QStringLiteral("table"), QStringLiteral("M4 5h16v14H4zM4 10h16M4 15h16M10 5v14")},
    {QStringLiteral("code"), QStringLiteral("M8 8l-4 4 4 4M16 8l4 4-4 4M13 6l-2 12")},
    {QStringLiteral("alert"), QStringLiteral("M12 4l9 16H3zM12 10v4M12 17v.5")},
    {QStringLiteral("save"), QStringLiteral("M5 4h11l3 3v13H5zM8 4v5h7V4M8 20v-6h8v6")},
    {QStringLiteral("expand"), QStringLiteral("M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5")},
    {QStringLiteral("clock"), QStringLiteral("M12 21a9 9 0 100-18 9 9 0 000 18zM12 7v5l3 2")},
    {QStringLiteral("reset"), QStringLiteral("M4 4v6h6M5.5 15a7 7 0 101.6-7.3L4 10")},
    {QStringLiteral("pin"), QStringLiteral("M9 4h6l-1 6 3 3H7l3-3zM12 13v7")},
    {QStringLiteral("more"), QStringLiteral("M4 12a1.5 1.5 0 103 0a1.5 1.5 0 10-3 0M10.5 12a1.5 1.5 0 103 0a1.5 "
                                            "1.5 0 10-3 0M17 12a1.5 1.5 0 103 0a1.5 1.5 0 10-3 0")},
};

QIcon dot_icon(const QString& color) {
  QPixmap pixmap(10, 10);
  // A new pixmap's contents are undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(color));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(1, 1, 8, 8);
  painter.end();
  return QIcon(pixmap);
}

// Both placeholders are filled by one `arg` call, so a "%2" inside the colour text is not taken
// for the second one. An unknown name makes `at` throw std::out_of_range.
QIcon _nav_icon(const QString& name, const QString& color, int size) {
  // The colour comes from the theme's tokens; escape it anyway so it can
  // never break out of its attribute.
  const QString svg =
      QStringLiteral(
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
          "fill=\"none\" stroke=\"%1\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
          "<path d=\"%2\"/></svg>")
          .arg(color.toHtmlEscaped(), ICONS.at(name));
  QSvgRenderer renderer(svg.toUtf8());
  // The default size 16 gives 32 × 32 pixels. The 24-unit drawing is scaled to fill them, so the
  // 2-unit stroke comes to about 2.7 pixels, or 1.3 once shown at 16.
  QPixmap pixmap(2 * size, 2 * size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  painter.end();
  return QIcon(pixmap);
}

QPixmap message_icon(QMessageBox::Icon kind, int size) {
  QString colour, glyph;
  switch (kind) {
    case QMessageBox::Warning:
      colour = theme::AMBER, glyph = QStringLiteral("!");
      break;
    case QMessageBox::Critical:
      colour = theme::DEBIT, glyph = QStringLiteral("\u00D7");
      break;
    case QMessageBox::Question:
      colour = theme::LEDGER, glyph = QStringLiteral("?");
      break;
    case QMessageBox::Information:
      colour = theme::INFO, glyph = QStringLiteral("i");
      break;
    default:
      return {};
  }
  QPixmap pixmap(2 * size, 2 * size);
  // Set before the painter opens, so the drawing below is in logical units: at size 36 the pixmap
  // has 72 × 72 pixels and the circle spans 1 to 35.
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(colour));
  painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
  QFont font = painter.font();
  // Multiplies first, since 6 / 10 alone is 0 in whole numbers: 36 * 6 / 10 gives 21.
  font.setPixelSize(size * 6 / 10);
  font.setWeight(QFont::Bold);
  painter.setFont(font);
  // Text is drawn with the pen, which was switched off for the circle; without a new one the glyph
  // would not appear.
  painter.setPen(QColor(QStringLiteral("#FFFFFF")));
  painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph);
  return pixmap;
}

}  // namespace app::theme
