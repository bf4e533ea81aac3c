#include "app/pages/page_header.h"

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
  heading->setTextFormat(Qt::PlainText);
  layout->addWidget(heading);
  auto* line = new QLabel(sub);
  line->setObjectName(QStringLiteral("Muted"));
  line->setTextFormat(Qt::PlainText);
  line->setWordWrap(true);
  layout->addWidget(line);
  return box;
}

}  // namespace app::pages
