/*
 * Builds statement lines and match rows from short literals, and reads cells back out of a
 * finished Workbook. The readers rest on value() and style(), which accept a cell that does not
 * exist, so a test can ask about any position without checking first.
 */
#pragma once
// Small builders and readers shared by the workbook tests.
#include <QDate>
#include <QString>
#include <memory>

#include "zel/books/reconcile.h"
#include "zel/decimal/decimal.h"
#include "zel/report/sheet_model.h"
#include "zel/statement/models.h"

namespace report_fixtures {

inline zel::Decimal dec(const char* text) { return zel::Decimal::from_text(QString::fromLatin1(text)); }

// Leaving balance out keeps the field unset, which is not the same as passing "0", a printed zero.
// Every line is put on page 1.
inline std::shared_ptr<zel::models::StatementTxn> line(int idx, const QDate& date, const QString& narration,
                                                       const char* debit, const char* credit,
                                                       const char* balance = nullptr) {
  auto t = std::make_shared<zel::models::StatementTxn>();
  t->idx = idx;
  t->date = date;
  t->narration = narration;
  t->debit = dec(debit);
  t->credit = dec(credit);
  if (balance) t->balance = dec(balance);
  t->page = 1;
  return t;
}

// The match shares the line with the caller instead of copying it, so later edits to the line show
// here. A null entry means that no book entry was found.
inline zel::models::Match row(const std::shared_ptr<zel::models::StatementTxn>& t, const QString& status,
                              std::shared_ptr<zel::models::BookEntry> entry = nullptr) {
  zel::models::Match m;
  m.txn = t;
  m.status = status;
  m.entry = std::move(entry);
  return m;
}

// Returns null when no sheet has the title. The pointer leads into wb, so it lasts only as long as
// that workbook is neither changed nor destroyed.
inline const zel::report::Sheet* find_sheet(const zel::report::Workbook& wb, const QString& title) {
  for (const auto& ws : wb.sheets)
    if (ws.title == title) return &ws;
  return nullptr;
}

inline zel::report::Value value(const zel::report::Sheet& ws, int row, int col) {
  const zel::report::Cell* c = zel::report::find_cell(ws, row, col);
  return c ? c->value : zel::report::Value();
}

// An empty result can mean an absent cell, an empty string or a value that is not text; use
// empty() to check for a blank.
inline QString text(const zel::report::Sheet& ws, int row, int col) {
  const auto v = value(ws, row, col);
  const QString* s = std::get_if<QString>(&v);
  return s ? *s : QString();
}

// A numeric zero does not count as empty.
inline bool empty(const zel::report::Sheet& ws, int row, int col) {
  const auto v = value(ws, row, col);
  return std::holds_alternative<std::monostate>(v) ||
         (std::holds_alternative<QString>(v) && std::get<QString>(v).isEmpty());
}

// Whole numbers and decimals are both accepted. Anything else gives a value that no test expects,
// since returning 0 would pass for a real zero.
inline double number(const zel::report::Sheet& ws, int row, int col) {
  const auto v = value(ws, row, col);
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const qint64* i = std::get_if<qint64>(&v)) return static_cast<double>(*i);
  return -999999.0;
}

// A cell stores just a key into the sheet's style table, so the style is looked up there.
inline zel::report::Style style(const zel::report::Sheet& ws, int row, int col) {
  const zel::report::Cell* c = zel::report::find_cell(ws, row, col);
  return c ? ws.styles->at(c->style) : zel::report::Style{};
}

inline QString fill(const zel::report::Sheet& ws, int row, int col) {
  const auto s = style(ws, row, col);
  return s.fill ? s.fill->fg_color : QString();
}

}  // namespace report_fixtures
