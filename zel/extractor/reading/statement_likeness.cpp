#include "zel/extractor/reading/statement_likeness.h"

#include "zel/extractor/basics/words.h"
#include "zel/extractor/pass/page_content.h"

namespace zel::extractor {

namespace {

// A statement page, however poorly scanned, shows more amounts than this.
constexpr int FEW_AMOUNTS = 1;

}  // namespace

const QString NOT_A_STATEMENT = QStringLiteral(
    "This file doesn't look like a bank statement: OCR found no table heading, and no line with a date and an "
    "amount. Check that the right file was chosen.");

bool _not_a_statement(const models::Statement& first_reading, const PreOcr& ocr) {
  if (!first_reading.txns.empty() || !first_reading.schedule.empty() || !first_reading.page_cols.empty()) return false;
  if (ocr.empty()) return false;
  int amounts = 0;
  for (const auto& [page, result] : ocr) {
    // A page whose OCR failed shows nothing either way; its failure is reported on its own.
    if (!result.ok()) return false;
    const PageContent content = page_content(result.page.words);
    if (dated_lines(_group_lines(result.page.words)) > 0) return false;
    amounts += content.amounts;
  }
  return amounts <= FEW_AMOUNTS;
}

}  // namespace zel::extractor
