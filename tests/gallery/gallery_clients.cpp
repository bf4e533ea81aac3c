#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/main/main_window.h"
#include "app/tally_session/tally_session.h"
#include "app/dialogs/clients_dialog.h"
#include "tests/gallery/gallery.h"

// The clients dialog with a few clients and their recent statements (one of
// them moved away), and the window just after switching to a client.
namespace {

using Json = nlohmann::ordered_json;

// A statement file that exists, so its row reads without "file moved".
QString statement_file() {
  static QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("HDFC May 2024.pdf"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  return QDir::toNativeSeparators(path);
}

Json sample_clients() {
  Json recent = Json::array();
  recent.push_back({{"path", statement_file().toStdString()}, {"opened", "03-06-2024 14:05"}, {"lines", 57}, {"done", 41}});
  recent.push_back({{"path", "D:\\Banks\\Sunrise\\ICICI April 2024 (scanned copy from branch).pdf"},
                    {"opened", "28-05-2024 10:12"}, {"lines", 112}, {"done", 112}});
  recent.push_back({{"path", "D:\\Banks\\Sunrise\\axis-export.xlsx"}, {"opened", "21-05-2024 17:40"}, {"lines", 0}, {"done", 0}});
  return {{"sunrise", {{"name", "Sunrise Cold Storage"}, {"company", "Sunrise Cold Storage Pvt Ltd"},
                       {"folder", "D:\\Banks\\Sunrise"}, {"recent", recent}, {"bank_ledger", "HDFC Bank A/c 1234"}}},
          {"blue-lotus", {{"name", "Blue Lotus Exports (Pvt.) Ltd"}, {"company", "Blue Lotus Exports"}, {"folder", ""},
                          {"recent", Json::array()}}},
          {"bharat", {{"name", "भारत ट्रेडर्स"}, {"company", ""}, {"folder", ""}, {"recent", Json::array()}}}};
}

std::unique_ptr<QWidget> clients_dialog() {
  static Json settings;
  settings = {{"client", "sunrise"}, {"clients", sample_clients()}};
  return std::make_unique<app::dialogs::ClientsDialog>(
      settings, QStringList{QStringLiteral("Sunrise Cold Storage Pvt Ltd"), QStringLiteral("Blue Lotus Exports")});
}

std::unique_ptr<QWidget> switched_window() {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  auto window = std::make_unique<app::main::MainWindow>();
  window->resize(1250, 860);
  // The notice places itself in the laid-out window.
  window->show();
  QApplication::processEvents();
  window->preferences().settings["clients"] = sample_clients();
  window->preferences().settings["client"] = "sunrise";
  window->tally_session()._apply_client();
  // The company as the client's company load would leave it (no Tally here).
  window->tally_session().company_box()->addItem(QStringLiteral("Sunrise Cold Storage Pvt Ltd"));
  return window;
}

const gallery::Register dialog({.name = "clients-dialog", .build = clients_dialog});
const gallery::Register window({.name = "clients-switched", .build = switched_window, .widths = {1250},
                                .height = 860});

}  // namespace
