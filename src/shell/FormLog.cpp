/*
 * The log window. It implements IRichEditLog: a TLoggingRichEdit writer pushes coloured lines
 * through AppendLine and ScrollToCaret. Display lets the writer show every level and then empties
 * the writer's list.
 */
#include "shell/FormLog.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

TfrmLog::TfrmLog(QWidget* parent) : TfrmOrvanoCustomBase(parent) {
  setObjectName("frmLog");
  setWindowTitle("Quovix - Log");
  auto* layout = new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(0, 0, 0, 0);
  memo_ = new QTextEdit(ClientPanel());
  memo_->setObjectName("redtLog");
  memo_->setReadOnly(true);
  memo_->setFont(QFont("DejaVu Sans Mono", 8));
  // Each line is one block, so only the newest 5000 lines are kept; older ones drop off the top.
  memo_->document()->setMaximumBlockCount(5000);
  layout->addWidget(memo_);
  resize(640, 300);
}

void TfrmLog::AppendLine(std::string_view text, TLogColor color) {
  QTextCharFormat format;
  format.setForeground(QColor(color.red, color.green, color.blue));
  QTextCursor cursor(memo_->document());
  cursor.movePosition(QTextCursor::End);
  // A new block only when text already exists, so the first line does not start with an empty
  // line.
  if (!memo_->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), format);
}

void TfrmLog::ScrollToCaret() {
  memo_->moveCursor(QTextCursor::End);
  memo_->ensureCursorVisible();
}

void TfrmLog::Display(TLoggingRichEdit& writer) {
  writer.ShowInRichEdit(*this, AllLogLevels());
  // Cleared after showing, so the next Display adds only lines that arrived since.
  writer.ClearList();
}
