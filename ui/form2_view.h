// The controls of the manual ruby window that its logic reads and writes.
#pragma once

#include <string>

namespace orvanta::ui {

class Form2View {
 public:
  virtual ~Form2View() = default;
  virtual std::u16string text1() const = 0;
  virtual void setText1(const std::u16string& text) = 0;
  virtual std::u16string text2() const = 0;
  virtual void setText2(const std::u16string& text) = 0;

  // List1: single selection, entries in the order added; index -1 when no entry is selected.
  virtual void clearList1() = 0;
  virtual void addList1Item(const std::u16string& entry) = 0;
  virtual int list1Count() const = 0;
  virtual std::u16string list1Item(int index) const = 0;
  virtual int list1Index() const = 0;
  // Selects the entry without telling the logic; the caller runs the copy itself.
  virtual void setList1Index(int index) = 0;

  // Check1: 1 ticked, 0 not.
  virtual int check1Value() const = 0;
};

}  // namespace orvanta::ui
