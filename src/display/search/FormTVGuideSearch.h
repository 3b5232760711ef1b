/*
 * Declares the search window together with its helpers: a drop-down of check boxes, a table model
 * for the hits, and two small dialogs for a saved search's name and for the categories.
 * TfrmTVGuideSearch holds its TTVGuideSearchHandler by reference. It keeps the current
 * TTVGuideSearchParams and the running TTVGuideSeacher in its own pointers. ControlsToParams and
 * ParamsToControls move the settings between the inspector's controls and a parameter set. Hits
 * come in through Found and go into TTVGuideSearchVisualization as TTVGuideSearchNode rows, and
 * Finished ends the run that StartSearch began.
 */
#pragma once
// The search window: the search text with its options, the result list, and
// an inspector bar with the saved searches, channels, categories, days and
// times of day. It turns its controls into search parameters, runs the search
// controller and collects the hits.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "search/TVGuideSearchEngine.h"
#include "search/TVGuideSearchParams.h"
#include "shell/FormOrvanoCustomBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTimer;
class QToolButton;
class QTreeView;
class THintScrollBox;
class TTVGuideChannelData;
class TTVGuideInspectorBar;
class TTVGuideSearchHandler;

// A drop-down list of check boxes; item 0 "Alle auswählen" has three states
// and follows the others. The closed list shows the checked items.
class TCheckListCombo : public QComboBox {
  Q_OBJECT
 public:
  TCheckListCombo(const QStringList& items, QWidget* parent);
  // Items 1.. as a set of members `first`, `first + 1`, ...
  TSmallSet Checked(int first) const;
  // The reverse of Checked, with the same offset: with `first` = 0, member 2 maps to item 3.
  void SetChecked(TSmallSet set, int first);
  bool IsChecked(int item) const;
  void SetItemChecked(int item, bool checked);
  void hidePopup() override;

 signals:
  void CheckedChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ItemToggled(int item);
  void UpdateText();
  // The items with their check states, item 0 included.
  QStandardItemModel* FModel;
  bool FKeepOpen = false;
};

// One hit in the result list.
struct TTVGuideSearchNode {
  // Because of this unique_ptr a node is move-only, so Add takes its vector by non-const reference
  // and not by const copy.
  std::unique_ptr<TTeleCasting> Telecast;
  std::string ChannelID;
  // Zero until the hit's day is set.
  TDateTime Day = 0;
  std::string SearchText;
  bool Highlight = false;
};

// The result list's model: "Datum", "Sender", "Sendung", "Kategorie".
class TTVGuideSearchVisualization : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TTVGuideSearchVisualization(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  // Stores a getter rather than a tree pointer. The environment's channelData has the same type
  // and returns no tree while the tree is not loaded, so the getter's result can be null.
  void SetChannelData(std::function<const TTVGuideChannelData*()> data) { FChannelData = std::move(data); }
  void Add(std::vector<TTVGuideSearchNode>& nodes);
  void Clear();
  void RemoveRows(std::vector<int> rows);
  // Uses at(), so a row outside 0..Count()-1 throws std::out_of_range. A row of -1 turns into the
  // largest size_t and throws as well.
  const TTVGuideSearchNode& Node(int row) const { return FNodes.at(static_cast<size_t>(row)); }
  int Count() const { return static_cast<int>(FNodes.size()); }
  std::string ChannelText(const TTVGuideSearchNode& node) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  std::vector<TTVGuideSearchNode> FNodes;
  std::function<const TTVGuideChannelData*()> FChannelData;
};

// "Name für Suchmakro".
class TfrmOrvanoTVGuideSearchMacroName : public QDialog {
  Q_OBJECT
 public:
  // Keeps `handler` by reference in FHandler, so the handler must outlive the dialog.
  TfrmOrvanoTVGuideSearchMacroName(const QString& proposal, const TTVGuideSearchHandler& handler, QWidget* parent);
  std::string Name() const;

 private:
  void Confirm();
  QLineEdit* FEdit;
  const TTVGuideSearchHandler& FHandler;
};

// "Sendungskategorien".
class TfrmOrvanoTVGuideSearchCategories : public QDialog {
  Q_OBJECT
 public:
  // `choices` are the categories on offer and `chosen` are the ones to show checked. Checked
  // returns the selection when the dialog ends.
  TfrmOrvanoTVGuideSearchCategories(const std::vector<std::string>& choices, const std::vector<std::string>& chosen,
                                    QWidget* parent);
  std::vector<std::string> Checked() const;

 private:
  QListWidget* FList;
};

class TfrmTVGuideSearch : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  // The handler creates this window with make_unique and no Qt parent. The handler's unique_ptr
  // owns it, so it is a top-level window and Qt does not delete it.
  explicit TfrmTVGuideSearch(TTVGuideSearchHandler& handler, QWidget* parent = nullptr);
  ~TfrmTVGuideSearch() override;

  // The handler calls this after it creates the window, and again from LoadMacros whenever the
  // window already exists.
  void FillMacroList();
  void SearchFor(const std::string& text, bool description);
  // The handler checks `id` against its macro list before it calls this, so an unknown id never
  // reaches the window.
  void RunMacro(int32_t id, TDateTime firstDay, TDateTime lastDay);
  void BringToFront();
  // The search button: stops a running search, else starts one (`ask`: the
  // question for an empty text).
  void SearchClicked(bool ask);
  // True from the start of a run until its end; SearchClicked uses it to choose between stopping
  // and starting.
  bool Searching() const { return FRunning; }
  void OpenSelectedHit();

  // The controls as parameters and back.
  void ControlsToParams(TTVGuideSearchParams& p) const;
  void ParamsToControls(const TTVGuideSearchParams& p);

  // Tests and the end-to-end run.
  QLineEdit* SearchEdit() const { return edtSearch; }
  QTreeView* Results() const { return FResults; }
  TTVGuideSearchVisualization* ResultModel() const { return FModel; }
  QListWidget* MacroList() const { return lstMacros; }
  QPushButton* SearchButton() const { return btnSearch; }
  QString StatusText() const;
  void SaveAsMacro();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildTop();
  void BuildInspector();
  void UpdateEnabling();
  void StartSearch();
  void Found(std::vector<TSearchHit>& hits);
  void Finished(const std::string& error);
  void ShowStatus();
  void AnimationTick();
  void MacroClicked(QListWidgetItem* item);
  void DeleteMarkedMacros();
  void ChooseChannels();
  void DeleteMarkedChannels();
  void ChooseCategories();
  void ResultMenu(const QPoint& at);
  void SetUpReminders();
  void StoreBarState();
  void AdjustInspectorWidth();
  void RebuildChannelList(const std::vector<std::string>& ids);

  TTVGuideSearchHandler& FHandler;
  // The parameter set of the current run, filled through ControlsToParams.
  std::unique_ptr<TTVGuideSearchParams> FParams;
  std::unique_ptr<TTVGuideSeacher> FSearcher;
  bool FRunning = false;
  // The user ended the running search (closing the window or the button).
  bool FStopped = false;
  std::string FStatus, FProgress;
  int FAnimation = 0;
  std::string FSearchText;
  bool FHighlight = false;

  QLineEdit* edtSearch = nullptr;
  TCheckListCombo* cmbSearchIn = nullptr;
  TCheckListCombo* cmbDays = nullptr;
  QPushButton* btnSearch = nullptr;
  QCheckBox* chkKeepResults = nullptr;
  QTreeView* FResults = nullptr;
  TTVGuideSearchVisualization* FModel = nullptr;
  QLabel* FStatusLabel = nullptr;
  QWidget* FStatusArea = nullptr;
  QLabel* FBusy = nullptr;
  QTimer* FTimer = nullptr;
  QToolButton* btnExtended = nullptr;
  THintScrollBox* FInspector = nullptr;
  TTVGuideInspectorBar* FBar = nullptr;
  // Value-initialised, so every slot is null until it is built.
  QWidget* FSections[5] = {};

  QListWidget* lstMacros = nullptr;
  QCheckBox* chkChannels = nullptr;
  QListWidget* lstChannels = nullptr;
  QPushButton* btnChannels = nullptr;
  std::vector<std::string> FChannelIDs;
  QCheckBox* chkCategories = nullptr;
  QListWidget* lstCategories = nullptr;
  QPushButton* btnCategories = nullptr;
  QRadioButton* rbDays = nullptr;
  QRadioButton* rbWeeks = nullptr;
  QRadioButton* rbRange = nullptr;
  TCheckListCombo* cmbDays2 = nullptr;
  TCheckListCombo* cmbWeeks = nullptr;
  QCheckBox* chkDayFrom = nullptr;
  QCheckBox* chkDayTo = nullptr;
  QLineEdit* edtDayFrom = nullptr;
  QLineEdit* edtDayTo = nullptr;
  QCheckBox* chkWeekDays = nullptr;
  TCheckListCombo* cmbWeekDays = nullptr;
  QRadioButton* rbAllTimes = nullptr;
  QRadioButton* rbBlocks = nullptr;
  QRadioButton* rbTimeRange = nullptr;
  // Four check boxes, null until BuildInspector creates them.
  QCheckBox* chkBlocks[4] = {};
  QCheckBox* chkTimeFrom = nullptr;
  QCheckBox* chkTimeTo = nullptr;
  QLineEdit* edtTimeFrom = nullptr;
  QLineEdit* edtTimeTo = nullptr;
};
