/*
 * Checks the application stylesheet twice over: as text and as pixels that widgets draw with it.
 * The text tests set the tokens and search what theme::qss() returns, which is built from the
 * token values at the moment of the call. The pixel tests switch through the fixture, which also
 * hands the theme to the QApplication, then grab a widget into an image. Tokens and application
 * stylesheet are global and outlive a test, so the fixture puts the light theme in place before
 * and after each one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "app/main/app_object.h"
#include "app/theme/stylesheet.h"
#include "app/theme/theme.h"

namespace theme = app::theme;

namespace {

// Null when no application exists or when it is a plain QCoreApplication, so these tests need a
// full QApplication already running.
QApplication* application() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

// The reset in TearDown also restores tokens that a test has overwritten by hand, even when an
// ASSERT ends that test early.
struct Stylesheet : ::testing::Test {
  void SetUp() override { use("light"); }
  void TearDown() override { use("light"); }
  // The order matters: apply_theme is given no mode, so it can only pick up the one theme::use has
  // just set. Calling theme::use alone changes what qss() returns but not how widgets look.
  static void use(const char* mode) {
    theme::use(mode);
    app::main::apply_theme(application());
  }
};

// Polishing comes first, because the size hint depends on the font and padding that the stylesheet
// gives the widget. grab() renders the widget without its having to be shown.
QImage picture(QWidget& w) {
  w.ensurePolished();
  w.resize(w.sizeHint());
  return w.grab().toImage();
}

// Every token the stylesheet draws with must come from the active value, not
// a literal: give each token a value of its own and look for it.
TEST_F(Stylesheet, DrawsWithEveryActiveTokenButTheStatusColours) {
  // Each token's address is kept so that the loop below can overwrite the global itself; the name
  // labels a failure and is looked up in the list of unused tokens.
  const std::vector<std::pair<const char*, QString*>> tokens = {
      {"NAV", &theme::NAV},
      {"NAV_2", &theme::NAV_2},
      {"NAV_TEXT", &theme::NAV_TEXT},
      {"NAV_MUTED", &theme::NAV_MUTED},
      {"PRIMARY_ON_NAV", &theme::PRIMARY_ON_NAV},
      {"PAPER", &theme::PAPER},
      {"SHEET", &theme::SHEET},
      {"RULE", &theme::RULE},
      {"RULE_SOFT", &theme::RULE_SOFT},
      {"FIELD_LINE", &theme::FIELD_LINE},
      {"FIELD_HOVER", &theme::FIELD_HOVER},
      {"ROW_ALT", &theme::ROW_ALT},
      {"SCROLL", &theme::SCROLL},
      {"CHIP_BG", &theme::CHIP_BG},
      {"TEXT", &theme::TEXT},
      {"TEXT_2", &theme::TEXT_2},
      {"MUTED", &theme::MUTED},
      {"LEDGER", &theme::LEDGER},
      {"LEDGER_DARK", &theme::LEDGER_DARK},
      {"LEDGER_SOFT", &theme::LEDGER_SOFT},
      {"LEDGER_TINT", &theme::LEDGER_TINT},
      {"LEDGER_LINE", &theme::LEDGER_LINE},
      {"ON_PRIMARY", &theme::ON_PRIMARY},
      {"FOCUS", &theme::FOCUS},
      {"DEBIT", &theme::DEBIT},
      {"CREDIT", &theme::CREDIT},
      {"AMBER", &theme::AMBER},
      {"AMBER_SOFT", &theme::AMBER_SOFT},
      {"AMBER_LINE", &theme::AMBER_LINE},
      {"AMBER_TEXT", &theme::AMBER_TEXT},
      {"INFO", &theme::INFO},
      {"INFO_SOFT", &theme::INFO_SOFT},
      {"DANGER_SOFT", &theme::DANGER_SOFT},
      {"DISABLED_BG", &theme::DISABLED_BG},
      {"DISABLED_TEXT", &theme::DISABLED_TEXT},
      {"DISABLED_PRIMARY", &theme::DISABLED_PRIMARY},
      {"OVERLAY", &theme::OVERLAY},
  };
  // A token added to the light set but not to this list would go unchecked, so the sizes must
  // agree.
  ASSERT_EQ(tokens.size(), theme::LIGHT.size());
  // Tokens the stylesheet must not draw with. They are checked the other way round, so one that
  // comes into use fails the test until it leaves this list.
  const QStringList unused = {"INFO", "INFO_SOFT", "CHIP_BG", "DANGER_SOFT", "DEBIT"};
  // Three digits, zero-filled: the first token becomes #ABC000, the twelfth #ABC011. Equal lengths
  // and distinct numbers mean that finding one value can never be a match on part of another.
  for (std::size_t i = 0; i < tokens.size(); ++i) *tokens[i].second = QStringLiteral("#ABC%1").arg(i, 3, 10, QChar('0'));
  const QString sheet = theme::qss();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const bool used = sheet.contains(*tokens[i].second);
    EXPECT_EQ(used, !unused.contains(tokens[i].first)) << tokens[i].first;
  }
  theme::use("light");
}

// Looks in each mode for colours that belong to the other set; one found there would be a colour
// that did not follow the switch.
TEST_F(Stylesheet, CarriesOnlyTheActiveSetAndTheImagePlaceholders) {
  for (const char* mode : {"light", "dark"}) {
    theme::use(mode);
    const QString sheet = theme::qss();
    // Chosen by theme::MODE, not by the loop's word, so the comparison follows what theme::use
    // really selected.
    const theme::TokenSet& active = theme::MODE == "dark" ? theme::DARK : theme::LIGHT;
    const theme::TokenSet& other = theme::MODE == "dark" ? theme::LIGHT : theme::DARK;
    QStringList own;
    for (const auto& [name, colour] : active) own << colour;
    // A colour that both sets share proves nothing when found, and white may appear in either mode
    // (it is the light SHEET), so both are passed over.
    for (const auto& [name, colour] : other)
      if (!own.contains(colour) && colour != "#FFFFFF") {
        EXPECT_FALSE(sheet.contains(colour)) << mode << ' ' << name.toStdString();
      }
    EXPECT_FALSE(sheet.contains(theme::MODE == "dark" ? "#172B45" : "#0E1A29")) << mode;

    QStringList urls;
    // Captures what stands between the brackets of each url(...), up to the first closing bracket.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    for (auto it = url.globalMatch(sheet); it.hasNext();) urls << it.next().captured(1);
    // Several rules may show the same image, so repeats go, and sorting makes the result
    // independent of the order of the rules.
    urls.removeDuplicates();
    urls.sort();
    // qss() only names its images; these words are gone from the sheet the application holds once
    // apply_theme has run.
    EXPECT_EQ(urls, QStringList({"CHECKMARK", "CHEVRON_DOWN", "CHEVRON_UP"})) << mode;
    EXPECT_FALSE(sheet.contains('$')) << mode;
    EXPECT_TRUE(sheet.contains(QStringLiteral("\"Segoe UI\", \"Aptos\""))) << mode;
  }
}

// One button goes through light, dark and light again, so the last round also shows that nothing
// of the dark look stays behind.
TEST_F(Stylesheet, SwitchingTheThemeRestylesAButtonBuiltBefore) {
  QPushButton primary("Post");
  primary.setProperty("primary", true);
  const struct {
    const char* mode;
    QColor background;
    QColor text;
  } cases[] = {{"light", "#087F70", "#FFFFFF"}, {"dark", "#19A391", "#06231F"}, {"light", "#087F70", "#FFFFFF"}};
  for (const auto& c : cases) {
    use(c.mode);
    const QImage image = picture(primary);
    // Sampled at mid height near the left edge, clear of the label's letters.
    EXPECT_EQ(image.pixelColor(4, image.height() / 2), c.background) << c.mode;
    EXPECT_EQ(image.pixelColor(0, image.height() / 2), c.background) << c.mode;  // the border
    // Smoothed letters blend text and background colours along their edges, so a single pixel of
    // the exact text colour is enough.
    bool text_drawn = false;
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y) text_drawn = text_drawn || image.pixelColor(x, y) == c.text;
    EXPECT_TRUE(text_drawn) << c.mode;
  }
}

// The stylesheet asks for the value "true", so a button without the property, with it false, or
// with only "big" must match the plain one pixel for pixel.
TEST_F(Stylesheet, ButtonLooksNeedTheirPropertyTrue) {
  QPushButton plain("Post"), missing("Post"), off("Post"), big_alone("Post"), big_chip("Post"), chip("Post");
  // Properties are set before the first polish, since Qt does not match property selectors again
  // by itself when a property changes on a polished widget.
  off.setProperty("primary", false);
  big_alone.setProperty("big", true);
  chip.setProperty("chip", true);
  big_chip.setProperty("chip", true);
  big_chip.setProperty("big", true);
  const QImage plain_look = picture(plain);
  EXPECT_EQ(plain_look.pixelColor(4, plain_look.height() / 2), QColor(theme::SHEET));
  // All carry the same text, so whole images can be compared; a different size would fail as well.
  for (QPushButton* b : {&missing, &off, &big_alone}) EXPECT_EQ(picture(*b), plain_look);
  // font() carries the stylesheet's size only after polishing. The button big_alone was already
  // polished by picture() in the loop above.
  chip.ensurePolished();
  // The big look only enlarges a chip.
  EXPECT_EQ(big_alone.font().pixelSize(), 13);
  EXPECT_EQ(chip.font().pixelSize(), 13);
  // Called for the polishing it does; the image itself is not needed.
  picture(big_chip);
  EXPECT_EQ(big_chip.font().pixelSize(), 15);
}

// A link that cannot be used does not look as if it could.
TEST_F(Stylesheet, ADisabledLinkIsDrawnInTheDisabledColour) {
  QPushButton link("Reset to localhost:9000");
  link.setProperty("link", true);
  // Stops at the first exact match, so thin letters count while blended edge pixels do not.
  const auto has = [](const QImage& image, const QColor& colour) {
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(has(picture(link), QColor(theme::LEDGER)));
  // Being disabled is a widget state and not a dynamic property, so the button already polished
  // takes the new look without being styled again.
  link.setEnabled(false);
  const QImage off = picture(link);
  EXPECT_FALSE(has(off, QColor(theme::LEDGER)));
  EXPECT_TRUE(has(off, QColor(theme::DISABLED_TEXT)));
}

// Reads the text of qss() only, so theme::use is enough and the application is left alone. The
// whole rule is searched for, alpha included.
TEST_F(Stylesheet, BusyVeilFollowsTheTheme) {
  EXPECT_TRUE(theme::qss().contains("#Busy { background: rgba(245,247,248,0.94); }"));
  theme::use("dark");
  EXPECT_TRUE(theme::qss().contains("#Busy { background: rgba(17,26,36,0.94); }"));
}

TEST_F(Stylesheet, TickedCheckBoxShowsTheTickImage) {
  QCheckBox box("Remember");
  // Ticked before the picture is taken, so that the rule for the checked indicator applies.
  box.setChecked(true);
  const QImage image = picture(box);
  int accent = 0, tick = 0;
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < image.height(); ++y) {
      const QColor c = image.pixelColor(x, y);
      accent += c == QColor(theme::LEDGER);
      tick += c.lightness() > 240;
    }
  EXPECT_GT(accent, 40);
  EXPECT_GT(tick, 3) << "the tick image did not load";
}

// Object names and properties other window parts build on: each must be
// matched by a rule, so a renamed rule breaks here rather than in a page.
TEST_F(Stylesheet, HoldsTheRulesOtherPartsRelyOn) {
  const QString sheet = theme::qss();
  // Entries repeat the sheet's own spelling, spaces and commas included. A group such as
  // "#SideBar, #SideRail" is one entry, because the search below wants the whole selector line.
  const QStringList selectors = {
      "QMainWindow, #Body, #Page", "#TopBar", "#TopBar QLabel", "#PageTitle", "#TopBarLabel", "#CrumbSep",
      "#TopBar QComboBox", "#TopBar QComboBox::down-arrow", "#ConnPill", "#ThemeBtn", "#SideBar, #SideRail",
      "#NavGroup", "#SideBar QPushButton", "#SideBar QPushButton:checked", "#SideFoot", "#Brand", "#BrandSub",
      "#Logo", "#H1", "#H2", "#Meta", "#Muted", "#Mono", "#Help", "#Section", "#SettingsGroup", "#Saved",
      "#Card", "#CardLabel", "#CardValue", "#CardSub", "#Panel", "#PanelFoot", "#SourceStrip", "#SourceCap",
      "#SourceImg", "#Summary", "#VRule", "#Fig", "#FigValue", "#FigLabel", "#FigSub", "#Recon", "#ReconTitle",
      "#ReconLabel", "#ReconAmt", "#ReconDiff", "#StepArrow", "#Seg", "#Search", "#FilterPanel", "#Bulk",
      "#BulkTitle", "#Banner", "#Banner QLabel", "#CmdBar", "#CmdSep", "QToolButton#Tool", "#RecentRow",
      "#RecentRow:focus", "#Drop", "#Drop[hot=\"true\"]", "#DropTitle", "#Toast", "#Toast QLabel", "#Busy",
      "#BusyBox", "#BusyTitle", "#BusySub", "#BusyActivity", "#BusyPct", "#BusyMeta", "#BusyNote", "#BusyLog",
      "#DlgTitle", "#DlgSection", "#DlgFoot", "#DlgStat", "QComboBox#CellCombo", "QComboBox#CellCombo::drop-down",
      "QFrame#CalPopup", "QCalendarWidget #qt_calendar_navigationbar", "QPushButton[primary=\"true\"]",
      "QPushButton[link=\"true\"]", "QPushButton[chip=\"true\"]", "QPushButton[chip=\"true\"][big=\"true\"]",
      "QPushButton[seg=\"true\"]", "QCheckBox::indicator:checked",
  };
  // A selector counts only at the start of a line and directly before " {". Without both ends,
  // "#Busy" would be satisfied by "#BusyBox {", and the loss of its own rule would pass unseen.
  for (const QString& selector : selectors)
    EXPECT_TRUE(sheet.contains('\n' + selector + " {")) << selector.toStdString();
  // The steps bar draws itself; the stylesheet must not fight it.
  for (const char* name : {"#StepBar", "#Step ", "#Step{"}) EXPECT_FALSE(sheet.contains(name)) << name;
  // The text searched for stops before the closing brace, so the rule may hold further
  // declarations after the font.
  EXPECT_TRUE(sheet.contains("#BusyLog { color: " + theme::MUTED + "; font-family: \"Segoe UI\", Consolas, monospace;"));
}

TEST_F(Stylesheet, NamedLabelsTakeTheirPixelSizes) {
  const struct {
    const char* name;
    int pixels;
    QFont::Weight weight;
  } cases[] = {
      {"H2", 17, QFont::DemiBold},      {"DlgTitle", 17, QFont::DemiBold}, {"Section", 15, QFont::DemiBold},
      {"DlgSection", 11, QFont::DemiBold}, {"Muted", 13, QFont::Normal},  {"CardValue", 24, QFont::DemiBold},
  };
  for (const auto& c : cases) {
    QLabel label("Text");
    // The name must be set before polishing, which is when the #name rules are matched against the
    // label.
    label.setObjectName(c.name);
    label.ensurePolished();
    EXPECT_EQ(label.font().pixelSize(), c.pixels) << c.name;
    EXPECT_EQ(label.font().weight(), c.weight) << c.name;
  }
  QLabel muted("quiet");
  muted.setObjectName("Muted");
  muted.ensurePolished();
  // Polishing also writes the stylesheet's text colour into the label's palette, so it can be
  // checked without drawing.
  EXPECT_EQ(muted.palette().color(QPalette::WindowText), QColor(theme::MUTED));
}

}  // namespace

// A control the Tab key reaches is drawn differently while it has the focus;
// the sheet's first rule takes the toolkit's focus frame away from all of them.
TEST_F(Stylesheet, FocusShowsOnEveryKindOfControlTabReaches) {
  const QString sheet = theme::qss();
  // Unlike the rule search above, this one does not ask for " {" after the selector, so a rule may
  // list further selectors behind it.
  for (const char* selector :
       {"QPushButton:focus", "QPushButton[primary=\"true\"]:focus", "QPushButton[link=\"true\"]:focus",
        "QPushButton[chip=\"true\"]:focus", "QPushButton[seg=\"true\"]:focus", "QLineEdit:focus, QComboBox:focus",
        "QToolButton#Tool:focus", "#RecentRow:focus", "QCheckBox::indicator:focus", "#ThemeBtn:focus",
        "#SideBar QPushButton:focus:!checked", "#SideBar QPushButton:focus:checked", "QTableView::item:focus"})
    EXPECT_TRUE(sheet.contains(QLatin1Char('\n') + QLatin1String(selector))) << selector;
}
