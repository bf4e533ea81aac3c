#pragma once
#include <QHash>
#include <QStringList>
#include <QString>
#include <utility>
#include <vector>

// A map from text to value that iterates in insertion order, as the register's
// count maps and its posted-lines map are read (the window walks them in that
// order for chips, progress lines and the draft). Look-ups are hashed.
namespace app::rows {

template <typename V>
class Ordered {
 public:
  using Entry = std::pair<QString, V>;

  Ordered() = default;
  Ordered(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) (*this)[e.first] = e.second;
  }

  bool contains(const QString& key) const { return index_.contains(key); }
  // The value under key, or `fallback` when there is none.
  V value(const QString& key, const V& fallback = V()) const {
    const auto it = index_.constFind(key);
    return it == index_.constEnd() ? fallback : entries_[*it].second;
  }
  const V* find(const QString& key) const {
    const auto it = index_.constFind(key);
    return it == index_.constEnd() ? nullptr : &entries_[*it].second;
  }
  // The value under key; a new key goes last with a default value.
  V& operator[](const QString& key) {
    const auto it = index_.constFind(key);
    if (it != index_.constEnd()) return entries_[*it].second;
    index_.insert(key, entries_.size());
    entries_.emplace_back(key, V());
    return entries_.back().second;
  }
  void insert(const QString& key, const V& value) { (*this)[key] = value; }
  // Removes the key; the others keep their order.
  bool remove(const QString& key) {
    const auto it = index_.constFind(key);
    if (it == index_.constEnd()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*it));
    rebuild_index();
    return true;
  }
  void clear() {
    entries_.clear();
    index_.clear();
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  QStringList keys() const {
    QStringList out;
    for (const auto& e : entries_) out << e.first;
    return out;
  }

 private:
  void rebuild_index() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.insert(entries_[i].first, i);
  }

  std::vector<Entry> entries_;
  QHash<QString, std::size_t> index_;
};

// Counts by key, in the order the keys were first set.
using Counts = Ordered<int>;

}  // namespace app::rows
