/*
 * Runs the guide window's side bar through three cooperating pieces. THintScrollBox turns scroll
 * bar changes into delta and position callbacks. While a thumb is dragged, it also shows a small
 * tool-tip label whose text and place come from OnScrollBarHint and ScrollHintAnchor.
 * TTVGuideInspectorBar stacks title buttons and panels on the box's content widget through
 * LayoutInspectorSections, and feeds the vertical hint with the titles in view.
 * TTVGuideInspectorBarCheckboxes builds a select-all box plus one box per category name and keeps
 * them in step with the filter's excluded list.
 */
#include "display/sidebar/InspectorBar.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "core/StrUtils.h"
#include "display/views/DisplayFonts.h"

namespace {

// Converts using the string's byte length, so it reads UTF-8 up to the size rather than up to a
// NUL.
QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A title's image: a triangle pointing down (open) or right (closed).
QIcon TitleIcon(bool open) {
  QPixmap pm(9, 9);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 64));
  QPolygonF tri;
  if (open)
    tri << QPointF(0, 2) << QPointF(9, 2) << QPointF(4.5, 7.5);
  else
    tri << QPointF(2, 0) << QPointF(7.5, 4.5) << QPointF(2, 9);
  p.drawPolygon(tri);
  return QIcon(pm);
}

}  // namespace

// ---- THintScrollBox

THintScrollBox::THintScrollBox(QWidget* parent) : QScrollArea(parent) {
  ScrollHintColor = QToolTip::palette().color(QPalette::ToolTipBase);
  Hook(horizontalScrollBar(), false);
  Hook(verticalScrollBar(), true);
}

THintScrollBox::~THintScrollBox() = default;

void THintScrollBox::Hook(QScrollBar* bar, bool vertical) {
  // Each bar keeps its own last value, so the delta is the step since the previous signal; the
  // first change counts from 0. Delta callbacks fire only for a nonzero step, position callbacks
  // on every signal.
  connect(bar, &QScrollBar::valueChanged, this, [this, vertical](int value) {
    int& last = vertical ? FLastV : FLastH;
    const int delta = value - last;
    last = value;
    if (delta != 0) {
      auto& onDelta = vertical ? OnScrollDeltaVert : OnScrollDeltaHorz;
      if (onDelta) onDelta(this, delta);
    }
    auto& onScroll = vertical ? OnScrollVert : OnScrollHorz;
    if (onScroll) onScroll(this, value);
  });
  // The hint exists only during a drag: each slider move recomputes it at the global cursor
  // position, and releasing the thumb hides it.
  connect(bar, &QScrollBar::sliderMoved, this,
          [this, vertical](int position) { TrackHint(vertical, position, QCursor::pos()); });
  connect(bar, &QScrollBar::sliderReleased, this, [this] { EndHint(); });
}

bool THintScrollBox::focusNextPrevChild(bool next) {
  // QScrollArea's version scrolls the newly focused child into view, while QWidget's only moves
  // the focus.
  if (AutoScrollInViewActiveComponent) return QScrollArea::focusNextPrevChild(next);
  return QWidget::focusNextPrevChild(next);
}

bool THintScrollBox::IsInView(const QWidget* child) const {
  if (!child || !widget() || !widget()->isAncestorOf(child)) return false;
  // Both rectangles are in content-widget coordinates. Scrolling moves the content widget to a
  // negative position, so negating it gives the visible top left. Example: scrolled 50 down, the
  // widget sits at y -50 and the visible part starts at y 50.
  const QRect r(child->mapTo(widget(), QPoint(0, 0)), child->size());
  const QRect visible(-widget()->pos(), viewport()->size());
  return r.intersects(visible);
}

void THintScrollBox::TrackHint(bool vertical, int position, QPoint mouse) {
  if (!ScrollHintEnable) return;
  // The default text is the thumb position; the callback may replace it or change the mode for
  // this step only.
  std::string text = std::to_string(position);
  TScrollHintMode mode = ScrollHintMode;
  if (OnScrollBarHint) OnScrollBarHint(this, vertical, text, mode, position);
  if (TrimView(text).empty()) {
    EndHint();
    return;
  }
  // The label is created once as a top-level tool-tip window, and is hidden rather than destroyed
  // between drags.
  if (!FHint) {
    FHint = std::make_unique<QLabel>(nullptr, Qt::ToolTip);
    FHint->setTextFormat(Qt::PlainText);
    FHint->setMargin(3);
    FHint->setWordWrap(true);
  }
  FHint->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid #767676; }").arg(ScrollHintColor.name()));
  FHint->setText(QStr(text));
  // Long texts, such as several section titles, wrap inside 100 pixels; adjustSize then yields the
  // size the anchor needs.
  FHint->setMaximumWidth(100);
  FHint->adjustSize();
  const QSize size = FHint->size();
  // In shTrack the anchor follows every step. A fixed mode computes it on a drag's first step and
  // keeps it until EndHint clears FAnchorFixed. QRect's right and bottom are inclusive, hence the
  // +1.
  if (mode == TScrollHintMode::shTrack || !FAnchorFixed) {
    const QRect box(mapToGlobal(QPoint(0, 0)), this->size());
    const TDisplayPoint a = ScrollHintAnchor(mode, vertical, {box.left(), box.top(), box.right() + 1, box.bottom() + 1},
                                             {mouse.x(), mouse.y()}, {size.width(), size.height()});
    FAnchor = QPoint(a.X, a.Y);
    FAnchorFixed = mode != TScrollHintMode::shTrack;
  }
  FHint->move(FAnchor + QPoint(10, 0));
  FHint->show();
}

void THintScrollBox::EndHint() {
  FAnchorFixed = false;
  if (FHint) FHint->hide();
}

// ---- TTVGuideInspectorBar

TTVGuideInspectorBar::TTVGuideInspectorBar(THintScrollBox* box) : QObject(box), FBox(box) {
  // Sections are placed on the scroll box's content widget, so one is created when the box has
  // none.
  if (!FBox->widget()) {
    auto* content = new QWidget;
    FBox->setWidget(content);
  }
  // Layout sizes the content widget itself; a resizable widget would be stretched to the viewport
  // instead.
  FBox->setWidgetResizable(false);
  FBox->OnScrollBarHint = [this](THintScrollBox*, bool vertical, std::string& text, TScrollHintMode&, int) {
    // Only the vertical bar's hint is replaced by the titles in view; the horizontal bar keeps the
    // number.
    if (vertical) text = VisibleTitles();
  };
}

TTVGuideInspectorBar::~TTVGuideInspectorBar() = default;

TTVGuideInspectorBarPanel* TTVGuideInspectorBar::Find(QWidget* panel) const {
  for (const auto& s : FSections)
    if (s->Panel == panel) return s.get();
  return nullptr;
}

TTVGuideInspectorBarPanel* TTVGuideInspectorBar::AddSection(QAbstractButton* title, QWidget* panel) {
  auto section = std::make_unique<TTVGuideInspectorBarPanel>();
  section->Title = title;
  section->Panel = panel;
  // The panel's current height becomes the open height, and a new section starts closed.
  section->ContentHeight = panel->height();
  title->setParent(FBox->widget());
  panel->setParent(FBox->widget());
  // The section sits in a unique_ptr, so its address survives vector growth and the click lambda
  // may keep it.
  TTVGuideInspectorBarPanel* raw = section.get();
  FSections.push_back(std::move(section));
  connect(title, &QAbstractButton::clicked, this, [this, raw] { Toggle(raw); });
  ShowTitleImage(raw);
  Layout();
  return raw;
}

void TTVGuideInspectorBar::ShowTitleImage(TTVGuideInspectorBarPanel* s) { s->Title->setIcon(TitleIcon(s->Open)); }

void TTVGuideInspectorBar::SetOpen(QWidget* panel, bool open) {
  TTVGuideInspectorBarPanel* s = Find(panel);
  // An unknown panel or an unchanged state causes no relayout.
  if (!s || s->Open == open) return;
  s->Open = open;
  ShowTitleImage(s);
  Layout();
}

bool TTVGuideInspectorBar::IsOpen(QWidget* panel) const {
  const TTVGuideInspectorBarPanel* s = Find(panel);
  return !s || s->Open;
}

void TTVGuideInspectorBar::SetContentHeight(QWidget* panel, int height) {
  TTVGuideInspectorBarPanel* s = Find(panel);
  if (!s) return;
  s->ContentHeight = height;
  // A closed section only records the height, which takes effect when the section opens.
  if (s->Open) Layout();
}

void TTVGuideInspectorBar::Toggle(TTVGuideInspectorBarPanel* s) {
  s->Open = !s->Open;
  ShowTitleImage(s);
  Layout();
  if (OnSectionToggled) OnSectionToggled(this, s);
}

void TTVGuideInspectorBar::Layout() {
  std::vector<TInspectorSectionBox> boxes;
  // The scroll position passed is 0 because the scroll area shifts the whole content widget.
  for (const auto& s : FSections) boxes.push_back({s->Title->sizeHint().height(), s->ContentHeight, s->Open});
  const auto places = LayoutInspectorSections(boxes, 0, FTotalHeight);
  const int width = FBox->viewport()->width();
  for (size_t i = 0; i < FSections.size(); ++i) {
    const auto& s = FSections[i];
    s->Title->setGeometry(0, places[i].TitleTop, width, boxes[i].TitleHeight);
    s->Panel->setGeometry(0, places[i].PanelTop, width, places[i].PanelHeight);
    // Closed panels get height 0 and are hidden.
    s->Panel->setVisible(places[i].PanelHeight > 0);
  }
  // The content widget scrolls as a whole; the scroll position shifts it.
  FBox->widget()->resize(width, FTotalHeight);
}

void TTVGuideInspectorBar::PrefixTitles() {
  for (const auto& s : FSections) {
    // Each call adds another ten blanks to every title.
    s->Title->setText(QStringLiteral("          ") + s->Title->text());
    QPalette pal = s->Title->palette();
    pal.setColor(QPalette::ButtonText, Qt::black);
    s->Title->setPalette(pal);
  }
}

void TTVGuideInspectorBar::ScrollToTop() { FBox->verticalScrollBar()->setValue(0); }

std::string TTVGuideInspectorBar::VisibleTitles() const {
  std::string text;
  for (const auto& s : FSections) {
    // A section counts when its title is in view, or when it is open and part of its panel is.
    // Example: an open section whose title has scrolled off the top is still listed.
    if (!FBox->IsInView(s->Title) && !(s->Open && FBox->IsInView(s->Panel))) continue;
    if (!text.empty()) text += '\n';
    // Trimming drops the blanks added by PrefixTitles.
    text += Trim(s->Title->text().toStdString());
  }
  return text;
}

// ---- TTVGuideInspectorBarCheckboxes

TTVGuideInspectorBarCheckboxes::TTVGuideInspectorBarCheckboxes(QWidget* panel, bool labelMode,
                                                               THashedStringListWithOutSorting* excluded,
                                                               THashedStringListWithOutSorting* names)
    : QObject(panel), FPanel(panel), FLabelMode(labelMode), FExcluded(excluded), FNames(names) {}

TTVGuideInspectorBarCheckboxes::~TTVGuideInspectorBarCheckboxes() = default;

void TTVGuideInspectorBarCheckboxes::SetLists(THashedStringListWithOutSorting* names,
                                              THashedStringListWithOutSorting* excluded) {
  FNames = names;
  FExcluded = excluded;
}

void TTVGuideInspectorBarCheckboxes::ClearControls() {
  // Focus leaves the boxes first; no events are pumped for it.
  for (QCheckBox* b : FBoxes)
    if (b->hasFocus()) FPanel->setFocus();
  // deleteLater defers destruction to the event loop, so a rebuild started from a box's signal
  // does not delete the sender during the call; hiding takes the controls off screen now.
  for (QCheckBox* b : FBoxes) {
    b->hide();
    b->deleteLater();
  }
  for (QLabel* l : FLabels) {
    l->hide();
    l->deleteLater();
  }
  FBoxes.clear();
  FLabels.clear();
  FBoxNames.clear();
}

void TTVGuideInspectorBarCheckboxes::Rebuild() {
  ClearControls();
  FNeededHeight = 0;
  // Without both lists the panel stays empty, with a needed height of 0.
  if (!FNames || !FExcluded) return;
  QFont boxFont = DisplayFont(TDisplayFont::EntryNormal);
  int y = 4;
  auto makeBox = [&](const QString& caption) {
    auto* box = new QCheckBox(caption, FPanel);
    box->setFont(boxFont);
    box->adjustSize();
    connect(box, &QCheckBox::clicked, this, [this, box] { Clicked(box); });
    box->show();
    FBoxes.push_back(box);
    return box;
  };
  // The select-all box is always FBoxes[0], so FBoxes[i + 1] pairs with FBoxNames[i].
  QCheckBox* all = makeBox(QString::fromUtf8(kSelectAllCaption));
  all->setProperty("tag", -1);
  all->move(8, y);
  y += all->height() + 2;
  // An extra 4 pixels separate select-all from the names. Example with 20-pixel boxes: select-all
  // at 4, first name at 30, second at 52.
  y += 4;
  for (const std::string& name : FNames->Strings()) {
    QCheckBox* box = nullptr;
    // In label mode the box is a bare 15-pixel square, and the label beside it carries the raw
    // name as a property for eventFilter.
    if (FLabelMode) {
      box = makeBox({});
      box->resize(15, box->height());
      auto* label = new QLabel(FPanel);
      label->setTextFormat(Qt::PlainText);
      label->setText(QStr(name));
      label->setFont(boxFont);
      label->setCursor(Qt::PointingHandCursor);
      label->setProperty("name", QStr(name));
      label->installEventFilter(this);
      label->adjustSize();
      label->move(28, y + 2);
      label->show();
      FLabels.push_back(label);
    } else {
      // "&" doubled, so a category name never gets an accelerator.
      box = makeBox(QStr(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    box->move(8, y);
    FBoxNames.push_back(name);
    y += box->height() + 2;
  }
  FNeededHeight = y + 4;
  SyncFromFilter();
}

void TTVGuideInspectorBarCheckboxes::SyncFromFilter() {
  if (!FExcluded || FBoxes.empty()) return;
  const TCategoryCheckStates s = CategoryChecksFromFilter(FBoxNames, *FExcluded);
  // FMuted makes Clicked ignore any call made while the states are copied in.
  FMuted = true;
  FBoxes[0]->setChecked(s.All);
  for (size_t i = 0; i < FBoxNames.size(); ++i) FBoxes[i + 1]->setChecked(s.Checked[i]);
  FMuted = false;
}

void TTVGuideInspectorBarCheckboxes::Clicked(QCheckBox* box) {
  if (FMuted || !FExcluded) return;
  // Select-all first gives every name box its own state, so the list below is rebuilt from the new
  // states.
  if (box == FBoxes.front()) {
    FMuted = true;
    for (size_t i = 1; i < FBoxes.size(); ++i) FBoxes[i]->setChecked(box->isChecked());
    FMuted = false;
  }
  std::vector<bool> checked;
  // The excluded list is rebuilt from all name boxes. The select-all box is re-evaluated only by
  // SyncFromFilter.
  for (size_t i = 1; i < FBoxes.size(); ++i) checked.push_back(FBoxes[i]->isChecked());
  ExcludedFromChecks(FBoxNames, checked, *FExcluded);
  if (OnChanged) OnChanged(this);
}

bool TTVGuideInspectorBarCheckboxes::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (label && FLabelMode) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      QFont f = label->font();
      f.setUnderline(event->type() == QEvent::Enter);
      label->setFont(f);
    } else if (event->type() == QEvent::MouseButtonRelease) {
      if (OnLabelClicked) OnLabelClicked(this, label->property("name").toString().toStdString());
      // The release is consumed after the raw name, not the shown text, is reported.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
