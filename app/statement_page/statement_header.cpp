#include <QBoxLayout>
#include <QHelpEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "app/services/opener.h"
#include "app/services/preferences.h"
#include "app/services/shell.h"
#include "app/statement_page/difference_tip.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/widgets/box_moves.h"
#include "app/widgets/buttons.h"
#include "app/widgets/menu_place.h"
#include "app/widgets/cards.h"
#include "app/widgets/recon_block.h"
#include "app/widgets/steps_bar.h"

// The top of the statement view: title row with the head commands, the steps
// bar with the balance pill, the detail lines, the banner and the summary strip.
namespace app::statement_page {

namespace {

const QMargins BANNER_MARGINS(16, 10, 12, 10);
// What a title keeps beside the steps on one row: the start of a file's name.
constexpr int TITLE_LEAST = 240;
// What it keeps beside the head's buttons alone, in letters of its font.
constexpr int TITLE_LEAST_LETTERS = 8;
const QMargins BANNER_MARGINS_ONE_LINE(12, 2, 8, 2);

// The statement's title: a long file name ends in "…" at the label's edge
// (the full path is its tooltip) and never widens the page.
class TitleLabel : public QLabel {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
  }
};

// The batch button: where the title row is short of room, its words end in
// "…" down to their first one, so that the statement's own name keeps the
// start that tells which file is open.
class BatchButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  QSize minimumSizeHint() const override {
    const QSize whole = sizeHint();
    const QString least = text().section(u' ', 0, 0) + QChar(0x2026);
    const int saved = fontMetrics().horizontalAdvance(text()) - fontMetrics().horizontalAdvance(least);
    return saved > 0 ? QSize(whole.width() - saved, whole.height()) : whole;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int short_by = sizeHint().width() - width();
    if (short_by > 0)
      option.text = fontMetrics().elidedText(text(), Qt::ElideRight, fontMetrics().horizontalAdvance(text()) - short_by);
    painter.drawControl(QStyle::CE_PushButton, option);
  }
};

// The banner's words: wrapped while the window has height to spare; in a
// cramped one on a single line, cut short with "…" and whole in the tooltip,
// so that the register keeps its rows.
class BannerText : public QLabel {
 public:
  void set_one_line(bool on) {
    if (_one_line == on) return;
    _one_line = on;
    setWordWrap(!on);
    updateGeometry();
    update();
  }
  QString plain() const {
    return textFormat() == Qt::PlainText ? text() : QTextDocumentFragment::fromHtml(text()).toPlainText();
  }
  QString shown() const {
    return _one_line ? fontMetrics().elidedText(plain(), Qt::ElideRight, contentsRect().width()) : plain();
  }
  QSize sizeHint() const override { return _one_line ? one_line_size() : QLabel::sizeHint(); }
  QSize minimumSizeHint() const override { return _one_line ? one_line_size() : QLabel::minimumSizeHint(); }
  bool hasHeightForWidth() const override { return !_one_line && QLabel::hasHeightForWidth(); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!_one_line) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown(),
                          foregroundRole());
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && _one_line && shown() != plain()) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plain(), this);
      return true;
    }
    return QLabel::event(event);
  }

 private:
  QSize one_line_size() const {
    return {fontMetrics().averageCharWidth() * 20, fontMetrics().height()};
  }
  bool _one_line = false;
};

// The balance pill: when the steps row runs short of room its message gives
// way, ending in "…", while the "Details" it ends with stays whole. Its first
// words stay: "… · Details" alone says nothing of the balance.
class BalancePill : public QPushButton {
 public:
  QSize minimumSizeHint() const override {
    const qsizetype cut = text().lastIndexOf(TAIL);
    if (cut < 0) return sizeHint();
    const QString head = text().left(cut);
    if (head.size() <= KEPT_LETTERS) return sizeHint();
    QString kept = head.left(KEPT_LETTERS);
    // Whole words where there are any to keep.
    const qsizetype blank = kept.trimmed().lastIndexOf(u' ');
    if (blank > 0 && !head.at(KEPT_LETTERS).isSpace()) kept = kept.left(blank);
    return hint_for(kept.trimmed() + QChar(0x2026) + text().mid(cut));
  }
  // The text as drawn at the pill's width.
  QString fitted() const {
    const QString full = text();
    const qsizetype cut = full.lastIndexOf(TAIL);
    const int missing = sizeHint().width() - width();
    if (cut < 0 || missing <= 0) return full;
    const QString head = full.left(cut);
    const int room = fontMetrics().horizontalAdvance(head) - missing;
    return fontMetrics().elidedText(head, Qt::ElideRight, std::max(0, room)) + full.mid(cut);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = fitted();
    painter.drawControl(QStyle::CE_PushButton, option);
  }

 private:
  static constexpr QStringView TAIL = u"   \u00B7  ";
  // What the message keeps at the least: its symbol and first words ("✗  Closing balance…").
  static constexpr qsizetype KEPT_LETTERS = 20;

  QSize hint_for(const QString& shown) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown;
    const QSize text_size = fontMetrics().size(Qt::TextShowMnemonic, shown);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, text_size, this);
  }
};

// A line of details: rich text that is cut at the page's edge rather than
// widening the window.
QLabel* detail_line() {
  auto* label = new QLabel;
  label->setObjectName(QStringLiteral("Meta"));
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(false);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->hide();
  return label;
}

}  // namespace

// "missing" selects the missing lines; any other target opens the issue list.
void StatementView::_follow_link(const QString& target) {
  if (target == u"missing")
    _line_table.set_progress_filter(QStringLiteral("missing"));
  else
    show_issues();
}

QMenu* StatementView::_more_menu(QPushButton* owner) {
  auto* menu = new QMenu(owner);
  const auto add = [&](const QString& text, std::function<void()> run) {
    QObject::connect(menu->addAction(text), &QAction::triggered, &_shell.window_widget(), std::move(run));
  };
  add(QStringLiteral("Show deleted lines / restore"), [this] { emit deleted_view_asked(); });
  add(QString::fromUtf8("Excel / CSV columns…"), [this] { emit sheet_columns_asked(); });
  menu->addSeparator();
  add(QString::fromUtf8("Edit the current bank line…  (F2 · Shift+double-click)"),
      [this] { emit edit_current_asked(); });
  add(QString::fromUtf8("Add a missing line above the current line…"),
      [this] { emit add_above_current_asked(); });
  add(QStringLiteral("Remove the current added line"),
      [this] { emit remove_current_added_asked(); });
  menu->addSeparator();
  add(QString::fromUtf8("Error report as Excel file…"), [this] { emit error_report_asked(); });
  add(QStringLiteral("Open reports folder"), [this] {
    const auto it = _prefs.cfg.find("output_dir");
    const QString folder =
        it != _prefs.cfg.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    _opener.open(folder);
  });
  return menu;
}

QLayout* StatementView::title_row() {
  _head_actions = new QHBoxLayout;
  _head_actions->setSpacing(8);
  _h1 = new TitleLabel;
  _h1->setObjectName(QStringLiteral("H1"));
  _h1->setTextFormat(Qt::PlainText);  // a file name is shown as named
  _h1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _head_actions->addWidget(_h1, 1);

  _b_open = widgets::button(QString::fromUtf8("Open another…"));
  QObject::connect(_b_open, &QPushButton::clicked, &_shell.window_widget(), [this] { emit open_asked(); });
  _b_notes = widgets::button(QStringLiteral("Notes"));
  QObject::connect(_b_notes, &QPushButton::clicked, &_shell.window_widget(), [this] { show_notes(); });
  _b_more = widgets::button(QStringLiteral("More"));
  _b_more->setMenu(_more_menu(_b_more));
  widgets::keep_inside_window(_b_more->menu(), _b_more);
  _b_more->setProperty("menu", true);  // room for the chevron beside the word
  _b_post = widgets::button(QStringLiteral("Post to Tally"), {.primary = true});
  _b_post->setToolTip(QStringLiteral("Post the ready lines to Tally (P posts only the selected lines)"));
  QObject::connect(_b_post, &QPushButton::clicked, &_shell.window_widget(), [this] { emit post_asked(); });
  for (QPushButton* b : {_b_open, _b_notes, _b_more, _b_post}) _head_actions->addWidget(b);

  _b_batch = new BatchButton(QStringLiteral("Batch"));
  _b_batch->setCursor(Qt::PointingHandCursor);
  _b_batch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  _b_batch->setToolTip(QStringLiteral("Statements opened together - pick one or go to the next"));
  _b_batch->hide();
  _head_actions->insertWidget(1, _b_batch);
  return _head_actions;
}

QLayout* StatementView::steps_row() {
  auto* row = new QHBoxLayout;
  _steps_row = row;
  row->setSpacing(10);
  _steps = new widgets::StepBar;
  QObject::connect(_steps, &widgets::StepBar::clicked, &_shell.window_widget(), [this](int step) { _step_clicked(step); });
  row->addWidget(_steps);
  row->addStretch(1);
  _status_pill_btn = new BalancePill;
  _status_pill_btn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // may give way down to "… · Details"
  _status_pill_btn->setObjectName(QStringLiteral("StatusPill"));
  _status_pill_btn->setCursor(Qt::PointingHandCursor);
  _status_pill_btn->setToolTip(QString::fromUtf8("Details: opening + in − out = closing, reading quality, progress"));
  QObject::connect(_status_pill_btn, &QPushButton::clicked, &_shell.window_widget(), [this] { show_details(); });
  row->addWidget(_status_pill_btn);
  return row;
}

QFrame* StatementView::make_banner() {
  _banner = new QFrame;
  _banner->setObjectName(QStringLiteral("Banner"));
  auto* h = new QHBoxLayout(_banner);
  h->setContentsMargins(BANNER_MARGINS);
  _banner_text = new BannerText;
  _banner_text->setWordWrap(true);
  _banner_text->setTextFormat(Qt::PlainText);
  h->addWidget(_banner_text, 1);
  _banner_btn = widgets::button(QString());
  QObject::connect(_banner_btn, &QPushButton::clicked, &_shell.window_widget(), [this] {
    if (_banner_action) _banner_action();
  });
  h->addWidget(_banner_btn);
  _banner_action = nullptr;
  _banner->hide();
  return _banner;
}

void StatementView::set_banner_one_line(bool on) {
  if (!_banner) return;
  static_cast<BannerText*>(_banner_text)->set_one_line(on);
  _banner->layout()->setContentsMargins(on ? BANNER_MARGINS_ONE_LINE : BANNER_MARGINS);
}

int StatementView::steps_level_for(QBoxLayout* row, int level, int room) {
  // The balance pill's words come before the steps' words.
  const int pill_words = row->indexOf(_status_pill_btn) >= 0
                             ? _status_pill_btn->sizeHint().width() - _status_pill_btn->minimumSizeHint().width()
                             : 0;
  for (; level < 3; ++level) {
    _steps->set_compact(level);
    // The steps' new words are not yet in the row's remembered sizes.
    row->invalidate();
    if (row->minimumSize().width() + pill_words <= room) break;
  }
  _steps->set_compact(level);
  return level;
}

int StatementView::one_row_least(int level) const {
  const int kept = _steps->compact;
  _steps->set_compact(level);
  int least = 0;
  int parts = 0;
  for (QWidget* part : {static_cast<QWidget*>(_b_batch), static_cast<QWidget*>(_b_open),
                        static_cast<QWidget*>(_b_notes), static_cast<QWidget*>(_b_more), static_cast<QWidget*>(_b_post),
                        static_cast<QWidget*>(_steps), static_cast<QWidget*>(_status_pill_btn)})
    if (!part->isHidden()) {
      least += part->minimumSizeHint().width();
      ++parts;
    }
  _steps->set_compact(kept);
  return least + TITLE_LEAST + parts * _head_actions->spacing();
}

void StatementView::fit_head(const HeadFit& fit) {
  const bool one_row = fit.short_window && fit.figures_home;
  if (_tight != fit.short_window) {
    _tight = fit.short_window;
    for (QPushButton* b : {_b_batch, _b_open, _b_notes, _b_more, _b_post, _banner_btn}) widgets::set_tight(b, _tight);
    _steps->set_tight(_tight);
    widgets::set_tight(_summary_box, _tight);
    for (widgets::Fig* fig : {_c_total, _c_matched, _c_ready, _c_needs, _c_diff}) fig->set_tight(_tight);
    if (!_pill_fg.isEmpty()) _pill_style(std::nullopt, _pill_fg, _pill_bg);
  }
  set_banner_one_line(fit.short_window);
  // Beside the steps the title keeps a few words of the file's name.
  _h1->setMinimumWidth(one_row ? TITLE_LEAST : _h1->fontMetrics().averageCharWidth() * TITLE_LEAST_LETTERS);

  if (!fit.short_window) {
    widgets::move_into(_steps_row, _steps, 0);
    widgets::move_into(_steps_row, _status_pill_btn, -1);
  } else {
    widgets::move_before(_head_actions, _status_pill_btn, _b_open);
    if (one_row) widgets::move_before(_head_actions, _steps, _status_pill_btn);
    else widgets::move_into(_steps_row, _steps, 0);
  }
  // The figures: their own row under the header, the steps' row, or the home given.
  if (one_row)
    widgets::move_before(fit.figures_home, _summary_box, fit.figures_before);
  else if (fit.short_window)
    widgets::move_into(_steps_row, _summary_box, -1);
  else if (widgets::box_holding(_summary_box) != _column)
    widgets::move_into(_column, _summary_box, _column->indexOf(_banner) + 1);

  // The steps give up their words before the row outgrows the header.
  _steps->set_compact(fit.steps_level);
  if (fit.short_window && fit.room > 0) steps_level_for(one_row ? _head_actions : _steps_row, fit.steps_level, fit.room);
}

QString StatementView::banner_shown() const {
  return _banner_text ? static_cast<const BannerText*>(_banner_text)->shown() : QString();
}

QString StatementView::pill_shown() const {
  return _status_pill_btn ? static_cast<const BalancePill*>(_status_pill_btn)->fitted() : QString();
}

QFrame* StatementView::summary_strip() {
  _summary_box = new QFrame;
  _summary_box->setObjectName(QStringLiteral("Summary"));
  auto* h = new QHBoxLayout(_summary_box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  _c_total = new widgets::Fig(QStringLiteral("Lines read"));
  _c_matched = new widgets::Fig(QStringLiteral("Found in Tally"));
  _c_ready = new widgets::Fig(QStringLiteral("Ready to post"));
  _c_needs = new widgets::Fig(QStringLiteral("Need your attention"));
  bool first = true;
  for (widgets::Fig* fig : {_c_total, _c_matched, _c_ready, _c_needs}) {
    if (!first) {
      auto* rule = new QFrame;
      rule->setObjectName(QStringLiteral("VRule"));
      h->addWidget(rule, 0);
    }
    first = false;
    h->addWidget(fig, 1);
  }
  _c_kvs = new widgets::ReconBlock;
  _c_kvs->setMinimumWidth(330);
  h->addWidget(_c_kvs, 0);
  _c_diff = new widgets::Fig(QStringLiteral("Difference"));
  _c_diff->setCursor(Qt::PointingHandCursor);
  _c_diff->setToolTip(difference_tip(std::nullopt, std::nullopt, std::nullopt));
  _c_diff->hide();
  h->addWidget(_c_diff, 1);
  _summary_box->hide();  // the focus view decides, right after the page is built
  return _summary_box;
}

void StatementView::build_head(QVBoxLayout* column) {
  _column = column;
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  col->addLayout(title_row());
  col->addLayout(steps_row());
  _meta = detail_line();
  _qline = detail_line();
  _bline = detail_line();
  _pline = detail_line();
  for (QLabel* line : {_meta, _qline, _bline, _pline}) col->addWidget(line);
  QObject::connect(_qline, &QLabel::linkActivated, &_shell.window_widget(),
                   [this](const QString& t) { _follow_link(t); });
  QObject::connect(_bline, &QLabel::linkActivated, &_shell.window_widget(),
                   [this](const QString& t) { _follow_link(t); });
  QObject::connect(_pline, &QLabel::linkActivated, &_shell.window_widget(),
                   [this](const QString& key) { _line_table.set_progress_filter(key); });
  head->addLayout(col, 1);
  column->addLayout(head);
  column->addWidget(make_banner());
  column->addWidget(summary_strip());
}

}  // namespace app::statement_page
