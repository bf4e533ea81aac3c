#pragma once
#include <QComboBox>
#include <QLineEdit>

// Boxes that hold a name (a client, a Tally company, a bank ledger) in a bar
// that may be narrower than the names. A box asks for its whole name, so it
// grows while there is room; given less, it shows the name's start and end
// with "…" between, where names are told apart ("HDFC Bank A/c …5678"),
// never only a tail or only a head. The name the box holds is never changed.
namespace app::widgets {

// The editor of an editable name box: while the user is not typing in it, a
// text wider than the box is drawn shortened in the middle; taken in whole as
// the box gets the keys, a name still shows its start.
class NameEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  // The text as it is drawn while the box is left alone.
  QString shown_text() const;
  // What the editor keeps between its edges and its text.
  int margins_width() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  QRect text_room() const;
};

class NameBox : public QComboBox {
 public:
  // `editable`: the user may type a name (a NameEdit is its editor).
  explicit NameBox(bool editable, QWidget* parent = nullptr);

  // The current name as the box draws it.
  QString shown_text() const;
  // The width that shows `letters` of the name, or all of a shorter one.
  int least_width(int letters) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect label_room() const;
  int around(int text_width) const;
  // The name the box asks room for: its own, or its placeholder while empty.
  QString name_shown_whole() const;
};

}  // namespace app::widgets
