/*
 * Builds the widgets that pages share, a heading block and a framed panel with its tool bar,
 * handed back without a parent so that the page's layout takes them over.
 */
#include "app/pages/page_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app::pages {

QWidget* page_header(const QString& title, const QString& sub) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* heading = new QLabel(title);
  heading->setObjectName(QStringLiteral("H1"));
  // Plain text shows a title with markup characters as typed.
  heading->setTextFormat(Qt::PlainText);
  layout->addWidget(heading);
  auto* line = new QLabel(sub);
  line->setObjectName(QStringLiteral("Muted"));
  line->setTextFormat(Qt::PlainText);
  line->setWordWrap(true);
  layout->addWidget(line);
  return box;
}

ToolPanel tool_panel() {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("Panel"));
  auto* body = new QVBoxLayout(panel);
  body->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(16, 12, 16, 12);
  bar->setSpacing(8);
  // Added first, so whatever the page appends to the body lands under the bar.
  body->addLayout(bar);
  return {panel, body, bar};
}

}  // namespace app::pages
