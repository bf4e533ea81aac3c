#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "app/main/application.h"

// Widget tests need the window program's application object; without a
// display they run on the offscreen platform. The posting locks every user of
// the computer shares are a folder of the test's own, never the computer's,
// and so are the window settings (dialog sizes) the widgets keep.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir locks;
  if (!qEnvironmentVariableIsSet("KORVANE_LOCKS")) qputenv("KORVANE_LOCKS", locks.path().toLocal8Bit());
  QTemporaryDir settings;
  for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
    QSettings::setPath(QSettings::NativeFormat, scope, settings.path());
  app::main::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
