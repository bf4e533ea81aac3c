#pragma once
#include <QString>
#include <QStringList>

// Suggestions that make mapping lines quicker: a payee keyword shared by some
// narrations, and the Tally parent group for a new ledger.
namespace app::widgets {

// The candidate words of one narration, in order, repeats kept: runs of four
// or more letters, digits and dots starting with a letter, cut at the first
// dot, trailing digits dropped, lower-cased; short results and STOP words go.
QStringList words(const QString& narration);

// The longest word of the first narration that every other narration also
// holds (the earliest among equals); "" when there is none or no narration.
QString guess_keyword(const QStringList& narrations);

// Tally's predefined parent group for a new ledger called `name`, for a line
// whose direction is `direction` ("in" for money received).
QString suggest_group(const QString& direction, const QString& name = QString());

}  // namespace app::widgets
