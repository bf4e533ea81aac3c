#pragma once
#include <QString>
#include <QWidget>

namespace app::pages {

// The heading block each page puts first: the title over a word-wrapped sub
// line. Its look comes from the stylesheet (object names "H1" and "Muted").
QWidget* page_header(const QString& title, const QString& sub);

}  // namespace app::pages
