#pragma once
#include <QString>
#include <QStringList>

#include "zel/tally/name_map.h"

// Which of a Tally company's voucher types new entries of each kind get.
namespace app::pages {

// One kind of new entry: its key in the settings and configuration, its
// label on the settings page and the Tally base type its voucher types have.
struct VtypeKind {
  QString key;
  QString label;
  QString base;
};
extern const std::vector<VtypeKind> VTYPE_KINDS;

// The company's voucher types whose base type is `base` (compared ignoring
// case), in character-code order, with `base` itself in front when Tally did
// not report it under exactly that name.
QStringList vtype_names(const zel::tally::NameMap& tally_vtypes, const QString& base);

// The name to select among `names`: the first of the saved name, the
// configured one and the base type that the list holds.
QString vtype_choice(const QStringList& names, const QString& saved, const QString& configured, const QString& base);

}  // namespace app::pages
