#include "app/widgets/buttons.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>
#include <QStyle>
#include <algorithm>

#include "app/theme/theme.h"
#include "app/widgets/name_box.h"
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

namespace {

int closeness(const QString& name, const QString& typed) {
  if (name.compare(typed, Qt::CaseInsensitive) == 0) return 0;
  if (name.startsWith(typed, Qt::CaseInsensitive)) return 1;
  for (qsizetype at = name.indexOf(typed, 0, Qt::CaseInsensitive); at >= 0;
       at = name.indexOf(typed, at + 1, Qt::CaseInsensitive))
    if (!name[at - 1].isLetterOrNumber()) return 2;
  return 3;
}

// Puts the closest ledgers first each time the typed text changes, before the
// completer picks the names that contain it: "Rent" lists "Rent" before
// "ICICI Current".
class RankedCompleter : public QCompleter {
 public:
  using QCompleter::QCompleter;
  QStringList splitPath(const QString& path) const override {
    if (auto* list = qobject_cast<QStringListModel*>(model())) {
      const QStringList ranked = rank_ledgers(list->stringList(), path.trimmed());
      if (ranked != list->stringList()) list->setStringList(ranked);
    }
    return QCompleter::splitPath(path);
  }
};

// A chip or segment: checked, the stylesheet sets its words bolder, and a
// button sized for its plain words would cut the last of them ("Needs
// attention 9" as "Needs attention"). Checked, it asks for the room its
// bolder words take.
class ChoiceButton : public QPushButton {
 public:
  ChoiceButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    connect(this, &QPushButton::toggled, this, [this] { updateGeometry(); });
  }
  QSize sizeHint() const override { return QPushButton::sizeHint() + QSize(bolder_by(), 0); }
  QSize minimumSizeHint() const override { return QPushButton::minimumSizeHint() + QSize(bolder_by(), 0); }

 private:
  int bolder_by() const {
    if (!isChecked()) return 0;
    QFont checked = font();
    checked.setWeight(std::max(checked.weight(), QFont::DemiBold));
    return std::max(0, QFontMetrics(checked).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text()));
  }
};

}  // namespace

QStringList rank_ledgers(QStringList names, const QString& typed) {
  std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
    const int ra = typed.isEmpty() ? 0 : closeness(a, typed);
    const int rb = typed.isEmpty() ? 0 : closeness(b, typed);
    if (ra != rb) return ra < rb;
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return names;
}

QPushButton* button(const QString& text, ButtonLook look, QWidget* parent) {
  auto* b = look.chip || look.seg ? new ChoiceButton(text, parent) : new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  if (look.primary) b->setProperty("primary", true);
  if (look.link) b->setProperty("link", true);
  if (look.chip) b->setProperty("chip", true);
  if (look.seg) b->setProperty("seg", true);
  if (look.chip || look.seg) b->setCheckable(true);
  return b;
}

void set_tight(QWidget* widget, bool on) {
  if (!widget || widget->property("tight").toBool() == on) return;
  widget->setProperty("tight", on);
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  // Widgets that keep their sizes (a combo box) measure themselves again on it.
  QEvent changed(QEvent::StyleChange);
  QCoreApplication::sendEvent(widget, &changed);
  widget->updateGeometry();
}

QLabel* tag(const QString& text, bool blue) {
  auto* label = new QLabel(text);
  label->setObjectName(blue ? QStringLiteral("TagBlue") : QStringLiteral("Tag"));
  return label;
}

QComboBox* ledger_combo(QWidget* parent, const QStringList& ledgers) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  // A long name is told apart by its start and end, whether the box has the keys or not.
  box->setLineEdit(new NameEdit(box));
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(ledgers);
  box->addItem(NEW_LEDGER);
  auto* completer = new RankedCompleter(new QStringListModel(ledgers, box), box);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchContains);
  box->setCompleter(completer);
  box->setMaxVisibleItems(16);
  show_start(box);
  return box;
}

void show_start(QComboBox* box) {
  QLineEdit* edit = box->lineEdit();
  if (!edit) return;
  // Text the program sets is not modified text; the user's own stays as typed.
  const auto home = [edit] {
    if (!edit->hasFocus() && !edit->isModified()) edit->setCursorPosition(0);
  };
  QObject::connect(edit, &QLineEdit::textChanged, edit, home);
  QObject::connect(edit, &QLineEdit::editingFinished, edit, home);
}

}  // namespace app::widgets
