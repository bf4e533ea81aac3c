/*
 * Fills the strip that shows where the selected transaction came from. show_txn is the entry
 * point: it stores the line, writes the caption and button text, then either starts a job to
 * render the page or hands the line to the SourceView. When the job ends, show_txn runs again with
 * the same arguments and this time finds the picture kept. A sheet row, or a line whose page can't
 * be shown, gets a sentence in img_ instead, so the page view and that label take turns. The
 * pointer in txn_ is what tells a late job whether its line is still the selected one.
 */
#include "app/review/source_strip.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "app/review/page_images.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "zel/errors.h"
#include "zel/sheet_import/read_sheet.h"

namespace app::review {

namespace {

constexpr int VIEW_HEIGHT = 150;

QString button_text(const QString& origin) {
  if (origin == QLatin1String("gap")) return QStringLiteral("Add missing line\u2026");
  if (origin == QLatin1String("added")) return QStringLiteral("Edit added line\u2026");
  return QStringLiteral("Correct this line\u2026");
}

// The result goes into the rich-text caption, so a source not known here is escaped before it is
// returned. The OCR figure is rounded to a whole number: 87.6 reads as 88%.
QString how_read(const zel::models::StatementTxn& t) {
  if (t.source == QLatin1String("ocr"))
    return QStringLiteral("scanned - OCR read its words %1% sure")
        .arg(static_cast<long long>(std::nearbyint(t.ocr_conf)));
  if (t.source == QLatin1String("text")) return QStringLiteral("PDF text");
  if (t.source == QLatin1String("gap")) return QStringLiteral("not read - missing line");
  if (t.source == QLatin1String("added")) return QStringLiteral("added by you");
  return t.source.text().toHtmlEscaped();
}

// Builds rich text, so values taken from the statement must be escaped before they are joined in.
// A sheet line has a row number in page, which is why it gets wording of its own and no confidence
// figure.
QString caption(const zel::models::StatementTxn& t) {
  QStringList parts{t.source == QLatin1String("sheet")
                        ? QStringLiteral("<b>Source</b> &nbsp;row %1%2 of the Excel / CSV file")
                              .arg(t.page)
                              .arg(zel::sheet_import::in_sheet(t).toHtmlEscaped())
                        : QStringLiteral("<b>Source</b> &nbsp;page %1 &nbsp;\u00b7&nbsp; %2 &nbsp;\u00b7&nbsp; line "
                                         "confidence %3% after the checks")
                              .arg(t.page)
                              .arg(how_read(t))
                              .arg(t.confidence)};
  // At most the first two issues are shown, in red when the line is up for review and in amber
  // otherwise.
  if (!t.issues->isEmpty()) {
    const QString colour = t.status == QLatin1String("review") ? theme::DEBIT : theme::AMBER;
    // Issue texts quote what was printed: shown as text, never as mark-up.
    parts << QStringLiteral("<span style='color:%1'>%2</span>")
                 .arg(colour, t.issues->mid(0, 2).join(QStringLiteral(" \u00b7 ")).toHtmlEscaped());
  }
  return parts.join(QStringLiteral(" &nbsp;&nbsp; "));
}

}  // namespace

// The strip starts hidden and stays so until show_txn receives a line.
SourceStrip::SourceStrip(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("SourceStrip"));
  cap_ = new QLabel(this);
  cap_->setObjectName(QStringLiteral("SourceCap"));
  cap_->setTextFormat(Qt::RichText);
  // A long caption runs on to a second line rather than widen the page.
  cap_->setWordWrap(true);
  // Two figures that can differ a great deal: each says what it measures.
  cap_->setToolTip(QStringLiteral(
      "OCR: how sure the reading engine was of the words it read on a scanned page.\nLine confidence: how sure "
      "Korvane is of the line once its running balance and date are checked; a balance that checks out proves "
      "the amounts whatever the engine's doubt."));
  fix_ = widgets::button(QStringLiteral("Correct this line\u2026"), {}, this);
  img_ = new QLabel(this);
  img_->setObjectName(QStringLiteral("SourceImg"));
  img_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  img_->setMinimumHeight(28);
  // Plain text, unlike the caption: show_txn puts the sheet's name here unescaped, and this format
  // keeps any mark-up in it from being interpreted.
  img_->setTextFormat(Qt::PlainText);
  img_->setWordWrap(true);
  view_ = new SourceView(this);
  view_->setFixedHeight(VIEW_HEIGHT);
  tools_ = new QFrame(this);
  QHBoxLayout* tool_row = view_tools(view_);
  tool_row->setContentsMargins(0, 0, 0, 0);
  tools_->setLayout(tool_row);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 10, 16, 12);
  layout->setSpacing(6);
  auto* top = new QHBoxLayout;
  // The stretch gives the caption all the spare width, while the button keeps its own size.
  top->addWidget(cap_, 1);
  top->addWidget(fix_);
  layout->addLayout(top);
  layout->addWidget(img_);
  layout->addWidget(view_);
  layout->addWidget(tools_);

  // Reads txn_ at the time of the click, so the signal carries the line shown then.
  connect(fix_, &QPushButton::clicked, this, [this] { emit correct(txn_); });
  jobs_ = new app::services::JobRunner(this, {}, [](const QString&) {});
  hide();
}

void SourceStrip::show_txn(std::shared_ptr<zel::models::StatementTxn> txn, const QString& pdf,
                           const std::optional<QString>& password, const PageShape& shape) {
  // Stored before anything else, since the callbacks of earlier jobs compare their own line with
  // txn_ to see whether they are out of date.
  txn_ = std::move(txn);
  if (!txn_) {
    hide();
    return;
  }
  const auto& t = *txn_;
  // An empty origin is taken as "pdf", which gets the general "Correct this line" text.
  fix_->setText(button_text(t.origin.isEmpty() ? QStringLiteral("pdf") : t.origin.text()));
  cap_->setText(caption(t));
  const bool sheet = t.source == QLatin1String("sheet");
  // A job is started only for a page the view could show and that isn't cached. A line with no
  // file, page or box falls through to the plain message below.
  if (!sheet && !pdf.isEmpty() && t.page != 0 && t.bbox && !cached_page(pdf, t.page, shape)) {
    // Rendering a page (a scanned one above all) takes a while: beside the window.
    view_->hide();
    tools_->hide();
    img_->show();
    img_->setText(QStringLiteral("Loading page %1 of the statement\u2026").arg(t.page));
    show();
    app::services::Job job;
    job.name = QStringLiteral("source page");
    // Works on copies of the file, page, password and shape, and touches neither the strip nor its
    // widgets, because it runs beside the window.
    job.fn = [pdf, page = t.page, password, shape](const app::services::Progress&) -> std::any {
      return render_page(pdf, page, password, shape);
    };
    // The picture is kept even if another line has been selected meanwhile, so the work isn't
    // lost. It must be kept before show_txn is called again, because the cached_page test there
    // decides whether another job starts. Holding the shared pointer in asked also keeps the line
    // alive until then.
    job.done = [this, asked = txn_, pdf, password, shape](const std::any& result) {
      keep_page(pdf, asked->page, std::any_cast<PagePicture>(result), shape);
      if (txn_ == asked) show_txn(asked, pdf, password, shape);
    };
    job.failed = [this, asked = txn_](const QString&) {
      if (txn_ == asked) img_->setText(QStringLiteral("(the printed row is not available for this line)"));
    };
    jobs_->run(std::move(job));
    return;
  }
  // For a sheet line the view is not asked at all; otherwise its answer decides whether the page
  // with its tools or the label is visible.
  const bool shown = !sheet && view_->show_txn(pdf, t, password, shape);
  view_->setVisible(shown);
  tools_->setVisible(shown);
  img_->setVisible(!shown);
  if (sheet)
    img_->setText(QStringLiteral("Row %1%2 of the Excel / CSV file (values read exactly, no OCR)")
                      .arg(t.page)
                      .arg(zel::sheet_import::in_sheet(t)));
  else if (!shown)
    img_->setText(QStringLiteral("(the printed row is not available for this line)"));
  show();
  if (shown) {
    // A strip shown just now has not been laid out yet: lay it out first, so
    // the page is fitted to the width it really has.
    std::vector<QLayout*> layouts;
    // Collects layouts from the strip outwards and stops at its window.
    for (QWidget* w = this; w; w = w->isWindow() ? nullptr : w->parentWidget())
      if (w->layout()) layouts.push_back(w->layout());
    // Run in reverse, so the window's layout comes first and each inner one divides a width
    // already settled. to_line then repeats the fit that the view made at its old width.
    for (auto it = layouts.rbegin(); it != layouts.rend(); ++it) (*it)->activate();
    view_->to_line();
  }
}

// Trimming comes after the removals, so the blank in "₹ 1,250.50" goes too and 1250.50 is parsed.
// No text at all, or only separators such as ",", gives 0.
zel::Decimal _amt(const std::optional<QString>& text) {
  QString s = text.value_or(QString());
  s.remove(u',').remove(QStringLiteral("\u20b9"));
  s = s.trimmed();
  if (s.isEmpty()) return zel::Decimal(0);
  const auto d = zel::Decimal::parse(s);
  if (!d) throw zel::ValueError(QStringLiteral("'%1' is not an amount").arg(s));
  return *d;
}

}  // namespace app::review
