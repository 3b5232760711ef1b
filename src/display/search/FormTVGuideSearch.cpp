/*
 * Implements the TV guide search window and its helpers: a combo box of check items, a table model
 * of hits with multi-key sorting, and dialogs for a macro name and for categories. The window
 * copies its controls into a TTVGuideSearchParams with ControlsToParams, and back with
 * ParamsToControls. StartSearch hands the params to a new TTVGuideSeacher, whose events start the
 * busy animation, update the status, add hits to the model and end the run. Macros live in the
 * handler's list and are saved through FHandler.SaveMacros. The side bar's visibility and open
 * sections are read from and written to the guide settings.
 */
#include "display/search/FormTVGuideSearch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>

#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "display/search/TVGuideSearchHandler.h"
#include "display/sidebar/InspectorBar.h"
#include "guidedata/TVGuideChannelData.h"
#include "guidedata/TeleCasting.h"
#include "shell/FormMessage.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Tooltips for the four time-block check boxes, in the same order as their names in
// BuildInspector.
const char* const kBlockHints[4] = {"6.00 - 12.00 Uhr", "12.00 - 18.00 Uhr", "18.00 - 00.00 Uhr", "00.00 - 06.00 Uhr"};
// Item 0 is the select-all entry. Items 1 to 5 map to set members 0 to 4 through Checked(0). The
// same list serves the top day combo and the side bar day combo.
const QStringList kDayItems = {"Alle auswählen", "Heute", "Morgen", "Übermorgen", "Montag bis Freitag",
                               "nächstes Wochenende"};

TIniFileSectionTVGuide* GuideSettings() {
  // Null when no settings manager exists; callers then keep their defaults and store nothing.
  return IniFileMediaManagerExists() ? &IniFileMediaManager().TVGuide() : nullptr;
}

bool Ask(const std::string& text, TMsgDlgType type = TMsgDlgType::mtWarning) {
  TMessageParams p;
  p.text = text;
  p.type = type;
  p.buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
  // Only the Yes button counts as consent. No, or any other way of closing the dialog, gives
  // false.
  return MessageDlg(p).result == mrYes;
}

void Inform(const std::string& text, TMsgDlgType type = TMsgDlgType::mtInformation) {
  TMessageParams p;
  p.text = text;
  p.type = type;
  MessageDlg(p);
}

// "dd.mm" of the current year (blanks or nonsense: 0).
TDateTime DayOfField(const QString& text) {
  const QStringList parts = text.trimmed().split('.');
  if (parts.size() < 2) return 0;
  bool okD = false, okM = false;
  const int d = parts[0].trimmed().toInt(&okD), m = parts[1].trimmed().toInt(&okM);
  TDateTime out = 0;
  if (!okD || !okM || !TryEncodeDate(DecodeDate(Now()).year, m, d, out)) return 0;
  return out;
}

// Seconds are always 0: "07:30" gives 7:30. "25:00", blanks, or text with no colon give 0.
TDateTime TimeOfField(const QString& text) {
  const QStringList parts = text.trimmed().split(':');
  if (parts.size() < 2) return 0;
  bool okH = false, okM = false;
  const int h = parts[0].trimmed().toInt(&okH), m = parts[1].trimmed().toInt(&okM);
  TDateTime out = 0;
  if (!okH || !okM || !TryEncodeTime(h, m, 0, 0, out)) return 0;
  return out;
}

// Cell lines and row colours of the result list.
class TResultDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints each cell itself: selected rows are blue with white text, odd rows grey and even rows
  // white. The text is elided to the cell width less 3 pixels on each side, and a right and a
  // bottom line draw the grid.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const bool selected = o.state & QStyle::State_Selected;
    const QColor back = selected ? QColor(49, 106, 197) : (index.row() % 2 ? QColor(223, 223, 226) : Qt::white);
    painter->fillRect(o.rect, back);
    painter->setPen(selected ? Qt::white : Qt::black);
    painter->drawText(o.rect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      o.fontMetrics.elidedText(o.text, Qt::ElideRight, o.rect.width() - 6));
    painter->setPen(QColor(23, 65, 95));
    painter->drawLine(o.rect.topRight(), o.rect.bottomRight());
    painter->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
  }
};

}  // namespace

// ---------------------------------------------------------------- check list

TCheckListCombo::TCheckListCombo(const QStringList& items, QWidget* parent) : QComboBox(parent) {
  // Item 0 is the select-all entry and the other items map to set members. The line edit is made
  // editable only to show the checked texts, and is read-only.
  FModel = new QStandardItemModel(this);
  for (const QString& text : items) {
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    FModel->appendRow(item);
  }
  setModel(FModel);
  setEditable(true);
  lineEdit()->setReadOnly(true);
  // The popup's viewport is filtered so that a click toggles an item instead of selecting it and
  // closing the popup.
  view()->viewport()->installEventFilter(this);
  lineEdit()->installEventFilter(this);
  UpdateText();
}

bool TCheckListCombo::eventFilter(QObject* watched, QEvent* event) {
  // A release anywhere in the read-only text opens the popup, so the whole box acts as its button.
  if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && isEnabled()) {
    showPopup();
    return true;
  }
  // A release on a row toggles it and sets FKeepOpen, so the hidePopup the combo box calls next is
  // skipped. The event is consumed even when no row was hit.
  if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(event)->pos());
    if (index.isValid()) {
      ItemToggled(index.row());
      FKeepOpen = true;
    }
    return true;
  }
  return QComboBox::eventFilter(watched, event);
}

void TCheckListCombo::hidePopup() {
  // FKeepOpen skips exactly one hide. A real close refreshes the shown text.
  if (FKeepOpen) {
    FKeepOpen = false;
    return;
  }
  QComboBox::hidePopup();
  UpdateText();
}

bool TCheckListCombo::IsChecked(int item) const {
  return FModel->item(item)->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TCheckListCombo::SetItemChecked(int item, bool checked) {
  // Goes through ItemToggled, so the select-all state and CheckedChanged follow. Nothing happens
  // if the item already has that state.
  if (IsChecked(item) != checked) ItemToggled(item);
}

void TCheckListCombo::ItemToggled(int item) {
  // From the partly checked state, item 0 reads as unchecked, so clicking it checks every item.
  const bool on = !IsChecked(item);
  if (item == 0) {
    // Item 0 sets every item, itself included, to its new state.
    for (int i = 0; i < FModel->rowCount(); ++i) FModel->item(i)->setData(on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  } else {
    FModel->item(item)->setData(on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    int count = 0;
    for (int i = 1; i < FModel->rowCount(); ++i) count += IsChecked(i) ? 1 : 0;
    // Item 0 shows checked when all others are, unchecked when none are, and partly checked
    // otherwise: with four other items, two checked gives partly checked.
    FModel->item(0)->setData(count == FModel->rowCount() - 1 ? Qt::Checked
                             : count == 0                    ? Qt::Unchecked
                                                             : Qt::PartiallyChecked,
                             Qt::CheckStateRole);
  }
  UpdateText();
  emit CheckedChanged();
}

void TCheckListCombo::UpdateText() {
  QStringList shown;
  // Item 0 never appears in the text; with nothing checked the box is empty.
  for (int i = 1; i < FModel->rowCount(); ++i)
    if (IsChecked(i)) shown << FModel->item(i)->text();
  lineEdit()->setText(shown.join(", "));
  lineEdit()->setCursorPosition(0);
}

// Item i maps to set member first + i - 1: with first 0, item 1 is member 0; with first 1, as for
// the week days, Monday is member 1.
TSmallSet TCheckListCombo::Checked(int first) const {
  TSmallSet set;
  for (int i = 1; i < FModel->rowCount(); ++i)
    if (IsChecked(i)) set.Include(first + i - 1);
  return set;
}

// Rebuilds every state from the set without emitting CheckedChanged. That lets the two day combos
// copy each other's state without a loop.
void TCheckListCombo::SetChecked(TSmallSet set, int first) {
  for (int i = 1; i < FModel->rowCount(); ++i) FModel->item(i)->setData(Qt::Unchecked, Qt::CheckStateRole);
  FModel->item(0)->setData(Qt::Unchecked, Qt::CheckStateRole);
  int count = 0;
  for (int i = 1; i < FModel->rowCount(); ++i)
    if (set.Contains(first + i - 1)) {
      FModel->item(i)->setData(Qt::Checked, Qt::CheckStateRole);
      ++count;
    }
  FModel->item(0)->setData(count == FModel->rowCount() - 1 ? Qt::Checked
                           : count == 0                    ? Qt::Unchecked
                                                           : Qt::PartiallyChecked,
                           Qt::CheckStateRole);
  UpdateText();
}

// ---------------------------------------------------------------- result list

void TTVGuideSearchVisualization::Add(std::vector<TTVGuideSearchNode>& nodes) {
  // An empty vector would give an insert range that ends before it starts, hence the early return.
  // The nodes are moved out, so the caller's vector holds moved-from entries afterwards.
  if (nodes.empty()) return;
  beginInsertRows({}, Count(), Count() + static_cast<int>(nodes.size()) - 1);
  for (auto& n : nodes) FNodes.push_back(std::move(n));
  endInsertRows();
}

void TTVGuideSearchVisualization::Clear() {
  beginResetModel();
  FNodes.clear();
  endResetModel();
}

void TTVGuideSearchVisualization::RemoveRows(std::vector<int> rows) {
  // Highest rows first, so each erase leaves the lower indices valid: rows {2, 5} remove 5 and
  // then 2.
  std::sort(rows.rbegin(), rows.rend());
  for (int r : rows) {
    beginRemoveRows({}, r, r);
    FNodes.erase(FNodes.begin() + r);
    endRemoveRows();
  }
}

std::string TTVGuideSearchVisualization::ChannelText(const TTVGuideSearchNode& node) const {
  // Falls back to the upper-cased ID when no channel data is set or the channel is unknown.
  const TTVGuideChannelData* data = FChannelData ? FChannelData() : nullptr;
  if (data != nullptr && data->FindChannel(node.ChannelID) != nullptr)
    return data->ChannelDisplayName(node.ChannelID, false);
  return AsciiUpperCase(node.ChannelID);
}

int TTVGuideSearchVisualization::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows, and no row has children.
  return parent.isValid() ? 0 : Count();
}
int TTVGuideSearchVisualization::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TTVGuideSearchVisualization::data(const QModelIndex& index, int role) const {
  // Only the display role is served; the delegate paints colours and lines itself.
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const TTVGuideSearchNode& n = Node(index.row());
  switch (index.column()) {
    case 0:
      // Date and time of the telecast's start in one cell.
      return Q(FormatDate(n.Telecast->Zeit()) + " " + FormatTimeSeconds(n.Telecast->Zeit()));
    case 1:
      return Q(ChannelText(n));
    case 2:
      return Q(n.Telecast->Titel());
    default:
      return Q(n.Telecast->Kategorie());
  }
}

QVariant TTVGuideSearchVisualization::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const names[4] = {"Datum", "Sender", "Sendung", "Kategorie"};
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4) return names[section];
  return {};
}

void TTVGuideSearchVisualization::sort(int column, Qt::SortOrder order) {
  // Returns -1, 0 or 1 for one column. The text columns use CompareText, while time is compared as
  // a number.
  auto cmp = [&](int c, const TTVGuideSearchNode& a, const TTVGuideSearchNode& b) {
    switch (c) {
      case 0:
        return a.Telecast->Zeit() < b.Telecast->Zeit() ? -1 : a.Telecast->Zeit() > b.Telecast->Zeit() ? 1 : 0;
      case 1:
        return CompareText(ChannelText(a), ChannelText(b));
      case 2:
        return CompareText(a.Telecast->Titel(), b.Telecast->Titel());
      default:
        return CompareText(a.Telecast->Kategorie(), b.Telecast->Kategorie());
    }
  };
  // Each row lists the columns compared in turn for one sort column, with -1 ending the list.
  // Sorting by channel compares the channel, then the time, then the title. The chosen order
  // applies to every key, so a descending sort also reverses the ties.
  static const int ties[4][4] = {{0, 1, 2, -1}, {1, 0, 2, -1}, {2, 0, 1, -1}, {3, 0, 1, 2}};
  // Columns outside 0 to 3, -1 included, leave the order unchanged.
  if (column < 0 || column > 3) return;
  // Views are told that the layout changes around the in-place stable sort.
  emit layoutAboutToBeChanged();
  std::stable_sort(FNodes.begin(), FNodes.end(), [&](const TTVGuideSearchNode& a, const TTVGuideSearchNode& b) {
    for (int c : ties[column]) {
      if (c < 0) break;
      const int r = cmp(c, a, b);
      if (r != 0) return order == Qt::AscendingOrder ? r < 0 : r > 0;
    }
    return false;
  });
  emit layoutChanged();
}

// ---------------------------------------------------------------- dialogs

TfrmOrvanoTVGuideSearchMacroName::TfrmOrvanoTVGuideSearchMacroName(const QString& proposal,
                                                                   const TTVGuideSearchHandler& handler,
                                                                   QWidget* parent)
    : QDialog(parent), FHandler(handler) {
  // Asks for a macro name. OK is enabled only while the trimmed text is non-empty, and Confirm
  // asks before an existing macro of that name is overwritten.
  setWindowTitle("Name für Suchmakro");
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel("Bitte geben Sie einen Namen für das Suchmakro ein", this));
  FEdit = new QLineEdit(proposal, this);
  FEdit->setObjectName("edtMacroName");
  FEdit->selectAll();
  l->addWidget(FEdit);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Abbrechen", this);
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  l->addLayout(row);
  auto enable = [this, ok] { ok->setEnabled(!FEdit->text().trimmed().isEmpty()); };
  connect(FEdit, &QLineEdit::textChanged, this, enable);
  enable();
  connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TfrmOrvanoTVGuideSearchMacroName::Name() const { return Trim(S(FEdit->text())); }

void TfrmOrvanoTVGuideSearchMacroName::Confirm() {
  const std::string name = Name();
  if (name.empty()) return;
  const TTVGuideLstSearchParams* macros = const_cast<TTVGuideSearchHandler&>(FHandler).Macros();
  // With no macro list, any non-empty name is accepted without a question.
  if (macros != nullptr && macros->IndexOfName(name) >= 0) {
    TMessageParams p;
    p.type = TMsgDlgType::mtConfirmation;
    p.text = "Der eingebene Name für das Suchmakro (" + name +
             ") existiert bereits!\r\nSoll das vorhandene Suchmakro mit den neuen Werten gespeichert werden?";
    p.captions = {"Ja, neue Werte speichern", "Nein, anderen Namen auswählen", "&Abbrechen"};
    // The third caption is the cancel button, so closing the message dialog counts as cancel.
    p.cancelIndex = 2;
    const int answer = MessageDlg(p).result;
    // The answer matches the caption order, and both the bare index and kCaptionResultBase plus it
    // are accepted. The second caption sends the user back to the edit box with the text selected.
    if (answer == 1 || answer == kCaptionResultBase + 1) {
      FEdit->setFocus();
      FEdit->selectAll();
      return;
    }
    // Any answer other than the first caption, cancel included, rejects the dialog. The first
    // caption falls through to accept, and the caller then overwrites the macro.
    if (answer != 0 && answer != kCaptionResultBase) {
      reject();
      return;
    }
  }
  accept();
}

TfrmOrvanoTVGuideSearchCategories::TfrmOrvanoTVGuideSearchCategories(const std::vector<std::string>& choices,
                                                                     const std::vector<std::string>& chosen,
                                                                     QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Sendungskategorien");
  auto* l = new QVBoxLayout(this);
  FList = new QListWidget(this);
  for (const std::string& c : choices) {
    auto* item = new QListWidgetItem(Q(c), FList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Names are matched with SameText, so an entry "Film" in `chosen` checks the choice "film".
    const bool on = std::any_of(chosen.begin(), chosen.end(), [&](const std::string& x) { return SameText(x, c); });
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  l->addWidget(FList);
  auto setAll = [this](int mode) {
    for (int i = 0; i < FList->count(); ++i) {
      QListWidgetItem* it = FList->item(i);
      // Mode 0 checks all items, mode 1 clears them and mode 2 inverts each one.
      const bool on = mode == 0 ? true : mode == 1 ? false : it->checkState() != Qt::Checked;
      it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
  };
  auto* buttons = new QHBoxLayout;
  const char* captions[3] = {"Alle markieren", "Markierung aufheben", "Markierung umkehren"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(captions[i], this);
    // Each button passes its own index as the mode, so the captions' order must match setAll's
    // modes.
    connect(b, &QPushButton::clicked, this, [setAll, i] { setAll(i); });
    buttons->addWidget(b);
  }
  l->addLayout(buttons);
  FList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FList, &QWidget::customContextMenuRequested, this, [this, setAll](const QPoint& at) {
    // The menu deletes itself on close, so a new one for every request leaves nothing behind.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction("Alle markieren", this, [setAll] { setAll(0); });
    menu->addAction("Markierung aufheben", this, [setAll] { setAll(1); });
    menu->addAction("Markierung invertieren", this, [setAll] { setAll(2); });
    menu->popup(FList->viewport()->mapToGlobal(at));
  });
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton("&OK", this);
  auto* cancel = new QPushButton("&Abbrechen", this);
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  l->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<std::string> TfrmOrvanoTVGuideSearchCategories::Checked() const {
  // Returns the texts as shown, in list order.
  std::vector<std::string> out;
  for (int i = 0; i < FList->count(); ++i)
    if (FList->item(i)->checkState() == Qt::Checked) out.push_back(S(FList->item(i)->text()));
  return out;
}

// ---------------------------------------------------------------- window

TfrmTVGuideSearch::TfrmTVGuideSearch(TTVGuideSearchHandler& handler, QWidget* parent)
    : TfrmOrvanoCustomBase(parent), FHandler(handler), FParams(std::make_unique<TTVGuideSearchParams>()) {
  // The client panel holds the inspector scroll box first and the main column second. BuildTop
  // finds the column again as the layout's second item, so the order of the two addWidget calls
  // here matters.
  setObjectName("frmTVGuideSearch");
  setWindowTitle("TV Programm - Suche");
  resize(820, 560);
  auto* outer = new QHBoxLayout(ClientPanel());
  outer->setContentsMargins(4, 4, 4, 4);
  FInspector = new THintScrollBox(ClientPanel());
  FInspector->setObjectName("SearchInspector");
  FInspector->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(FInspector);
  auto* main = new QWidget(ClientPanel());
  outer->addWidget(main, 1);
  auto* ml = new QVBoxLayout(main);
  ml->setContentsMargins(0, 0, 0, 0);
  main->setLayout(ml);
  BuildTop();
  BuildInspector();
  FTimer = new QTimer(this);
  FTimer->setInterval(50);
  connect(FTimer, &QTimer::timeout, this, [this] { AnimationTick(); });
  // Runs after both builders, so every control it enables or disables exists.
  UpdateEnabling();
  // The keyboard walks the top area and the results first, then the bar.
  QWidget* order[] = {edtSearch, cmbSearchIn, cmbDays, btnSearch, chkKeepResults, FResults,
                      findChild<QPushButton*>("btnClose"), lstMacros, findChild<QPushButton*>("btnSaveMacro")};
  // Each control is chained to the next one in the array, giving the tab order.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

TfrmTVGuideSearch::~TfrmTVGuideSearch() {
  // Cancels and joins the workers (they never wait on this thread); no event
  // reaches the half-destroyed window.
  FSearcher.reset();
}

void TfrmTVGuideSearch::BuildTop() {
  // Item 1 of the client panel's layout is the main column the constructor added after the
  // inspector.
  QWidget* main = ClientPanel()->layout()->itemAt(1)->widget();
  auto* ml = static_cast<QVBoxLayout*>(main->layout());
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Name der Sendung", main), 0, 0);
  edtSearch = new QLineEdit(main);
  edtSearch->setObjectName("edtSearch");
  grid->addWidget(edtSearch, 1, 0);
  grid->addWidget(new QLabel("Suchen in", main), 0, 1);
  cmbSearchIn = new TCheckListCombo({"Alle auswählen", "Titel", "Beschreibung", "Darsteller / Personen", "Genre"}, main);
  cmbSearchIn->setObjectName("cmbSearchIn");
  // A new window searches titles only, and both day combos start with today.
  cmbSearchIn->SetChecked({stTitle}, 0);
  grid->addWidget(cmbSearchIn, 1, 1);
  grid->addWidget(new QLabel("Tage", main), 0, 2);
  cmbDays = new TCheckListCombo(kDayItems, main);
  cmbDays->setObjectName("cmbDays");
  cmbDays->SetChecked({sdToday}, 0);
  grid->addWidget(cmbDays, 1, 2);
  btnSearch = new QPushButton("S&uchen", main);
  btnSearch->setObjectName("btnSearch");
  grid->addWidget(btnSearch, 1, 3);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  ml->addLayout(grid);
  chkKeepResults = new QCheckBox("bisheriges Suchergebnis vor nächster Suche nicht löschen", main);
  ml->addWidget(chkKeepResults);

  FResults = new QTreeView(main);
  FResults->setObjectName("VSTResults");
  FModel = new TTVGuideSearchVisualization(FResults);
  FModel->SetChannelData(FHandler.Environment().channelData);
  FResults->setModel(FModel);
  FResults->setRootIsDecorated(false);
  FResults->setUniformRowHeights(true);
  FResults->setSortingEnabled(true);
  FResults->header()->setSortIndicatorShown(true);
  // -1 shows no sort column until the user clicks a header.
  FResults->sortByColumn(-1, Qt::AscendingOrder);
  FResults->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  FResults->setItemDelegate(new TResultDelegate(FResults));
  FResults->setContextMenuPolicy(Qt::CustomContextMenu);
  FResults->header()->resizeSection(0, 150);
  FResults->header()->resizeSection(1, 130);
  FResults->header()->resizeSection(2, 260);
  ml->addWidget(FResults, 1);

  auto* bottom = new QHBoxLayout;
  btnExtended = new QToolButton(main);
  btnExtended->setCheckable(true);
  btnExtended->setToolTip("Erweitert");
  btnExtended->setText("«");
  bottom->addWidget(btnExtended);
  FStatusArea = new QWidget(main);
  auto* sl = new QHBoxLayout(FStatusArea);
  sl->setContentsMargins(0, 0, 0, 0);
  FStatusLabel = new QLabel(FStatusArea);
  FStatusLabel->setObjectName("lblStatus");
  FStatusLabel->setTextFormat(Qt::PlainText);
  sl->addWidget(FStatusLabel, 1);
  FBusy = new QLabel(FStatusArea);
  FBusy->setFixedSize(16, 8);
  FBusy->setStyleSheet("background: rgb(49,106,197); border-radius: 3px;");
  FBusy->hide();
  bottom->addWidget(FStatusArea, 1);
  auto* close = new QPushButton("&Schließen", main);
  close->setObjectName("btnClose");
  bottom->addWidget(close);
  ml->addLayout(bottom);

  connect(btnSearch, &QPushButton::clicked, this, [this] { SearchClicked(true); });
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
  // The top day combo and the side bar day combo copy each other. SetChecked emits nothing, so the
  // pair does not loop.
  connect(cmbDays, &TCheckListCombo::CheckedChanged, this, [this] { cmbDays2->SetChecked(cmbDays->Checked(0), 0); });
  // A double click, and Return in the list.
  connect(FResults, &QTreeView::activated, this, [this] { OpenSelectedHit(); });
  connect(FResults, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ResultMenu(at); });
  // The button shows or hides the side bar and stores the choice at once. Showing it also scrolls
  // the bar to the top.
  connect(btnExtended, &QToolButton::toggled, this, [this](bool on) {
    FInspector->setVisible(on);
    if (on) FBar->ScrollToTop();
    StoreBarState();
  });
}

void TfrmTVGuideSearch::BuildInspector() {
  FBar = new TTVGuideInspectorBar(FInspector);
  QWidget* content = FInspector->widget();
  auto title = [content](const QString& text) {
    auto* b = new QPushButton(text, content);
    b->setFlat(true);
    b->setStyleSheet(
        "QPushButton { text-align: left; background: rgb(111,112,116); color: white; font-weight: bold;"
        " border: none; border-bottom: 1px solid rgb(223,223,226); padding: 3px 4px; }");
    return b;
  };
  auto panel = [content] {
    auto* w = new QWidget(content);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(6, 3, 6, 4);
    l->setSpacing(3);
    return std::make_pair(w, l);
  };
  // Gives a list a context menu with an add action and a remove action. The remove action is
  // enabled only while items are selected.
  auto listMenu = [this](QListWidget* list, const char* add, const char* remove, std::function<void()> onAdd,
                         std::function<void()> onRemove) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& at) {
      auto* menu = new QMenu(this);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->addAction(add, this, onAdd);
      menu->addAction(remove, this, onRemove)->setEnabled(!list->selectedItems().isEmpty());
      menu->popup(list->viewport()->mapToGlobal(at));
    });
  };

  // Macros.
  auto [macros, mal] = panel();
  lstMacros = new QListWidget(macros);
  lstMacros->setObjectName("lstMacros");
  lstMacros->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstMacros->setMinimumHeight(69);
  mal->addWidget(lstMacros);
  auto* save = new QPushButton("Als Makro speichern", macros);
  save->setObjectName("btnSaveMacro");
  mal->addWidget(save);
  connect(save, &QPushButton::clicked, this, [this] { SaveAsMacro(); });
  connect(lstMacros, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { MacroClicked(item); });
  // A double click loads the macro, stops a running search and starts a new one at once, skipping
  // the question about an empty name.
  connect(lstMacros, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    MacroClicked(item);
    if (FSearcher && FRunning) FSearcher->Stop(true);
    SearchClicked(false);
  });
  listMenu(lstMacros, "Makro hinzufügen", "Markierte Makros löschen", [this] { SaveAsMacro(); },
           [this] { DeleteMarkedMacros(); });

  // Channels.
  auto [channels, cl] = panel();
  chkChannels = new QCheckBox("Suche einschränken auf folgende Sender:", channels);
  chkChannels->setStyleSheet("QCheckBox { font-size: 11px; }");
  cl->addWidget(chkChannels);
  lstChannels = new QListWidget(channels);
  lstChannels->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstChannels->setMinimumHeight(53);
  cl->addWidget(lstChannels);
  btnChannels = new QPushButton("Sender auswählen", channels);
  cl->addWidget(btnChannels);
  connect(btnChannels, &QPushButton::clicked, this, [this] { ChooseChannels(); });
  listMenu(lstChannels, "Sender hinzufügen", "Markierte Sender löschen", [this] { ChooseChannels(); },
           [this] { DeleteMarkedChannels(); });

  // Categories.
  auto [categories, kl] = panel();
  chkCategories = new QCheckBox("Suche einschränken auf folgende Kategorien:", categories);
  chkCategories->setStyleSheet("QCheckBox { font-size: 11px; }");
  kl->addWidget(chkCategories);
  lstCategories = new QListWidget(categories);
  lstCategories->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstCategories->setMinimumHeight(53);
  kl->addWidget(lstCategories);
  btnCategories = new QPushButton("Kategorien auswählen", categories);
  kl->addWidget(btnCategories);
  connect(btnCategories, &QPushButton::clicked, this, [this] { ChooseCategories(); });
  listMenu(lstCategories, "Kategorie hinzufügen", "Markierte Kategorien löschen", [this] { ChooseCategories(); },
           [this] { qDeleteAll(lstCategories->selectedItems()); });

  // Days.
  auto [dates, dl] = panel();
  auto* dayGroup = new QButtonGroup(dates);
  rbDays = new QRadioButton("Tage", dates);
  cmbDays2 = new TCheckListCombo(kDayItems, dates);
  // The side day combo starts like the top one, so the two agree before any change.
  cmbDays2->SetChecked({sdToday}, 0);
  rbWeeks = new QRadioButton("Wochen", dates);
  cmbWeeks = new TCheckListCombo(
      {"Alle auswählen", "diese Woche", "nächste Woche", "dieser Monat", "nächster Monat"}, dates);
  rbRange = new QRadioButton("Zeitraum", dates);
  for (QRadioButton* b : {rbDays, rbWeeks, rbRange}) dayGroup->addButton(b);
  rbDays->setChecked(true);
  dl->addWidget(rbDays);
  dl->addWidget(cmbDays2);
  dl->addWidget(rbWeeks);
  dl->addWidget(cmbWeeks);
  dl->addWidget(rbRange);
  auto* range = new QGridLayout;
  chkDayFrom = new QCheckBox("vom", dates);
  chkDayTo = new QCheckBox("bis", dates);
  edtDayFrom = new QLineEdit(dates);
  edtDayTo = new QLineEdit(dates);
  for (QLineEdit* e : {edtDayFrom, edtDayTo}) {
    e->setInputMask("99.99");
    e->setMaximumWidth(60);
  }
  range->addWidget(chkDayFrom, 0, 0);
  range->addWidget(edtDayFrom, 0, 1);
  range->addWidget(chkDayTo, 1, 0);
  range->addWidget(edtDayTo, 1, 1);
  dl->addLayout(range);
  chkWeekDays = new QCheckBox("Wochentage", dates);
  cmbWeekDays = new TCheckListCombo(
      {"Alle auswählen", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"}, dates);
  dl->addWidget(chkWeekDays);
  dl->addWidget(cmbWeekDays);
  // The reverse direction of the day combo link set up in BuildTop.
  connect(cmbDays2, &TCheckListCombo::CheckedChanged, this, [this] { cmbDays->SetChecked(cmbDays2->Checked(0), 0); });

  // Times.
  auto [times, tl] = panel();
  auto* timeGroup = new QButtonGroup(times);
  rbAllTimes = new QRadioButton("alle Uhrzeiten", times);
  rbBlocks = new QRadioButton("Tageszeit", times);
  rbTimeRange = new QRadioButton("Zeitraum", times);
  for (QRadioButton* b : {rbAllTimes, rbBlocks, rbTimeRange}) timeGroup->addButton(b);
  rbAllTimes->setChecked(true);
  tl->addWidget(rbAllTimes);
  tl->addWidget(rbBlocks);
  const char* blockNames[4] = {"morgens", "nachmittags", "abends", "nachts"};
  for (int i = 0; i < 4; ++i) {
    chkBlocks[i] = new QCheckBox(blockNames[i], times);
    chkBlocks[i]->setToolTip(kBlockHints[i]);
    chkBlocks[i]->setChecked(true);
    tl->addWidget(chkBlocks[i]);
  }
  tl->addWidget(rbTimeRange);
  auto* tr = new QGridLayout;
  chkTimeFrom = new QCheckBox("von", times);
  chkTimeTo = new QCheckBox("bis", times);
  edtTimeFrom = new QLineEdit(times);
  edtTimeTo = new QLineEdit(times);
  for (QLineEdit* e : {edtTimeFrom, edtTimeTo}) {
    e->setInputMask("99:99");
    e->setMaximumWidth(60);
  }
  // "bis" defaults to the last minute of the day. "von" stays blank, which TimeOfField reads as 0,
  // the start of the day.
  edtTimeTo->setText("23:59");
  tr->addWidget(chkTimeFrom, 0, 0);
  tr->addWidget(edtTimeFrom, 0, 1);
  tr->addWidget(chkTimeTo, 1, 0);
  tr->addWidget(edtTimeTo, 1, 1);
  tr->addWidget(new QLabel("Uhr", times), 1, 2);
  tl->addLayout(tr);

  const char* names[5] = {"Suchmakros", "Sender", "Kategorien", "Datum", "Uhrzeiten"};
  QWidget* panels[5] = {macros, channels, categories, dates, times};
  for (int i = 0; i < 5; ++i) {
    // FSections keeps the panels in this order. StoreBarState and AdjustInspectorWidth index it.
    FSections[i] = panels[i];
    panels[i]->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // Each panel starts at the bar's width of 151 pixels and its preferred height, which the bar
    // gets as the section height.
    panels[i]->resize(151, panels[i]->sizeHint().height());
    FBar->AddSection(title(names[i]), panels[i]);
    FBar->SetContentHeight(panels[i], panels[i]->sizeHint().height());
  }
  // Without settings, the macro and channel sections are open and the bar is shown.
  bool open[5] = {true, true, false, false, false};
  bool show = true;
  if (auto* s = GuideSettings()) {
    open[0] = s->SearchMacrosOpenInspectorBarMacros();
    open[1] = s->SearchMacrosOpenInspectorBarChannels();
    open[2] = s->SearchMacrosOpenInspectorBarCategories();
    open[3] = s->SearchMacrosOpenInspectorBarDateBlocks();
    open[4] = s->SearchMacrosOpenInspectorBarTimeBlocks();
    show = s->SearchMacrosShowInspectorBar();
  }
  for (int i = 0; i < 5; ++i) FBar->SetOpen(panels[i], open[i]);
  FBar->Layout();
  // Opening or closing a section stores the state and rechecks whether a scroll bar needs room.
  FBar->OnSectionToggled = [this](TTVGuideInspectorBar*, TTVGuideInspectorBarPanel*) {
    StoreBarState();
    AdjustInspectorWidth();
  };
  AdjustInspectorWidth();
  btnExtended->setChecked(show);
  FInspector->setVisible(show);

  // Every toggle of these buttons runs UpdateEnabling again, so enabled fields follow the chosen
  // modes.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           rbDays, rbWeeks, rbRange, chkDayFrom, chkDayTo, chkWeekDays, rbAllTimes, rbBlocks, rbTimeRange,
           chkTimeFrom, chkTimeTo, chkChannels, chkCategories})
    connect(b, &QAbstractButton::toggled, this, [this] { UpdateEnabling(); });
}

void TfrmTVGuideSearch::AdjustInspectorWidth() {
  // Room for the scroll bar when the sections are taller than the bar.
  const int frame = 2 * FInspector->frameWidth();
  // 151 pixels, or 168 when the sections are taller than the box and a scroll bar takes room, plus
  // the frame on both sides.
  const int width = (FBar->TotalHeight() > FInspector->height() - frame ? 168 : 151) + frame;
  if (FInspector->width() != width) FInspector->setFixedWidth(width);
  const int inner = FInspector->viewport()->width();
  // Panels follow the viewport's inner width, which shrinks when the scroll bar appears.
  for (QWidget* panel : FSections)
    if (panel != nullptr) panel->resize(inner, panel->height());
  FBar->Layout();
}

void TfrmTVGuideSearch::resizeEvent(QResizeEvent* event) {
  TfrmOrvanoCustomBase::resizeEvent(event);
  if (FBar != nullptr) AdjustInspectorWidth();
}

void TfrmTVGuideSearch::showEvent(QShowEvent* event) {
  TfrmOrvanoCustomBase::showEvent(event);
  if (FBar != nullptr) {
    AdjustInspectorWidth();
    FBar->ScrollToTop();
  }
}

void TfrmTVGuideSearch::StoreBarState() {
  auto* s = GuideSettings();
  // Nothing is stored without settings or before the bar exists.
  if (s == nullptr || FBar == nullptr) return;
  s->SetSearchMacrosShowInspectorBar(btnExtended->isChecked());
  s->SetSearchMacrosOpenInspectorBarMacros(FBar->IsOpen(FSections[0]));
  s->SetSearchMacrosOpenInspectorBarChannels(FBar->IsOpen(FSections[1]));
  s->SetSearchMacrosOpenInspectorBarCategories(FBar->IsOpen(FSections[2]));
  s->SetSearchMacrosOpenInspectorBarDateBlocks(FBar->IsOpen(FSections[3]));
  s->SetSearchMacrosOpenInspectorBarTimeBlocks(FBar->IsOpen(FSections[4]));
}

void TfrmTVGuideSearch::UpdateEnabling() {
  auto colour = [](QWidget* w, bool on) {
    w->setEnabled(on);
    // Enabled fields get a white background; disabled ones fall back to the style's.
    w->setStyleSheet(on ? "background: white;" : "");
  };
  colour(cmbDays, rbDays->isChecked());
  colour(cmbDays2, rbDays->isChecked());
  colour(cmbWeeks, rbWeeks->isChecked());
  colour(cmbWeekDays, chkWeekDays->isChecked());
  const bool range = rbRange->isChecked();
  chkDayFrom->setEnabled(range);
  // The "bis" box is usable only while "vom" is checked, and its caption switches between "vom"
  // and "am" depending on whether "bis" is checked.
  chkDayTo->setEnabled(range && chkDayFrom->isChecked());
  colour(edtDayFrom, range && chkDayFrom->isChecked());
  // Follows the "bis" box's enabled state, so unchecking "vom" also disables the end field.
  colour(edtDayTo, chkDayTo->isEnabled() && chkDayTo->isChecked());
  chkDayFrom->setText(chkDayTo->isChecked() ? "vom" : "am");
  const bool times = rbTimeRange->isChecked();
  chkTimeFrom->setEnabled(times);
  chkTimeTo->setEnabled(times);
  colour(edtTimeFrom, times && chkTimeFrom->isChecked());
  colour(edtTimeTo, times && chkTimeTo->isChecked());
  // The start caption switches between "von" and "um" in the same way, depending on whether "bis"
  // is checked.
  chkTimeFrom->setText(chkTimeTo->isChecked() ? "von" : "um");
  for (QCheckBox* b : chkBlocks) b->setEnabled(rbBlocks->isChecked());
  colour(lstChannels, chkChannels->isChecked());
  btnChannels->setEnabled(chkChannels->isChecked());
  colour(lstCategories, chkCategories->isChecked());
  btnCategories->setEnabled(chkCategories->isChecked());
}

void TfrmTVGuideSearch::ControlsToParams(TTVGuideSearchParams& p) const {
  // The keyword text is always marked active, even when it is empty.
  p.Keywords.SetFromText(Trim(S(edtSearch->text())));
  p.Keywords.SetActive(true);
  p.SearchTypes = cmbSearchIn->Checked(0);
  p.Dates.Days = cmbDays->Checked(0);
  p.Channels.Items().Clear();
  // Channels come from FChannelIDs, not from the list texts, which may show display names.
  // Categories are taken from the list texts as shown.
  for (const std::string& id : FChannelIDs) p.Channels.Add(id);
  p.Channels.SetActive(chkChannels->isChecked());
  p.Categories.Items().Clear();
  for (int i = 0; i < lstCategories->count(); ++i) p.Categories.Add(S(lstCategories->item(i)->text()));
  p.Categories.SetActive(chkCategories->isChecked());
  // 0 is days, 1 is weeks and 2 is a range, following the radio buttons.
  p.Dates.Mode = rbWeeks->isChecked() ? 1 : rbRange->isChecked() ? 2 : 0;
  p.Dates.Weeks = cmbWeeks->Checked(0);
  p.Dates.Bounds = {};
  if (chkDayFrom->isChecked()) p.Dates.Bounds.Include(bdFrom);
  if (chkDayTo->isChecked()) p.Dates.Bounds.Include(bdTo);
  p.Dates.IncludeWeekDays = chkWeekDays->isChecked();
  // Week days use first 1, so Monday is member 1 while the other combos start at 0.
  p.Dates.WeekDays = cmbWeekDays->Checked(1);
  // Both day fields are parsed even when their boxes are unchecked; invalid text gives 0.
  p.Dates.DayFrom = DayOfField(edtDayFrom->text());
  p.Dates.DayTo = DayOfField(edtDayTo->text());
  p.Times.Mode = rbBlocks->isChecked() ? 1 : rbTimeRange->isChecked() ? 2 : 0;
  p.Times.Bounds = {};
  if (chkTimeFrom->isChecked()) p.Times.Bounds.Include(bdFrom);
  if (chkTimeTo->isChecked()) p.Times.Bounds.Include(bdTo);
  p.Times.Blocks = {};
  for (int i = 0; i < 4; ++i)
    if (chkBlocks[i]->isChecked()) p.Times.Blocks.Include(i);
  p.Times.TimeFrom = TimeOfField(edtTimeFrom->text());
  p.Times.TimeTo = TimeOfField(edtTimeTo->text());
}

void TfrmTVGuideSearch::ParamsToControls(const TTVGuideSearchParams& p) {
  lstMacros->clearSelection();
  for (int i = 0; i < lstMacros->count(); ++i)
    if (S(lstMacros->item(i)->text()) == p.Name && !p.Name.empty()) lstMacros->item(i)->setSelected(true);
  edtSearch->setText(Q(p.KeywordText()));
  cmbSearchIn->SetChecked(p.SearchTypes, 0);
  cmbDays->SetChecked(p.Dates.Days, 0);
  cmbDays2->SetChecked(p.Dates.Days, 0);
  chkChannels->setChecked(p.Channels.Active());
  RebuildChannelList(p.Channels.Items().Strings());
  chkCategories->setChecked(p.Categories.Active());
  lstCategories->clear();
  for (const std::string& c : p.Categories.Items().Strings()) lstCategories->addItem(Q(c));
  (p.Dates.Mode == 1 ? rbWeeks : p.Dates.Mode == 2 ? rbRange : rbDays)->setChecked(true);
  cmbWeeks->SetChecked(p.Dates.Weeks, 0);
  chkDayFrom->setChecked(p.Dates.Bounds.Contains(bdFrom));
  chkDayTo->setChecked(p.Dates.Bounds.Contains(bdTo));
  const TDateTime today = FHandler.Today();
  // A zero day shows today instead, so the field is never blank.
  edtDayFrom->setText(Q(FormatDateTime("dd.mm", p.Dates.DayFrom != 0 ? p.Dates.DayFrom : today)));
  edtDayTo->setText(Q(FormatDateTime("dd.mm", p.Dates.DayTo != 0 ? p.Dates.DayTo : today)));
  chkWeekDays->setChecked(p.Dates.IncludeWeekDays);
  cmbWeekDays->SetChecked(p.Dates.WeekDays, 1);
  (p.Times.Mode == 1 ? rbBlocks : p.Times.Mode == 2 ? rbTimeRange : rbAllTimes)->setChecked(true);
  for (int i = 0; i < 4; ++i) chkBlocks[i]->setChecked(p.Times.Blocks.Contains(i));
  chkTimeFrom->setChecked(p.Times.Bounds.Contains(bdFrom));
  chkTimeTo->setChecked(p.Times.Bounds.Contains(bdTo));
  edtTimeFrom->setText(Q(FormatTime(p.Times.TimeFrom)));
  edtTimeTo->setText(Q(FormatTime(p.Times.TimeTo)));
  // The radio buttons and boxes were set programmatically, so the enabled states are recomputed
  // once at the end.
  UpdateEnabling();
}

void TfrmTVGuideSearch::RebuildChannelList(const std::vector<std::string>& ids) {
  // FChannelIDs and the list rows stay index-aligned, which DeleteMarkedChannels relies on.
  FChannelIDs = ids;
  lstChannels->clear();
  const TTVGuideChannelData* data = FHandler.Environment().channelData ? FHandler.Environment().channelData() : nullptr;
  for (const std::string& id : ids) {
    const std::string name =
        data != nullptr && data->FindChannel(id) != nullptr ? data->ChannelDisplayName(id, false) : id;
    lstChannels->addItem(Q(name));
  }
}

void TfrmTVGuideSearch::FillMacroList() {
  lstMacros->clear();
  TTVGuideLstSearchParams* macros = FHandler.Macros();
  if (macros == nullptr) return;
  for (int i = 0; i < macros->Count(); ++i) {
    auto* item = new QListWidgetItem(Q(macros->Items(i)->Name), lstMacros);
    item->setData(Qt::UserRole, macros->Items(i)->Id);
  }
}

void TfrmTVGuideSearch::SearchFor(const std::string& text, bool description) {
  // Starts from fresh params and keeps only the top combo's days. It fills the controls but starts
  // no search.
  FParams = std::make_unique<TTVGuideSearchParams>();
  FParams->Dates.Days = cmbDays->Checked(0);
  FParams->Keywords.SetFromText(ReplaceAll(text, ";", "\n"));
  FParams->Keywords.Items().Clear();
  // One keyword per line of `text`.
  for (const std::string& line : SplitLines(text)) FParams->Keywords.Add(line);
  FParams->Keywords.SetActive(true);
  if (description) FParams->SearchTypes.Include(stDescription);
  ParamsToControls(*FParams);
  chkKeepResults->setChecked(false);
}

void TfrmTVGuideSearch::RunMacro(int32_t id, TDateTime firstDay, TDateTime lastDay) {
  TTVGuideLstSearchParams* macros = FHandler.Macros();
  const int index = macros != nullptr ? macros->IndexOfId(id) : -1;
  if (index < 0) return;
  if (FSearcher && FRunning) FSearcher->Stop(true);
  FModel->Clear();
  // A copy of the macro, so the date changes below do not alter the stored macro.
  FParams = macros->Items(index)->Clone(true);
  // The given days replace the macro's own date choice as a range with both ends set. ExactYears
  // is set because the range carries a year.
  FParams->Dates.Mode = 2;
  FParams->Dates.Bounds = {bdFrom, bdTo};
  FParams->Dates.DayFrom = firstDay;
  FParams->Dates.DayTo = lastDay;
  FParams->Dates.ExactYears = true;
  ParamsToControls(*FParams);
  BringToFront();
  // Searched with the macro's range as given: the date fields keep no year.
  chkKeepResults->setChecked(false);
  FSearchText = FParams->KeywordText();
  FHighlight = FParams->HighlightsBeyondTitle();
  // Disabled only while StartSearch sets up the search.
  btnSearch->setEnabled(false);
  StartSearch();
  btnSearch->setEnabled(true);
}

void TfrmTVGuideSearch::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  edtSearch->setFocus();
}

void TfrmTVGuideSearch::SearchClicked(bool ask) {
  btnSearch->setEnabled(false);
  // While a search runs, the button reads "Abbrechen" and a click stops the search instead.
  // FStopped tells Finished's log line that the user stopped it.
  if (FSearcher && FRunning) {
    FStopped = true;
    FSearcher->Stop(true);
    btnSearch->setEnabled(true);
    return;
  }
  // Only the button and the Return key pass `ask`. A macro double click skips the question.
  if (ask && Trim(S(edtSearch->text())).empty() &&
      !Ask("Es wurde kein Suchbegriff für den Namen der Sendung eingegeben!\r\nDie Suche kann dadurch evt. sehr "
           "lange dauern.\r\nSoll die Suche trotzdem gestartet werden?")) {
    btnSearch->setEnabled(true);
    return;
  }
  if (!FParams) FParams = std::make_unique<TTVGuideSearchParams>();
  ControlsToParams(*FParams);
  // Without the keep box, the list is emptied before the new hits arrive. With it, hits from
  // several searches collect in one list.
  if (!chkKeepResults->isChecked()) FModel->Clear();
  // Stored for Found, which stamps every node of this run with them.
  FSearchText = FParams->KeywordText();
  FHighlight = FParams->HighlightsBeyondTitle();
  StartSearch();
  btnSearch->setEnabled(true);
}

void TfrmTVGuideSearch::StartSearch() {
  TSearchEvents events;
  events.OnStart = [this] {
    btnSearch->setText("Abbrechen");
    FRunning = true;
    FStopped = false;
    FAnimation = 0;
    FTimer->start();
    FBusy->show();
  };
  events.OnStatus = [this](const std::string& text) {
    FStatus = text;
    FProgress.clear();
    ShowStatus();
  };
  events.OnProgress = [this](const std::string& text) {
    FProgress = text;
    ShowStatus();
  };
  events.OnFound = [this](std::vector<TSearchHit>& hits) { Found(hits); };
  events.OnFinished = [this](const std::string& error) { Finished(error); };
  // The old searcher is reset before the new one is made, so its workers are cancelled and joined
  // first.
  FSearcher.reset();
  FSearcher = std::make_unique<TTVGuideSeacher>(*FHandler.Environment().dispatcher, std::move(events), FHandler.Cache());
  TSearchDataSource source = FHandler.Environment().source ? FHandler.Environment().source() : TSearchDataSource{};
  // The day from the handler is taken as today for the relative day choices.
  FSearcher->Start(*FParams, std::move(source), FHandler.Today());
}

void TfrmTVGuideSearch::Found(std::vector<TSearchHit>& hits) {
  std::vector<TTVGuideSearchNode> nodes;
  nodes.reserve(hits.size());
  const TTVGuideChannelData* data = FHandler.Environment().channelData ? FHandler.Environment().channelData() : nullptr;
  for (TSearchHit& h : hits) {
    TTVGuideSearchNode n;
    // Each telecast gets its channel ID and, for a known channel, the display name before the node
    // takes ownership of it.
    h.Telecast->SetSender(h.ChannelID);
    if (data != nullptr && data->FindChannel(h.ChannelID) != nullptr)
      h.Telecast->SetSenderName(data->ChannelDisplayName(h.ChannelID, false));
    n.Telecast = std::move(h.Telecast);
    n.ChannelID = h.ChannelID;
    n.Day = h.Day;
    // Each node keeps the text and highlight flag of the search that found it, so kept hits from
    // earlier searches keep theirs.
    n.SearchText = FSearchText;
    n.Highlight = FHighlight;
    nodes.push_back(std::move(n));
  }
  FModel->Add(nodes);
}

void TfrmTVGuideSearch::Finished(const std::string& error) {
  btnSearch->setText("Suchen");
  FRunning = false;
  FTimer->stop();
  FBusy->hide();
  // The total counts every row in the list, including hits kept from earlier searches.
  FStatus = "Insgesamt gefunden: " + std::to_string(FModel->Count());
  FProgress.clear();
  ShowStatus();
  if (FHandler.Environment().log)
    FHandler.Environment().log(!error.empty() ? "Suche abgebrochen: " + error
                               : (FStopped ? "Suche gestoppt: " : "Suche beendet: ") +
                                     std::to_string(FModel->Count()) + " Sendungen gefunden");
  if (!error.empty()) Inform(error, TMsgDlgType::mtError);
}

void TfrmTVGuideSearch::ShowStatus() {
  // Progress is shown after the status, separated by a colon, only while it is non-empty.
  FStatusLabel->setText(Q(FProgress.empty() ? FStatus : FStatus + ": " + FProgress));
}

QString TfrmTVGuideSearch::StatusText() const { return FStatusLabel->text(); }

void TfrmTVGuideSearch::AnimationTick() {
  const int area = FStatusArea->width();
  // The bar moves across in 20 ticks and back in 20, one tick per 50 ms. With a 350-pixel area and
  // a 16-pixel bar the step is (350 - 16 - 10) / 20 = 16, so x runs from 5 to 325 and back.
  const int step = std::max(0, (area - FBusy->width() - 10) / 20);
  const int k = FAnimation < 20 ? FAnimation : 40 - FAnimation;
  FBusy->move(5 + k * step, (FStatusArea->height() - FBusy->height()) / 2);
  FBusy->raise();
  if (++FAnimation >= 40) FAnimation = 0;
}

void TfrmTVGuideSearch::MacroClicked(QListWidgetItem* item) {
  TTVGuideLstSearchParams* macros = FHandler.Macros();
  // Macros are found by the Id stored in each row, not by their position in the list.
  const int index = macros != nullptr ? macros->IndexOfId(item->data(Qt::UserRole).toInt()) : -1;
  if (index < 0) return;
  // Loading a macro replaces FParams with a copy, so later edits do not change the stored macro
  // until it is saved.
  FParams = macros->Items(index)->Clone(true);
  ParamsToControls(*FParams);
}

void TfrmTVGuideSearch::DeleteMarkedMacros() {
  const QList<QListWidgetItem*> marked = lstMacros->selectedItems();
  TTVGuideLstSearchParams* macros = FHandler.Macros();
  if (marked.isEmpty() || macros == nullptr) return;
  if (!Ask("Soll das markierte Makro wirklich gelöscht werden?", TMsgDlgType::mtConfirmation)) return;
  for (QListWidgetItem* item : marked) {
    // An unknown Id only removes the row. The list is saved once after every marked macro has been
    // deleted.
    const int index = macros->IndexOfId(item->data(Qt::UserRole).toInt());
    if (index >= 0) macros->Delete(index);
    delete item;
  }
  FHandler.SaveMacros();
}

void TfrmTVGuideSearch::SaveAsMacro() {
  if (!FParams) FParams = std::make_unique<TTVGuideSearchParams>();
  const std::string text = Trim(S(edtSearch->text()));
  if (text.empty() && !Ask("Es wurde kein Suchbegriff für den Namen der Sendung eingegeben!\r\nSollen die Werte "
                           "trotzdem in das Makro übernommen werden?"))
    return;
  ControlsToParams(*FParams);
  TTVGuideLstSearchParams* macros = FHandler.Macros();
  if (macros == nullptr) return;
  std::string proposal = Trim(FParams->Name);
  // The proposal is the keywords with line breaks turned into spaces, made unique by the macro
  // list; with no keywords it starts from "Suchmakro".
  if (proposal.empty()) proposal = macros->UniqueName(text.empty() ? "Suchmakro" : ReplaceAll(text, "\n", " "));
  TfrmOrvanoTVGuideSearchMacroName dialog(Q(proposal), FHandler, this);
  // Confirm has already settled whether an existing macro of that name may be overwritten.
  if (dialog.exec() != QDialog::Accepted) return;
  FParams->Name = dialog.Name();
  const int existing = macros->IndexOfName(FParams->Name);
  TTVGuideSearchParams* saved = nullptr;
  if (existing >= 0) {
    // Overwriting keeps the existing macro's Id, so its row and any references to it stay valid.
    saved = macros->Items(existing);
    const int32_t id = saved->Id;
    saved->Assign(*FParams, true);
    saved->Id = id;
  } else {
    saved = macros->Add(FParams->Clone(true));
  }
  // FParams takes the saved Id, so the next save of these params finds the same macro.
  FParams->Id = saved->Id;
  FHandler.SaveMacros();
  FillMacroList();
  // The list is refilled from the macros, so the saved macro is selected again by its Id.
  for (int i = 0; i < lstMacros->count(); ++i)
    lstMacros->item(i)->setSelected(lstMacros->item(i)->data(Qt::UserRole).toInt() == saved->Id);
}

void TfrmTVGuideSearch::ChooseChannels() {
  const auto& env = FHandler.Environment();
  const TTVGuideChannelData* data = env.channelData ? env.channelData() : nullptr;
  // The same message covers missing channel data, no channels, and no chooser callback.
  if (data == nullptr || data->ChannelCount() == 0 || !env.chooseChannels) {
    Inform("Es liegen keine weiteren Sender vor, die durchsucht werden können.");
    return;
  }
  std::vector<std::string> ids = FChannelIDs;
  // The chooser works on a copy. The list is rebuilt only when it returns true.
  if (env.chooseChannels(ids)) RebuildChannelList(ids);
}

void TfrmTVGuideSearch::DeleteMarkedChannels() {
  std::vector<std::string> kept;
  for (int i = 0; i < lstChannels->count(); ++i)
    if (!lstChannels->item(i)->isSelected() && i < static_cast<int>(FChannelIDs.size()))
      kept.push_back(FChannelIDs[static_cast<size_t>(i)]);
  RebuildChannelList(kept);
}

void TfrmTVGuideSearch::ChooseCategories() {
  std::vector<std::string> choices, chosen;
  auto addOnce = [&](const std::string& c) {
    if (!Trim(c).empty() && std::none_of(choices.begin(), choices.end(), [&](const std::string& x) { return x == c; }))
      choices.push_back(c);
  };
  // Choices come from the category file, one per line with trailing blanks cut. Blank lines and
  // exact duplicates are dropped.
  if (!FHandler.Environment().categoryFile.empty()) {
    std::ifstream in(FHandler.Environment().categoryFile);
    for (std::string line; std::getline(in, line);) addOnce(TrimRight(line));
  }
  for (int i = 0; i < lstCategories->count(); ++i) {
    chosen.push_back(S(lstCategories->item(i)->text()));
    // Categories already in the list are added too, so they can still be chosen even when the file
    // lacks them.
    addOnce(chosen.back());
  }
  if (choices.empty()) {
    Inform("Es liegen keine weiteren Kategorien vor, auf die eingeschränkt werden könnte.");
    return;
  }
  TfrmOrvanoTVGuideSearchCategories dialog(choices, chosen, this);
  if (dialog.exec() != QDialog::Accepted) return;
  lstCategories->clear();
  // The dialog's checked texts replace the list, in the dialog's order.
  for (const std::string& c : dialog.Checked()) lstCategories->addItem(Q(c));
}

void TfrmTVGuideSearch::OpenSelectedHit() {
  const QModelIndexList rows = FResults->selectionModel()->selectedRows();
  // Opens a hit only when exactly one row is selected.
  if (rows.size() != 1) return;
  const TTVGuideSearchNode& n = FModel->Node(rows.front().row());
  if (FHandler.Environment().openHit) FHandler.Environment().openHit(n.ChannelID, n.Day, n.Telecast->Zeit());
}

void TfrmTVGuideSearch::SetUpReminders() {
  std::vector<std::pair<const TTeleCasting*, TDateTime>> chosen;
  for (const QModelIndex& i : FResults->selectionModel()->selectedRows()) {
    const TTVGuideSearchNode& n = FModel->Node(i.row());
    // The telecasts stay owned by the model; the callback gets pointers together with each hit's
    // day.
    chosen.emplace_back(n.Telecast.get(), n.Day);
  }
  if (!chosen.empty() && FHandler.Environment().setUpReminders) FHandler.Environment().setUpReminders(chosen);
}

void TfrmTVGuideSearch::ResultMenu(const QPoint& at) {
  const int marked = static_cast<int>(FResults->selectionModel()->selectedRows().size());
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction("Markierte Sendung in Tagesansicht öffnen", this, [this] { OpenSelectedHit(); })
      ->setEnabled(marked == 1);
  menu->addAction("Für markierte Sendungen Erinnerungen einrichten", this, [this] { SetUpReminders(); })
      ->setEnabled(marked >= 1 && static_cast<bool>(FHandler.Environment().setUpReminders));
  menu->addAction("Markierte Sendungen aus Ergebnisliste löschen", this, [this] {
        std::vector<int> rows;
        for (const QModelIndex& i : FResults->selectionModel()->selectedRows()) rows.push_back(i.row());
        FModel->RemoveRows(rows);
      })->setEnabled(marked >= 1);
  menu->popup(FResults->viewport()->mapToGlobal(at));
}

void TfrmTVGuideSearch::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && FResults->hasFocus()) return;  // the list's activation opens the hit
  // Return elsewhere starts a search with the question about an empty name. On the close button it
  // goes on to the base class.
  if (enter && !(focusWidget() != nullptr && focusWidget()->objectName() == "btnClose")) {
    SearchClicked(true);
    return;
  }
  // Delete removes the marked entries of whichever side list has focus.
  if (event->key() == Qt::Key_Delete) {
    if (lstMacros->hasFocus()) return DeleteMarkedMacros();
    if (lstChannels->hasFocus()) return DeleteMarkedChannels();
    if (lstCategories->hasFocus()) {
      qDeleteAll(lstCategories->selectedItems());
      return;
    }
  }
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

void TfrmTVGuideSearch::closeEvent(QCloseEvent* event) {
  // With a running search the user may be asked first. Cancel keeps the window open, Yes stops the
  // search, and No lets it go on while the window hides. Without the question the search is
  // stopped.
  if (FSearcher && FRunning) {
    const bool askFirst = IniFileMediaManagerExists() &&
                          IniFileMediaManager().MessageDialogs().ShowConfirmCancelTVGuideSearchOnClose();
    if (askFirst) {
      TMessageParams p;
      p.type = TMsgDlgType::mtWarning;
      p.text = "Die aktuelle Suche ist noch nicht abgeschlossen.\r\nSoll die Suche abgebrochen werden?";
      p.buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
      p.checkCaption = "Dieses Fenster nicht mehr anzeigen";
      const TMessageResult r = MessageDlg(p);
      // The check box turns the question off for later closes.
      if (r.checked) IniFileMediaManager().MessageDialogs().SetShowConfirmCancelTVGuideSearchOnClose(false);
      if (r.result == mrCancel) {
        event->ignore();
        return;
      }
      if (r.result == mrYes && FSearcher) {
        FStopped = true;
        FSearcher->Stop(false);
      }
    } else {
      FStopped = true;
      FSearcher->Stop(false);
    }
  }
  event->accept();
  // The close is accepted but the window is only hidden, so its state and results remain for the
  // next time it is shown.
  hide();
}
