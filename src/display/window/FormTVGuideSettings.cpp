// What the guide window keeps in the settings file: its rectangle, the side
// bar's state and the chosen view.
#include "display/window/FormTVGuide.h"

#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QToolButton>

#include <algorithm>

#include "display/sidebar/InspectorBar.h"
#include "display/window/FormTVGuideParts.h"
#include "display/window/TVGuideWindowRules.h"
#include "shell/settings/IniFileMediaManager.h"

using namespace tvguidewindow;

void TfrmTVGuide::RestoreState() {
  bool showBar = true, navigator = false;
  if (auto* s = Settings()) {
    showBar = s->ShowInspectorBar();
    navigator = s->ShowProgramNavigator();
    chkSearchDescription->setChecked(s->FilterTelecastingDescription());
    chkHideEmptyChannels->setChecked(s->FilterHideEmptyChannels());
  }
  RestoreSections();
  btnShowInspectorBar->setChecked(showBar);
  FInspector->setVisible(showBar);
  SwitchView(navigator);
  resize(1024, 700);
  RestoreGeometry();
}

void TfrmTVGuide::StoreWindowRect() {
  if (auto* s = Settings()) {
    const TWindowBounds b = ReadBounds();
    try {
      s->SetWindowRect(TIniRect{b.left, b.top, b.width, b.height});
    } catch (...) {
      // A settings file that cannot be written must not stop the shutdown.
    }
  }
}

void TfrmTVGuide::RestoreGeometry() {
  auto* s = Settings();
  if (s == nullptr) return;
  const TIniRect r = s->WindowRect();
  TWindowBounds b{r.Left, r.Top, r.Right, r.Bottom};
  // A rectangle stored on a larger screen is brought back onto this one.
  if (WindowRestoreKind(b) == TRestoreKind::Place && QGuiApplication::primaryScreen() != nullptr) {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    b.width = std::min(b.width, avail.width());
    b.height = std::min(b.height, avail.height());
    b.left = std::clamp(b.left, avail.left(), avail.right() + 1 - std::max(b.width, 1));
    b.top = std::clamp(b.top, avail.top(), avail.bottom() + 1 - std::max(b.height, 1));
  }
  RestoreBounds(b);
}

void TfrmTVGuide::StoreState() {
  auto* s = Settings();
  if (s == nullptr) return;
  try {
    s->SetShowInspectorBar(btnShowInspectorBar->isChecked());
    s->SetShowProgramNavigator(FNavigator);
    for (int i = 0; i < kSectionCount; ++i) StoreSectionState(static_cast<TSection>(i));
    s->SetFilterTelecastingDescription(chkSearchDescription->isChecked());
    s->SetFilterHideEmptyChannels(chkHideEmptyChannels->isChecked());
    const TWindowBounds b = ReadBounds();
    s->SetWindowRect(TIniRect{b.left, b.top, b.width, b.height});
  } catch (...) {
    // Closing goes on even when the settings file cannot be written.
  }
}
