#pragma once
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <map>

// The window's own icons, drawn in a theme colour rather than loaded from
// picture files, so a theme switch only has to draw them again.
namespace app::theme {

// Icon name → SVG path data on a 24 × 24 area, drawn as 2 px round outlines.
extern const std::map<QString, QString> ICONS;

// A 10 × 10 icon holding a filled circle of `color` with a transparent 1 px ring.
QIcon dot_icon(const QString& color);

// The line icon `name` of ICONS stroked in `color`, drawn at twice `size` so
// it stays sharp when shown at `size`. `name` must be a key of ICONS.
QIcon _nav_icon(const QString& name, const QString& color = QStringLiteral("#3A4853"), int size = 16);

// A message box's picture in the window's own style: a round badge in the
// theme's colour for the kind ("!" amber for a warning, "×" red for an error,
// "?" for a question, "i" for a note), `size` px, drawn at twice that. Null
// for no icon.
QPixmap message_icon(QMessageBox::Icon kind, int size = 36);

}  // namespace app::theme
