#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Runs each test with KORVANE_HOME pointing into a fresh temporary folder
// (`home`, not created), and puts the variable back afterwards.
class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    saved_home_ = qgetenv("KORVANE_HOME");
    had_home_ = qEnvironmentVariableIsSet("KORVANE_HOME");
    home = tmp.filePath("data");
    qputenv("KORVANE_HOME", home.toUtf8());
  }
  void TearDown() override {
    if (had_home_)
      qputenv("KORVANE_HOME", saved_home_);
    else
      qunsetenv("KORVANE_HOME");
  }

  QTemporaryDir tmp;
  QString home;

 private:
  QByteArray saved_home_;
  bool had_home_ = false;
};
