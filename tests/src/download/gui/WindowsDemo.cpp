// Shows one download window in a state worth a screenshot, then ends after a
// few seconds: manager-compact, manager-enlarged, period0, period1, period2,
// update. Against a running data server (its Quovix.dat beside PROGRAM):
// "update-server PROGRAM DD.MM.YYYY ID..." runs the synchronous update,
// "sender-server PROGRAM" downloads the channel list.
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/FileUtils.h"
#include "core/MainThread.h"
#include "download/DownloadTestSupport.h"
#include "download/FormOrvanoTVGuideDownloadManagerProgress.h"
#include "download/FormOrvanoTVGuideUpdateDates.h"
#include "download/FormTVGuideUpdateProgress.h"
#include "download/TVGuideHandlerDownloads.h"
#include "shell/settings/IniFileMediaManager.h"

// Each window mode ends when the timer quits the event loop; the two server modes run without a
// window and return right after printing.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Without an argument the compact manager window is shown.
  const std::string mode = argc > 1 ? argv[1] : "manager-compact";
  const TDateTime day = EncodeDate(2026, 12, 10);
  TTVGuideChannelData channels;
  FillChannels(channels, {{"NORD1:Nordwelle Eins", "MITTE:Mitteland TV", "SUED:Südkanal", "WEST3:West Drei",
                           "OST3:Ost Drei", "ALPEN:Alpenland Fernsehen"}});
  // Any mode containing -server takes this branch, but only when PROGRAM is given; otherwise it
  // falls through to the window modes.
  if (mode.rfind("-server") != std::string::npos && argc > 2) {
    // The program path and the settings file beside it are set before the downloads object is
    // built below.
    SetProgramFilePath(argv[2]);
    CreateIniFileMediaManager(std::string(argv[2]) + ".ini");
    TQueuedDispatcher dispatcher;
    TTVGuideHandlerManagerDownloads downloads(dispatcher, [](const std::string& text) {
      std::fprintf(stderr, "Fehler: %s\n", text.c_str());
    });
    if (mode == "sender-server") {
      TOrvanoTVGuideProgressHandler handler;
      std::string document;
      const bool ok = downloads.DownloadChannelList(document, &handler);
      std::printf("Senderliste: %s, %zu Bytes\n", ok ? "ok" : "Fehler", document.size());
      // The exit code is 0 when the list was downloaded and 1 otherwise.
      return ok ? 0 : 1;
    }
    TTVGuideUpdateProgressHandler handler;
    TTVGuideUpdateUI ui;
    std::vector<std::string> ids;
    // IDs start at the fourth argument, so a call with only a date downloads with an empty ID
    // list.
    for (int i = 4; i < argc; ++i) ids.push_back(argv[i]);
    int d = 0, m = 0, y = 0;
    // The date must read as three dot-separated integers in day, month, year order; anything else
    // exits with code 2 before any download starts.
    if (argc < 4 || std::sscanf(argv[3], "%d.%d.%d", &d, &m, &y) != 3) return 2;
    bool failed = false;
    const int r = downloads.RunSynchronous(1, ids, false, EncodeDate(y, m, d), failed, &handler, ui);
    std::printf("Ergebnis %d, Fehler %d\n", r, failed ? 1 : 0);
    // The result and the failure flag are only printed; the exit code stays 0.
    return 0;
  }
  // Set before any window mode starts, so every one of them quits after six seconds.
  QTimer::singleShot(6000, &app, &QApplication::quit);

  // A prefix test: both manager-compact and manager-enlarged come here.
  if (mode.rfind("manager", 0) == 0) {
    TQueuedDispatcher dispatcher;
    TTVGuideDownloadSettings settings;
    settings.ThreadCount = 0;
    settings.DataFolder = "/nonexistent-quovix";
    TfrmOrvanoTVGuideDownloadManagerProgress window;
    TTVGuideDownloadManager manager(dispatcher, channels, settings, &window);
    // The manager was given the window at construction and the window gets the manager here; the
    // manager, declared later, is destroyed first.
    window.SetManager(&manager);
    const std::vector<std::string> ids{"NORD1", "MITTE", "SUED", "WEST3", "OST3", "ALPEN"};
    manager.Queue(2, ids, false, day);
    // Mid-download: four done (one failed), two running.
    const char* base = "http://127.0.0.1:8080/programme/10.12.2026.";
    // All six are claimed and started, each with a URL made of the base, the ID and the extension.
    for (size_t i = 0; i < 6; ++i) {
      manager.Claim(ids[i], true, day);
      manager.ReportStarted(ids[i], base + ids[i] + ".dat", day);
    }
    // Index 2 fails and the other three succeed, so indexes 4 and 5 stay running.
    for (size_t i = 0; i < 4; ++i) {
      if (i == 2)
        manager.ReportFailed(ids[i], base + ids[i] + ".dat",
                             "Fehlercode: iyNotFound / Fehlerklasse: EInternetHttpError / Fehlertext: HTTP/1.1 404 Not Found", day);
      else
        manager.ReportSucceeded(ids[i], base + ids[i] + ".dat", day);
    }
    // Work the reports queued on the dispatcher runs now, before the event loop starts.
    dispatcher.Drain();
    if (mode == "manager-enlarged") window.SetEnlarged(true);
    return app.exec();
  }
  if (mode.rfind("period", 0) == 0) {
    // The last character of the mode picks the period mode, so period2 gives 2.
    const int m = mode.back() - '0';
    // The last ID is not in the channel table filled above.
    std::vector<std::string> ids{"NORD1", "SUED", "OST3", "XYZ"};
    TfrmOrvanoTVGuideUpdateDates dlg(static_cast<TUpdatePeriodMode>(m), day, true, channels, ids, m == 2 ? 4 : 3);
    dlg.show();
    // In mode 2 the third entry is unchecked after the dialog is shown.
    if (m == 2) dlg.ChannelList()->item(2)->setCheckState(Qt::Unchecked);
    return app.exec();
  }
  // Every mode not handled above, including update, shows the update progress dialog.
  TTVGuideUpdateProgressHandler handler;
  handler.MainMax = 84;
  handler.SubMax = 0;
  handler.RunWithDialog([&] {
    for (int i = 0; i < 84 && handler.ShouldContinue(); ++i) {
      handler.SetMainPosition(i);
      handler.SetMainMessage("Lade Sender Südkanal, Donnerstag, 10. Dezember 2026");
      // The sub range starts at 0 and is set to 40000 on each step, before the sub position is
      // set.
      handler.SubMax = 40000;
      handler.SetSubMessage("10.12.2026.SUED.dat");
      // With i below 84 the largest value is 83 times 400, which is 33200, so the modulo never
      // wraps here.
      handler.SetSubPosition(i * 400 % 40000);
      // 84 steps of 80 milliseconds take about 6.7 seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
  });
  return 0;
}
