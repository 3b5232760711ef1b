#pragma once
// What the guide window's source files share.
#include <QDate>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <string>

#include "core/DateTime.h"

class TIniFileSectionTVGuide;

namespace tvguidewindow {

QString Q(const std::string& s);
std::string S(const QString& s);
// None while no settings file is open (tests, benchmarks).
TIniFileSectionTVGuide* Settings();
QDate QDateOf(TDateTime date);

enum class TToolGlyph { Bar, Calendar, Reminder, Search, Standard, Navigator };
// The tool buttons' pictures: our own drawings, with a grey copy when disabled.
QIcon ToolIcon(TToolGlyph glyph);

}  // namespace tvguidewindow

// The tool bar's caption: the bold text and the version in small print. Where
// the room is too narrow, the version goes first, then the text ends in "…";
// the whole text stays in the tooltip.
class TCaptionLabel : public QLabel {
 public:
  explicit TCaptionLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::RichText); }
  void SetParts(const QString& caption, const QString& version);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Rebuild();

  QString caption_, version_;
};
