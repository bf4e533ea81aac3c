/*
 * Checks the makers of small input widgets: buttons whose look is a dynamic property, tag labels
 * known by object name, the editable ledger box with its type-ahead, and the money font. Buttons
 * and tags are made without a parent, so the tests own them; a ledger box belongs to the parent
 * passed in. The completions() helper drives the box's completer directly, so suggestions can be
 * read without opening a list.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>

#include "app/theme/fonts.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/vocabulary.h"

namespace w = app::widgets;

namespace {

TEST(Buttons, EachLookIsAPropertyAndChoicesAreCheckable) {
  // The looks seg and chip make a button checkable, alone or together; primary and link leave it a
  // plain push button.
  const struct {
    w::ButtonLook look;
    QStringList properties;
    bool checkable;
  } cases[] = {
      {{.primary = true}, {"primary"}, false},
      {{.link = true}, {"link"}, false},
      {{.seg = true}, {"seg"}, true},
      {{.chip = true}, {"chip"}, true},
      {{.chip = true, .seg = true}, {"chip", "seg"}, true},
      {{}, {}, false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<QPushButton> b(w::button("Post", c.look));
    EXPECT_EQ(b->text(), "Post");
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(b->isCheckable(), c.checkable) << c.properties.join(',').toStdString();
    for (const char* name : {"primary", "link", "chip", "seg"}) {
      // A property never set and one set to false both read as false. Only isValid() tells them
      // apart, and a look not asked for must stay unset.
      const QVariant value = b->property(name);
      if (c.properties.contains(name))
        EXPECT_TRUE(value.toBool()) << name;
      else
        EXPECT_FALSE(value.isValid()) << name;
    }
  }
}

TEST(Buttons, TagsAreNamedForTheStylesheet) {
  std::unique_ptr<QLabel> plain(w::tag("GST"));
  std::unique_ptr<QLabel> blue(w::tag("Learned", true));
  EXPECT_EQ(plain->objectName(), "Tag");
  EXPECT_EQ(blue->objectName(), "TagBlue");
  EXPECT_EQ(blue->text(), "Learned");
}

// A completer gives out one match at a time, so each row is made current in turn and the matches
// are collected in the completer's order.
QStringList completions(QComboBox* box, const QString& typed) {
  QCompleter* completer = box->completer();
  completer->setCompletionPrefix(typed);
  QStringList out;
  for (int i = 0; i < completer->completionCount(); ++i) {
    completer->setCurrentRow(i);
    out << completer->currentCompletion();
  }
  return out;
}

TEST(LedgerBox, NewLedgerEntryLastAndTypeAheadMatchesAnywhere) {
  QWidget parent;
  QComboBox* box = w::ledger_combo(&parent, {"Bank Charges", "HDFC Bank OD"});
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(2), w::NEW_LEDGER);
  EXPECT_EQ(w::NEW_LEDGER, QString::fromUtf8("+ New ledger\u2026"));
  EXPECT_TRUE(box->isEditable());
  EXPECT_EQ(box->maxVisibleItems(), 16);
  // Neither case nor position matters: "bank" finds the start of "Bank Charges" and the middle of
  // "HDFC Bank OD".
  EXPECT_EQ(completions(box, "bank"), (QStringList{"Bank Charges", "HDFC Bank OD"}));
  // The last entry is an action and not a ledger, so typing must never suggest it.
  EXPECT_TRUE(completions(box, "New").isEmpty());

  box->lineEdit()->setText("Rent Payable");
  // By default an editable QComboBox adds the typed text as an item on Return. The count staying
  // at 3 shows that this is switched off.
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(box->count(), 3);
}

TEST(LedgerBox, EmptyListHoldsOnlyTheNewLedgerEntry) {
  QWidget parent;
  QComboBox* box = w::ledger_combo(&parent, {});
  ASSERT_EQ(box->count(), 1);
  EXPECT_EQ(box->itemText(0), w::NEW_LEDGER);
  EXPECT_TRUE(completions(box, "").isEmpty());
}

// A box narrower than a ledger's name shows the name's start ("Marrow Bank
// A/c 5678", not "row Bank A/c 5678"), while what the user types stays put.
TEST(LedgerBox, ANarrowBoxShowsTheStartOfAName) {
  QWidget parent;
  QComboBox* box = w::ledger_combo(&parent, {"Marrow Bank A/c 5678", "Cash"});
  box->setFixedWidth(90);
  // Moved away first, because choosing the index that is already current changes nothing.
  box->setCurrentIndex(1);
  box->setCurrentIndex(0);
  // QLineEdit leaves the cursor behind the last character when its text is set, and a narrow box
  // then scrolls to the end of the name.
  EXPECT_EQ(box->lineEdit()->cursorPosition(), 0);
  box->setEditText("Sundry Creditors Control Account");
  EXPECT_EQ(box->lineEdit()->cursorPosition(), 0);

  box->lineEdit()->clear();
  QTest::keyClicks(box->lineEdit(), "Kotak OD");
  EXPECT_EQ(box->currentText(), "Kotak OD");
  // All eight characters are typed and the cursor stays behind them; sending it to the start on
  // each edit would scramble the text.
  EXPECT_EQ(box->lineEdit()->cursorPosition(), 8);
}

TEST(MoneyFont, SizeAndFamilyFollowTheCall) {
  EXPECT_EQ(app::theme::money_font().pointSizeF(), 9.75);
  EXPECT_EQ(app::theme::money_font(11).pointSizeF(), 11.0);
  // family() gives the name asked for, so this holds even where that font is not installed.
  EXPECT_EQ(app::theme::money_font().family(), app::theme::UI_FONT);
  QFont f("Arial");
  // The same address shows that tabular() works on the font it is given and returns a reference to
  // it, not a copy.
  EXPECT_EQ(&app::theme::tabular(f), &f);
}

}  // namespace
