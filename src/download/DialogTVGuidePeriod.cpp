/*
 * Builds the period question as a plain QDialog. It holds a message chosen by mode, a check list
 * of channels with an "all" box in mode 2, a combo of the five periods from PeriodText, and a
 * checkbox whose meaning depends on mode. Only when the user confirms does AskProgrammePeriod
 * write back: first and last from PeriodOfIndex, the checkbox into missingOnly and the settings,
 * the chosen period as the saved default outside mode 2, and in mode 2 the channel list cut to the
 * checked rows. Cancel leaves every output and setting as it was.
 */
#include "DialogTVGuidePeriod.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "Format.h"
#include "IniFileMediaManager.h"

namespace {
// Monday 1 .. Sunday 7.
int IsoDay(TDateTime d) { return (DayOfWeek(d) + 5) % 7 + 1; }
}  // namespace

void PeriodOfIndex(int index, TDateTime d, TDateTime& first, TDateTime& last) {
  d = DateOf(d);
  // Example: for a Wednesday IsoDay is 3, so monday is d - 2 and sunday is d + 4.
  const TDateTime monday = d - (IsoDay(d) - 1);
  const TDateTime sunday = monday + 6;
  first = d;
  switch (index) {
    // Index 0 is seven days from d, 1 is d alone, 2 is three days, and 3 runs from d to Sunday.
    // Index 4, or any larger index, gives the whole Monday-to-Sunday week, including days before
    // d.
    case 0: last = d + 6; break;
    case 1: last = d; break;
    case 2: last = d + 2; break;
    case 3: last = sunday; break;
    default:
      first = monday;
      last = sunday;
      break;
  }
}

std::string PeriodText(int index, TDateTime d) {
  TDateTime first = 0, last = 0;
  PeriodOfIndex(index, d, first, last);
  switch (index) {
    case 0: return Format("Daten von einer Woche ab dem %s herunterladen", {FormatDate(d)});
    case 1: return Format("Daten von einem Tag (%s) herunterladen", {FormatDate(d)});
    case 2: return Format("Daten von drei Tagen ab dem %s herunterladen", {FormatDate(d)});
    // Only entries 3 and 4 name computed days; the others show d itself.
    case 3: return Format("Daten bis Ende der Woche (%s) herunterladen", {FormatDate(last)});
    default: return Format("Daten der gesamten Woche (%s bis %s) herunterladen", {FormatDate(first), FormatDate(last)});
  }
}

bool AskProgrammePeriod(QWidget* owner, int mode, bool& missingOnly, TDateTime& first, TDateTime& last,
                        std::vector<std::string>& channels, const TTVGuideChannelData& data) {
  auto& ini = IniFileMediaManager();
  // The incoming first day only picks the date shown and the periods offered; on OK it is
  // overwritten.
  const TDateTime d = DateOf(first);
  QDialog dialog(owner);
  dialog.setObjectName("frmOrvanoTVGuideUpdateDates");
  dialog.setWindowTitle("TV Programmdaten Synchronisation");
  auto* layout = new QVBoxLayout(&dialog);
  std::string text;
  if (mode == 0)
    text = Format("Es wurden leider keine TV Programmdaten für %s gefunden.", {FormatDate(d)}) +
           "\nMöchten Sie die Daten jetzt aus dem Internet runterladen?";
  else if (mode == 1)
    text = "Möchten Sie die TV Programmdaten jetzt aktualisieren?";
  else
    text = "Die TV Programmdaten für die folgenden Sender fehlen.\nMöchten Sie die Daten jetzt aus dem Internet "
           "runterladen?";
  auto* label = new QLabel(QString::fromStdString(text), &dialog);
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);

  QListWidget* list = nullptr;
  if (mode == 2) {
    auto* all = new QCheckBox("Alle markieren", &dialog);
    all->setTristate(true);
    all->setCheckState(Qt::Checked);
    layout->addWidget(all);
    list = new QListWidget(&dialog);
    for (const std::string& id : channels) {
      auto* item = new QListWidgetItem(QString::fromStdString(data.ChannelDisplayName(id, false)), list);
      item->setData(Qt::UserRole, QString::fromStdString(id));
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Checked);
    }
    layout->addWidget(list);
    QObject::connect(all, &QCheckBox::clicked, list, [all, list] {
      // Assuming Qt's usual tristate click cycle, Unchecked goes to PartiallyChecked and then to
      // Checked. Folding the partial step into Checked makes a click either tick or clear every
      // row, so the partial state is set only by the list handler below.
      const Qt::CheckState s = all->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
      all->setCheckState(s);
      for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(s);
    });
    QObject::connect(list, &QListWidget::itemChanged, all, [all, list] {
      int checked = 0;
      for (int i = 0; i < list->count(); ++i) checked += list->item(i)->checkState() == Qt::Checked;
      // Example: 2 of 5 rows ticked shows PartiallyChecked, 5 of 5 shows Checked and 0 shows
      // Unchecked.
      all->setCheckState(checked == list->count() ? Qt::Checked : checked == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
    });
  }
  auto* period = new QComboBox(&dialog);
  period->setObjectName("cbPeriod");
  for (int i = 0; i <= 4; ++i) period->addItem(QString::fromStdString(PeriodText(i, d)));
  // Mode 2 always preselects the whole week; the other modes start at the last saved choice.
  period->setCurrentIndex(mode == 2 ? 4 : ini.TVGuide().DownloadBlock());
  layout->addWidget(period);
  QCheckBox* check = nullptr;
  if (mode != 1) {
    check = new QCheckBox(mode == 2 ? "Dieses Fenster nicht mehr anzeigen"
                                    : "Nur die fehlenden Programmdaten herunterladen",
                          &dialog);
    // In mode 2 the box means "don't show again" and starts cleared; otherwise it shows the saved
    // missing-only choice.
    check->setChecked(mode == 2 ? false : ini.TVGuide().DownloadMissingOnly());
    layout->addWidget(check);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText("OK");
  buttons->button(QDialogButtonBox::Cancel)->setText("Abbrechen");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;

  PeriodOfIndex(period->currentIndex(), d, first, last);
  if (check != nullptr) {
    missingOnly = check->isChecked();
    // In mode 2 the tick is stored inverted, as the show-confirmation setting.
    if (mode == 2)
      ini.MessageDialogs().SetShowConfirmDownloadDataForEmptyTvGuideChannels(!check->isChecked());
    else
      ini.TVGuide().SetDownloadMissingOnly(check->isChecked());
  }
  if (mode != 2) ini.TVGuide().SetDownloadBlock(period->currentIndex());
  // Only in mode 2 does the caller's channel list shrink to the rows still ticked, keeping their
  // list order.
  if (list != nullptr) {
    std::vector<std::string> kept;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->checkState() == Qt::Checked) kept.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
    channels = kept;
  }
  return true;
}
