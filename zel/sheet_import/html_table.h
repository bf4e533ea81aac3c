#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "zel/sheet_import/text_blocks.h"

namespace zel::sheet_import {

using HtmlAttributes = std::vector<std::pair<QString, QString>>;

// Receives the events of parse_html. Tag names arrive lower-cased; text
// arrives with its character references decoded.
class HtmlHandler {
 public:
  virtual ~HtmlHandler() = default;
  virtual void handle_starttag(const QString& tag, const HtmlAttributes& attributes) = 0;
  virtual void handle_endtag(const QString& tag) = 0;
  virtual void handle_data(const QString& text) = 0;
};

// A forgiving tokenizer: it reports the tags and text it finds and never
// invents an end tag that the document does not hold.
void parse_html(const QString& document, HtmlHandler& handler);

// Text with its character references (&amp; &#39; &#x20B9; ...) decoded.
QString unescape_html(const QString& text);

// Collects the rows of every table in the document. A row or a cell counts
// only once its own end tag is seen. The cells' texts are kept in shared
// blocks, as a download's table has a few hundred thousand of them.
class Tables : public HtmlHandler {
 public:
  void handle_starttag(const QString& tag, const HtmlAttributes& attributes) override;
  void handle_endtag(const QString& tag) override;
  void handle_data(const QString& text) override;

  std::vector<QStringList> rows;
  std::optional<QStringList> row;
  QStringList cell;
  bool in_cell = false;
  TextBlocks cell_texts;
};

}  // namespace zel::sheet_import
