/*
 * Builds the shopping search window and keeps its shop tabs, search box and button in step with
 * the callbacks it was given. Refresh pulls the offered shops and the history through the
 * callbacks, rebuilds one tab per shop and keeps the chosen shop when it is still offered.
 * RunSearch hands the trimmed text and the current tab's shop to the search callback and then
 * refills the history. The button, Return and the shop-switching keys all lead into these two
 * methods, and shops_ maps a tab index to its shop.
 */
#include "shopping/FormShopping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/StrUtils.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// A tab caption shows "&" as itself.
QString Caption(const std::string& s) { return Q(s).replace('&', "&&"); }
}  // namespace

TfrmShopping::TfrmShopping(TCallbacks callbacks, QWidget* parent)
    : TfrmOrvanoCustomBase(parent), callbacks_(std::move(callbacks)) {
  setObjectName("frmShopping");
  setWindowTitle("Shopping");
  SetBorderIcons(biSystemMenu | biMinimize);
  auto* layout = new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(8);

  auto* intro = new QLabel("Suchen Sie nach Preisen und Angeboten zu Sendungen, Filmen und Personen.", ClientPanel());
  intro->setTextFormat(Qt::PlainText);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  tabShops_ = new QTabBar(ClientPanel());
  tabShops_->setObjectName("tabShops");
  tabShops_->setExpanding(false);
  tabShops_->setDrawBase(true);
  layout->addWidget(tabShops_);
  lblNoShop_ = new QLabel(
      "Es ist kein Suchbereich verfügbar. Bitte wählen Sie in den Einstellungen (Seite \"Shopping\") einen "
      "Suchbereich aus.",
      ClientPanel());
  lblNoShop_->setTextFormat(Qt::PlainText);
  lblNoShop_->setWordWrap(true);
  layout->addWidget(lblNoShop_);

  auto* row = new QHBoxLayout();
  auto* label = new QLabel("Suchbegriff:", ClientPanel());
  label->setTextFormat(Qt::PlainText);
  cmbSearch_ = new QComboBox(ClientPanel());
  cmbSearch_->setObjectName("cmbSearch");
  cmbSearch_->setEditable(true);
  // NoInsert keeps Return from adding the typed text as an item, so the items come only from the
  // history callback in FillHistory.
  cmbSearch_->setInsertPolicy(QComboBox::NoInsert);
  cmbSearch_->setMinimumWidth(260);
  label->setBuddy(cmbSearch_);
  btnSearch_ = new QPushButton("Suchen", ClientPanel());
  btnSearch_->setObjectName("btnSearch");
  btnSearch_->setDefault(true);
  row->addWidget(label);
  row->addWidget(cmbSearch_, 1);
  row->addWidget(btnSearch_);
  layout->addLayout(row);

  // There is no browser inside the program: the box shows where results go.
  chkExternalBrowser_ = new QCheckBox("Suchergebnisse im externen Browserfenster darstellen", ClientPanel());
  chkExternalBrowser_->setObjectName("chkExternalBrowser");
  chkExternalBrowser_->setChecked(true);
  chkExternalBrowser_->setEnabled(false);
  chkExternalBrowser_->setToolTip("Die Suchergebnisse erscheinen immer in Ihrem Browser.");
  layout->addWidget(chkExternalBrowser_);

  // Any edit re-checks the button. FillHistory blocks the box's signals, so its callers call
  // UpdateButton themselves.
  connect(cmbSearch_, &QComboBox::currentTextChanged, this, [this] { UpdateButton(); });
  connect(cmbSearch_->lineEdit(), &QLineEdit::returnPressed, this, [this] { RunSearch(); });
  connect(btnSearch_, &QPushButton::clicked, this, [this] { RunSearch(); });
  // The next and the previous shop from the keyboard.
  for (const auto& [keys, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                   std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                   std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                   std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, step = step] {
      const int n = tabShops_->count();
      // Adding n before the modulo keeps the index from going negative when stepping back: with
      // three tabs, index 0 and step -1 give (0 - 1 + 3) % 3 = 2, the last tab.
      if (n > 0) tabShops_->setCurrentIndex((tabShops_->currentIndex() + step + n) % n);
    });
  }
  resize(480, 190);
  Refresh();
}

void TfrmShopping::Refresh() {
  const TShoppingShop* selected = nullptr;
  // The selected shop is copied out because shops_ is replaced below, and a pointer into the old
  // vector would not survive that.
  TShoppingShop keep{};
  if (tabShops_->currentIndex() >= 0 && static_cast<size_t>(tabShops_->currentIndex()) < shops_.size()) {
    keep = shops_[static_cast<size_t>(tabShops_->currentIndex())];
    selected = &keep;
  }
  shops_ = callbacks_.offeredShops ? callbacks_.offeredShops() : std::vector<TShoppingShop>{};
  {
    const QSignalBlocker block(tabShops_);
    while (tabShops_->count() > 0) tabShops_->removeTab(0);
    for (TShoppingShop shop : shops_) tabShops_->addTab(Caption(ShopCaption(shop)));
  }
  tabShops_->setVisible(!shops_.empty());
  lblNoShop_->setVisible(shops_.empty());
  // The earlier choice is restored only when that shop is still offered. Otherwise the tab bar
  // keeps its own choice.
  if (selected) SelectShop(*selected);
  FillHistory(cmbSearch_->currentText());
  UpdateButton();
}

void TfrmShopping::SelectShop(TShoppingShop shop) {
  for (size_t i = 0; i < shops_.size(); ++i)
    if (shops_[i] == shop) tabShops_->setCurrentIndex(static_cast<int>(i));
}

void TfrmShopping::FillHistory(const QString& current) {
  // clear() also wipes the edit text, which is why the caller's text is put back at the end. The
  // blocker keeps these steps from reaching UpdateButton.
  const QSignalBlocker block(cmbSearch_);
  cmbSearch_->clear();
  if (callbacks_.history)
    for (const std::string& entry : callbacks_.history()) cmbSearch_->addItem(Q(entry));
  // No entry chosen: Down then picks the newest.
  cmbSearch_->setCurrentIndex(-1);
  cmbSearch_->setEditText(current);
}

void TfrmShopping::UpdateButton() {
  // Both an offered shop and non-blank text are needed. With no shop offered, the button stays off
  // whatever is typed.
  btnSearch_->setEnabled(!shops_.empty() && !cmbSearch_->currentText().trimmed().isEmpty());
}

void TfrmShopping::RunSearch() {
  const std::string text = Trim(cmbSearch_->currentText().toStdString());
  const int tab = tabShops_->currentIndex();
  // This checks the same conditions as the button, since Return and direct calls reach here
  // without it.
  if (text.empty() || tab < 0 || static_cast<size_t>(tab) >= shops_.size() || !callbacks_.search) return;
  callbacks_.search(text, shops_[static_cast<size_t>(tab)]);
  // The box then shows the trimmed text, with the list as the history callback reports it after
  // the search.
  FillHistory(Q(text));
  UpdateButton();
}

void TfrmShopping::keyPressEvent(QKeyEvent* event) {
  // Escape only hides the window, so the window keeps its state for the next showing.
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  // The search box answers Return itself (and passes the key on).
  const bool inBox = focusWidget() == cmbSearch_ || focusWidget() == cmbSearch_->lineEdit();
  // Return elsewhere in the window also searches. In the box, returnPressed has already run the
  // search, and searching here as well would run it twice.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !inBox) {
    RunSearch();
    return;
  }
  TfrmOrvanoCustomBase::keyPressEvent(event);
}
