/*
 * Checks the version text, its conversion to a Windows file version, and the rule that turns the
 * tally address setting on or off. The cases are literal inputs, so no environment variable needs
 * setting.
 */
#include <gtest/gtest.h>

#include "app/features.h"
#include "app/selftest/selftest.h"
#include "zel/errors.h"
#include "zel/system/version.h"

TEST(Version, MatchesReleasePattern) {
  // The program's own check of its version text.
  EXPECT_TRUE(app::selftest::version_of(QString::fromLatin1(zel::version::VERSION))
                  .startsWith(QStringLiteral("Korvane version %1 (").arg(zel::version::VERSION)));
  // Near misses, among them an unpadded day, a four-digit year, and extra text before or after the
  // digits.
  for (const char* bad : {"26.11.9", "2026.11.09", "26.11.09a", "a26.11.09", "26.11.09-beta", ""}) {
    try {
      app::selftest::version_of(QString::fromLatin1(bad));
      ADD_FAILURE() << bad << " passed";
    } catch (const zel::RuntimeError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("bad version ") + QString::fromLatin1(bad));
    }
  }
}

TEST(Version, WindowsFileVersion) {
  // The leading zero goes and a fourth part is added: "01" becomes "1", then ".0".
  EXPECT_EQ(zel::version::windows_file_version(QStringLiteral("26.10.01")), QStringLiteral("26.10.1.0"));
}

TEST(Features, TallyAddressSetting) {
  struct Case { bool built; const char* env; bool expected; };
  // A true first field gives false whatever the text; otherwise only exactly "1" does, so " 1"
  // still gives true.
  const Case cases[] = {
      {true, nullptr, false}, {true, "1", false},  {true, "0", false},
      {false, "1", false},    {false, nullptr, true}, {false, "", true},
      {false, "0", true},     {false, "true", true},  {false, " 1", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::features::tally_address_setting_for(c.built, c.env), c.expected)
        << c.built << " " << (c.env ? c.env : "(unset)");
}
