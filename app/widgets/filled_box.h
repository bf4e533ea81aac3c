#pragma once
#include <QLineEdit>
#include <QString>

// A box that Korvane fills in itself (a default such as "Cash", a balance it
// worked out): while it still holds what Korvane put there, a click in it
// selects that text, so that what the user types replaces it instead of
// joining it ("CashCash"). Once the text is the user's, a click places the
// caret as in any box.
namespace app::widgets {

// Puts `text` into `box` as Korvane's own.
void fill(QLineEdit* box, const QString& text);

}  // namespace app::widgets
