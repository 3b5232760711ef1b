/*
 * Shows one reminder at a time in a small always-on-top tool window at the bottom right, and
 * queues clones of reminders that arrive meanwhile. ShowReminder appends to the queue and calls
 * Present only when no reminder is current. Present takes the front one, fills the title, text and
 * guide button, and restarts the slide and fade animations. The close button, closing the frame
 * and the guide action each drop the current reminder, hide the window and call Present for the
 * next one.
 */
#include "reminders/FormReminderNotify.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmReminderNotify::TfrmReminderNotify(std::function<void(const TOrvanoReminderNote&)> openGuide)
    : openGuide_(std::move(openGuide)) {
  setObjectName("frmReminderNotify");
  setWindowFlag(Qt::Tool);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // The window appears without taking focus from the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  SetBorderIcons(biSystemMenu);
  setFixedSize(320, 170);
  auto* layout = new QVBoxLayout(ClientPanel());
  lblText_ = new QLabel(ClientPanel());
  lblText_->setTextFormat(Qt::RichText);
  lblText_->setWordWrap(true);
  lblText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Links only raise the go-to-telecast call; nothing is ever opened.
  lblText_->setOpenExternalLinks(false);
  lblText_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Any link in the text leads to GoToGuide; the link's address is ignored.
  connect(lblText_, &QLabel::linkActivated, this, [this](const QString&) { GoToGuide(); });
  layout->addWidget(lblText_, 1);
  auto* buttons = new QHBoxLayout();
  btnClose_ = new QPushButton("&Schließen", ClientPanel());
  btnGuide_ = new QPushButton("&Zum TV-Programm", ClientPanel());
  buttons->addStretch(1);
  buttons->addWidget(btnClose_);
  buttons->addWidget(btnGuide_);
  layout->addLayout(buttons);
  connect(btnClose_, &QPushButton::clicked, this, [this] { CloseCurrent(); });
  connect(btnGuide_, &QPushButton::clicked, this, [this] { GoToGuide(); });
}

TfrmReminderNotify::~TfrmReminderNotify() = default;

void TfrmReminderNotify::ShowReminder(const TOrvanoReminderNote& note) {
  queue_.push_back(note.Clone());
  if (!current_) Present();
}

QRect TfrmReminderNotify::TargetGeometry() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  // Example: an available area of 1920 by 1040 at the origin puts the 320 by 170 window at 1600,
  // 870.
  return QRect(area.right() + 1 - width(), area.bottom() + 1 - height(), width(), height());
}

void TfrmReminderNotify::Present() {
  if (queue_.empty()) return;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  // A title is data: the base shows captions as plain text.
  setWindowTitle(QString::fromStdString(current_->Caption));
  lblText_->setText(QString::fromStdString(NotificationMarkup(*current_)));
  btnGuide_->setEnabled(!current_->ChannelId.empty());
  const QRect target = TargetGeometry();
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const int screenBottom = s ? s->geometry().bottom() + 1 : target.bottom() + 1;
  // The previous note's animations are stopped; once DeleteWhenStopped has deleted them, the
  // QPointers are null.
  if (slide_) slide_->stop();
  if (fade_) fade_->stop();
  move(target.left(), screenBottom);
  setWindowOpacity(0.0);
  show();
  raise();
  slide_ = new QPropertyAnimation(this, "pos", this);
  slide_->setStartValue(QPoint(target.left(), screenBottom));
  slide_->setEndValue(target.topLeft());
  // 10 pixels per millisecond tick.
  slide_->setDuration(std::max(1, (screenBottom - target.top()) / 10));
  slide_->start(QAbstractAnimation::DeleteWhenStopped);
  fade_ = new QPropertyAnimation(this, "windowOpacity", this);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  fade_->setDuration(400);
  fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void TfrmReminderNotify::GoToGuide() {
  if (!current_) return;
  // current_ is emptied before the callback runs, so a second trigger finds no current note and
  // returns at once.
  auto note = std::move(current_);
  hide();
  if (openGuide_) openGuide_(*note);
  Present();
}

void TfrmReminderNotify::CloseCurrent() {
  current_.reset();
  hide();
  Present();
}

void TfrmReminderNotify::closeEvent(QCloseEvent* event) {
  // The frame's close button closes this reminder; the next one follows.
  event->ignore();
  CloseCurrent();
}
