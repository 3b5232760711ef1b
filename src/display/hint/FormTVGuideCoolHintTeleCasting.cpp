/*
 * Shows a borderless, non-activating tooltip window with a telecast's details, a row of image
 * buttons in its header and an optional picture. ShowAt copies the telecast, lays out the text
 * blocks and sizes the window, places the buttons, then moves the window so the text starts at the
 * given point within the screen. The picture is requested last through TAutoDownloadImageList.
 * When it arrives, ImageArrived checks that it still belongs to the shown telecast, and
 * ShowPicture widens the window to the left for it. TQtPictureDecoder turns downloaded bytes into
 * pictures, and TImageExAsButton draws one of four pixmaps for each button state.
 */
#include "display/hint/FormTVGuideCoolHintTeleCasting.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "core/StrUtils.h"
#include "display/views/DisplayFonts.h"

namespace {

// The explicit length keeps any embedded zero bytes in the string.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Our own drawings of the nine buttons: a glyph on a small plate, in four states.
std::vector<QPixmap> ButtonImages(const QString& glyph, int width) {
  // The four states are indexed as TImageExAsButton uses them: 0 normal, 1 disabled, 2 pressed, 3
  // hovered. Pressed and hovered get a dark border, and pressed text sits one pixel lower.
  std::vector<QPixmap> out;
  const QColor plates[4] = {QColor(236, 236, 236), QColor(236, 236, 236), QColor(180, 195, 215),
                            QColor(212, 220, 230)};
  const QColor inks[4] = {QColor(23, 65, 95), QColor(172, 169, 153), QColor(23, 65, 95), QColor(23, 65, 95)};
  for (int s = 0; s < 4; ++s) {
    QPixmap p(width, 18);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(s == 3 || s == 2 ? QColor(23, 65, 95) : QColor(200, 200, 204));
    g.setBrush(plates[s]);
    g.drawRoundedRect(QRectF(0.5, 0.5, width - 1, 17), 3, 3);
    QFont f = DisplayFont(TDisplayFont::EntryNormal);
    f.setBold(true);
    f.setPixelSize(10);
    g.setFont(f);
    g.setPen(inks[s]);
    g.drawText(QRect(0, s == 2 ? 1 : 0, width, 18), Qt::AlignCenter, glyph);
    out.push_back(p);
  }
  return out;
}

}  // namespace

std::unique_ptr<IPicture> TQtPictureDecoder::Decode(const std::string& data, const std::string& address) {
  // The format comes only from the lowercase ending of the address, so "x.JPEG" decodes as jpeg
  // and any other ending returns null without reading the data.
  const std::string lower = AsciiLowerCase(address);
  auto ends = [&](const char* e) {
    const size_t n = std::char_traits<char>::length(e);
    return lower.size() >= n && lower.compare(lower.size() - n, n, e) == 0;
  };
  QByteArray format;
  if (ends(".bmp"))
    format = "bmp";
  else if (ends(".gif"))
    format = "gif";
  else if (ends(".jpg") || ends(".jpeg"))
    format = "jpeg";
  else
    return nullptr;
  QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The reader uses only the chosen format and never probes the bytes.
  reader.setDecideFormatFromContent(false);
  // size() reads just the header, so the dimensions are known before any pixel data is decoded.
  const QSize size = reader.size();
  // Checked before decoding: a small file must not unpack into a huge picture.
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide ||
      size.height() > kMaxSide)
    return nullptr;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return nullptr;
  return std::make_unique<TQtPicture>(std::move(image));
}

// --- image buttons --------------------------------------------------------

TImageExAsButton::TImageExAsButton(std::vector<QPixmap> states, QWidget* parent)
    : QWidget(parent), FStates(std::move(states)) {
  // FStates must hold at least the four state pixmaps; the button's fixed size is that of the
  // first.
  setFixedSize(FStates[0].size());
}

void TImageExAsButton::SetEnabled(bool enabled) {
  FEnabled = enabled;
  FShown = enabled ? 0 : 1;
  update();
}

void TImageExAsButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, FStates[static_cast<size_t>(FShown)]);
}

void TImageExAsButton::enterEvent(QEnterEvent*) {
  // A disabled button ignores hovering but still repaints.
  if (FEnabled) FShown = 3;
  update();
}

void TImageExAsButton::leaveEvent(QEvent*) {
  FShown = FEnabled ? 0 : 1;
  update();
}

void TImageExAsButton::mousePressEvent(QMouseEvent*) {
  // The pressed look shows even on a disabled button; the release sets it back.
  FShown = 2;
  update();
}

void TImageExAsButton::mouseReleaseEvent(QMouseEvent* e) {
  FShown = FEnabled ? 0 : 1;
  update();
  // The click fires only when the button is enabled and the release happens inside it, so dragging
  // off cancels the click.
  if (FEnabled && rect().contains(e->position().toPoint()) && OnClick) OnClick();
}

// --- the hint -------------------------------------------------------------

TfrmTVGuideCoolHintTeleCasting::TfrmTVGuideCoolHintTeleCasting(IPictureFetcher& fetcher, std::string cacheFolder,
                                                               int maxFileCount, bool imagesEnabled,
                                                               std::string imageBaseAddress, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), FImageBase(ImageBaseAddress(std::move(imageBaseAddress))) {
  setObjectName("frmTVGuideCoolHintTeleCasting");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMouseTracking(true);
  setAutoFillBackground(false);
  Now = &::Now;
  // The image list may write to its cache only when maxFileCount is positive; the count itself is
  // not passed on.
  const bool write = maxFileCount > 0;
  FImages = std::make_unique<TAutoDownloadImageList>(
      fetcher, FDecoder, [this](TAutoDownloadImageList&, TAutoDownloadImage& image) { ImageArrived(image); },
      std::move(cacheFolder), write);
  FImages->SetEnabled(imagesEnabled);
  // The glyph order must match the button index enumeration, since index i also picks
  // FGeometry[i].
  const char* glyphs[kHintButtonCount] = {"@", "!", "+", "R", "W", "?", "eBay", "a", "\u20AC"};
  for (int i = 0; i < kHintButtonCount; ++i) {
    FButtons[i] = new TImageExAsButton(ButtonImages(QString::fromUtf8(glyphs[i]), FGeometry[i].Width), this);
    FButtons[i]->setVisible(FGeometry[i].Visible);
  }
  // The actions run after the click's own handling (from the event loop, not
  // inside the button's mouse handler): a dialog they open starts afresh.
  auto wire = [this](THintButtonIndex i, std::function<void(const TTeleCasting&)>* action) {
    FButtons[i]->OnClick = [this, action] {
      if (*action && FTeleCasting) {
        std::shared_ptr<TTeleCasting> copy = FTeleCasting->Clone();
        hide();
        QTimer::singleShot(0, this, [action, copy] {
          if (*action) (*action)(*copy);
        });
      }
    };
  };
  wire(hbRecommend, &OnRecommend);
  wire(hbFavourite, &OnFavourite);
  wire(hbResearch, &OnResearch);
  wire(hbEbay, &OnEbay);
  wire(hbAmazon, &OnAmazon);
  wire(hbShopping, &OnShopping);
  FButtons[hbReminder]->OnClick = [this] {
    if (OnReminder && FTeleCasting) {
      std::shared_ptr<TTeleCasting> copy = FTeleCasting->Clone();
      const TDateTime day = FDay;
      hide();
      // The day is captured at click time for the same reason as the telecast copy.
      QTimer::singleShot(0, this, [this, copy, day] {
        if (OnReminder) OnReminder(*copy, day);
      });
    }
  };
  FButtons[hbResearch]->setToolTip("In Filmdatenbanken suchen...");
  FButtons[hbEbay]->setToolTip("Bei eBay suchen nach...");
  FButtons[hbAmazon]->setToolTip("Bei Amazon suchen nach...");
  FButtons[hbShopping]->setToolTip("Shoppingsuche nach...");
  FButtons[hbFavourite]->setToolTip("Als Favorit speichern...");
  // The hint never takes the focus, so its window is never the active one.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  resize(388, 200);
  LayoutTextArea(0);
}

TfrmTVGuideCoolHintTeleCasting::~TfrmTVGuideCoolHintTeleCasting() = default;

// The minimum is clamped to 1..width()-1, e.g. 1..387 for the 388 wide window; call it before
// SetMaxTextWidth, which keeps the maximum above it.
void TfrmTVGuideCoolHintTeleCasting::SetMinTextWidth(int w) { FMinTextWidth = std::clamp(w, 1, width() - 1); }
void TfrmTVGuideCoolHintTeleCasting::SetMaxTextWidth(int w) { FMaxTextWidth = std::max(w, FMinTextWidth + 1); }

QFont TfrmTVGuideCoolHintTeleCasting::HintFont(bool bold, bool italic) const {
  QFont f = DisplayFont(TDisplayFont::EntryNormal);
  f.setPixelSize(FFontPixels);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

void TfrmTVGuideCoolHintTeleCasting::SetImagesEnabled(bool on) { FImages->SetEnabled(on); }

void TfrmTVGuideCoolHintTeleCasting::ShowAt(const TTeleCasting& telecast, TDateTime day, QPoint at) {
  FTeleCasting = telecast.Clone();
  FDay = day;
  FillTeleCasting();
  PlaceButtons();
  // The window is placed so the text area's top-left lands on at: with the text area at (10, 30)
  // and at (500, 400), the window starts at (490, 370).
  QRect r(at.x() - FTextArea.left(), at.y() - FTextArea.top(), width(), height());
  QScreen* screen = QGuiApplication::screenAt(at);
  // The screen under the point is used, then the primary screen; with neither, the position is
  // left unadjusted.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect a = screen->availableGeometry();
    const THintRect k = KeepHintInside({r.left(), r.top(), r.width(), r.height()}, {a.left(), a.top(), a.width(), a.height()});
    r = QRect(k.Left, k.Top, k.Width, k.Height);
  }
  setGeometry(r);
  show();
  raise();
  update();
}

void TfrmTVGuideCoolHintTeleCasting::FillTeleCasting() {
  const TTeleCasting& t = *FTeleCasting;
  FPicture = QImage();
  FPictureArea = QRect();
  const QFontMetrics bold(HintFont(true, false));
  const int titleWidth =
      bold.boundingRect(QRect(0, 0, FMinTextWidth, 10000), Qt::TextWordWrap, Q(t.Titel())).width();
  // The title is measured bold at the minimum width to choose the window width.
  resize(HintWindowWidth(t, FMinTextWidth, FMaxTextWidth, titleWidth, FGeometry), height());
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The screen height bounds the text area here, so blocks are clipped only at that height;
  // ComputeHeight then shrinks the window to the content.
  LayoutTextArea(screen != nullptr ? screen->availableGeometry().height() : 2000);

  FBlocks.clear();
  int y = 0;
  struct TPart {
    std::string text;
    bool bold, italic, minWidth;
  } parts[] = {{t.Titel(), true, false, true},       {t.SubtitleWithEpisode(), false, false, false},
               {t.TimeRangeText(), false, true, false}, {t.Char(), false, false, false},
               {t.Ut2(), false, false, false},         {t.CastText(), false, false, false},
               {t.ArchivText(), false, false, false},  {t.Hinweis(), false, false, false}};
  bool first = true;
  for (const TPart& p : parts) {
    const bool title = first;
    first = false;
    // Empty parts are skipped, but only the first entry, the title, can set FTitleRect.
    if (Trim(p.text).empty()) continue;
    const QFontMetrics fm(HintFont(p.bold, p.italic));
    const int w = p.minWidth ? FMinTextWidth : FTextArea.width();
    QRect r = fm.boundingRect(QRect(0, y, w, 100000), Qt::TextWordWrap, Q(p.text));
    // Each block's height is cut to the room left in the text area, never below zero.
    r = QRect(0, y, w, std::min(r.height(), std::max(0, FTextArea.height() - y)));
    if (title) FTitleRect = QRect(0, y, r.width(), r.height());
    FBlocks.push_back({Q(p.text), p.bold, p.italic, r});
    // QRect::bottom is top plus height minus one, so the next block starts 3 pixels below: a block
    // at y 0 with height 15 puts the next at 18.
    y = r.bottom() + 1 + 3;
  }
  ComputeHeight(y);
  UpdateButtons();
  // The picture last: a cached one arrives at once and must find the text laid out.
  FRequested.clear();
  if (!Trim(t.Bild()).empty()) {
    FRequested = FImageBase + t.Bild();
    FImages->RequestImage(FRequested);
  }
}

void TfrmTVGuideCoolHintTeleCasting::LayoutTextArea(int h) {
  // A zero height means the current window height less both vertical margins.
  if (h == 0) h = height() - 2 * kHintMarginY;
  // With a picture shown the text starts to the right of it, after two more horizontal margins.
  const int left = !FPicture.isNull() ? FPictureArea.left() + FPictureArea.width() + 2 * kHintMarginX : kHintMarginX;
  FTextArea = QRect(left, kHintHeaderHeight + kHintMarginY, width() - left - kHintMarginX, h - kHintHeaderHeight);
}

void TfrmTVGuideCoolHintTeleCasting::ComputeHeight(int y) {
  // y still holds the 3 pixel gap after the last block, so it is subtracted. The content is at
  // least as tall as the picture and as an 18 pixel button row plus a margin.
  int content = std::max(y + 2 * kHintMarginY - 3, FPictureArea.height() + 2 * kHintMarginY);
  content = std::max(content, 18 + kHintMarginY);
  resize(width(), content + kHintHeaderHeight);
  LayoutTextArea(0);
}

void TfrmTVGuideCoolHintTeleCasting::PlaceButtons() {
  // PlaceHintButtons computes each button's left from the text start and window width; all buttons
  // sit at the top, in the header.
  PlaceHintButtons(FGeometry, FTextArea.left(), width());
  for (int i = 0; i < kHintButtonCount; ++i) FButtons[i]->move(FGeometry[i].Left, 0);
}

void TfrmTVGuideCoolHintTeleCasting::UpdateButtons() {
  const TDateTime now = Now();
  const TTeleCasting& t = *FTeleCasting;
  // Reminder and recommend depend on the current time against the telecast's start and end and on
  // a handler being set; the other buttons depend only on their handler.
  const THintButtonState reminder = ReminderButtonState(now, t.Zeit(), t.EndZeit());
  FButtons[hbReminder]->SetEnabled(reminder.Enabled && static_cast<bool>(OnReminder));
  // The hint text is HTML-escaped so it shows literally in the tooltip.
  FButtons[hbReminder]->setToolTip(Q(reminder.Hint).toHtmlEscaped());
  const THintButtonState recommend = RecommendButtonState(now, t.Zeit(), t.EndZeit());
  FButtons[hbRecommend]->SetEnabled(recommend.Enabled && static_cast<bool>(OnRecommend));
  FButtons[hbRecommend]->setToolTip(Q(recommend.Hint).toHtmlEscaped());
  FButtons[hbFavourite]->SetEnabled(static_cast<bool>(OnFavourite));
  FButtons[hbResearch]->SetEnabled(static_cast<bool>(OnResearch));
  FButtons[hbEbay]->SetEnabled(static_cast<bool>(OnEbay));
  FButtons[hbAmazon]->SetEnabled(static_cast<bool>(OnAmazon));
  FButtons[hbShopping]->SetEnabled(static_cast<bool>(OnShopping));
}

void TfrmTVGuideCoolHintTeleCasting::ImageArrived(TAutoDownloadImage& image) {
  // Arrivals that are not loaded, that belong to an earlier address, or that come while no
  // telecast is set are ignored.
  if (image.State() != TImageState::Loaded || FTeleCasting == nullptr || image.Address() != FRequested) return;
  const auto* picture = dynamic_cast<const TQtPicture*>(image.Picture());
  // Only pictures from TQtPictureDecoder are shown, and only the first one for this fill, since
  // FillTeleCasting clears FPicture.
  if (picture != nullptr && FPicture.isNull()) ShowPicture(picture->Image());
}

void TfrmTVGuideCoolHintTeleCasting::ShowPicture(const QImage& picture) {
  FPicture = picture;
  // The window grows by the picture width plus two margins.
  const int w = picture.width() + 2 * kHintMarginX;
  QRect g = geometry();
  g.setLeft(g.left() - w);  // the window grows to the left; the text stays where it was
  // The area is the picture's height less the header height, and paintEvent draws only that much
  // of the image from its top.
  FPictureArea = QRect(kHintMarginX, kHintHeaderHeight + kHintMarginY, picture.width(),
                       std::max(0, picture.height() - kHintHeaderHeight));
  const int minHeight = FPictureArea.height() + 2 * kHintMarginY + kHintHeaderHeight;
  if (g.height() < minHeight) g.setHeight(minHeight);
  if (isVisible()) {
    if (const QScreen* s = screen()) {
      const QRect a = s->availableGeometry();
      const THintRect k = KeepHintInside({g.left(), g.top(), g.width(), g.height()}, {a.left(), a.top(), a.width(), a.height()});
      g = QRect(k.Left, k.Top, k.Width, k.Height);
    }
    setGeometry(g);
  } else {
    resize(g.size());
  }
  LayoutTextArea(0);
  PlaceButtons();
  update();
}

void TfrmTVGuideCoolHintTeleCasting::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  QLinearGradient header(0, 0, 0, kHintHeaderHeight);
  header.setColorAt(0, QColor(236, 236, 240));
  header.setColorAt(1, QColor(200, 204, 214));
  p.fillRect(QRect(0, 0, width(), kHintHeaderHeight), header);
  p.setPen(QColor(111, 112, 116));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // The text and its blocks are drawn in text-area coordinates and clipped to that area.
  if (!FPicture.isNull()) p.drawImage(FPictureArea.topLeft(), FPicture, QRect(QPoint(0, 0), FPictureArea.size()));
  p.save();
  p.translate(FTextArea.topLeft());
  p.setClipRect(QRect(QPoint(0, 0), FTextArea.size()));
  p.setPen(Qt::black);
  bool first = true;
  for (const TBlock& b : FBlocks) {
    QFont f = HintFont(b.Bold, b.Italic);
    // Only the first block is underlined, and only while the mouse is over the title.
    f.setUnderline(first && FTitleHot);
    first = false;
    p.setFont(f);
    p.drawText(b.Rect, Qt::TextWordWrap, b.Text);
  }
  p.restore();
}

void TfrmTVGuideCoolHintTeleCasting::mouseMoveEvent(QMouseEvent* e) {
  // FTitleRect is in text-area coordinates, so the position is shifted before testing.
  const QPoint inText = e->position().toPoint() - FTextArea.topLeft();
  const bool hot = FTitleRect.contains(inText);
  // The cursor changes and the window repaints only when the hover state changes.
  if (hot != FTitleHot) {
    FTitleHot = hot;
    setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
}

void TfrmTVGuideCoolHintTeleCasting::mousePressEvent(QMouseEvent* e) {
  const QPoint inText = e->position().toPoint() - FTextArea.topLeft();
  // A press on the title passes a copy of the telecast and the global position to
  // OnTitleMouseDown.
  if (OnTitleMouseDown && FTeleCasting && FTitleRect.contains(inText)) {
    const auto copy = FTeleCasting->Clone();
    OnTitleMouseDown(*copy, e->globalPosition().toPoint());
  }
}

// The hint hides as soon as the mouse leaves it.
void TfrmTVGuideCoolHintTeleCasting::leaveEvent(QEvent*) { hide(); }

void TfrmTVGuideCoolHintTeleCasting::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) hide();
}
