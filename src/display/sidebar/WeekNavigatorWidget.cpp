/*
 * Draws and runs the navigator's row of picture buttons. WeekNavigatorImage paints and caches each
 * named button face, and the widget paints one face per button from the image name TWeekNavigator
 * reports for it. Cursor changes, mouse releases and tooltips all go through ButtonAt to a button
 * index, which the navigator turns into a click or a hint. The navigator calls back to repaint a
 * single button or to report a chosen date, and the widget passes the date on through its own
 * OnDateChosen.
 */
#include "display/sidebar/WeekNavigatorWidget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <map>

#include "display/views/DisplayFonts.h"
#include "display/views/DisplayImages.h"
#include "display/views/TVGuideViewSettings.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

constexpr const char* kDayShort[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

// Button face: light grey, dark when selected, a red bar for today.
QImage DrawButton(const QString& text, bool selected, bool today, int arrow) {
  // The canvas is filled with magenta first, so the corners outside the rounded face become
  // transparent once TransparentPixmap converts the image.
  QImage img(kNavButtonWidth, kNavButtonHeight, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 255));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The face is inset by 1.5 so the one-pixel outline lies on pixel centres and stays inside the
  // image.
  const QRectF face(1.5, 1.5, kNavButtonWidth - 3, kNavButtonHeight - 3);
  QPainterPath path;
  path.addRoundedRect(face, 4, 4);
  const QColor fill = selected ? QColor(111, 112, 116) : QColor(236, 236, 239);
  p.fillPath(path, fill);
  p.setPen(QPen(QColor(111, 112, 116), 1));
  p.drawPath(path);
  if (today) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(229, 65, 90));
    // The red bar sits 4 to 7 pixels above the bottom edge, which is why the label area below is
    // shortened when today is set.
    p.drawRect(QRectF(4, kNavButtonHeight - 7, kNavButtonWidth - 8, 3));
  }
  const QColor ink = selected ? Qt::white : QColor(40, 40, 44);
  // An arrow of -1 draws a left-pointing triangle, 1 a right-pointing one, and 0 draws the text
  // label instead.
  if (arrow != 0) {
    QPolygonF tri;
    const double cx = kNavButtonWidth / 2.0, cy = kNavButtonHeight / 2.0;
    if (arrow < 0)
      tri << QPointF(cx + 4, cy - 6) << QPointF(cx - 5, cy) << QPointF(cx + 4, cy + 6);
    else
      tri << QPointF(cx - 4, cy - 6) << QPointF(cx + 5, cy) << QPointF(cx - 4, cy + 6);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(tri);
  } else {
    QFont f = DisplayFont(TDisplayFont::EntryBold);
    p.setFont(f);
    p.setPen(ink);
    // Shortening the rectangle by 4 for today lifts the centred label clear of the red bar.
    p.drawText(QRect(0, 0, kNavButtonWidth, kNavButtonHeight - (today ? 4 : 0)), Qt::AlignCenter, text);
  }
  return img;
}

// A missing settings file, or any exception while reading it, gives style 0.
int StyleFromSettings() {
  if (!IniFileMediaManagerExists()) return 0;
  try {
    return IniFileMediaManager().TVGuide().WeekNavigatorStyle();
  } catch (const std::exception&) {
    return 0;
  }
}

QString PlainHint(const std::string& text) {
  // Escaped, so a hint from data never renders as markup.
  return QStringLiteral("<p style='white-space:pre'>") +
         QString::fromStdString(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
         QStringLiteral("</p>");
}

}  // namespace

QImage WeekNavigatorImage(const std::string& name) {
  // Every requested name is cached, unknown ones included, which stay null images.
  static std::map<std::string, QImage> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  QImage img;
  if (name == "PRIOR_DEFAULT") {
    img = DrawButton({}, false, false, -1);
  } else if (name == "NEXT_DEFAULT") {
    img = DrawButton({}, false, false, 1);
  } else if (name.size() > 4 && name.compare(0, 3, "DAY") == 0 && name[3] >= '1' && name[3] <= '7') {
    const std::string rest = name.substr(4);
    const QString text = QString::fromLatin1(kDayShort[name[3] - '1']);
    if (rest == "_DEFAULT") img = DrawButton(text, false, false, 0);
    else if (rest == "_SELECT") img = DrawButton(text, true, false, 0);
    else if (rest == "_TODAY_DEFAULT") img = DrawButton(text, false, true, 0);
    else if (rest == "_TODAY_SELECT") img = DrawButton(text, true, true, 0);
  }
  cache.emplace(name, img);
  return img;
}

TWeekNavigatorWidget::TWeekNavigatorWidget(QWidget* parent, TWeekNavigator::TClock today,
                                           TWeekNavigator::TStyleSource style)
    : QWidget(parent) {
  // Without a clock the TV day of the system clock is used, and without a style source the
  // settings are read through StyleFromSettings.
  if (!today) today = [] { return DisplayToday(Now(), TTVGuideViewSettings::Current()); };
  if (!style) style = &StyleFromSettings;
  FNavigator = std::make_unique<TWeekNavigator>(std::move(today), std::move(style));
  // Only the strip of the button that changed is repainted.
  FNavigator->OnButtonChanged = [this](int button) {
    update(QRect(button * kNavButtonWidth, 0, kNavButtonWidth, kNavButtonHeight));
  };
  FNavigator->OnDateChosen = [this](TWeekNavigator&, TDateTime date) {
    if (OnDateChosen) OnDateChosen(this, date);
  };
  // Both callbacks are hooked before Build runs.
  FNavigator->Build();
  // Mouse tracking lets mouseMoveEvent update the cursor while no button is pressed.
  setMouseTracking(true);
  setFixedSize(sizeHint());
}

int TWeekNavigatorWidget::ButtonAt(QPoint p) {
  // Points left of, above or below the row give -1; dividing x by the button width picks the
  // column, and a point past the last button also gives -1.
  if (p.x() < 0 || p.y() < 0 || p.y() >= kNavButtonHeight) return -1;
  const int i = p.x() / kNavButtonWidth;
  return i < kNavButtonCount ? i : -1;
}

void TWeekNavigatorWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < kNavButtonCount; ++i)
    p.drawPixmap(i * kNavButtonWidth, 0, TransparentPixmap(WeekNavigatorImage(FNavigator->Button(i).ImageName())));
}

void TWeekNavigatorWidget::mouseMoveEvent(QMouseEvent* event) {
  setCursor(ButtonAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TWeekNavigatorWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left-button release counts as a click; the navigator decides whether the click does
  // anything.
  if (event->button() != Qt::LeftButton) return;
  const int button = ButtonAt(event->position().toPoint());
  if (button >= 0) FNavigator->Click(button);
}

bool TWeekNavigatorWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int button = ButtonAt(help->pos());
    const std::string hint = button >= 0 ? FNavigator->Button(button).Hint() : std::string();
    // An empty hint, or a point outside every button, hides any tooltip already shown.
    if (hint.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), PlainHint(hint), this,
                         QRect(button * kNavButtonWidth, 0, kNavButtonWidth, kNavButtonHeight));
    // Tooltip events are consumed in both cases, so QWidget's default tooltip handling never runs.
    return true;
  }
  return QWidget::event(event);
}
