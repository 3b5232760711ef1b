/*
 * Lists every settings-file key once, as rows of an X-macro grouped by section, and expands them
 * into the TIniKey enum and the declaration of a table describing each key. QUOVIX_INI_KEYS joins
 * the nine section lists in one fixed order, and the enum here and the table defined in the
 * settings code are both expanded from that list, so a key's enum value is its row's index in the
 * table. The type column decides where a default is kept: Text, FolderText and Path keep it as
 * text, while Integer, Colour and Boolean keep it as a number. Adding a row shifts the enum value
 * of every later row.
 */
#pragma once
// Every key of the settings file, one row each:
//   X(section, key, type, default, minimum, maximum, RW = written by the program | RO = read only)
// The getter falls back to the default outside minimum..maximum (integers only).
// The section classes and the key table are generated from these rows.
#include <climits>
#include <cstdint>

// Used as the minimum of a row to accept any negative value an int32_t can hold. A row bounded by
// kIniMin..kIniMax keeps every number that parses; SelectedChannelCategory, for example, keeps
// both its default -999999999 and any stored value.
inline constexpr int32_t kIniMin = INT32_MIN;
// Upper bound meaning no limit. Rows such as Proxy Port use 0..kIniMax, so only a negative stored
// number falls back to the default.
inline constexpr int32_t kIniMax = INT32_MAX;
// A colour whose high byte is 0xFF names a system colour by the index in its low
// byte; the window code resolves it. 17 is the grey text colour.
inline constexpr int32_t clSysGrayText = static_cast<int32_t>(0xFF000011u);

// clang-format off
#define QUOVIX_INI_KEYS_Global(X) \
  X(Global, ShowWindowsInTaskbar,                 Boolean, true,               0, 0, RO) \
  X(Global, ActiveBrowser,                        Text,    "",                 0, 0, RW) \
  X(Global, UseOwnBrowser,                        Boolean, false,              0, 0, RW) \
  X(Global, HelpFileName,                         Path,    "quovix_hilfe.chm", 0, 0, RO) \
  X(Global, IsFirstStart,                         Boolean, true,               0, 0, RW) \
  X(Global, SyncInternetTimeInterval,             Integer, 0,                  0, kIniMax, RW) \
  X(Global, SyncInternetOnStartApplication,       Boolean, false,              0, 0, RW) \
  X(Global, SyncInternetTimeWithSystemDiff,       Integer, 0,                  0, kIniMax, RW) \
  X(Global, SyncWithSystemTimeOnStartApplication, Boolean, false,              0, 0, RW) \
  X(Global, TimeServerHost1,                      Text,    "de.pool.ntp.org",  0, 0, RO) \
  X(Global, TimeServerHost2,                      Text,    "pool.ntp.org",     0, 0, RO)

// Both keys default to the empty text, so when set through SetText an empty value removes the key
// instead of writing it.
#define QUOVIX_INI_KEYS_User(X) \
  X(User, OwnEmailAddress,    Text, "", 0, 0, RW) \
  X(User, OwnEmailSenderName, Text, "", 0, 0, RW)

// Port accepts 0 up to kIniMax. ProxyDat is RO, so its table row gets written false.
#define QUOVIX_INI_KEYS_Proxy(X) \
  X(Proxy, NeedsAuthentication, Boolean, false,       0, 0, RW) \
  X(Proxy, Port,                Integer, 0,           0, kIniMax, RW) \
  X(Proxy, ProxyDat,            Text,    "proxy.dat", 0, 0, RO) \
  X(Proxy, Server,              Text,    "",          0, 0, RW) \
  X(Proxy, UsesProxy,           Boolean, false,       0, 0, RW)

// StartupTimeoffsetInMinutes is bounded to 0..60, so a stored 75 is read back as the default 2.
// IntervalInHours refuses only negative numbers.
#define QUOVIX_INI_KEYS_AutoUpdate(X) \
  X(AutoUpdate, CheckAtStartup,             Boolean, true, 0, 0, RW) \
  X(AutoUpdate, IntervalInHours,            Integer, 48,   0, kIniMax, RW) \
  X(AutoUpdate, StartupTimeoffsetInMinutes, Integer, 2,    0, 60, RW)

// Every row here is a Boolean defaulting to true. The 0, 0 bounds of Boolean rows are never
// consulted, because GetBool reads through ReadBool, which checks no range.
#define QUOVIX_INI_KEYS_MessageDialogs(X) \
  X(MessageDialogs, ShowCheckForInternetConnectionShopping,         Boolean, true, 0, 0, RW) \
  X(MessageDialogs, ShowCheckForJavaScriptShopping,                 Boolean, true, 0, 0, RW) \
  X(MessageDialogs, ShowConfirmAppClose,                            Boolean, true, 0, 0, RW) \
  X(MessageDialogs, ShowConfirmDeleteEmptyTvGuideChannels,          Boolean, true, 0, 0, RW) \
  X(MessageDialogs, ShowConfirmDownloadDataForEmptyTvGuideChannels, Boolean, true, 0, 0, RW) \
  X(MessageDialogs, ShowConfirmDownloadAllTVGuideChannels,          Boolean, true, 0, 0, RW) \
  X(MessageDialogs, ShowNotifySuccessExportToOutlook,               Boolean, true, 0, 0, RW) \
  X(MessageDialogs, ShowConfirmCancelTVGuideSearchOnClose,          Boolean, true, 0, 0, RW)

// A single RO Text row. Its default goes to defaultText, and defaultNumber is 0.
#define QUOVIX_INI_KEYS_TarnobyDotNET(X) \
  X(TarnobyDotNET, TarnobyDotNetDat, Text, "tndn.dat", 0, 0, RO)

// How accepts only 0..2. MaxResultsPerPage has a minimum equal to its default, so a stored 5 reads
// back as 10 through GetInteger.
#define QUOVIX_INI_KEYS_Shopping(X) \
  X(Shopping, How,                   Integer, 0,     0, 2, RW) \
  X(Shopping, MaxLengthMRU,          Integer, 10,    0, 100, RW) \
  X(Shopping, MaxResultsPerPage,     Integer, 10,    10, 1000, RW) \
  X(Shopping, ShowAmazonTab,         Boolean, true,  0, 0, RW) \
  X(Shopping, ShowEbayTab,           Boolean, true,  0, 0, RW) \
  X(Shopping, ShowVelmiTab,          Boolean, true,  0, 0, RW) \
  X(Shopping, ShowShoppingDotComTab, Boolean, true,  0, 0, RW) \
  X(Shopping, UseExternalBrowser,    Boolean, false, 0, 0, RW)

// Path rows hold relative defaults with backslashes, such as ".\\tvdata"; GetPath turns the
// backslashes into slashes, drops leading "./" and prefixes the program folder. Colour rows carry
// the full int32 bounds. DownloadManagerTimeout's minimum of 500 makes a stored 200 read back as
// 15000 through GetInteger. ChannelList is typed List, yet TIniFileSectionTVGuide reads and writes
// it with ChannelDelimiter rather than the ';' of ReadList.
#define QUOVIX_INI_KEYS_TVGuide(X) \
  X(TVGuide, ChannelDataFileName,                      Path,    "data\\tvchannels.dat",      0, 0, RO) \
  X(TVGuide, ChannelDataPacked,                        Boolean, false,                       0, 0, RO) \
  X(TVGuide, ChannelDelimiter,                         Text,    ";",                         0, 0, RO) \
  X(TVGuide, ChannelList,                              List,    "",                          0, 0, RW) \
  X(TVGuide, Directory,                                Path,    ".\\tvdata",                 0, 0, RO) \
  X(TVGuide, FileExtension,                            Text,    ".dat",                      0, 0, RO) \
  X(TVGuide, ImageCacheDirectory,                      Path,    ".\\tvdata\\ImageCache",     0, 0, RO) \
  X(TVGuide, ImageCacheMaxFileCount,                   Integer, 100,                         kIniMin, kIniMax, RO) \
  X(TVGuide, ImageCacheMaxFileSizeInKB,                Integer, 1000,                        kIniMin, kIniMax, RO) \
  X(TVGuide, ShowImagesInHint,                         Boolean, true,                        0, 0, RW) \
  X(TVGuide, ShowInspectorBar,                         Boolean, true,                        0, 0, RW) \
  X(TVGuide, ShowProgramNavigator,                     Boolean, false,                       0, 0, RW) \
  X(TVGuide, OpenInspectorBarCategories,               Boolean, false,                       0, 0, RW) \
  X(TVGuide, OpenInspectorBarChannels,                 Boolean, true,                        0, 0, RW) \
  X(TVGuide, OpenInspectorBarSearch,                   Boolean, true,                        0, 0, RW) \
  X(TVGuide, OpenInspectorBarTimeBlocks,               Boolean, false,                       0, 0, RW) \
  X(TVGuide, FilterHideEmptyChannels,                  Boolean, true,                        0, 0, RW) \
  X(TVGuide, FilterTelecastingDescription,             Boolean, true,                        0, 0, RW) \
  X(TVGuide, CacheEnabled,                             Boolean, true,                        0, 0, RW) \
  X(TVGuide, ColorForCurrentTele,                      Colour,  255,                         kIniMin, kIniMax, RW) \
  X(TVGuide, UseNativeColorForCurrentTele,             Boolean, true,                        0, 0, RW) \
  X(TVGuide, WindowRect,                               Rect,    "",                          0, 0, RW) \
  X(TVGuide, DeleteOldProgramDataDays,                 Integer, 7,                           kIniMin, kIniMax, RW) \
  X(TVGuide, DeleteOldProgramDataOnStartUp,            Boolean, true,                        0, 0, RW) \
  X(TVGuide, CategoryMemory,                           Boolean, false,                       0, 0, RW) \
  X(TVGuide, RememberSearchKeyword,                    Boolean, false,                       0, 0, RW) \
  X(TVGuide, OpenInspectorBarQuickNav,                 Boolean, true,                        0, 0, RW) \
  X(TVGuide, SelectedChannelCategory,                  Integer, -999999999,                  kIniMin, kIniMax, RW) \
  X(TVGuide, ResetSearchTextOnFilterChange,            Boolean, true,                        0, 0, RW) \
  X(TVGuide, ChacheDaysAfter,                          Integer, 1,                           0, 7, RO) \
  X(TVGuide, CacheDaysBefore,                          Integer, 1,                           0, 7, RO) \
  X(TVGuide, CacheThreadCount,                         Integer, 3,                           1, 10, RO) \
  X(TVGuide, DownloadBlock,                            Integer, 4,                           0, 4, RW) \
  X(TVGuide, DownloadMissingOnly,                      Boolean, true,                        0, 0, RW) \
  X(TVGuide, ShowHintDetailsOnClick,                   Boolean, false,                       0, 0, RW) \
  X(TVGuide, DownloadManagerActive,                    Boolean, true,                        0, 0, RW) \
  X(TVGuide, DownloadManagerThreadCount,               Integer, 3,                           1, 10, RO) \
  X(TVGuide, FinishedTelecastingColor,                 Colour,  clSysGrayText,               kIniMin, kIniMax, RO) \
  X(TVGuide, FinishedTelecastingGrayed,                Boolean, false,                       0, 0, RW) \
  X(TVGuide, FinishedTelecastingGrayedTodayOnly,       Boolean, false,                       0, 0, RW) \
  X(TVGuide, WeekNavigatorStyle,                       Integer, 0,                           0, 2, RW) \
  X(TVGuide, SearchMacrosFilename,                     Path,    "data\\searchmacros.dat",    0, 0, RO) \
  X(TVGuide, SearchMacrosPacked,                       Boolean, false,                       0, 0, RO) \
  X(TVGuide, SearchMacrosCategoryFileName,             Path,    "data\\seachcategories.txt", 0, 0, RO) \
  X(TVGuide, SearchMacrosShowInspectorBar,             Boolean, true,                        0, 0, RW) \
  X(TVGuide, SearchMacrosOpenInspectorBarCategories,   Boolean, false,                       0, 0, RW) \
  X(TVGuide, SearchMacrosOpenInspectorBarChannels,     Boolean, true,                        0, 0, RW) \
  X(TVGuide, SearchMacrosOpenInspectorBarDateBlocks,   Boolean, false,                       0, 0, RW) \
  X(TVGuide, SearchMacrosOpenInspectorBarMacros,       Boolean, true,                        0, 0, RW) \
  X(TVGuide, SearchMacrosOpenInspectorBarTimeBlocks,   Boolean, false,                       0, 0, RW) \
  X(TVGuide, HtmlColumnsPerPage,                       Integer, 4,                           1, 1000, RW) \
  X(TVGuide, HtmlTimes,                                Text,    "0;1;2;3;4",                 0, 0, RW) \
  X(TVGuide, DayIsMidnightTillMidnight,                Boolean, false,                       0, 0, RO) \
  X(TVGuide, PanningButton,                            Integer, 0,                           0, 2, RW) \
  X(TVGuide, PanningStepWidth,                         Integer, 1,                           1, 5, RW) \
  X(TVGuide, PanningEnabled,                           Boolean, true,                        0, 0, RW) \
  X(TVGuide, PanningInvertAxisX,                       Boolean, false,                       0, 0, RW) \
  X(TVGuide, PanningInvertAxisY,                       Boolean, false,                       0, 0, RW) \
  X(TVGuide, ShowNowLine,                              Boolean, true,                        0, 0, RW) \
  X(TVGuide, FavoritesFileName,                        Path,    "data\\favorites.dat",       0, 0, RO) \
  X(TVGuide, FavoritesPacked,                          Boolean, false,                       0, 0, RO) \
  X(TVGuide, FavoritesShowInView,                      Boolean, true,                        0, 0, RW) \
  X(TVGuide, FavoritesShowEditExpanded,                Boolean, false,                       0, 0, RW) \
  X(TVGuide, FavoritesPoolThreadCount,                 Integer, 3,                           1, 5, RO) \
  X(TVGuide, FavoritesDefaultAddRemindNote,            Boolean, true,                        0, 0, RW) \
  X(TVGuide, FavoritesDefaultRemindType,               Integer, 2,                           kIniMin, kIniMax, RW) \
  X(TVGuide, FavoritesDefaultShowWindowIfFoundRunning, Boolean, true,                        0, 0, RW) \
  X(TVGuide, RemindTimeOffsetInMinutes,                Integer, 5,                           kIniMin, kIniMax, RW) \
  X(TVGuide, FavoritesShowExcludedInList,              Boolean, false,                       0, 0, RO) \
  X(TVGuide, FavoritesShowFinishedInList,              Boolean, false,                       0, 0, RW) \
  X(TVGuide, DownloadManagerTimeout,                   Integer, 15000,                       500, kIniMax, RO)

// SoundFile's default lies in the program folder (FolderText).
#define QUOVIX_INI_KEYS_Reminder(X) \
  X(Reminder, Remindlist,      Path,       "Remindlist.xml", 0, 0, RO) \
  X(Reminder, LastTimeChoosen, Integer,    5,                kIniMin, kIniMax, RW) \
  X(Reminder, LastTypeChoosen, Integer,    2,                kIniMin, kIniMax, RW) \
  X(Reminder, SmsNumber,       Text,       "",               0, 0, RW) \
  X(Reminder, SoundFile,       FolderText, "reminder.wav",   0, 0, RW) \
  X(Reminder, DesktopNotification, Boolean, true,           0, 0, RW)

// The enum values and table indices follow this order, not the order in which the manager creates
// its section objects.
#define QUOVIX_INI_KEYS(X) \
  QUOVIX_INI_KEYS_Global(X) QUOVIX_INI_KEYS_User(X) QUOVIX_INI_KEYS_Proxy(X) QUOVIX_INI_KEYS_AutoUpdate(X) \
  QUOVIX_INI_KEYS_MessageDialogs(X) QUOVIX_INI_KEYS_TarnobyDotNET(X) QUOVIX_INI_KEYS_Shopping(X) \
  QUOVIX_INI_KEYS_TVGuide(X) QUOVIX_INI_KEYS_Reminder(X)
// clang-format on

enum class TIniKeyType { Integer, Boolean, Text, FolderText, Path, List, Colour, Rect };

// One row of the key table, built at compile time from the key list. Every string pointer refers
// to a literal and so lives for the whole program.
struct TIniKeyDef {
  // Section name as written in the settings file: the stringified first column, e.g. "TVGuide".
  const char* section;
  // Key name: the stringified second column. Together with section it addresses one value in the
  // file.
  const char* key;
  TIniKeyType type;
  // Taken from the default column when that is a string literal; otherwise "", never null.
  const char* defaultText;  // Text, FolderText, Path
  // A string default leaves 0 here. A Boolean true gives 1, and a Colour row holds the colour
  // itself, e.g. 255.
  int32_t defaultNumber;    // Integer, Colour, Boolean (0/1)
  // Inclusive bound, checked only by integer reads. Rows whose bounds are unused give 0 for both
  // bounds.
  int32_t minimum;
  int32_t maximum;
  // true for RW rows and false for RO rows, produced by pasting the last column onto
  // QUOVIX_INI_WRITTEN_.
  bool written;
};

// Pastes section and key into one enumerator, e.g. TVGuide_ChannelDelimiter. Two rows with the
// same section and key would fail to compile.
#define QUOVIX_INI_ENUM_ROW(S, K, T, D, MIN, MAX, RW) S##_##K,
// Count follows the last row, so its value equals the number of rows and sizes the table.
enum class TIniKey { QUOVIX_INI_KEYS(QUOVIX_INI_ENUM_ROW) Count };
#undef QUOVIX_INI_ENUM_ROW

// Defined in the settings code from the same key list. Its length is fixed by Count, so a row
// added to the list appears in both the enum and the table.
extern const TIniKeyDef kIniKeyTable[static_cast<int>(TIniKey::Count)];
// Indexes without a range check: key must be one of the row enumerators, never Count.
inline const TIniKeyDef& IniKeyDef(TIniKey key) { return kIniKeyTable[static_cast<int>(key)]; }
