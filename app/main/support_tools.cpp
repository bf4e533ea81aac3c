/*
 * Two support actions. diagnostics_dialog either uploads the logs or stores the chosen level with
 * its time of consent; diagnose asks Tally for vouchers in several ways and writes the answers
 * into the Settings page's text box. Both hand their work to _jobs as a function that returns
 * std::any, and the done handler must cast it back to exactly the type that was put in, or the
 * cast throws.
 */
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/diag/diag.h"
#include "app/document/document.h"
#include "app/main/main_window.h"
#include "app/services/prompts.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/toast.h"
#include "zel/pipeline/config_entries.h"
#include "zel/tally/client.h"

// What support asks for: the diagnostics level with its consent, sending the
// logs at once, and a diagnosis of how Tally answers voucher requests.
namespace app::main {

namespace {

// The ways of reading vouchers in the user's words; the core's own names stay
// the saved replies' file names, where support finds them.
const std::pair<const char*, const char*> READING_WAYS[] = {
    {"daybook_prime", "Day Book, as TallyPrime exports it"},
    {"daybook_legacy", "Day Book, as older Tally exports it"},
    {"collection_fetch", "Voucher collection"},
    {"collection_native", "Voucher collection with every field"},
    {"daybook_prime_isodate", "Day Book, as TallyPrime exports it, dates written 2025-04-01"},
    {"collection_fetch_isodate", "Voucher collection, dates written 2025-04-01"},
};

// "daybook_prime: 1,234 bytes, ..." as "1. Day Book, as TallyPrime exports it: 1,234 bytes, ...".
QString in_words(const QString& line, int number) {
  // Only the first colon splits the line, so later ones stay in the text. "daybook_prime: ERROR
  // timed out" with number 1 becomes "1. Day Book, as TallyPrime exports it: no answer - timed
  // out".
  const qsizetype colon = line.indexOf(u':');
  const QString name = colon < 0 ? QString() : line.left(colon);
  QString rest = colon < 0 ? line : line.mid(colon + 1).trimmed();
  if (rest.startsWith(QStringLiteral("ERROR "))) rest = QStringLiteral("no answer - ") + rest.mid(6);
  // Names must match whole, so the "_isodate" ways need entries of their own. The words and the
  // rest go in through one arg call, which keeps a "%1" inside a reply from being taken for a
  // place marker.
  for (const auto& [key, words] : READING_WAYS)
    if (name == QLatin1String(key))
      return QStringLiteral("%1. %2: %3").arg(number).arg(QString::fromUtf8(words), rest);
  // A line with no colon or an unknown name is only numbered; its text, "ERROR " included, stays
  // as it came.
  return QStringLiteral("%1. %2").arg(number).arg(line);
}

// Gives 0 when the counts are no object, the state is missing or its value is not a whole number.
long long count_of(const nlohmann::ordered_json& counts, const char* state) {
  const auto it = counts.is_object() ? counts.find(state) : counts.end();
  return counts.is_object() && it != counts.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

}  // namespace

void MainWindow::diagnostics_dialog() {
  const auto logger = diag::get();
  // This is the level saved in the preferences, which can differ from the logger's own; a missing
  // or non-text value shows as "standard".
  const QString level = _preferences.settings.contains("diag_level") && _preferences.settings["diag_level"].is_string()
                            ? QString::fromStdString(_preferences.settings["diag_level"].get<std::string>())
                            : QStringLiteral("standard");
  const auto counts = logger->counts();
  // Failed batches count as waiting too: 3 pending and 2 failed show as 5.
  const long long waiting = count_of(counts, "pending") + count_of(counts, "failed");
  const long long sent = count_of(counts, "uploaded");

  // Where nothing is ever sent, a button to send would do nothing: the box says so instead.
  const bool sends = logger->sends() && logger->level() != QStringLiteral("off");
  QMessageBox box(this);
  box.setWindowTitle(QStringLiteral("Diagnostics"));
  box.setTextFormat(Qt::RichText);
  box.setIcon(QMessageBox::NoIcon);
  // The box shows rich text, so the level, which comes from the settings, is escaped before it
  // goes in.
  box.setText(QStringLiteral("Diagnostics level: <b>") + level.toHtmlEscaped() + QStringLiteral("</b><br>Logs waiting: ") +
              QString::number(waiting) + QStringLiteral(" \u00B7 sent: ") + QString::number(sent) +
              (sends ? QString()
                     : QStringLiteral("<br>Sending logs to support is off on this installation: they stay on this "
                                      "computer.")) +
              QStringLiteral("<br><br><b>Detailed diagnostics</b> also record file names, account numbers, the text "
                             "read from your statements and the transactions, so Marrowfinch support can investigate "
                             "a problem. They are encrypted on this computer, sent only to Marrowfinch and can be read "
                             "only by Marrowfinch. Switch them on only when support asks you to."));
  QPushButton* detailed = box.addButton(QStringLiteral("I agree - use Detailed"), QMessageBox::AcceptRole);
  QPushButton* standard = box.addButton(QStringLiteral("Use Standard"), QMessageBox::RejectRole);
  QPushButton* send = sends ? box.addButton(QStringLiteral("Send logs now"), QMessageBox::ActionRole) : nullptr;
  // Return must never consent to detailed diagnostics.
  box.setDefaultButton(standard);
  box.setEscapeButton(standard);
  services::prompts().exec(&box);
  QAbstractButton* clicked = box.clickedButton();

  // send is null where nothing is sent, and clickedButton can be null as well; without the first
  // test the two would match. This branch returns early, so sending logs leaves the level and the
  // consent as they were.
  if (send && clicked == send) {
    services::Job job;
    job.name = QStringLiteral("send logs");
    job.fn = [logger](const services::Progress&) -> std::any {
      logger->flush(5.0);
      logger->rotate();
      return logger->upload_now();
    };
    job.done = [this](const std::any& n) {
      if (_frame.toast) _frame.toast->show_msg(QString::number(std::any_cast<int>(n)) + QStringLiteral(" log batch(es) sent."));
    };
    _jobs->run(std::move(job));
    return;
  }
  // Closing the box any other way counts as Standard.
  const bool chose_detailed = clicked == detailed;
  const QString stored = chose_detailed ? QStringLiteral("detailed") : QStringLiteral("standard");
  _preferences.settings["diag_level"] = stored.toStdString();
  // The consent holds the time Detailed was chosen. Choosing Standard, or just closing the box,
  // wipes an earlier one.
  _preferences.settings["diag_consent"] =
      chose_detailed ? services::app_clock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() : std::string();
  _preferences.save();
  // A logger that is off stays off: the choice is then saved in the preferences but not applied to
  // it.
  if (logger->level() != QStringLiteral("off")) logger->set_level(stored);
  diag::Fields fields = diag::Fields::object();
  fields["level"] = stored.toStdString();
  logger->event(QStringLiteral("diag_level"), fields);
}

void MainWindow::diagnose() {
  // Null when the Settings page or its box is not there. The job still runs and saves the replies,
  // but no text is shown.
  auto* out = _frame.page_settings ? _frame.page_settings->findChild<QPlainTextEdit*>(QStringLiteral("diag_out")) : nullptr;
  const QString url = zel::pipeline::entry_text(zel::pipeline::entry(_preferences.cfg, "tally"), "url");
  const QString company_name = tally_session().company_name();
  const QDateTime now = services::app_clock().now();
  // The name carries the time to the second, so runs begun in different seconds get folders of
  // their own.
  const QString folder = QDir(zel::pipeline::entry_text(_preferences.cfg, "output_dir"))
                             .filePath(QStringLiteral("diag_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")));
  QDate lo = now.date().addDays(-120), hi = now.date();
  // With a statement open, the range runs from 5 days before its first line to 5 days after its
  // last: lines from 3 to 28 April ask for 29 March to 3 May. It takes the ends of the list, so it
  // relies on the lines being in date order.
  if (document().statement() && !document().statement()->txns.empty()) {
    lo = document().statement()->txns.front()->date.addDays(-5);
    hi = document().statement()->txns.back()->date.addDays(5);
  }
  if (out) out->setPlainText(QStringLiteral("Running\u2026"));

  services::Job job;
  job.name = QStringLiteral("diagnose");
  const int reply_mb = zel::pipeline::reply_limit_mb(_preferences.cfg);
  // Settings are read beforehand and captured by value, so the job does not reach into the window.
  job.fn = [url, company_name, folder, lo, hi, reply_mb](const services::Progress&) -> std::any {
    if (!QDir().mkpath(folder)) throw std::runtime_error("the folder " + folder.toStdString() + " could not be made");
    // An empty company name is passed as no company at all, not as an empty name.
    zel::tally::TallyClient client(url, company_name.isEmpty() ? std::nullopt : std::optional(company_name));
    client.limit_replies(reply_mb);
    return client.diagnose(lo, hi, folder);
  };
  // Turns null by itself if the text box is destroyed while the job runs, which is why both
  // handlers test it before writing.
  QPointer<QPlainTextEdit> box = out;
  job.done = [box, folder](const std::any& lines) {
    if (!box) return;
    QStringList told;
    for (const QString& line : std::any_cast<QStringList>(lines))
      told << in_words(line, static_cast<int>(told.size()) + 1);
    box->setPlainText(QStringLiteral("Each way of reading vouchers from Tally, as Tally answered it:\n") +
                      told.join(u'\n') + QStringLiteral("\n\nTally's replies are saved in ") +
                      QDir::toNativeSeparators(folder) + QStringLiteral(" - send the folder to support with this text."));
  };
  job.failed = [box](const QString& text) {
    if (box) box->setPlainText(QStringLiteral("ERROR: ") + text);
  };
  _jobs->run(std::move(job));
}

}  // namespace app::main
