/*
 * Builds the program's QApplication and gives it its look. make_app creates the object, or takes
 * the one already running, sets its icon and fonts, picks the theme and hands over to apply_theme.
 * apply_theme turns the theme's current colour tokens into a palette and a stylesheet, reading
 * them anew on each call. The fonts and images that ship with the program are found through
 * shipped().
 */
#include "app/main/app_object.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QPalette>
#include <QStyleFactory>

#include "app/installation/paths.h"
#include "app/main/application.h"
#include "app/services/settings_file.h"
#include "app/theme/stylesheet.h"
#include "app/theme/theme.h"
#include "zel/system/version.h"

namespace app::main {

namespace {

QString shipped(const QString& folder, const QString& name = {}) {
  QStringList parts{QStringLiteral("app"), folder};
  if (!name.isEmpty()) parts << name;
  return paths::resource(parts);
}

// argc/argv must outlive the application object.
QApplication* create_application(const QStringList& args) {
  // QApplication keeps a reference to argc and uses the argv pointers for its whole life, so all
  // three are static. argc leaves out the closing null: two arguments give argc 2 and three
  // entries in argv.
  static std::vector<QByteArray> storage;
  static std::vector<char*> argv;
  static int argc = 0;
  for (const QString& a : args) storage.push_back(a.toLocal8Bit());
  for (QByteArray& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  argc = static_cast<int>(storage.size());
  return new Application(argc, argv.data());
}

// Needs the application object to exist already. A font that cannot be loaded is passed over
// without a message.
void register_fonts() {
  const QDir fonts(shipped(QStringLiteral("fonts")));
  for (const char* pattern : {"*.ttf", "*.otf"})
    for (const QString& file : fonts.entryList({QLatin1String(pattern)}, QDir::Files, QDir::NoSort))
      QFontDatabase::addApplicationFont(fonts.filePath(file));
}

}  // namespace

// A stylesheet reads a backslash as an escape, hence the forward slashes.
QString asset(const QString& name) {
  return shipped(QStringLiteral("assets"), name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QApplication* make_app(const QStringList& args) {
  auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Qt takes this policy only before the application object is created, so an existing one keeps
  // its own.
  if (!existing)
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication* application =
      existing ? existing : create_application(args.isEmpty() ? QCoreApplication::arguments() : args);
  QApplication::setApplicationName(QStringLiteral("Korvane"));
  QApplication::setApplicationVersion(QString::fromUtf8(zel::version::VERSION));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  for (const char* icon : {"icon.ico", "icon.png"}) {
    const QString path = shipped(QStringLiteral("assets"), QLatin1String(icon));
    if (QFileInfo::exists(path)) {
      QApplication::setWindowIcon(QIcon(path));
      break;
    }
  }
  register_fonts();

  QFont font(theme::UI_FONT);
  font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Aptos"), QStringLiteral("IBM Plex Sans"),
                    QStringLiteral("Arial")});
  // 9.75 points are 13 pixels at 96 dpi.
  font.setPointSizeF(9.75);
  QApplication::setFont(font);

  // Has to come before apply_theme, which reads the tokens of the active theme.
  theme::use(services::peek_setting(paths::settings_path(), "theme", QStringLiteral("light")));
  apply_theme(application);
  return application;
}

void apply_theme(QApplication* application) {
  using R = QPalette::ColorRole;
  // The table points at the tokens and does not copy their text; the colours are read in the loop
  // below.
  const std::pair<R, const QString*> roles[] = {
      {R::Window, &theme::PAPER},     {R::Base, &theme::SHEET},          {R::AlternateBase, &theme::ROW_ALT},
      {R::Text, &theme::TEXT},        {R::WindowText, &theme::TEXT},     {R::ButtonText, &theme::TEXT},
      {R::Button, &theme::SHEET},     {R::ToolTipBase, &theme::NAV},     {R::ToolTipText, &theme::NAV_TEXT},
      {R::Link, &theme::LEDGER},      {R::Highlight, &theme::LEDGER_SOFT}, {R::HighlightedText, &theme::TEXT},
      {R::PlaceholderText, &theme::MUTED},
  };
  // Starting from the current palette keeps the roles that the table does not name.
  QPalette palette = QApplication::palette();
  for (const auto& [role, token] : roles) palette.setColor(role, QColor(*token));
  QApplication::setPalette(palette);

  // The stylesheet goes on after the palette: re-styling a widget starts from
  // the application's palette, and a widget the stylesheet already styled no
  // longer takes a new application palette by itself.
  QString sheet = theme::qss();
  // A new image placeholder in the stylesheet needs its own replacement here.
  sheet.replace(QLatin1String("CHECKMARK"), asset(QStringLiteral("check.svg")));
  sheet.replace(QLatin1String("CHEVRON_DOWN"), asset(QStringLiteral("chevron-down.svg")));
  sheet.replace(QLatin1String("CHEVRON_UP"), asset(QStringLiteral("chevron-up.svg")));
  application->setStyleSheet(sheet);
}

}  // namespace app::main
