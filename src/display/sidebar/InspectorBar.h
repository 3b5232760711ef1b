#pragma once
// The guide window's collapsible side bar: a scroll box whose scroll bar shows
// a hint while its thumb is dragged, the accordion of title buttons and
// panels, and the category check boxes.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/sidebar/InspectorBarLogic.h"
#include "lists/HashedStringList.h"

class QScrollBar;

// A scroll box that tells about every scroll (TEventScrollBox) and shows a hint
// beside the mouse while a thumb is dragged.
class THintScrollBox : public QScrollArea {
  Q_OBJECT

 public:
  explicit THintScrollBox(QWidget* parent = nullptr);
  ~THintScrollBox() override;

  // When false, a child taking the focus is not scrolled into view.
  bool AutoScrollInViewActiveComponent = true;
  bool ScrollHintEnable = true;
  TScrollHintMode ScrollHintMode = TScrollHintMode::shTrack;
  QColor ScrollHintColor;

  std::function<void(THintScrollBox*, int delta)> OnScrollDeltaHorz, OnScrollDeltaVert;
  std::function<void(THintScrollBox*, int position)> OnScrollHorz, OnScrollVert;
  // May change the hint's text (empty after trimming: no hint) and mode.
  std::function<void(THintScrollBox*, bool vertical, std::string& text, TScrollHintMode& mode, int position)>
      OnScrollBarHint;

  // Whether a child lies at least partly inside the visible area.
  bool IsInView(const QWidget* child) const;
  // The hint window while it shows, else none.
  QLabel* HintWindow() const { return FHint && FHint->isVisible() ? FHint.get() : nullptr; }
  // One thumb-tracking step (what the scroll bars' slider moves call).
  void TrackHint(bool vertical, int position, QPoint globalMouse);
  void EndHint();

 protected:
  bool focusNextPrevChild(bool next) override;

 private:
  void Hook(QScrollBar* bar, bool vertical);
  std::unique_ptr<QLabel> FHint;
  bool FAnchorFixed = false;
  QPoint FAnchor;
  int FLastH = 0, FLastV = 0;
};

// A section: the title button and its content panel (neither owned).
struct TTVGuideInspectorBarPanel {
  QAbstractButton* Title = nullptr;
  QWidget* Panel = nullptr;
  bool Open = false;
  int ContentHeight = 0;
};

class TTVGuideInspectorBar : public QObject {
  Q_OBJECT

 public:
  // Lays the sections out on the scroll box's content widget.
  explicit TTVGuideInspectorBar(THintScrollBox* box);
  ~TTVGuideInspectorBar() override;

  // Appends a section; its title's click toggles it. The content height is
  // the panel's height now.
  TTVGuideInspectorBarPanel* AddSection(QAbstractButton* title, QWidget* panel);
  void SetOpen(QWidget* panel, bool open);
  // True for a panel that is not a section.
  bool IsOpen(QWidget* panel) const;
  void SetContentHeight(QWidget* panel, int height);
  void Layout();
  // Ten blanks before every title (room for its image), black title fonts.
  void PrefixTitles();
  void ScrollToTop();
  int TotalHeight() const { return FTotalHeight; }
  const std::vector<std::unique_ptr<TTVGuideInspectorBarPanel>>& Sections() const { return FSections; }
  // The titles of the sections now in view, one per line.
  std::string VisibleTitles() const;

  std::function<void(TTVGuideInspectorBar*, TTVGuideInspectorBarPanel*)> OnSectionToggled;

 private:
  TTVGuideInspectorBarPanel* Find(QWidget* panel) const;
  void Toggle(TTVGuideInspectorBarPanel* section);
  void ShowTitleImage(TTVGuideInspectorBarPanel* section);

  THintScrollBox* FBox;
  std::vector<std::unique_ptr<TTVGuideInspectorBarPanel>> FSections;
  int FTotalHeight = 0;
};

// Check boxes for the categories of the shown data, first "Alle auswählen".
class TTVGuideInspectorBarCheckboxes : public QObject {
  Q_OBJECT

 public:
  // The lists are not owned (the filter's ExcludedCategories and KnownCategories).
  TTVGuideInspectorBarCheckboxes(QWidget* panel, bool labelMode, THashedStringListWithOutSorting* excluded,
                                 THashedStringListWithOutSorting* names);
  ~TTVGuideInspectorBarCheckboxes() override;

  void SetLists(THashedStringListWithOutSorting* names, THashedStringListWithOutSorting* excluded);
  void Rebuild();
  void SyncFromFilter();
  int NeededHeight() const { return FNeededHeight; }
  const std::vector<QCheckBox*>& Boxes() const { return FBoxes; }

  std::function<void(TTVGuideInspectorBarCheckboxes*)> OnChanged;
  std::function<void(TTVGuideInspectorBarCheckboxes*, const std::string& text)> OnLabelClicked;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Clicked(QCheckBox* box);
  void ClearControls();

  QWidget* FPanel;
  bool FLabelMode;
  THashedStringListWithOutSorting* FExcluded;
  THashedStringListWithOutSorting* FNames;
  std::vector<QCheckBox*> FBoxes;  // children of the panel
  std::vector<QLabel*> FLabels;
  std::vector<std::string> FBoxNames;  // raw name per box after the first
  int FNeededHeight = 0;
  bool FMuted = false;
};
