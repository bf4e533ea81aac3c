#include "app/widgets/buttons.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QStringListModel>

#include "app/theme/theme.h"
#include "app/widgets/vocabulary.h"

namespace app::widgets {

void RowButton::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
    click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

QPushButton* button(const QString& text, ButtonLook look, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  if (look.primary) b->setProperty("primary", true);
  if (look.link) b->setProperty("link", true);
  if (look.chip) b->setProperty("chip", true);
  if (look.seg) b->setProperty("seg", true);
  if (look.chip || look.seg) b->setCheckable(true);
  return b;
}

QLabel* tag(const QString& text, bool blue) {
  auto* label = new QLabel(text);
  label->setObjectName(blue ? QStringLiteral("TagBlue") : QStringLiteral("Tag"));
  return label;
}

QComboBox* ledger_combo(QWidget* parent, const QStringList& ledgers) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(ledgers);
  box->addItem(NEW_LEDGER);
  auto* completer = new QCompleter(new QStringListModel(ledgers, box), box);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchContains);
  box->setCompleter(completer);
  box->setMaxVisibleItems(16);
  return box;
}

QFont money_font(double pt) {
  QFont f(theme::UI_FONT);
  f.setPointSizeF(pt);
  return tabular(f);
}

QFont& tabular(QFont& f) {
  // Font features arrived in Qt 6.7; older toolkits show the font's own figures.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  f.setFeature(QFont::Tag("tnum"), 1);
  f.setFeature(QFont::Tag("lnum"), 1);
#endif
  return f;
}

}  // namespace app::widgets
