# Headers that most sources of a target include, compiled once per target
# instead of once per source. Only library headers: a change to our own
# headers must not rebuild everything.
set(KORVANE_CORE_PCH
  <algorithm> <array> <cmath> <map> <memory> <optional> <set> <string> <utility> <vector>
  <QByteArray> <QDate> <QDir> <QFile> <QFileInfo> <QHash> <QRegularExpression> <QSet> <QString> <QStringList>
  <nlohmann/json.hpp>)
set(KORVANE_WINDOW_PCH ${KORVANE_CORE_PCH}
  <functional>
  <QApplication> <QBoxLayout> <QComboBox> <QDialog> <QFrame> <QHBoxLayout> <QHeaderView> <QLabel>
  <QLineEdit> <QPushButton> <QVBoxLayout>)
set(KORVANE_TEST_PCH ${KORVANE_WINDOW_PCH}
  <gtest/gtest.h>
  <QCheckBox> <QMenu> <QSignalSpy> <QStackedWidget> <QTemporaryDir> <QTest>)
