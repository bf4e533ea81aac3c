// The statement reader end to end on generated statements.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/words.h"

namespace zel::extractor {
namespace {

TEST(Reader, ReadsAGeneratedTextStatementWithEveryBalanceCheckingOut) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("s.pdf"));
  fixtures::write_statement_pdf(path, 1, 25);
  QStringList events;
  const models::Statement st =
      extract(path, std::nullopt, QStringLiteral("auto"), 300, std::nullopt, QStringLiteral("eng"),
              [&events](const QString& line) { events << line; });
  EXPECT_EQ(st.pages, 1);
  // The count must hold before the loop below means anything, as with no transactions it would
  // pass without checking a balance. The warnings are printed to help show why rows went missing.
  ASSERT_EQ(st.txns.size(), 25u) << st.warnings.join(QStringLiteral("\n")).toStdString();
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << t->idx;
  // The whole list is compared, so a progress line that is missing, added or out of order fails
  // the test.
  EXPECT_EQ(events, QStringList({QStringLiteral("§total|1"), QStringLiteral("§page|1|1|text"),
                                 QStringLiteral("§step|2"),
                                 QStringLiteral("§step|3")}));
}

}  // namespace
}  // namespace zel::extractor
