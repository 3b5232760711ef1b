/*
 * Builds the recommendation window and drives one mail from it. LoadSender fills the sender from
 * the settings, Prepare puts in the prepared texts, and Execute shows the window and runs a local
 * event loop until Finished is emitted. Send checks the entries and then runs the mailer on a
 * jthread; the result comes back through a queued call to SendDone. cancel_ is read by the
 * mailer's Cancelled hook, so StopWorker can end a running send. closeEvent, guarded by closed_,
 * stops the worker, stores or clears the sender and emits Finished.
 */
#include "display/recommendation/FormTVGuideRecommendation.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/StrUtils.h"
#include "guidedata/TeleCasting.h"
#include "shell/FormMessage.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// The editor shows LF; the mail and the checks see CR LF.
QString ToEditor(const std::string& s) { return Q(ReplaceAll(s, "\r\n", "\n")); }
// The inverse of ToEditor: "a\nb" from the editor becomes "a\r\nb" for the checks and the mail.
std::string FromEditor(const QString& s) { return ReplaceAll(S(s), "\n", "\r\n"); }

void Message(const std::string& text, TMsgDlgType type) {
  TMessageParams p;
  p.text = text;
  p.type = type;
  MessageDlg(p);
}

// Plain-text label with `buddy` set as its buddy widget.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setBuddy(buddy);
  return l;
}

}  // namespace

TfrmTVGuideRecommendation::TfrmTVGuideRecommendation(std::string homePage, QWidget* parent)
    : TfrmOrvanoCustomBase(parent), homePage_(std::move(homePage)), mailer_(std::make_unique<TEMailRecommendation>()) {
  setObjectName("frmTVGuideRecommendation");
  SetBorderIcons(biSystemMenu | biMaximize);
  QWidget* c = ClientPanel();
  // 8 pt as at 96 DPI: the window's size was laid out for it.
  QFont small = c->font();
  small.setPixelSize(11);
  c->setFont(small);
  auto* layout = new QVBoxLayout(c);
  lblInfo = new QLabel(c);
  lblInfo->setObjectName("lblInfo");
  lblInfo->setTextFormat(Qt::PlainText);
  lblInfo->setWordWrap(true);
  layout->addWidget(lblInfo);

  auto* grid = new QGridLayout();
  // Caps the input length: 100 characters for the name and 254 for each address.
  auto edit = [&](const char* name, int maxLength) {
    auto* e = new QLineEdit(c);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
  };
  edtSenderName = edit("edtSenderName", 100);
  edtSenderEMail = edit("edtSenderEMail", 254);
  edtReceiver1 = edit("edtReceiver1", 254);
  edtReceiver2 = edit("edtReceiver2", 254);
  edtReceiver3 = edit("edtReceiver3", 254);
  // The starred rows are the ones CheckRecommendation requires: the name, the own address and the
  // first receiver.
  const std::pair<const char*, QLineEdit*> rows[] = {{"Eigener &Name*", edtSenderName},
                                                     {"Eigene &E-Mail-Adresse*", edtSenderEMail},
                                                     {"Empfänger &1*", edtReceiver1},
                                                     {"Empfänger &2", edtReceiver2},
                                                     {"Empfänger &3", edtReceiver3}};
  int row = 0;
  // Column 0 holds the caption and column 1 holds the box, one row per entry.
  for (const auto& [text, box] : rows) {
    grid->addWidget(Caption(QString::fromUtf8(text), box, c), row, 0);
    grid->addWidget(box, row++, 1);
  }
  layout->addLayout(grid);
  rchedtBodyText = new QPlainTextEdit(c);
  rchedtBodyText->setObjectName("rchedtBodyText");
  // The text itself is wrapped at 76 characters; longer lines the user types wrap on screen only.
  rchedtBodyText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  layout->addWidget(Caption("Na&chricht*", rchedtBodyText, c));
  layout->addWidget(rchedtBodyText, 1);
  chckbxSaveSenderNameAndEmail =
      new QCheckBox("Eigenen Namen und eigene E-Mail-Adresse für nächste Empfehlung speichern", c);
  chckbxSaveSenderNameAndEmail->setObjectName("chckbxSaveSenderNameAndEmail");
  layout->addWidget(chckbxSaveSenderNameAndEmail);
  auto* bottom = new QHBoxLayout();
  auto* note = new QLabel("* = Pflichtfeld", c);
  note->setTextFormat(Qt::PlainText);
  bottom->addWidget(note);
  lblStatus = new QLabel(c);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setTextFormat(Qt::PlainText);
  bottom->addWidget(lblStatus, 1);
  btnSend = new QPushButton("&Senden", c);
  btnSend->setObjectName("btnSend");
  btnSend->setDefault(true);
  btnCancel = new QPushButton("&Abbrechen", c);
  btnCancel->setObjectName("btnCancel");
  bottom->addWidget(btnSend);
  bottom->addWidget(btnCancel);
  layout->addLayout(bottom);
  // Both buttons use lambdas so Send and close run on this window.
  connect(btnSend, &QPushButton::clicked, this, [this] { Send(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
  // The filter lets NameLeft run each time the name box loses focus.
  edtSenderName->installEventFilter(this);
  setMinimumSize(399, 380);
  resize(500, 658);
}

TfrmTVGuideRecommendation::~TfrmTVGuideRecommendation() { StopWorker(); }

void TfrmTVGuideRecommendation::LoadSender() {
  // Without a stored sender the name comes first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Queued, so this runs after the stored name may have been filled in. A filled name keeps
        // the focus away from the name box.
        if (edtSenderName->text().isEmpty() && edtSenderName->isEnabled()) edtSenderName->setFocus();
      },
      Qt::QueuedConnection);
  std::string name, address;
  // A missing settings manager throws; the catch treats that as having no stored sender.
  try {
    auto& user = IniFileMediaManager().User();
    name = user.OwnEmailSenderName();
    address = user.OwnEmailAddress();
  } catch (const std::exception&) {
    return;  // no settings: nothing to fill in
  }
  // An empty stored name leaves the boxes and the check box untouched, even when an address is
  // stored.
  if (name.empty()) return;
  // A stored sender means it was kept last time, so the box starts checked and StoreSender keeps
  // it again unless the user unchecks it.
  chckbxSaveSenderNameAndEmail->setChecked(true);
  edtSenderName->setText(Q(name));
  edtSenderEMail->setText(Q(address));
  // Once the window shows, the first receiver takes the focus.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (edtReceiver1->isEnabled() && edtReceiver1->isVisible()) edtReceiver1->setFocus();
      },
      Qt::QueuedConnection);
}

void TfrmTVGuideRecommendation::Prepare(const TTeleCasting* telecast) {
  const TRecommendationTexts t = PrepareRecommendation(telecast, homePage_);
  // Only whether a telecast was given is kept. RecommendationBody adds the footer only in that
  // case.
  forTelecast_ = telecast != nullptr;
  setWindowTitle(Q(t.Caption));
  lblInfo->setText(Q(t.Info));
  subject_ = t.Subject;
  // prepared_ stays in CR LF form, so NameLeft can compare it with the editor text converted the
  // same way.
  prepared_ = t.Message;
  rchedtBodyText->setPlainText(ToEditor(prepared_));
}

bool TfrmTVGuideRecommendation::eventFilter(QObject* watched, QEvent* event) {
  // The event is always passed on to the base class; the filter only watches for the name box
  // losing focus.
  if (watched == edtSenderName && event->type() == QEvent::FocusOut) NameLeft();
  return TfrmOrvanoCustomBase::eventFilter(watched, event);
}

void TfrmTVGuideRecommendation::NameLeft() {
  // After one append the text no longer matches prepared_, so leaving the name box again adds
  // nothing.
  const std::string message = FromEditor(rchedtBodyText->toPlainText());
  const std::string after = MessageAfterNameLeft(message, prepared_, S(edtSenderName->text()));
  // The editor is rewritten only on a change, so its cursor and undo history stay as they are
  // otherwise.
  if (after != message) rchedtBodyText->setPlainText(ToEditor(after));
}

void TfrmTVGuideRecommendation::Send() {
  // A click while a send is running is ignored.
  if (Sending()) return;
  TRecommendationEntries e;
  e.SenderName = Trim(S(edtSenderName->text()));
  e.SenderAddress = Trim(S(edtSenderEMail->text()));
  QLineEdit* receivers[] = {edtReceiver1, edtReceiver2, edtReceiver3};
  for (int k = 0; k < kMaxRecommendationReceivers; ++k) e.Receivers[k] = Trim(S(receivers[k]->text()));
  // Trimmed for the checks only. The body at the next step is built from the untrimmed editor
  // text.
  e.Message = Trim(FromEditor(rchedtBodyText->toPlainText()));
  // The first failed check names the field that gets focus. Address format problems also select
  // that field's text.
  if (const auto problem = CheckRecommendation(e)) {
    QWidget* field = nullptr;
    switch (problem->Field) {
      case TRecommendationField::Name: field = edtSenderName; break;
      case TRecommendationField::SenderAddress: field = edtSenderEMail; break;
      case TRecommendationField::Receiver1: field = edtReceiver1; break;
      case TRecommendationField::Receiver2: field = edtReceiver2; break;
      case TRecommendationField::Receiver3: field = edtReceiver3; break;
      case TRecommendationField::Message: field = rchedtBodyText; break;
    }
    field->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(field); line && problem->SelectText) line->selectAll();
    Message(problem->Text, TMsgDlgType::mtError);
    return;
  }
  const std::string recipients = RecommendationRecipients(e);
  const std::string body = RecommendationBody(FromEditor(rchedtBodyText->toPlainText()), forTelecast_, homePage_);
  // A worker from an earlier send is joined before worker_ gets a new thread. StopWorker sets
  // cancel_, so it is cleared after this call.
  StopWorker();
  cancel_ = false;
  // With sendDone_ false and worker_ joinable, Sending() is true until SendDone runs.
  sendDone_ = false;
  SetBusy(true);
  // The mailer polls this hook, so StopWorker's cancel_ = true ends a running send.
  mailer_->Cancelled = [this] { return cancel_.load(); };
  // The subject, body, sender and recipients are captured as copies, so edits made while sending
  // do not reach the mail.
  worker_ = std::jthread([this, subject = subject_, body, name = e.SenderName, address = e.SenderAddress,
                          recipients] {
    std::string error;
    const bool ok = mailer_->SendMail(subject, body, error, name, address, recipients);
    // The window joins this thread before it goes, so it is alive for the post.
    QMetaObject::invokeMethod(this, [this, ok, error] { SendDone(ok, error); }, Qt::QueuedConnection);
  });
}

void TfrmTVGuideRecommendation::SendDone(bool ok, const std::string& error) {
  sendDone_ = true;
  // Read before the join. A send that failed after a cancel shows no error message.
  const bool cancelled = cancel_;
  if (worker_.joinable()) worker_.join();  // it has posted this, its last word
  SetBusy(false);
  // After the window was closed nothing more is shown. closeEvent has already stored the sender
  // and emitted Finished.
  if (closed_) return;
  if (ok) {
    sent_ = true;
    Message("E-Mail wurde erfolgreich versendet.", TMsgDlgType::mtInformation);
    // close() runs closeEvent, which stores the sender and ends Execute's loop; Execute then
    // returns sent_ as true.
    close();
  } else if (!cancelled) {
    Message("Fehler beim Versenden: " + error, TMsgDlgType::mtError);
  }
}

void TfrmTVGuideRecommendation::SetBusy(bool busy) {
  // The cancel button is not in this list, so it stays usable and closing the window during a send
  // cancels it.
  for (QWidget* w : std::initializer_list<QWidget*>{edtSenderName, edtSenderEMail, edtReceiver1, edtReceiver2,
                                                   edtReceiver3, chckbxSaveSenderNameAndEmail, btnSend})
    w->setEnabled(!busy);
  // The message is made read-only rather than disabled, so it can still be read and scrolled while
  // sending.
  rchedtBodyText->setReadOnly(busy);
  lblStatus->setText(busy ? "E-Mail wird versendet..." : QString());
}

void TfrmTVGuideRecommendation::StopWorker() {
  // No thread means there is nothing to cancel; cancel_ is left as it was.
  if (!worker_.joinable()) return;
  cancel_ = true;
  worker_.join();  // the transfer's progress hook ends it within a moment
}

void TfrmTVGuideRecommendation::StoreSender() {
  try {
    auto& user = IniFileMediaManager().User();
    const bool keep = chckbxSaveSenderNameAndEmail->isChecked();
    // With the box unchecked, both stored values are cleared, so the next LoadSender fills in
    // nothing.
    user.SetOwnEmailSenderName(keep ? Trim(S(edtSenderName->text())) : std::string());
    user.SetOwnEmailAddress(keep ? Trim(S(edtSenderEMail->text())) : std::string());
  } catch (const std::exception&) {
    // No settings file: nothing to keep.
  }
}

void TfrmTVGuideRecommendation::closeEvent(QCloseEvent* event) {
  // The guard makes stopping, storing and Finished happen only on the first close.
  if (!closed_) {
    closed_ = true;
    StopWorker();
    StoreSender();
    emit Finished();
  }
  TfrmOrvanoCustomBase::closeEvent(event);
}

bool TfrmTVGuideRecommendation::Execute() {
  PrepareModal();
  QEventLoop loop;
  connect(this, &TfrmTVGuideRecommendation::Finished, &loop, &QEventLoop::quit);
  show();
  activateWindow();
  // If the window was already closed, Finished has fired and quit would never reach this loop, so
  // exec is skipped.
  if (!closed_) loop.exec();
  hide();
  return sent_;
}

bool OpenRecommendation(const TTeleCasting* telecast, const std::string& homePage, QWidget* parent) {
  // The window works on its own copy: the guide may reload meanwhile.
  std::unique_ptr<TTeleCasting> copy = telecast != nullptr ? telecast->Clone() : nullptr;
  // Declared after the copy, so the window and its worker are destroyed first, while the copy is
  // still alive.
  TfrmTVGuideRecommendation window(homePage, parent);
  window.LoadSender();
  window.Prepare(copy.get());
  return window.Execute();
}
