#pragma once
#include <QHash>
#include <QString>
#include <utility>
#include <vector>

namespace zel::tally {

// A map of names in the order Tally first reported them; a later entry with
// the same name replaces the value and keeps the first place.
class NameMap {
 public:
  using Entry = std::pair<QString, QString>;

  void set(const QString& name, const QString& value) {
    const auto it = index_.constFind(name);
    if (it != index_.cend()) {
      entries_[*it].second = value;
      return;
    }
    index_.insert(name, entries_.size());
    entries_.emplace_back(name, value);
  }
  bool contains(const QString& name) const { return index_.contains(name); }
  // The value stored for the name; empty text when there is none.
  QString value(const QString& name) const {
    const auto it = index_.constFind(name);
    return it == index_.cend() ? QString() : entries_[*it].second;
  }
  qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.cbegin(); }
  auto end() const { return entries_.cend(); }
  bool operator==(const NameMap& other) const { return entries_ == other.entries_; }

 private:
  std::vector<Entry> entries_;
  QHash<QString, size_t> index_;
};

}  // namespace zel::tally
