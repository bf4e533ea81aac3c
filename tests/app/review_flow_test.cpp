// A statement read from a generated PDF, shown, corrected, read again.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/review/add_line_dialog.h"
#include "app/review/corrections.h"
#include "app/review/issues_dialog.h"
#include "app/review/page_images.h"
#include "app/review/source_strip.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/scripted_prompts.h"
#include "zel/checks/gaps.h"
#include "zel/checks/validate.h"
#include "zel/extractor/extract.h"

using namespace app::review;

TEST(ReviewFlow, ShowCorrectAndReapplyAfterAReRead) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("statement.pdf");
  fixtures::write_statement_pdf(pdf, 2);
  zel::models::Statement st = zel::extractor::extract(pdf, std::nullopt, "never");
  ASSERT_GT(st.txns.size(), 10u);
  clear_cache();

  // The strip shows the clicked line's page, the view fitted on its band. The
  // page is rendered by a job beside the window; the strip says so meanwhile.
  QWidget window;
  window.resize(1200, 400);
  auto* strip = new SourceStrip(&window);
  window.show();
  const auto line = st.txns[5];
  ASSERT_TRUE(line->bbox);
  app::services::set_job_mode(app::services::JobMode::Manual);
  strip->show_txn(line, pdf, std::nullopt);
  ASSERT_EQ(app::services::manual_jobs_waiting(), 1u);
  EXPECT_TRUE(strip->view()->isHidden());
  EXPECT_TRUE(strip->img()->text().startsWith(QStringLiteral("Loading page")));
  app::services::finish_manual_job();
  app::services::set_job_mode(app::services::JobMode::Threads);
  EXPECT_FALSE(strip->view()->isHidden());
  EXPECT_EQ(strip->view()->page(), line->page);
  EXPECT_NEAR(strip->view()->row().center().y(), (line->bbox->top + line->bbox->bottom) / 2 * 220 / 72, 0.01);
  const auto crop = source_pixmap(pdf, *line, std::nullopt, 900);
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->width(), 900);

  // Corrected through the dialog, recorded, and re-applied to a new reading.
  ScriptedPrompts prompts;
  prompts.then([](QDialog* d) {
    auto* c = static_cast<CorrectDialog*>(d);
    EXPECT_TRUE(c->has_view());
    c->narr()->setText(c->narr()->text() + " (checked)");
    c->ok()->click();
    return d->result();
  });
  const auto v = ask_correction(line, balance_before(st, line.get()), pdf, std::nullopt, nullptr);
  ASSERT_TRUE(v);
  apply_correction(st, *line, v->date, v->narration, v->debit, v->credit, v->balance);
  nlohmann::ordered_json fixes = nlohmann::ordered_json::object();
  fixes[std::to_string(line->idx)] = correction_record(*line);

  // An added line goes in as the core's user line, and comes back from its record.
  const auto added = zel::gaps::add_line(st, st.txns[8]->idx, st.txns[8]->date, "CASH DEPOSIT", "", zel::Decimal(0),
                                         zel::Decimal(100), std::nullopt, zel::gaps::ADDED_BASE + 1);
  EXPECT_EQ(running_balance_before(st, added.get()), st.txns[7]->balance);

  zel::models::Statement again = zel::extractor::extract(pdf, std::nullopt, "never");
  EXPECT_EQ(reapply_corrections(again, fixes), 1);
  const auto same = std::find_if(again.txns.begin(), again.txns.end(), [&](const auto& t) { return t->idx == line->idx; });
  ASSERT_NE(same, again.txns.end());
  EXPECT_TRUE((*same)->narration.endsWith(" (checked)"));
  EXPECT_EQ((*same)->note, "corrected by you");

  // The issue list shows what the checks found.
  (*same)->balance = *(*same)->balance + zel::Decimal(1);
  zel::validate::validate(again);
  ASSERT_FALSE(again.issues.empty());
  IssuesDialog issues(again);
  bool listed = false;
  for (int i = 0; i < issues.list()->count(); ++i)
    listed |= issues.list()->item(i)->data(Qt::UserRole).toInt() == line->idx;
  EXPECT_TRUE(listed);
}
