#include "app/widgets/filled_box.h"

#include <QEvent>
#include <QMouseEvent>

namespace app::widgets {

namespace {

const char* const FILLED = "korvane_filled";
const char* const WATCHED = "korvane_filled_watched";

// Watches one box's clicks; its own text is what Korvane put there.
class FilledBox : public QObject {
 public:
  explicit FilledBox(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != box_ || event->type() != QEvent::MouseButtonPress) return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    const QString filled = box_->property(FILLED).toString();
    if (filled.isEmpty() || box_->text() != filled || !box_->isEnabled() || box_->isReadOnly()) return false;
    // One selecting click: the next one is the user's to place the caret.
    box_->setProperty(FILLED, QString());
    box_->setFocus(Qt::MouseFocusReason);
    box_->selectAll();
    return true;
  }

 private:
  QLineEdit* box_;
};

}  // namespace

void fill(QLineEdit* box, const QString& text) {
  if (!box) return;
  if (!box->property(WATCHED).toBool()) {
    new FilledBox(box);
    box->setProperty(WATCHED, true);
  }
  box->setText(text);
  box->setProperty(FILLED, text);
}

}  // namespace app::widgets
