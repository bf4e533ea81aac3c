#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/features.h"
#include "zel/version.h"

TEST(Version, MatchesReleasePattern) {
  const QRegularExpression form(QStringLiteral("\\A\\d{2}\\.\\d{2}\\.\\d{2}\\z"));
  EXPECT_TRUE(form.match(QString::fromLatin1(zel::version::VERSION)).hasMatch());
  for (const char* bad : {"26.11.9", "2026.11.09", "26.11.09a"})
    EXPECT_FALSE(form.match(QString::fromLatin1(bad)).hasMatch()) << bad;
}

TEST(Version, WindowsFileVersion) {
  EXPECT_EQ(zel::version::windows_file_version(QStringLiteral("26.10.01")), QStringLiteral("26.10.1.0"));
}

TEST(Features, TallyAddressSetting) {
  struct Case { bool built; const char* env; bool expected; };
  const Case cases[] = {
      {true, nullptr, false}, {true, "1", false},  {true, "0", false},
      {false, "1", false},    {false, nullptr, true}, {false, "", true},
      {false, "0", true},     {false, "true", true},  {false, " 1", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::features::tally_address_setting_for(c.built, c.env), c.expected)
        << c.built << " " << (c.env ? c.env : "(unset)");
}
