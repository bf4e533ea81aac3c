#pragma once
#include <QString>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QVBoxLayout;

namespace app::pages {

// The heading block each page puts first: the title over a word-wrapped sub
// line. Its look comes from the stylesheet (object names "H1" and "Muted").
QWidget* page_header(const QString& title, const QString& sub);

// A list page's panel: a frame holding a tool bar row (already in `body`) over
// whatever the page adds below it.
struct ToolPanel {
  QFrame* panel;
  QVBoxLayout* body;
  QHBoxLayout* bar;
};
ToolPanel tool_panel();

}  // namespace app::pages
