#pragma once
// The print dialog "Programm drucken" and the progress window "Druckfortschritt".
// The guide window calls PrintAllChannels / PrintChannelGroup from its two
// print entries.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "printing/PrintRun.h"
#include "shell/FormOrvanoCustomBase.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TTVGuideInspectorBarTreeChannels;
class QMenu;

// What the guide window hands over. The day and the channel tree are copied
// when the dialog opens, so the guide may free its lists meanwhile.
struct TPrintDialogInputs {
  const TDaysChannels* Days = nullptr;  // the programme view's day lists; may be none
  int32_t CategoryID = 0;               // the category selected in the guide's channel tree
  TDateTime Date = 0;                   // the week navigator's date
  std::string HomePage;                 // the product's home page for the header link
};

// "Alle Sender ausdrucken..." (Ctrl+Alt+P).
void PrintAllChannels(QWidget* parent, const TTVGuideChannelData& channels, const TPrintDialogInputs& inputs);
// "Sender aus der markierten Sendergruppe drucken..." (Ctrl+P); nothing happens
// when the tree has no category inputs.CategoryID.
void PrintChannelGroup(QWidget* parent, const TTVGuideChannelData& channels, const TPrintDialogInputs& inputs);
// Modal; `channels` is the copy to print from (active flags are the marks).
void ShowPrintDialog(QWidget* parent, std::shared_ptr<TTVGuideChannelData> channels, const TPrintDialogInputs& inputs);

class TfrmOrvanoTVGuidePrintProgress : public TfrmOrvanoCustomBase {
  Q_OBJECT
 public:
  explicit TfrmOrvanoTVGuidePrintProgress(QWidget* parent = nullptr);
  ~TfrmOrvanoTVGuidePrintProgress() override;
  // Runs `work` on a worker thread while the window is shown modally; the
  // window closes when the work returns.
  TPrintRunResult Run(std::function<TPrintRunResult(IPrintProgress&)> work);

  QLabel* lblStatus;
  QLabel* lblError;
  QLabel* lblChannelProgress;
  QLabel* lblPageProgress;
  QPushButton* btnCancel;

 protected:
  // Escape, "&Abbrechen" and the close box ask the run to stop; the window
  // closes when the run has.
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 signals:
  void Finished();

 private:
  class TRelay;
  void RequestCancel();

  std::atomic<bool> FCancel{false};
  bool FDone = false;
  std::thread FWorker;
};

class TfrmOrvanoTVGuidePrint : public TfrmOrvanoCustomBase {
  Q_OBJECT
 public:
  TfrmOrvanoTVGuidePrint(QWidget* parent, std::shared_ptr<TTVGuideChannelData> channels,
                         const TPrintDialogInputs& inputs);
  // Shows the dialog modally until OK has printed or it was closed.
  void Execute();

  void UpdatePrintState();
  // The marked channels, each ID once.
  int CheckedChannelCount() const;
  // The time boxes as a row set.
  TRowSet CheckedRows() const;
  void MarkAll(int how);  // 0 check, 1 uncheck, 2 toggle
  // Tests: runs the print as OK does, with the progress window.
  void Print();

  TTVGuideInspectorBarTreeChannels* vstTVGuideChannels;  // EditMode
  QLabel* lblMarked;
  std::vector<QCheckBox*> cbTimes;  // Tipp, Vormittag, Nachmittag, Abend, Nacht
  QCheckBox* cbAll;
  QSpinBox* edtColumns;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QMenu* pmnMark;
  // Where the page went after OK; empty when none was written.
  std::string LastPagePath;
  TPrintRunResult LastResult;

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // Return prints, Escape closes
  void closeEvent(QCloseEvent* event) override;

 signals:
  void Closed();

 private:
  void OnAllClicked();

  std::shared_ptr<TTVGuideChannelData> FChannels;
  std::shared_ptr<const TDaysChannels> FDays;
  TPrintDialogInputs FInputs;
  bool FMute = false;
};
