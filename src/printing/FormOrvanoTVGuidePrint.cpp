/*
 * Runs the two print windows: the dialog where the user marks channels, time rows and channels per
 * page, and the progress window that runs the print on a worker thread. PrintAllChannels and
 * PrintChannelGroup build a channel copy and open the dialog through ShowPrintDialog; Execute
 * keeps it modal until Closed. OK goes to Print, which hides the dialog and hands PrintRun to a
 * progress window's Run. The worker reports through a TRelay that queues label texts to the GUI
 * thread and reads the shared atomic cancel flag. Print then stores the choices in the ini file,
 * shows the error or opens the written page, and closes the dialog.
 */
#include "printing/FormOrvanoTVGuidePrint.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "display/sidebar/ChannelTreeView.h"
#include "shell/FormMessage.h"
#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/OpenInBrowser.h"

namespace {

// The five time boxes in row order: box i stands for row i of the row set, so this order must
// match the indices CheckedRows and the ini's row list use.
constexpr const char* kTimeCaptions[] = {"Tipp", "Vormittag", "Nachmittag", "Abend", "Nacht"};

QString Q(const std::string& s) { return QString::fromStdString(s); }

void ShowPrintError(const std::string& message) {
  TMessageParams p;
  p.text = message;
  p.type = TMsgDlgType::mtWarning;
  MessageDlg(p);
}

}  // namespace

// Hands the run's labels to the window on its own thread.
class TfrmOrvanoTVGuidePrintProgress::TRelay : public IPrintProgress {
 public:
  // Holds a plain pointer to the window; every call relies on the window outliving the worker,
  // which the window's destructor and Run enforce by joining it.
  explicit TRelay(TfrmOrvanoTVGuidePrintProgress* window) : FWindow(window) {}
  void ShowStatus(const std::string& t) override { Set(FWindow->lblStatus, t); }
  void ShowPageProgress(const std::string& t) override { Set(FWindow->lblPageProgress, t); }
  void ShowChannelProgress(const std::string& t) override { Set(FWindow->lblChannelProgress, t); }
  void ShowError(const std::string& t) override { Set(FWindow->lblError, t); }
  // The only thing the worker reads directly from the window: the atomic flag that RequestCancel
  // and the destructor set.
  bool CancelRequested() override { return FWindow->FCancel.load(); }

 private:
  // Queued to the label's thread, so the text is copied into a QString now and setText runs later
  // on the GUI thread, never on the worker.
  void Set(QLabel* label, const std::string& text) {
    // The label lives as long as the window, which joins the worker.
    QMetaObject::invokeMethod(label, [label, t = Q(text)] { label->setText(t); }, Qt::QueuedConnection);
  }
  TfrmOrvanoTVGuidePrintProgress* FWindow;
};

TfrmOrvanoTVGuidePrintProgress::TfrmOrvanoTVGuidePrintProgress(QWidget* parent) : TfrmOrvanoCustomBase(parent) {
  setWindowTitle("Druckfortschritt");
  setObjectName("frmOrvanoTVGuidePrintProgress");
  SetBorderIcons(biSystemMenu);
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(ClientPanel());
  lblStatus = new QLabel(this);
  lblStatus->setAlignment(Qt::AlignCenter);
  lblError = new QLabel(this);
  lblError->setStyleSheet("color: #FF0000;");
  lblError->setAlignment(Qt::AlignCenter);
  lblChannelProgress = new QLabel(this);
  lblPageProgress = new QLabel(this);
  lblPageProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Plain text, so channel names or error texts containing markup characters show as they are.
  for (QLabel* l : {lblStatus, lblError, lblChannelProgress, lblPageProgress}) l->setTextFormat(Qt::PlainText);
  layout->addWidget(lblStatus);
  layout->addWidget(lblError);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblChannelProgress);
  bottom->addStretch();
  bottom->addWidget(lblPageProgress);
  layout->addLayout(bottom);
  btnCancel = new QPushButton("&Abbrechen", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  layout->addLayout(buttons);
  // The button only asks; the window itself stays until the run ends and Run hides it.
  connect(btnCancel, &QPushButton::clicked, this, [this] { RequestCancel(); });
}

// Setting the flag first lets a run still going stop after its current page, so the join does not
// wait for the whole print.
TfrmOrvanoTVGuidePrintProgress::~TfrmOrvanoTVGuidePrintProgress() {
  FCancel = true;
  if (FWorker.joinable()) FWorker.join();
}

void TfrmOrvanoTVGuidePrintProgress::RequestCancel() {
  // The run stops after its current page and then closes the window.
  FCancel = true;
  btnCancel->setEnabled(false);
}

void TfrmOrvanoTVGuidePrintProgress::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return RequestCancel();
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

void TfrmOrvanoTVGuidePrintProgress::closeEvent(QCloseEvent* event) {
  // While the worker runs and has not reported, closing is refused and turned into a cancel
  // request, so the window cannot go away under the relay. After FDone, or with no worker, the
  // close goes through.
  if (!FDone && FWorker.joinable()) {
    event->ignore();
    RequestCancel();
    return;
  }
  event->accept();
}

// The work's result is written by the worker into this local, which is only read after the join,
// when the worker has finished writing it.
TPrintRunResult TfrmOrvanoTVGuidePrintProgress::Run(std::function<TPrintRunResult(IPrintProgress&)> work) {
  TPrintRunResult result;
  FWorker = std::thread([this, &result, work = std::move(work)] {
    TRelay relay(this);
    try {
      result = work(relay);
    } catch (const std::exception& e) {
      // Only std::exception is caught; the message becomes the result's Error, which Print shows
      // in a warning.
      result.Error = std::string("Beim Drucken ist ein Fehler aufgetreten.\n\n") + e.what();
    }
    // Queued to this window's thread, so FDone and Finished happen on the GUI thread, inside the
    // loop below.
    QMetaObject::invokeMethod(
        this,
        [this] {
          FDone = true;
          emit Finished();
        },
        Qt::QueuedConnection);
  });
  QEventLoop loop;
  connect(this, &TfrmOrvanoTVGuidePrintProgress::Finished, &loop, &QEventLoop::quit);
  PrepareModal();
  show();
  // FDone guards against Finished having been delivered already while PrepareModal or show
  // processed events; quit before exec would leave the loop waiting forever.
  if (!FDone) loop.exec();
  hide();
  FWorker.join();  // the worker has posted its last word; it is ending
  return result;
}

// The dialog gets a clone of the whole tree with the user's own marks kept.
void PrintAllChannels(QWidget* parent, const TTVGuideChannelData& channels, const TPrintDialogInputs& inputs) {
  ShowPrintDialog(parent, AllChannelsToPrint(channels), inputs);
}

void PrintChannelGroup(QWidget* parent, const TTVGuideChannelData& channels, const TPrintDialogInputs& inputs) {
  // ChannelGroupToPrint returns null when the tree has no category with this ID, and then no
  // dialog opens.
  if (auto copy = ChannelGroupToPrint(channels, inputs.CategoryID)) ShowPrintDialog(parent, copy, inputs);
}

void ShowPrintDialog(QWidget* parent, std::shared_ptr<TTVGuideChannelData> channels, const TPrintDialogInputs& inputs) {
  TfrmOrvanoTVGuidePrint dialog(parent, std::move(channels), inputs);
  dialog.Execute();
}

TfrmOrvanoTVGuidePrint::TfrmOrvanoTVGuidePrint(QWidget* parent, std::shared_ptr<TTVGuideChannelData> channels,
                                               const TPrintDialogInputs& inputs)
    : TfrmOrvanoCustomBase(parent), FChannels(std::move(channels)), FInputs(inputs) {
  // The day lists are deep-copied, so the guide may free its own while the dialog or the print run
  // still reads them.
  if (inputs.Days) FDays = CopyDays(*inputs.Days);
  FInputs.Days = nullptr;  // only the copy is used from here on
  setWindowTitle("Programm drucken");
  setObjectName("frmOrvanoTVGuidePrint");
  SetBorderIcons(biSystemMenu);

  auto* layout = new QHBoxLayout(ClientPanel());
  auto* left = new QVBoxLayout;
  vstTVGuideChannels = new TTVGuideInspectorBarTreeChannels(this, true);
  vstTVGuideChannels->setObjectName("vstTVGuideChannels");
  // Here the tree only marks: no moves, no drops, the mark pop-up instead of the guide's.
  vstTVGuideChannels->setDragDropMode(QAbstractItemView::NoDragDrop);
  vstTVGuideChannels->setContextMenuPolicy(Qt::CustomContextMenu);
  vstTVGuideChannels->setMinimumSize(240, 320);
  left->addWidget(vstTVGuideChannels);
  auto* markRow = new QHBoxLayout;
  const std::pair<const char*, const char*> markButtons[] = {
      {"+", "Alle markieren"}, {"-", "Markierung aufheben"}, {"\u00B1", "Markierung umkehren"}};
  // Button i calls MarkAll(i): 0 marks all, 1 unmarks all, 2 inverts, in the order of markButtons.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QToolButton(this);
    b->setText(markButtons[i].first);
    b->setToolTip(markButtons[i].second);
    connect(b, &QToolButton::clicked, this, [this, i] { MarkAll(i); });
    markRow->addWidget(b);
  }
  lblMarked = new QLabel(this);
  lblMarked->setTextFormat(Qt::PlainText);
  markRow->addStretch();
  markRow->addWidget(lblMarked);
  left->addLayout(markRow);
  layout->addLayout(left, 1);

  pmnMark = new QMenu(this);
  const char* markItems[] = {"Alle markieren", "Markierung aufheben", "Markierung invertieren"};
  // The pop-up's items use the same indices as the tool buttons above.
  for (int i = 0; i < 3; ++i) pmnMark->addAction(markItems[i], this, [this, i] { MarkAll(i); });
  connect(vstTVGuideChannels, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmnMark->popup(vstTVGuideChannels->viewport()->mapToGlobal(at)); });

  auto* right = new QVBoxLayout;
  auto* times = new QGroupBox("Zeiten", this);
  auto* timesLayout = new QVBoxLayout(times);
  for (const char* caption : kTimeCaptions) {
    auto* box = new QCheckBox(caption, times);
    cbTimes.push_back(box);
    timesLayout->addWidget(box);
    // FMute is set while OnAllClicked sets the boxes itself, so the per-box update is skipped then
    // and OnAllClicked updates once at its end.
    connect(box, &QCheckBox::clicked, this, [this] {
      if (!FMute) UpdatePrintState();
    });
  }
  cbAll = new QCheckBox("Alle auswählen", times);
  // Tristate so UpdatePrintState can show a partial choice of rows; the user's clicks are handled
  // in OnAllClicked.
  cbAll->setTristate(true);
  timesLayout->addWidget(cbAll);
  connect(cbAll, &QCheckBox::clicked, this, [this] { OnAllClicked(); });
  right->addWidget(times);

  auto* columnsRow = new QHBoxLayout;
  auto* columnsLabel = new QLabel("Sender pro Seite:", this);
  edtColumns = new QSpinBox(this);
  edtColumns->setRange(1, 1000);
  edtColumns->setStyleSheet("QSpinBox { border: 1px solid rgb(111,112,115); }");
  columnsLabel->setBuddy(edtColumns);
  columnsRow->addWidget(columnsLabel);
  columnsRow->addWidget(edtColumns);
  right->addLayout(columnsRow);
  right->addStretch();
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Abbrechen", this);
  right->addWidget(btnOK);
  right->addWidget(btnCancel);
  layout->addLayout(right);
  connect(btnOK, &QPushButton::clicked, this, [this] { Print(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });

  // Without an ini file the dialog starts with 4 channels per page and all five time rows checked.
  int columns = 4;
  TRowSet rows = ParseRowSet("0;1;2;3;4");
  if (IniFileMediaManagerExists()) {
    columns = IniFileMediaManager().TVGuide().HtmlColumnsPerPage();
    rows = ParseRowSet(IniFileMediaManager().TVGuide().HtmlTimes());
  }
  edtColumns->setValue(columns);
  // Box i is checked when row i is in the stored row set; rows outside 0..4 are not shown.
  for (int i = 0; i < 5; ++i) cbTimes[static_cast<size_t>(i)]->setChecked(RowSetHas(rows, i));

  if (FChannels) {
    // Categories that hold no channels are dropped from the copy before it fills the tree.
    FChannels->RemoveEmptyCategories();
    vstTVGuideChannels->Fill(FChannels.get(), false);
  }
  // Marks changed in the tree itself, not only through MarkAll, update the OK button and the
  // count.
  connect(&vstTVGuideChannels->Model(), &TChannelTreeModel::ChecksChanged, this, [this] { UpdatePrintState(); });
  adjustSize();
  // Fixes the laid-out width as minimum, so the window cannot be shrunk below it.
  setMinimumWidth(width());  // never narrower than laid out
  const QModelIndex category = vstTVGuideChannels->Model().IndexOfCategory(FInputs.CategoryID);
  // The category chosen in the guide is scrolled into the middle of the tree, when the copy has
  // it.
  if (category.isValid()) vstTVGuideChannels->scrollTo(category, QAbstractItemView::PositionAtCenter);
  UpdatePrintState();
}

int TfrmOrvanoTVGuidePrint::CheckedChannelCount() const {
  // A channel marked in its category and among the favourites prints once, so it counts once.
  return FChannels ? static_cast<int>(CollectPrintChannels(*FChannels).size()) : 0;
}

TRowSet TfrmOrvanoTVGuidePrint::CheckedRows() const {
  // Each checked box i adds row i to the set; with none checked the set stays 0, which disables
  // OK.
  TRowSet rows = 0;
  for (int i = 0; i < 5; ++i)
    if (cbTimes[static_cast<size_t>(i)]->isChecked()) rows = RowSetWith(rows, i);
  return rows;
}

void TfrmOrvanoTVGuidePrint::UpdatePrintState() {
  const int checked = CheckedChannelCount();
  const TRowSet rows = CheckedRows();
  // OK needs at least one marked channel and one time row; Print and the Return key both check
  // this state.
  btnOK->setEnabled(checked > 0 && rows != 0);
  lblMarked->setText(Q(Format("%d markiert", {checked})));
  // The previous FMute is restored instead of cleared, so a caller that set it keeps it set.
  const bool wasMute = FMute;
  FMute = true;
  // The summary box follows the five boxes: none gives unchecked, all (kAllRows) checked, any
  // other set partial.
  cbAll->setCheckState(rows == 0 ? Qt::Unchecked : rows == kAllRows ? Qt::Checked : Qt::PartiallyChecked);
  FMute = wasMute;
}

void TfrmOrvanoTVGuidePrint::OnAllClicked() {
  if (FMute) return;
  // A click on the greyed box checks all five.
  const bool on = cbAll->checkState() != Qt::Unchecked;
  FMute = true;
  for (QCheckBox* box : cbTimes) box->setChecked(on);
  FMute = false;
  UpdatePrintState();
}

void TfrmOrvanoTVGuidePrint::MarkAll(int how) {
  if (how == 0) vstTVGuideChannels->CheckAll();
  else if (how == 1) vstTVGuideChannels->UncheckAll();
  else vstTVGuideChannels->ToggleAll();
  UpdatePrintState();
}

void TfrmOrvanoTVGuidePrint::Print() {
  // Return in keyPressEvent and tests may call this directly; without a channel or time row
  // nothing happens.
  if (!btnOK->isEnabled()) return;
  hide();
  // The job takes the dialog's shared copies of days and channels, so the worker reads those and
  // not the guide's lists.
  TPrintJob job{FDays, FChannels, FInputs.Date, edtColumns->value(), CheckedRows()};
  TPrinterEnvironment environment{ProgramFolder(), FInputs.HomePage, Now()};
  {
    // The progress window is parented to the dialog's parent, because the dialog itself is hidden
    // for the run; the window's scope ends, and so its worker is joined, before the result is
    // read.
    TfrmOrvanoTVGuidePrintProgress progress(parentWidget());
    LastResult = progress.Run(
        [&](IPrintProgress& relay) { return PrintRun(relay, job, environment, nullptr); });
  }
  LastPagePath = LastResult.PagePath;
  // The columns and rows are stored after every run, including a cancelled or failed one.
  if (IniFileMediaManagerExists()) {
    IniFileMediaManager().TVGuide().SetHtmlColumnsPerPage(edtColumns->value());
    IniFileMediaManager().TVGuide().SetHtmlTimes(FormatRowSet(CheckedRows()));
  }
  if (!LastResult.Error.empty()) ShowPrintError(LastResult.Error);
  else if (!LastPagePath.empty()) OpenInBrowser(LastPagePath);
  // Closing emits Closed, which ends Execute's loop.
  close();
}

void TfrmOrvanoTVGuidePrint::Execute() {
  QEventLoop loop;
  // Every close goes through closeEvent, which always emits Closed, so the loop ends both on
  // Cancel and after Print.
  connect(this, &TfrmOrvanoTVGuidePrint::Closed, &loop, &QEventLoop::quit);
  PrepareModal();
  show();
  activateWindow();
  loop.exec();
}

void TfrmOrvanoTVGuidePrint::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return on the focused Cancel button closes instead of printing; elsewhere it prints only
    // when OK is enabled.
    if (btnCancel->hasFocus())
      close();
    else if (btnOK->isEnabled())
      Print();
    return;
  }
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

void TfrmOrvanoTVGuidePrint::closeEvent(QCloseEvent* event) {
  event->accept();
  emit Closed();
}
