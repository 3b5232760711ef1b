/*
 * Builds a message dialog from TMessageParams: an icon for the type, the message, an optional
 * check box, and one button per caption. Given captions are used when present; otherwise the
 * captions come from the button kinds. A button press goes through Choose, which stores the first
 * result and closes. closeEvent fills in the cancel answer if none was chosen and emits Finished.
 * Execute waits in a nested event loop, and MessageDlgThen returns at once and calls back. Two
 * globals affect the next Open: a one-shot bring-to-front flag and a hook for tests.
 */
#include "shell/FormMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <stdexcept>

namespace {
// Set by SetMessageDialogBringToFront and consumed by the next Open, whatever dialog that is.
bool gBringToFront = false;
std::function<void(TMessageForm&)> gShownHook;

QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

std::string MessageDialogCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return "Warnung";
    case TMsgDlgType::mtError:
      return "Fehler";
    case TMsgDlgType::mtInformation:
      return "Information";
    case TMsgDlgType::mtConfirmation:
      return "Bestätigen";
    case TMsgDlgType::mtCustom:
      break;
  }
  // mtCustom, and any value not listed, takes the program name as its caption.
  return "Quovix";
}

std::string MessageButtonCaption(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::mbYes:
      return "&Ja";
    case TMsgDlgBtn::mbNo:
      return "&Nein";
    case TMsgDlgBtn::mbOK:
      return "OK";
    case TMsgDlgBtn::mbCancel:
      return "Abbrechen";
    case TMsgDlgBtn::mbAbort:
      return "&Abbrechen";
    case TMsgDlgBtn::mbRetry:
      return "&Wiederholen";
    case TMsgDlgBtn::mbIgnore:
      return "&Ignorieren";
    case TMsgDlgBtn::mbAll:
      return "&Alle";
    case TMsgDlgBtn::mbNoToAll:
      return "N&ein für alle";
    case TMsgDlgBtn::mbYesToAll:
      return "Ja für &alle";
    case TMsgDlgBtn::mbHelp:
      return "&Hilfe";
  }
  // An empty caption for a value outside the enum.
  return {};
}

int MessageButtonResult(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::mbYes:
      return mrYes;
    case TMsgDlgBtn::mbNo:
      return mrNo;
    case TMsgDlgBtn::mbOK:
      return mrOk;
    case TMsgDlgBtn::mbCancel:
      return mrCancel;
    case TMsgDlgBtn::mbAbort:
      return mrAbort;
    case TMsgDlgBtn::mbRetry:
      return mrRetry;
    case TMsgDlgBtn::mbIgnore:
      return mrIgnore;
    case TMsgDlgBtn::mbAll:
      return mrAll;
    case TMsgDlgBtn::mbNoToAll:
      return mrNoToAll;
    case TMsgDlgBtn::mbYesToAll:
      return mrYesToAll;
    case TMsgDlgBtn::mbHelp:
      // mbHelp does not end the dialog with a result of its own; it maps to mrNone.
      return mrNone;
  }
  return mrNone;
}

TMessageForm::TMessageForm(const TMessageParams& params, QWidget* parent) : TfrmOrvanoCustomBase(parent), params_(params) {
  setObjectName("MessageForm");
  SetBorderIcons(biSystemMenu);
  setWindowTitle(Q(MessageDialogCaption(params.type)));
  setFont(QApplication::font("QMessageBox"));
  if (params.captions.empty()) {
    for (auto b : params.buttons) captions_.push_back(MessageButtonCaption(b));
  } else {
    captions_ = params.captions;
  }

  auto* layout = new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(14, 12, 14, 10);
  layout->setSpacing(10);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  // SP_CustomBase marks "no icon". mtCustom leaves it unchanged, so such dialogs have no image.
  QStyle::StandardPixmap sp = QStyle::SP_CustomBase;
  switch (params.type) {
    case TMsgDlgType::mtWarning:
      sp = QStyle::SP_MessageBoxWarning;
      break;
    case TMsgDlgType::mtError:
      sp = QStyle::SP_MessageBoxCritical;
      break;
    case TMsgDlgType::mtInformation:
      sp = QStyle::SP_MessageBoxInformation;
      break;
    case TMsgDlgType::mtConfirmation:
      sp = QStyle::SP_MessageBoxQuestion;
      break;
    case TMsgDlgType::mtCustom:
      break;
  }
  if (sp != QStyle::SP_CustomBase) {
    auto* image = new QLabel(ClientPanel());
    image->setObjectName("imgIcon");
    image->setPixmap(style()->standardIcon(sp).pixmap(32, 32));
    image->setAlignment(Qt::AlignTop);
    row->addWidget(image);
  }
  auto* message = new QLabel(Q(MessageBodyText(params.text)), ClientPanel());
  message->setObjectName("lblMessage");
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  // As wide as its longest line, up to about half a screen: a standard message
  // box breaks only long lines, not every line at the narrowest width.
  int widest = 0;
  for (const QString& line : message->text().split('\n'))
    widest = std::max(widest, message->fontMetrics().horizontalAdvance(line));
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Worked example: widest 800 px on a 1920 px work area gives most = 960 and a cap of min(960,
  // 520) = 520, so clamp(802, 220, 520) = 520. A short line of 100 px gives 220. With no primary
  // screen, the cap is 500.
  const int most = screen ? std::max(300, screen->availableGeometry().width() / 2) : 500;
  message->setMinimumWidth(std::clamp(widest + 2, 220, std::min(most, 520)));
  row->addWidget(message, 1);
  layout->addLayout(row);
  if (params.checkCaption) {
    check_ = new QCheckBox(Q(*params.checkCaption), ClientPanel());
    check_->setObjectName("chkDontShowAgain");
    check_->setChecked(params.checked);
    layout->addWidget(check_);
  }
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  for (size_t i = 0; i < captions_.size(); ++i) {
    auto* b = new QPushButton(Q(captions_[i]), ClientPanel());
    b->setObjectName(QString("btn%1").arg(i));
    b->setMinimumWidth(75);
    b->setAutoDefault(true);
    // `i` is captured by value, so each button reports its own index.
    connect(b, &QPushButton::clicked, this, [this, i] { Choose(static_cast<int>(i)); });
    buttons_.push_back(b);
    buttonRow->addWidget(b);
  }
  buttonRow->addStretch(1);
  layout->addLayout(buttonRow);
  // An out-of-range defaultIndex leaves no default button, and Enter then does nothing unless a
  // button has focus.
  if (params.defaultIndex >= 0 && params.defaultIndex < static_cast<int>(buttons_.size())) {
    buttons_[params.defaultIndex]->setDefault(true);
    buttons_[params.defaultIndex]->setFocus();
  }
  adjustSize();
}

int TMessageForm::ResultOf(int index) const {
  // With captions, the result is the index itself. With button kinds, an index outside the list
  // gives mrCancel; for example, buttons {mbYes, mbNo} and index 1 give mrNo.
  if (!params_.captions.empty()) return index;
  if (index < 0 || index >= static_cast<int>(params_.buttons.size())) return mrCancel;
  return MessageButtonResult(params_.buttons[index]);
}

void TMessageForm::Choose(int index) {
  // Only the first choice counts. The close that follows runs closeEvent, which keeps the stored
  // result.
  if (result_) return;
  result_ = ResultOf(index);
  close();
}

std::string TMessageForm::AsText() const {
  return MessageDialogAsText(windowTitle().toStdString(), MessageBodyText(params_.text), captions_);
}

void TMessageForm::keyPressEvent(QKeyEvent* event) {
  // Ctrl+C copies the caption, text and button captions and throws if there is no clipboard.
  // Escape closes and so gives the cancel answer. Enter clicks the focused button, or else the
  // default one. Every other key goes to the base class.
  if (event->matches(QKeySequence::Copy)) {
    QApplication::beep();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) throw std::runtime_error("Zwischenablage kann nicht geöffnet werden");
    clipboard->setText(Q(AsText()));
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    for (auto* b : buttons_)
      if (b->hasFocus()) return b->click();
    for (auto* b : buttons_)
      if (b->isDefault()) return b->click();
  }
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

void TMessageForm::closeEvent(QCloseEvent* event) {
  // Without a choice: with no captions and no cancelIndex, the answer is mrCancel. Otherwise it is
  // ResultOf(cancelIndex). With captions that is cancelIndex itself, so -1 comes back when none is
  // set.
  if (!result_) result_ = params_.captions.empty() && params_.cancelIndex < 0 ? mrCancel : ResultOf(params_.cancelIndex);
  event->accept();
  emit Finished();
}

void TMessageForm::Open() {
  // The dialog is centred only when both coordinates are negative. If just one is negative, that
  // one is clamped to 0.
  const bool centre = params_.left < 0 && params_.top < 0;
  if (!centre) move(std::max(0, params_.left), std::max(0, params_.top));
  PrepareModal(centre);
  show();
  if (gBringToFront) {
    gBringToFront = false;
    raise();
  }
  activateWindow();
  if (gShownHook) {
    // The hook is copied and run through a zero-delay timer, so it runs after show returns and
    // after Execute has entered its loop. That lets it call Choose safely.
    auto hook = gShownHook;
    QTimer::singleShot(0, this, [this, hook] { hook(*this); });
  }
}

TMessageResult TMessageForm::Answer() const {
  // mrCancel when no answer exists yet.
  return {result_.value_or(mrCancel), check_ != nullptr && check_->isChecked()};
}

TMessageResult TMessageForm::Execute() {
  QEventLoop loop;
  connect(this, &TMessageForm::Finished, &loop, &QEventLoop::quit);
  Open();
  // The loop is skipped when an answer already exists, because Finished has already fired and
  // would never quit it.
  if (!result_) loop.exec();
  return Answer();
}

void MessageDlgThen(const TMessageParams& params, std::function<void(const TMessageResult&)> then) {
  // The form has no parent and lives on the heap. After Finished it reads the answer, schedules
  // its own deletion, and only then runs `then`.
  auto* form = new TMessageForm(params);
  QObject::connect(form, &TMessageForm::Finished, form, [form, then = std::move(then)] {
    const TMessageResult answer = form->Answer();
    form->deleteLater();
    if (then) then(answer);
  });
  form->Open();
}

TMessageResult MessageDlg(const TMessageParams& params) {
  // A stack form: the nested loop in Execute keeps it alive until the answer is read.
  TMessageForm form(params);
  return form.Execute();
}

void SetMessageDialogBringToFront() { gBringToFront = true; }

void SetMessageDialogShownHook(std::function<void(TMessageForm&)> hook) { gShownHook = std::move(hook); }
