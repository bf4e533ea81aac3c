#include "app/widgets/name_box.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <algorithm>

namespace app::widgets {

namespace {

// A name longer than this is shortened even where the bar has room for it.
constexpr int MOST_ASKED = 440;
// What the styles keep between a box's text and its edges beyond the text's own room.
constexpr int TEXT_INSET = 4;

}  // namespace

QRect NameEdit::text_room() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  return contents.marginsRemoved(textMargins()).adjusted(TEXT_INSET / 2, 0, -TEXT_INSET / 2, 0);
}

int NameEdit::margins_width() const { return width() - text_room().width(); }

QString NameEdit::shown_text() const {
  if (hasFocus() || echoMode() != QLineEdit::Normal) return text();
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, text_room().width());
}

void NameEdit::paintEvent(QPaintEvent* event) {
  const QString shown = shown_text();
  if (shown == text()) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  painter.drawText(text_room(), int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::AlignVCenter,
                   shown);
}

void NameEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Still all selected, so typing replaces it; the cursor at the start keeps the start in view.
  if (hasSelectedText() && selectedText() == text()) setSelection(text().size(), -text().size());
}

NameBox::NameBox(bool editable, QWidget* parent) : QComboBox(parent) {
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (editable) {
    setEditable(true);
    setLineEdit(new NameEdit(this));
  }
  // The size asked for follows the name.
  connect(this, &QComboBox::currentTextChanged, this, [this] { updateGeometry(); });
  connect(this, &QComboBox::editTextChanged, this, [this] { updateGeometry(); });
}

QRect NameBox::label_room() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString NameBox::shown_text() const {
  if (auto* edit = dynamic_cast<const NameEdit*>(lineEdit())) return edit->shown_text();
  const QString name = currentIndex() < 0 ? placeholderText() : currentText();
  return fontMetrics().elidedText(name, Qt::ElideMiddle, label_room().width() - TEXT_INSET);
}

// The width of a box that draws `text_width` of text: the style's frame,
// padding and arrow around it, and no room for an icon, which these boxes
// never show.
int NameBox::around(int text_width) const {
  constexpr int PROBE = 1000;
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.rect = QRect(0, 0, PROBE, height());
  const int field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
  // An editor inside the field keeps margins of its own.
  const auto* edit = dynamic_cast<const NameEdit*>(lineEdit());
  // A pixel more than the rounded width: the text's own is a fraction wider.
  return text_width + 1 + TEXT_INSET + PROBE - field + (edit ? edit->margins_width() : 0);
}

QString NameBox::name_shown_whole() const {
  // An empty box asks for its placeholder's words.
  QString name = currentIndex() < 0 && !isEditable() ? placeholderText() : currentText();
  if (name.isEmpty() && lineEdit()) name = lineEdit()->placeholderText();
  return name;
}

// A short name is its own least: it is never cut, and its box takes no room it does not draw in.
int NameBox::least_width(int letters) const {
  return std::min(around(fontMetrics().horizontalAdvance(QLatin1Char('x')) * letters), sizeHint().width());
}

QSize NameBox::minimumSizeHint() const {
  return QSize(least_width(minimumContentsLength()), QComboBox::minimumSizeHint().height());
}

QSize NameBox::sizeHint() const {
  const int asked = std::min(MOST_ASKED, around(fontMetrics().horizontalAdvance(name_shown_whole())));
  return QSize(asked, QComboBox::sizeHint().height());
}

void NameBox::paintEvent(QPaintEvent* event) {
  if (isEditable()) {
    QComboBox::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0 && !placeholderText().isEmpty())
    option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
  option.currentText = shown_text();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace app::widgets
