// The busy overlay mid-read, mid-post, kept waiting by Tally and finished; its batch strip and
// progress line on their own; the sign-in dialog in each of its states.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/login/sign_in_dialog.h"
#include "app/posting/posting_stall.h"
#include "app/theme/theme.h"
#include "app/widgets/overlay.h"
#include "tests/gallery/gallery.h"
#include "tests/support/fake_support.h"
#include "tests/support/manual_clock.h"
#include "tests/support/reset_signer.h"

namespace {

namespace w = app::widgets;
namespace login = app::login;

// The §step lines count from 0 into such a list: §step|0 is Open here, and §step|2 in a posting
// run is Vouchers. Putting a step in the middle shifts the numbers the replayed lines must use.
const std::vector<w::Step> READING = {{"Open", "Opening the statement"}, {"Pages", "Reading the pages"},
                                      {"Lines", "Finding the lines"},     {"Check", "Checking balances"},
                                      {"Match", "Matching with Tally"}};
const std::vector<w::Step> POSTING = {{"Check", "Checking with Tally"}, {"Ledgers", "Creating ledgers"},
                                      {"Vouchers", "Posting vouchers"},  {"Dates", "Setting bank dates"},
                                      {"Verify", "Reading back"}};

// A page under the overlay, kept covered whenever it is resized, as the main window does.
class CoveredPage : public QWidget {
 public:
  CoveredPage() {
    auto* v = new QVBoxLayout(this);
    for (const char* text : {"HDFC Bank OD  ·  June 2024", "1,204 lines  ·  Opening 12,34,567.89",
                             "NEFT-HDFCN52024061512345678-ACME TRADERS", "UPI/416712345678/RENT JUNE"})
      v->addWidget(new QLabel(QString::fromUtf8(text)));
    v->addStretch(1);
    // Made after the labels so that it lies above them, as later children are stacked on top. It
    // is not in the layout, and so gets its size from resizeEvent alone.
    busy = new w::Busy(this);
  }
  w::Busy* busy;

 protected:
  void resizeEvent(QResizeEvent*) override { busy->setGeometry(rect()); }
};

// Replays a run's lines on a clock that moves `ms_per_line` per line, then
// (with `stalled_s`) waits that long for Tally's reply to the last request,
// and freezes the picture (no ticking while photographed). A `cancellable`
// run offers its Cancel button, as the window's readings do.
std::unique_ptr<QWidget> overlay(const QString& title, const std::vector<w::Step>& steps, const QStringList& lines,
                                 int ms_per_line, int stalled_s = 0, bool cancellable = false) {
  // The clock lives only as long as this call, so everything that depends on time must be done
  // before the page is returned.
  ManualClock clock;
  auto page = std::make_unique<CoveredPage>();
  page->busy->start(title, steps);
  // The button is only there to be seen, so its action does nothing.
  if (cancellable) page->busy->offer_cancel([] {});
  for (const QString& line : lines) {
    // Time moves before the line is added, so the first line arrives one interval after the start.
    // The seven lines of posting_lines at 4000 ms put the clock at 28 seconds.
    clock.advance(ms_per_line);
    page->busy->add(line);
  }
  if (stalled_s > 0) {
    // The stall is given in seconds and the clock counts milliseconds: 52 becomes 52000, which
    // brings a posting run to 80 seconds in all. The long long factor keeps the product out of int
    // range limits.
    clock.advance(stalled_s * 1000LL);
    page->busy->show_stall(app::posting::stall_text(stalled_s));
  }
  // A fixed number of ticks by hand brings the overlay to the same state in each run. The timer is
  // stopped after them, or it could tick again while the picture is taken.
  for (int i = 0; i < 24; ++i) page->busy->tick();
  page->busy->timer->stop();
  return page;
}

std::unique_ptr<QWidget> reading() {
  // Lines that begin with § carry fields split by bars, and the others are plain messages. The run
  // breaks off at page 5 of 12, so the picture shows a reading under way.
  return overlay("Statement_HDFC_June_2024.pdf", READING,
                 {"§step|0", "§total|12", "§page|1|12|ocr", "Page 1: 38 words below the header", "§page|2|12|ocr",
                  "§page|3|12|ocr", "§page|4|12|ocr", "§page|5|12|ocr",
                  "! Page 5: the balance column is faint, reading it again with a stronger filter"},
                 9000, 0, true);
}

// A 21-page file of which two pages are scans: the OCR count says so; the
// next pass's strips are counted rather than left on the last "Finishing…".
std::unique_ptr<QWidget> reading_partly_scanned() {
  // One text shared by the three counts, which go from 0 to 2 of 2. It agrees with the page lines
  // below, where pages 1 and 21 are marked ocr and page 2 text.
  const QString ocr = QStringLiteral("Reading the 2 scanned pages of 21 (OCR)");
  return overlay("Statement_Co-op_2024.pdf", READING,
                 {"§step|0", "§count|0|2|" + ocr, "§count|1|2|" + ocr, "§count|2|2|" + ocr, "§total|21",
                  "§page|1|21|ocr", "§page|2|21|text", "§page|21|21|ocr",
                  "§pass|Poor scan - reading 1 unclear page(s) again with stronger image cleanup (attempt 2 of 4).",
                  "§count|0|1|Reading unclear lines again (OCR)"},
                 6000, 0, true);
}

// The shared beginning of the posting pictures. A §batch line gives the batch, the number of
// batches, its state, the vouchers dealt with and the total: batch 1 ends at 50 of 120 and batch 2
// is left running, so whatever is appended must go on from batch 2.
QStringList posting_lines() {
  return {"§step|1", "Ledgers present: 14 of 14", "§step|2", "§count|0|120|Posting vouchers",
          "§batch|1|3|run|0|120|Posting vouchers", "§batch|1|3|ok|50|120|Posting vouchers",
          "§batch|2|3|run|50|120|Posting vouchers"};
}

std::unique_ptr<QWidget> posting() { return overlay("Posting to Tally", POSTING, posting_lines(), 4000); }

std::unique_ptr<QWidget> stalled() { return overlay("Posting to Tally", POSTING, posting_lines(), 4000, 52); }

std::unique_ptr<QWidget> finished() {
  QStringList lines = posting_lines();
  // Batches of 50, 50 and 20 make up the 120. Both remaining batches must end before the finish
  // line for the strip and the closing count to agree.
  lines << "§batch|2|3|ok|100|120|Posting vouchers" << "§batch|3|3|run|100|120|Posting vouchers"
        << "§batch|3|3|ok|120|120|Posting vouchers" << "§step|4" << "§finish|ok|120 voucher(s) posted";
  return overlay("Posting to Tally", POSTING, lines, 4000);
}

std::unique_ptr<QWidget> problems() {
  QStringList lines = posting_lines();
  // The failed batch still moves the count to 100, because the field counts vouchers dealt with
  // and not those accepted. Taking its 50 from the 120 leaves the 70 named in the finish line.
  lines << "§batch|2|3|fail|100|120|Posting vouchers" << "§batch|3|3|ok|120|120|Posting vouchers"
        << "§pass|Tally refused 50 vouchers of batch 2: the ledger \"Rent\" is missing in this company."
        << "§finish|warn|70 voucher(s) posted, 50 refused - see the result";
  return overlay("Posting to Tally", POSTING, lines, 4000);
}

// Takes over the part through the layout, so it must be passed in without another owner. Callers
// release the returned row straight into their own layout, which becomes its owner in turn.
std::unique_ptr<QWidget> labelled(const QString& text, QWidget* part) {
  auto row = std::make_unique<QWidget>();
  auto* v = new QVBoxLayout(row.get());
  v->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(text);
  caption->setObjectName("Muted");
  v->addWidget(caption);
  v->addWidget(part);
  return row;
}

std::unique_ptr<QWidget> strips() {
  auto panel = std::make_unique<QWidget>();
  // The width is fixed because the captions depend on it: of 600 pixels, 40 batches get at most 15
  // each and 300 batches at most 2.
  panel->setFixedWidth(600);
  auto* v = new QVBoxLayout(panel.get());
  const auto strip = [](int n, const QStringList& marks) {
    auto* s = new w::BatchStrip;
    s->set_batches(n);
    // Marks are given from the first batch on, and batches beyond the list keep their unmarked
    // state. With 3 batches and two marks, the third is the waiting one.
    for (int i = 0; i < marks.size(); ++i) s->mark(i, marks[i]);
    return s;
  };
  v->addWidget(labelled("3 batches: done, posting, waiting", strip(3, {"ok", "run"})).release());
  v->addWidget(labelled("12 batches, one failed", strip(12, {"ok", "ok", "fail", "ok", "run"})).release());
  v->addWidget(labelled("40 batches: too narrow for numbers", strip(40, {"ok", "ok", "ok", "ok", "run"})).release());
  v->addWidget(labelled("300 batches: more than fit, nothing drawn", strip(300, {"ok"})).release());
  return panel;
}

std::unique_ptr<QWidget> lines() {
  auto panel = std::make_unique<QWidget>();
  panel->setFixedWidth(600);
  auto* v = new QVBoxLayout(panel.get());
  const auto line = [](double value, const std::optional<QString>& colour) {
    auto* l = new w::ProgressLine;
    // A negative value stands for a share that is not known: set_value is never called, and the
    // phase is put half way so that the sliding part stands still at a known place.
    if (value < 0) {
      l->phase = 0.5;
    } else {
      l->set_value(value);
      // Runs the line's movement by hand, as no timer gets the time to do it before the picture.
      for (int i = 0; i < 60; ++i) l->advance();
    }
    l->set_color(colour);
    return l;
  };
  v->addWidget(labelled("no share known yet: sliding", line(-1, std::nullopt)).release());
  v->addWidget(labelled("42%", line(0.42, std::nullopt)).release());
  v->addWidget(labelled("posting in batches", line(0.66, app::theme::AMBER)).release());
  v->addWidget(labelled("a batch failed", line(0.8, app::theme::DEBIT)).release());
  v->addWidget(labelled("done", line(1.0, app::theme::CREDIT)).release());
  return panel;
}

// The dialog and the store it works on, kept together for the picture.
class DialogShot : public QWidget {
 public:
  DialogShot(const QString& machine, const QString& temp, bool locked, const QString& server = {}) {
    // The variable is set only while the store is constructed and then removed, so that the mirror
    // folder lies inside this shot's temporary folder and the setting does not reach the next
    // shot.
    qputenv("KORVANE_MIRROR_DIR", (files.path() + "/mirror").toUtf8());
    // The marker goes into the same data folder the store is given, and before the store is made,
    // so that the store finds it there.
    if (locked) login::set_marker(files.path() + "/data");
    users = std::make_unique<login::Users>(files.path() + "/data", machine, signer.public_hex(), server,
                                           "a***@example.in", temp);
    qunsetenv("KORVANE_MIRROR_DIR");
    dialog = new login::SignInDialog(*users, this);
    // Makes the dialog an ordinary child, so it can be laid out inside the shot instead of opening
    // as a window.
    dialog->setWindowFlags(Qt::Widget);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(dialog);
  }
  // The dialog goes before the store its password check works on.
  ~DialogShot() override { delete dialog; }
  // Members are destroyed in reverse order, so the folder, declared first, is removed only after
  // the store that works in it is gone.
  QTemporaryDir files;
  test_support::ResetSigner signer;
  std::unique_ptr<login::Users> users;
  login::SignInDialog* dialog;
};

// As the dialog's own window sizes itself once shown: the words of its body
// wrapped at the width it has.
std::unique_ptr<QWidget> settled(std::unique_ptr<DialogShot> shot) {
  // The answer of a check or of the support server is part of the picture.
  QElapsedTimer waited;
  // This wait runs on real time, not on the gallery's standing clock. It handles events in slices
  // of up to 20 ms until the go button is enabled again; after 5 seconds the dialog is pictured as
  // it stands, so a missing answer cannot hang the gallery.
  waited.start();
  while (!shot->dialog->go->isEnabled() && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  shot->show();
  QCoreApplication::processEvents();
  // The height is read after the dialog is shown and its events are handled, when the wrapped text
  // has its real width. As a minimum it keeps the gallery's later resize from cutting the text
  // off.
  shot->setMinimumHeight(shot->sizeHint().height());
  return shot;
}

std::unique_ptr<QWidget> sign_in() {
  auto shot = std::make_unique<DialogShot>("KV-7Q2M-4411", login::nonce() + login::nonce(), false);
  shot->dialog->p->setText("secret");
  shot->dialog->submit();
  return settled(std::move(shot));
}

std::unique_ptr<QWidget> first_start() { return settled(std::make_unique<DialogShot>("KV-7Q2M-4411", QString(), false)); }

// Differs from the first start only in the marker, which the last argument has written before the
// store opens.
std::unique_ptr<QWidget> reset_locked() { return settled(std::make_unique<DialogShot>("KV-7Q2M-4411", QString(), true)); }

std::unique_ptr<QWidget> reset_mailed() {
  // The server must outlive the wait in settled, where its answer comes in. As a local it is
  // destroyed only after the return value is ready.
  test_support::FakeSupport server;
  server.set_pwreset([](const test_support::FakeSupport::Request&) {
    return test_support::FakeSupport::Answer{200, R"({"email": "a***@example.in"})"};
  });
  auto shot = std::make_unique<DialogShot>("KV-7Q2M-4411", login::nonce() + login::nonce(), false, server.base_url());
  shot->dialog->forgot->click();
  shot->dialog->mail->click();
  return settled(std::move(shot));
}

std::unique_ptr<QWidget> reset_refused() {
  auto shot = std::make_unique<DialogShot>("KV-7Q2M-4411", login::nonce() + login::nonce(), false);
  shot->dialog->forgot->click();
  shot->dialog->copy->click();
  // The reset is opened first, as the code belongs to that side of the dialog. The same submit
  // that sends a password in sign_in here sends the code.
  shot->dialog->code->setText("PW-ABCD EFGH");
  shot->dialog->submit();
  return settled(std::move(shot));
}

// A reset asked for and left again: the sign-in as it was, no taller.
std::unique_ptr<QWidget> back_to_sign_in() {
  auto shot = std::make_unique<DialogShot>("KV-7Q2M-4411", login::nonce() + login::nonce(), false);
  // The same button opens the reset and closes it again, so the second click brings the sign-in
  // back.
  shot->dialog->forgot->click();
  shot->dialog->forgot->click();
  return settled(std::move(shot));
}

std::unique_ptr<QWidget> no_installation() {
  // The machine name, which the other shots fill in, is empty here, and the reset is opened
  // without it.
  auto shot = std::make_unique<DialogShot>(QString(), login::nonce() + login::nonce(), false);
  shot->dialog->forgot->click();
  return settled(std::move(shot));
}

// Must stand above the constants that use it: they are set up in order, and a list not yet filled
// would give one picture at the page's own width.
const QList<int> OVERLAY_WIDTHS = {1250, 1760};
const gallery::Register r1({.name = "overlay-reading", .build = reading, .widths = OVERLAY_WIDTHS, .height = 760});
const gallery::Register r1b({.name = "overlay-reading-partly-scanned", .build = reading_partly_scanned,
                             .widths = {1250}, .height = 760});
const gallery::Register r2({.name = "overlay-posting", .build = posting, .widths = OVERLAY_WIDTHS, .height = 760});
const gallery::Register r2s({.name = "overlay-posting-stalled", .build = stalled, .widths = {1250}, .height = 760});
const gallery::Register r3({.name = "overlay-finished", .build = finished, .widths = {1250}, .height = 760});
const gallery::Register r4({.name = "overlay-problems", .build = problems, .widths = {1250}, .height = 760});
const gallery::Register r5({.name = "overlay-batch-strip", .build = strips});
const gallery::Register r6({.name = "overlay-progress-line", .build = lines});
// With laptop set, the gallery adds pictures at 100, 125 and 150 percent to the plain one: four
// for each theme, eight in all.
const gallery::Register r7({.name = "login-sign-in", .build = sign_in, .laptop = true});
const gallery::Register r8({.name = "login-first-start", .build = first_start, .laptop = true});
const gallery::Register r9({.name = "login-reset-locked", .build = reset_locked, .laptop = true});
const gallery::Register r10({.name = "login-reset-mailed", .build = reset_mailed, .laptop = true});
const gallery::Register r11({.name = "login-reset-refused", .build = reset_refused, .laptop = true});
const gallery::Register r12({.name = "login-no-installation", .build = no_installation});
const gallery::Register r13({.name = "login-back-to-sign-in", .build = back_to_sign_in, .laptop = true});

}  // namespace
