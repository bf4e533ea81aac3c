/*
 * Builds the two figure frames and fills them. Both constructors create their labels through one
 * helper, which gives each a stylesheet name and plain-text format, then stack them in a column.
 * Both set methods share one function, so value, explanation and colour change together. The
 * labels are children of their frame, and Qt deletes them with it.
 */
#include "app/widgets/cards.h"

#include <QVBoxLayout>

#include "app/widgets/buttons.h"

namespace app::widgets {

namespace {

const QString EN_DASH = QStringLiteral("\u2013");
const QMargins FIG_MARGINS(16, 8, 12, 8);
const QMargins FIG_MARGINS_TIGHT(8, 0, 8, 0);

QLabel* named_label(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  // Values and explanations carry ledger names and amounts: plain text only.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// An empty colour clears the label's own stylesheet, so a colour from an earlier call does not
// linger; "red" becomes "color: red;".
void fill(QLabel* v, QLabel* s, const QString& value, const QString& sub, const QString& color) {
  v->setText(value);
  s->setText(sub);
  v->setStyleSheet(color.isEmpty() ? QString() : QStringLiteral("color: ") + color + QLatin1Char(';'));
}

}  // namespace

Card::Card(const QString& label, QWidget* parent)
    : QFrame(parent),
      l(named_label(label, "CardLabel", this)),
      v(named_label(EN_DASH, "CardValue", this)),
      s(named_label({}, "CardSub", this)) {
  setObjectName(QStringLiteral("Card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(2);
  column->addWidget(l);
  column->addWidget(v);
  column->addWidget(s);
}

void Card::set(const QString& value, const QString& sub, const QString& color) { fill(v, s, value, sub, color); }

Fig::Fig(const QString& label, QWidget* parent)
    : QFrame(parent),
      v(named_label(EN_DASH, "FigValue", this)),
      l(named_label(label, "FigLabel", this)),
      s(named_label({}, "FigSub", this)) {
  setObjectName(QStringLiteral("Fig"));
  s->setWordWrap(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(FIG_MARGINS);
  column->setSpacing(0);
  column->addWidget(v);
  column->addWidget(l);
  column->addWidget(s);
  // Takes the spare height, so the three labels stay together at the top.
  column->addStretch(1);
}

void Fig::set(const QString& value, const QString& sub, const QString& color) { fill(v, s, value, sub, color); }

void Fig::set_tight(bool on) {
  layout()->setContentsMargins(on ? FIG_MARGINS_TIGHT : FIG_MARGINS);
  // The namespace is needed: inside this method a bare set_tight would find the member, which
  // takes no label.
  for (QLabel* label : {v, l}) widgets::set_tight(label, on);
}

}  // namespace app::widgets
