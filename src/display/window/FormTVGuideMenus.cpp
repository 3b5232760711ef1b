// The guide window's main menu and its tool bar.
#include "display/window/FormTVGuide.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "core/StrUtils.h"
#include "display/views/DisplayImages.h"
#include "display/views/TVGuideMenus.h"
#include "display/window/FormTVGuideParts.h"
#include "display/window/TVGuideWindowRules.h"
#include "download/TVGuidePool.h"
#include "printing/FormOrvanoTVGuidePrint.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"

namespace tvguidewindow {

// The tool buttons' pictures, our own drawings on magenta; the disabled state
// shows the grey copy.
QImage ToolImage(TToolGlyph glyph) {
  // Fills the 16x16 image with magenta first and then paints each glyph over it with the dark ink,
  // the red accent or a brush of its own, so every pixel no case touches stays magenta.
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  QPainter p(&image);
  const QColor ink(23, 65, 95), accent(224, 35, 64);
  // A one-pixel pen for every outline. Only Search widens it to two pixels, for the handle.
  p.setPen(QPen(ink, 1));
  // There is no default case, so a glyph value outside the enum gives a plain magenta square.
  switch (glyph) {
    case TToolGlyph::Bar:
      p.fillRect(1, 2, 5, 12, ink);
      p.drawRect(1, 2, 13, 11);
      break;
    case TToolGlyph::Calendar:
      // The red header strip covers rows 2 to 4. The loop below lays a 3x2 grid of 2x2 dots at x =
      // 3, 7, 11 and y = 7, 11 under it.
      p.fillRect(1, 2, 14, 3, accent);
      p.drawRect(1, 2, 13, 12);
      for (int y = 7; y <= 11; y += 4)
        for (int x = 3; x <= 11; x += 4) p.fillRect(x, y, 2, 2, ink);
      break;
    case TToolGlyph::Reminder:
      // A yellow clock face. Both hands start at (7,6): one goes up to (7,3) and one goes right to
      // (10,7). The block below the face is its foot.
      p.setBrush(QColor(255, 214, 80));
      p.drawEllipse(2, 1, 11, 11);
      p.drawLine(7, 6, 7, 3);
      p.drawLine(7, 6, 10, 7);
      p.fillRect(6, 13, 4, 2, ink);
      break;
    case TToolGlyph::Search:
      // A white lens at the top left, then a two-pixel handle running diagonally from (9,9) to
      // (14,14).
      p.setBrush(Qt::white);
      p.drawEllipse(1, 1, 9, 9);
      p.setPen(QPen(ink, 2));
      p.drawLine(9, 9, 14, 14);
      break;
    case TToolGlyph::Standard:
      // Draws three columns, each 4 pixels wide, at x = 1, 6 and 11.
      for (int x = 1; x < 15; x += 5) p.drawRect(x, 2, 4, 12);
      break;
    case TToolGlyph::Navigator:
      // Draws four rows, each 14 pixels wide and 2 high, at y = 2, 6, 10 and 14.
      for (int y = 2; y < 15; y += 4) p.fillRect(1, y, 14, 2, ink);
      break;
  }
  return image;
}

// Draws the glyph once and uses that one drawing for both states: Normal gets it as is, and
// Disabled gets its grey copy. Qt picks the Disabled pixmap by itself whenever the button is
// disabled.
QIcon ToolIcon(TToolGlyph glyph) {
  const QImage image = ToolImage(glyph);
  QIcon icon;
  icon.addPixmap(TransparentPixmap(image), QIcon::Normal);
  icon.addPixmap(TransparentPixmap(GreyImage(image)), QIcon::Disabled);
  return icon;
}

}  // namespace tvguidewindow

using namespace tvguidewindow;

// Rebuilds at once. From then on resizeEvent rebuilds on every size change, because which form
// fits depends on the current width.
void TCaptionLabel::SetParts(const QString& caption, const QString& version) {
  caption_ = caption;
  version_ = version;
  Rebuild();
}

void TCaptionLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Rebuild();
}

// Measures the full line and compares it with the contentsRect width: the bold caption, five
// spaces in the label's font (matching the five &nbsp; below), and the version in a font 0.8 times
// the size. If it fits, both parts are shown. Otherwise only the caption is shown, elided to the
// room. Example: room 200, caption 150, spaces 20, version 40 gives 210 > 200. The version is
// dropped, and the 150-pixel caption then fits unshortened.
void TCaptionLabel::Rebuild() {
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics boldMetrics(bold);
  QFont small = font();
  // QFont::pointSizeF() is -1 when the font size was set in pixels. The max keeps the scaled size
  // at 1.0 or above instead of going negative.
  small.setPointSizeF(std::max(1.0, font().pointSizeF() * 0.8));
  const int room = contentsRect().width();
  const int whole = boldMetrics.horizontalAdvance(caption_) + 5 * fontMetrics().horizontalAdvance(' ') +
                    QFontMetrics(small).horizontalAdvance(version_);
  QString text;
  if (whole <= room)
    text = "<b>" + caption_.toHtmlEscaped() + "</b>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<font size=\"1\">" +
           version_.toHtmlEscaped() + "</font>";
  else
    text = "<b>" + boldMetrics.elidedText(caption_, Qt::ElideRight, room).toHtmlEscaped() + "</b>";
  // When a resize leaves the chosen text unchanged, the label is not set again.
  if (text != this->text()) setText(text);
}

// Builds the row above the guide inside ClientPanel(). The tool buttons, the link label, the
// caption and the shopping controls are kept in members so the rest of the window can reach them.
// Hook-backed controls are enabled or shown only when their hook is set.
QWidget* TfrmTVGuide::BuildTopBar() {
  auto* w = new QWidget(ClientPanel());
  auto* top = new QHBoxLayout(w);
  top->setContentsMargins(6, 2, 6, 2);
  btnShowInspectorBar = new QToolButton(w);
  btnShowInspectorBar->setObjectName("btnShowInspectorBar");
  btnShowInspectorBar->setText("Erweitert");
  btnShowInspectorBar->setCheckable(true);
  btnShowInspectorBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnShowInspectorBar->setIcon(ToolIcon(TToolGlyph::Bar));
  btnStandardOrNavigator = new QToolButton(w);
  btnStandardOrNavigator->setObjectName("btnStandardOrNavigator");
  btnStandardOrNavigator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnCalendar = new QToolButton(w);
  btnCalendar->setObjectName("btnCalendar");
  btnCalendar->setText("Kalender");
  btnCalendar->setToolTip("Kalender anzeigen");
  btnCalendar->setCheckable(true);
  btnCalendar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnCalendar->setIcon(ToolIcon(TToolGlyph::Calendar));
  // The button's check state drives SetCalendarVisible, the same method the View menu's calendar
  // item calls.
  connect(btnCalendar, &QToolButton::toggled, this, [this](bool on) { SetCalendarVisible(on); });
  btnReminders = new QToolButton(w);
  btnReminders->setObjectName("btnReminders");
  btnReminders->setText("Erinnerungen");
  btnReminders->setToolTip("Erinnerungen anzeigen...");
  btnReminders->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnReminders->setIcon(ToolIcon(TToolGlyph::Reminder));
  // The button is disabled without the hook. The click handler checks the hook again before
  // calling it.
  btnReminders->setEnabled(static_cast<bool>(FHooks.ShowReminders));
  connect(btnReminders, &QToolButton::clicked, this, [this] {
    if (FHooks.ShowReminders) FHooks.ShowReminders();
  });
  lblRecommend = new QLabel("<a href=\"#\">Ich will Leute einladen...</a>", w);
  lblRecommend->setObjectName("lblRecommend");
  lblRecommend->setTextFormat(Qt::RichText);
  lblRecommend->setToolTip("Quovix weiterempfehlen...");
  // The link shows only when the service configuration enables recommendations and the hook
  // exists. The "#" target is never opened: linkActivated only calls the hook.
  lblRecommend->setVisible(FHooks.RecommendationEnabled && static_cast<bool>(FHooks.RecommendProgram));
  connect(lblRecommend, &QLabel::linkActivated, this, [this] {
    if (FHooks.RecommendProgram) FHooks.RecommendProgram();
  });
  FCaption = new TCaptionLabel(w);
  FCaption->setObjectName("lblCaption");
  // A long caption is cut, so the window never grows wider than the screen.
  FCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // With the Ignored width policy the layout can squeeze the caption as far as this minimum of 60,
  // but no further.
  FCaption->setMinimumWidth(60);

  // "Preisvergleich:" with the search history.
  auto* shopLabel = new QLabel("Preisvergleich:", w);
  shopLabel->setTextFormat(Qt::PlainText);
  cmbShopping = new QComboBox(w);
  cmbShopping->setObjectName("cmbShopping");
  cmbShopping->setEditable(true);
  // NoInsert stops Enter from adding the text to the list itself. RunShoppingSearch rebuilds the
  // list in its own order.
  cmbShopping->setInsertPolicy(QComboBox::NoInsert);
  cmbShopping->setMinimumWidth(140);
  // The history is read only while the settings manager exists. Any exception leaves whatever was
  // added so far.
  if (IniFileMediaManagerExists()) {
    try {
      for (const std::string& entry : IniFileMediaManager().Shopping().MRUList()) cmbShopping->addItem(Q(entry));
    } catch (...) {
      // An unreadable history leaves the box empty.
    }
  }
  // Adding the first item to an editable combo makes it the current text. Clearing it here makes
  // the box start blank even when there is a history.
  cmbShopping->setCurrentText({});
  btnShopping = new QToolButton(w);
  btnShopping->setObjectName("btnShopping");
  btnShopping->setText("Suchen");
  btnShopping->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnShopping->setIcon(ToolIcon(TToolGlyph::Search));
  // Searching needs a shop hook and text that is not blank. This runs on every text change and
  // once at the end for the starting state.
  auto updateShop = [this] {
    btnShopping->setEnabled(FHooks.ShopSearch && !cmbShopping->currentText().trimmed().isEmpty());
  };
  connect(cmbShopping, &QComboBox::currentTextChanged, this, updateShop);
  // Enter in the edit field and a click on the button run the same search.
  connect(cmbShopping->lineEdit(), &QLineEdit::returnPressed, this, [this] { RunShoppingSearch(); });
  connect(btnShopping, &QToolButton::clicked, this, [this] { RunShoppingSearch(); });
  cmbShopping->setEnabled(static_cast<bool>(FHooks.ShopSearch));
  if (!FHooks.ShopSearch) cmbShopping->setToolTip("Für den Preisvergleich ist keine Adresse eingerichtet.");
  updateShop();

  top->addWidget(btnShowInspectorBar);
  top->addWidget(btnStandardOrNavigator);
  top->addWidget(btnCalendar);
  top->addWidget(btnReminders);
  top->addSpacing(8);
  top->addWidget(lblRecommend);
  top->addSpacing(8);
  // The caption is the only widget with a stretch factor, so it takes all the width left over.
  top->addWidget(FCaption, 1);
  top->addSpacing(8);
  top->addWidget(shopLabel);
  top->addWidget(cmbShopping);
  top->addWidget(btnShopping);
  return w;
}

// Adds an action to the menu and sets its shortcut only when a key is given. With an empty run the
// action stays visible but disabled. Otherwise the function is moved into the connection, which
// owns it from then on.
QAction* TfrmTVGuide::Item(QMenu* menu, const QString& caption, const QKeySequence& key, std::function<void()> run) {
  QAction* a = menu->addAction(caption);
  if (!key.isEmpty()) a->setShortcut(key);
  if (run)
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
  else
    a->setEnabled(false);  // its subsystem is not part of this program yet
  return a;
}

// Returns before BuildMenu has created the actions, or when there is no channel-data hook. "All"
// needs a guide that is not loading and is complete. "Group" needs a guide in which no channel of
// the selected category is still kChannelNotSettled. The category comes from the settings when
// they exist, otherwise from FCategory. If ChannelData() returns null, "group" stays true whenever
// a guide exists.
void TfrmTVGuide::UpdatePrintActions() {
  if (actPrintAll == nullptr || !FHooks.ChannelData) return;
  // A day still loading is not printed; the group waits only for its own channels.
  const bool all = FGuide != nullptr && !FGuide->Loading() && FGuide->IsComplete();
  bool group = FGuide != nullptr;
  const TTVGuideChannelData* channels = FHooks.ChannelData();
  if (group && channels != nullptr) {
    const int32_t category = Settings() != nullptr ? Settings()->SelectedChannelCategory() : FCategory;
    for (const std::string& id : ActiveCategoryChannelIDs(*channels, category))
      if (FGuide->ChannelState(id) == kChannelNotSettled) {
        group = false;
        break;
      }
  }
  // An action's enabled state is written only when it differs from the new value.
  if (actPrintAll->isEnabled() != all) actPrintAll->setEnabled(all);
  if (actPrintGroup->isEnabled() != group) actPrintGroup->setEnabled(group);
}

// The loading state may have changed since the menu last opened, so it is computed again here. The
// chosen action's enabled flag then decides whether printing goes ahead.
void TfrmTVGuide::Print(bool allChannels) {
  UpdatePrintActions();
  if (!(allChannels ? actPrintAll : actPrintGroup)->isEnabled()) return;
  const TTVGuideChannelData* channels = FHooks.ChannelData();
  if (channels == nullptr) return;
  TPrintDialogInputs inputs;
  // Without settings, CategoryID keeps the default value of TPrintDialogInputs.
  inputs.Days = FGuide != nullptr ? &FGuide->Days() : nullptr;
  // The group the channel tree last had selected.
  if (auto* s = Settings()) inputs.CategoryID = s->SelectedChannelCategory();
  inputs.Date = FDate;
  inputs.HomePage = FHooks.HomePage;
  if (allChannels)
    PrintAllChannels(this, *channels, inputs);
  else
    PrintChannelGroup(this, *channels, inputs);
}

// Builds the File, Search, View, WWW and Help menus. Each item gets either a call into a hook or
// an empty function, and Item disables the empty ones. The print, calendar, view and help-index
// actions are kept in members for later state updates.
void TfrmTVGuide::BuildMenu() {
  auto& h = FHooks;
  // Copies the hook as it is. An unset hook stays empty and so disables its item.
  auto hook = [](const std::function<void()>& f) { return f ? f : std::function<void()>(); };
  QMenu* file = FMenuBar->addMenu("&Datei");
  Item(file, "&Programmdaten aktualisieren...", {}, hook(h.UpdateProgrammeData));
  Item(file, "&Neue Sender hinzufügen...", {}, hook(h.EditChannels));
  // The user's own channel tree: the options dialog's channel page.
  Item(file, "&Senderauswahl bearbeiten...", {},
       h.ShowOptions ? std::function<void()>([this] { FHooks.ShowOptions(7); }) : std::function<void()>());
  Item(file, "&Lieblingssender verwalten...", {},
       h.ShowOptions ? std::function<void()>([this] { FHooks.ShowOptions(10); }) : std::function<void()>());
  QMenu* print = file->addMenu("&Drucken");
  const bool canPrint = static_cast<bool>(h.ChannelData);
  actPrintAll = Item(print, "&Alle Sender ausdrucken...", QKeySequence("Ctrl+Alt+P"),
                     canPrint ? std::function<void()>([this] { Print(true); }) : std::function<void()>());
  actPrintGroup = Item(print, "&Sender aus der markierten Sendergruppe drucken...", QKeySequence("Ctrl+P"),
                       canPrint ? std::function<void()>([this] { Print(false); }) : std::function<void()>());
  // The print items are refreshed each time File opens, and once now so their shortcuts start in
  // the right state.
  connect(file, &QMenu::aboutToShow, this, [this] { UpdatePrintActions(); });
  UpdatePrintActions();
  file->addSeparator();
  Item(file, "&Einstellungen...", {},
       h.ShowOptions ? std::function<void()>([this] { FHooks.ShowOptions(0); }) : std::function<void()>());
  // Shown when the service configuration offers it.
  Item(file, "&Quovix weiterempfehlen...", {}, hook(h.RecommendProgram))->setVisible(h.RecommendationEnabled);
  file->addSeparator();
  // Quit always has a handler. It closes the window through close().
  Item(file, "&Beenden", QKeySequence("Ctrl+B"), [this] { close(); });

  QMenu* search = FMenuBar->addMenu("&Suchen");
  Item(search, "&Erweiterte Suche...", QKeySequence("Ctrl+S"),
       h.ExtendedSearch ? std::function<void()>([this] {
         FHooks.ExtendedSearch(edtSearchTelecastingName->text().toStdString(), chkSearchDescription->isChecked());
       })
                        : std::function<void()>());
  search->addSeparator();
  // SetSearchMacros casts each submenu's index to TMacroRange. The order of these five captions
  // must therefore follow that enum: today, tomorrow, next 3 days, this week, next week.
  int macroMenu = 0;
  for (const char* c : {"&Heute durchsuchen nach...", "&Morgen durchsuchen nach...",
                        "&Die nächsten 3 Tage durchsuchen nach...", "D&iese Woche durchsuchen nach...",
                        "&Nächste Woche durchsuchen nach..."}) {
    FMacroMenus[macroMenu] = search->addMenu(c);
    FMacroMenus[macroMenu++]->setEnabled(false);  // enabled once search macros exist
  }
  search->addSeparator();
  Item(search, "&Shoppingsuche...", QKeySequence("Ctrl+Alt+S"), hook(h.ShowShopping));

  QMenu* view = FMenuBar->addMenu("&Ansicht");
  Item(view, "&Favoriten...", QKeySequence("Ctrl+F"), {});
  Item(view, "&Erinnerungen...", QKeySequence("Ctrl+E"), hook(h.ShowReminders));
  // The item follows the calendar's actual visibility, not its own check state. So it stays in
  // step when the tool button toggles the calendar.
  actCalendar = Item(view, "&Kalender anzeigen", QKeySequence("Ctrl+K"), [this] { SetCalendarVisible(!FCalendar->isVisible()); });
  actCalendar->setCheckable(true);
  view->addSeparator();
  actStandard = Item(view, "&Standard", {}, [this] { SwitchView(false); });
  actStandard->setCheckable(true);
  actNavigator = Item(view, "&Navigator", {}, [this] { SwitchView(true); });
  actNavigator->setCheckable(true);

  QMenu* www = FMenuBar->addMenu("&WWW");
  // Takes the links from the service configuration in order. Entries that TDatWWW counts as
  // separators become menu separators. A "&" in a caption is doubled so Qt shows it instead of
  // reading it as a mnemonic. Each item keeps its own copy of the address.
  for (const auto& [caption, address] : h.Links) {
    if (TDatWWW{caption, address}.IsSeparator()) {
      www->addSeparator();
      continue;
    }
    QString text = Q(caption);
    text.replace("&", "&&");
    Item(www, text, {}, h.OpenLink ? std::function<void()>([this, a = address] { FHooks.OpenLink(a); })
                                   : std::function<void()>());
  }
  // An empty link list, for example when the service configuration could not be read, disables the
  // whole WWW menu.
  www->setEnabled(!h.Links.empty());

  QMenu* help = FMenuBar->addMenu("&Hilfe");
  actHelpIndex = Item(help, "&Index...", {}, hook(h.ShowHelp));
  // Each time Help opens, HelpAvailable is asked again, so a help file added or removed later is
  // noticed. Without that hook the state Item set stays.
  if (h.HelpAvailable) connect(help, &QMenu::aboutToShow, this, [this] { actHelpIndex->setEnabled(FHooks.HelpAvailable()); });
  help->addSeparator();
  Item(help, "Quovix-&Forum", {},
       h.OpenServiceLink ? std::function<void()>([this] { FHooks.OpenServiceLink(true); }) : std::function<void()>());
  Item(help, "Quovix-&Homepage", {},
       h.OpenServiceLink ? std::function<void()>([this] { FHooks.OpenServiceLink(false); }) : std::function<void()>());
  Item(help, "&Auf Updates prüfen...", {}, hook(h.CheckForUpdates));
  help->addSeparator();
  Item(help, "&Lizenzvereinbarung", {}, h.OpenDocument ? std::function<void()>([this] { FHooks.OpenDocument(true); }) : std::function<void()>());
  Item(help, "&Datenschutz", {}, h.OpenDocument ? std::function<void()>([this] { FHooks.OpenDocument(false); }) : std::function<void()>());
  Item(help, "I&nfo/Impressum...", {}, hook(h.ShowInfo));
}

// Trims the text and does nothing when it is blank or there is no shop hook. ShoppingHistoryWith
// merges the text into the current entries, capped at kShoppingHistorySize. The combo is refilled
// with its signals blocked, so currentTextChanged does not fire for the empty and in-between
// states. The text is then put back and stored in the settings, ignoring write errors, and the
// search runs.
void TfrmTVGuide::RunShoppingSearch() {
  const std::string text = Trim(S(cmbShopping->currentText()));
  if (text.empty() || !FHooks.ShopSearch) return;
  std::vector<std::string> history;
  for (int i = 0; i < cmbShopping->count(); ++i) history.push_back(S(cmbShopping->itemText(i)));
  history = ShoppingHistoryWith(std::move(history), text, kShoppingHistorySize);
  {
    const QSignalBlocker b(cmbShopping);
    cmbShopping->clear();
    for (const std::string& entry : history) cmbShopping->addItem(Q(entry));
    cmbShopping->setCurrentText(Q(text));
  }
  if (IniFileMediaManagerExists()) {
    try {
      RememberShoppingText(IniFileMediaManager().Shopping(), text);
    } catch (...) {
      // The search still runs when the history cannot be stored.
    }
  }
  FHooks.ShopSearch(text, kShopModeShopping);
}

// Sorts its own copy of the macros by name with CompareText. Because the sort is stable, equal
// names keep the order given. The same list fills all five submenus. Each action captures its menu
// index to choose a date range. A submenu is enabled only when there are macros and a
// RunSearchMacro hook.
void TfrmTVGuide::SetSearchMacros(std::vector<std::pair<int32_t, std::string>> macros) {
  std::stable_sort(macros.begin(), macros.end(),
                   [](const auto& a, const auto& b) { return CompareText(a.second, b.second) < 0; });
  for (int m = 0; m < 5; ++m) {
    QMenu* menu = FMacroMenus[m];
    if (menu == nullptr) continue;
    menu->clear();
    for (const auto& [id, name] : macros) {
      QAction* a = menu->addAction(QString::fromStdString(name).replace('&', "&&"));
      // Each action carries 1000000 plus the macro id as its data.
      a->setData(1000000 + id);
      connect(a, &QAction::triggered, this, [this, id = id, m] {
        if (!FHooks.RunSearchMacro) return;
        // The date is taken when the item is clicked, not when the menu was built. Now comes from
        // the hook when set, so a clock can be substituted.
        const TDateTime today = FHooks.Now ? FHooks.Now() : Now();
        const auto [first, last] = MacroDateRange(static_cast<TMacroRange>(m), today);
        FHooks.RunSearchMacro(id, first, last);
      });
    }
    menu->setEnabled(!macros.empty() && static_cast<bool>(FHooks.RunSearchMacro));
  }
}
