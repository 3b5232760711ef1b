#pragma once
// The row of nine 33 x 28 picture buttons under the guide window's views. The
// state, hints and click targets live in TWeekNavigator; this widget shows the
// named images and forwards clicks.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "display/sidebar/WeekNavigator.h"

// The navigator's pictures by resource name ("DAY1_DEFAULT" .. "DAY7_TODAY_SELECT",
// "PRIOR_DEFAULT", "NEXT_DEFAULT"), our own drawings, magenta transparent.
QImage WeekNavigatorImage(const std::string& name);

class TWeekNavigatorWidget : public QWidget {
  Q_OBJECT

 public:
  // `today` answers the views' today (TV day of now); `style` the setting
  // "WeekNavigatorStyle". Without them: the TV day of the system clock and the
  // program's settings.
  explicit TWeekNavigatorWidget(QWidget* parent = nullptr, TWeekNavigator::TClock today = {},
                                TWeekNavigator::TStyleSource style = {});

  TWeekNavigator& Navigator() { return *FNavigator; }
  void SetDate(TDateTime date) { FNavigator->SetDate(date); }
  TDateTime Date() const { return FNavigator->Date(); }
  void SetDayHintLine(const std::string& key, const std::string& text, TDateTime date) {
    FNavigator->SetDayHintLine(key, text, date);
  }
  void RefreshOuterHints() { FNavigator->RefreshOuterHints(); }
  // While false, clicks do nothing (the window clears it while data loads).
  void SetNavigatorEnabled(bool on) { FNavigator->Enabled = on; }

  std::function<void(TWeekNavigatorWidget*, TDateTime date)> OnDateChosen;

  // The button under a widget point, or -1.
  static int ButtonAt(QPoint p);
  QSize sizeHint() const override { return {kNavButtonCount * kNavButtonWidth, kNavButtonHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::unique_ptr<TWeekNavigator> FNavigator;
};
