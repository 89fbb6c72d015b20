// The labelled input fields of the content pages: a caption in column 0 of a
// new grid row of the master and an entry (or a text area) beside it. Each
// kind checks its text and shows an error by a red caption; some normalise
// what they read or write.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tk/widget.h"
#include "widgetkit/widgetkit.h"

namespace recordsheet {

class DataField {
 public:
  // Without a caption text the kind's default ("Text") is shown; without a
  // master the field goes into widgetkit's pFrame; an empty vCode keeps the
  // kind's own.
  explicit DataField(std::optional<std::string> text = std::nullopt, std::shared_ptr<tk::Widget> master = nullptr,
                     std::optional<std::string> vCode = std::nullopt);
  virtual ~DataField() = default;
  DataField(const DataField&) = delete;
  DataField& operator=(const DataField&) = delete;

  // Red caption when force or when validate() reports an error, else the
  // caption's first colour again.
  virtual void mark_error(bool force = false);
  // True when the field's text is in error; an empty text never is.
  virtual bool validate();
  virtual std::string get();
  virtual void set(const std::string& text);
  virtual void bind(const std::string& sequence, tk::BindFn fn);

  std::string captionText;
  std::optional<std::string> vCode;
  std::shared_ptr<widgetkit::Label> label;
  std::string normalForeground;
  std::shared_ptr<widgetkit::Entry> entry;  // null in a TextBoxField

 protected:
  struct Kind {
    std::string captionText;
    std::optional<std::string> vCode;
  };
  DataField(const Kind& kind, std::optional<std::string> text, std::shared_ptr<tk::Widget> master,
            std::optional<std::string> vCode, bool withEntry);
  std::shared_ptr<tk::Widget> master_;
};

// A multi-line text area instead of the entry; line ends read as "|n".
class TextBoxField : public DataField {
 public:
  explicit TextBoxField(std::optional<std::string> text = std::nullopt, std::shared_ptr<tk::Widget> master = nullptr,
                        std::optional<std::string> vCode = std::nullopt, int height = 24);
  // The whole area with its final line end, line ends as "|n" ("a" reads "a|n").
  std::string get() override;
  // "|n" and "|N" as line ends; one final "|" dropped.
  void set(const std::string& text) override;
  void bind(const std::string& sequence, tk::BindFn fn) override;

  std::shared_ptr<widgetkit::Text> text;
};

class EmailField : public DataField {
 public:
  explicit EmailField(std::optional<std::string> text = std::nullopt, std::shared_ptr<tk::Widget> master = nullptr,
                      std::optional<std::string> vCode = std::nullopt);
  bool validate() override;
};

// Reads and writes the number normalised (blanks, dashes ... removed, "00" → "+").
class PhoneField : public DataField {
 public:
  using DataField::DataField;
  bool validate() override;
  std::string get() override;
  void set(const std::string& text) override;
};

class WebsiteField : public DataField {
 public:
  explicit WebsiteField(std::optional<std::string> text = std::nullopt, std::shared_ptr<tk::Widget> master = nullptr,
                        std::optional<std::string> vCode = std::nullopt);
  bool validate() override;
};

// Reads a decimal comma as a point (when the text holds no point).
class CoordinateField : public DataField {
 public:
  using DataField::DataField;
  std::string get() override;
  bool validate() override;
};

// One empty row below all rows in use.
class SpacerLine {
 public:
  explicit SpacerLine(std::shared_ptr<tk::Widget> master = nullptr);
};

}  // namespace recordsheet
