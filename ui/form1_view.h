// The controls of the main window that its logic reads and writes, and the windows it opens.
#pragma once

namespace orvanta::ui {

class Form1View {
 public:
  virtual ~Form1View() = default;
  // ProgressBar1: minimum 0; maximum and value as single-precision numbers.
  virtual float progressMax() const = 0;
  virtual void setProgressMax(float max) = 0;
  virtual float progressValue() const = 0;
  virtual void setProgressValue(float value) = 0;

  // The main window becomes visible with its overall height.
  virtual void showWindow() = 0;
  // The manual ruby window is made and shown.
  virtual void showManualWindow() = 0;
  // The About window: whether one is open, making one, and bringing the open one to view.
  virtual bool aboutWindowExists() const = 0;
  virtual void createAboutWindow() = 0;
  virtual void showAboutWindow() = 0;
};

}  // namespace orvanta::ui
