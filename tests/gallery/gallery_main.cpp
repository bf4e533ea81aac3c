#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

#include "app/main/app_object.h"
#include "app/services/screen_room.h"
#include "app/theme/theme.h"
#include "app/widgets/screen_fit.h"
#include "tests/gallery/gallery.h"
#include "tests/support/manual_clock.h"

namespace gallery {

std::vector<Shot>& shots() {
  static std::vector<Shot> all;
  return all;
}

namespace {

QString file_name(const Shot& shot, const QString& mode, int width) {
  QString name = shot.name + '_' + mode;
  if (width > 0) name += '_' + QString::number(width);
  return name + QStringLiteral(".png");
}

bool photograph(const Shot& shot, const QString& mode, int width, const QDir& out, ManualClock& clock) {
  std::unique_ptr<QWidget> widget = shot.build();
  widget->ensurePolished();
  QSize size = widget->size();
  if (!widget->testAttribute(Qt::WA_Resized)) size = widget->sizeHint().expandedTo(widget->minimumSizeHint());
  if (width > 0) size.setWidth(width);
  if (shot.height > 0) size.setHeight(shot.height);
  else if (width > 0 && widget->hasHeightForWidth()) size.setHeight(widget->heightForWidth(width));
  widget->resize(size.expandedTo(QSize(40, 20)));
  widget->show();
  QApplication::processEvents();
  // What a widget defers to "at once" (a focus, a first layout) still happens.
  clock.advance(0);
  QApplication::processEvents();
  const bool saved = widget->grab().save(out.filePath(file_name(shot, mode, width)));
  if (!saved) std::fprintf(stderr, "could not save %s\n", qPrintable(file_name(shot, mode, width)));
  return saved;
}

// The room a 1366×768 screen less its task bar leaves a window at `percent`.
QSize laptop_room(int percent) {
  return QSize(1366 * 100 / percent, (768 - 40) * 100 / percent) - QSize(16, 40);
}

bool photograph_laptop(const Shot& shot, const QString& mode, int percent, const QDir& out, ManualClock& clock) {
  std::unique_ptr<QWidget> widget = shot.build();
  widget->ensurePolished();
  app::services::fit_into(widget.get(), laptop_room(percent));
  widget->show();
  QApplication::processEvents();
  // What a widget defers to "at once" (a focus, a first layout) still happens.
  clock.advance(0);
  QApplication::processEvents();
  const QString name = shot.name + '_' + mode + QStringLiteral("_laptop") + QString::number(percent) + ".png";
  const bool saved = widget->grab().save(out.filePath(name));
  if (!saved) std::fprintf(stderr, "could not save %s\n", qPrintable(name));
  return saved;
}

}  // namespace
}  // namespace gallery

// gallery [folder] [name-filter]: writes <name>_<mode>[_<width>].png per shot.
int main(int argc, char** argv) {
  // An option is never taken for the folder: "--help" once became one.
  const char* usage = "usage: korvane_gallery [folder] [name-filter]\n"
                      "Writes <name>_<theme>[_<width>].png for every page and dialog (default folder build/gallery).\n";
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == u"--help" || arg == u"-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (arg.startsWith(u'-')) {
      std::fprintf(stderr, "unknown option: %s\n%s", argv[i], usage);
      return 2;
    }
  }
  if (argc > 3) {
    std::fputs(usage, stderr);
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Fixtures never touch the user's real data folder.
  QTemporaryDir home;
  if (!qEnvironmentVariableIsSet("KORVANE_HOME")) qputenv("KORVANE_HOME", home.path().toLocal8Bit());
  // Nor the computer's posting locks.
  QTemporaryDir locks;
  if (!qEnvironmentVariableIsSet("KORVANE_LOCKS")) qputenv("KORVANE_LOCKS", locks.path().toLocal8Bit());
  // Nor the sizes the user's dialogs were left at.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("settings")));
  QApplication* application = app::main::make_app({QString::fromLocal8Bit(argv[0])});
  // Time stands still: a window's deferred start-up (the Tally connection, the
  // client list) would otherwise run or not depending on how busy the machine
  // is, and the pictures would change from run to run.
  ManualClock clock;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/gallery");
  const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QDir out;
  if (!out.mkpath(folder)) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
    return 1;
  }
  out.setPath(folder);
  int written = 0;
  bool ok = true;
  for (const char* mode : {"light", "dark"}) {
    app::theme::use(mode);
    app::main::apply_theme(application);
    for (const gallery::Shot& shot : gallery::shots()) {
      if (!filter.isEmpty() && !shot.name.contains(filter)) continue;
      const QList<int> widths = shot.widths.isEmpty() ? QList<int>{0} : shot.widths;
      for (int width : widths) {
        ok = gallery::photograph(shot, mode, width, out, clock) && ok;
        ++written;
      }
      if (shot.laptop)
        for (int percent : {100, 125, 150}) {
          ok = gallery::photograph_laptop(shot, mode, percent, out, clock) && ok;
          ++written;
        }
    }
  }
  std::printf("%d pictures in %s\n", written, qPrintable(QDir(folder).absolutePath()));
  return ok ? 0 : 1;
}
