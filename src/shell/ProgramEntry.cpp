/*
 * Runs the guide program from start to exit: it takes the exchange lock and the instance lock,
 * then either hands a bring-to-front command to a running instance and leaves, or builds the Qt
 * application, the exact-time service and the application object and runs the splash and the event
 * loop. SIGTERM and SIGINT are turned into an ordinary close through a socket pair that the event
 * loop watches. Teardown runs in a fixed order: the application object, the time service, the
 * signal handlers, the Qt application, and last the locks and the shared block.
 */
#include "shell/ProgramEntry.h"

#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "instance/InstanceMessage.h"
#include "instance/MemoryMappedFile.h"
#include "instance/Mutex.h"
#include "logging/CmdParams.h"
#include "shell/ExactTimeService.h"
#include "shell/FormMessage.h"
#include "shell/OrvanoTVGuideApplication.h"
#include "shell/QtMainThreadDispatcher.h"
#include "shell/QuovixApplication.h"
#include "shell/ShellImages.h"

namespace {
// The socket pair for the signals: the handler writes to [1] and the event loop reads [0]; -1
// means it is not open.
int gSignalPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only writes one byte to the pipe; the close itself happens
// later on the user-interface thread.
void OnTerminate(int) {
  const char c = 't';
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

// SIGTERM and SIGINT (log-off, shut-down, Ctrl+C) end the program in order, the
// same way as closing the main window, without asking.
void CloseOnTerminateSignals(TOrvanoTVGuideApplication& app, QObject* owner) {
  // Non-blocking, so the drain loop below stops once the pipe is empty. If the pair cannot be
  // made, the signals keep their default action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, owner);
  // The notifier belongs to `owner` (the application object), so it is deleted along with it.
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [&app] {
    char buf[16];
    // Reads every byte that is waiting, so several signals in a row lead to one close.
    while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
    }
    app.Log("Signal zum Beenden erhalten", llInfo);
    app.CloseMainWindow();
  });
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

// The default handlers come back before the descriptors are closed, so no handler can write to a
// closed or reused descriptor.
void RestoreTerminateSignals() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  for (int& fd : gSignalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}
}  // namespace

int QuovixProgramMain(int argc, char** argv) {
  SetProcessArguments(argc, argv);
  // Freed last to first: the block, then the instance mutex (released), then the
  // exchange mutex, whose end lets the exchange program start its work.
  std::vector<std::shared_ptr<void>> objects;
  TMutex* instanceMutex = nullptr;
  TMemoryMappedFile* instanceBlock = nullptr;
  try {
    objects.push_back(std::make_shared<TMutex>(true, kExchangeMutexName));
    auto instance = std::make_shared<TMutex>(false, kInstanceMutexName);
    instanceMutex = instance.get();
    objects.push_back(instance);
    auto block = std::make_shared<TMemoryMappedFile>(kInstanceBlockName, kInstanceBlockSize);
    instanceBlock = block.get();
    objects.push_back(block);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Quovix: %s\n", e.what());
    while (!objects.empty()) objects.pop_back();
    return 1;
  }

  // When the instance mutex cannot be had within 2000, another instance holds it. This start then
  // passes the command to that instance and exits with 0.
  if (!IsSwitchSet("multistart") && !instanceMutex->Wait(2000)) {
    try {
      instanceBlock->WriteString("-bringtofront");
      BroadcastInstanceMessage(RegisterInstanceMessage(kInstanceMessageName), 0, 0);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Quovix: %s\n", e.what());
    }
    while (!objects.empty()) objects.pop_back();
    return 0;
  }

  // Stays 0 for a normal end and for EStartAborted; it is 1 only after an unexpected exception.
  int exitCode = 0;
  {
    TQuovixQApplication qapp(argc, argv);
    // Hiding every window (the tray) must not end the event loop; the program ends only through
    // its own close.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName("Quovix");
    QApplication::setWindowIcon(AppIcon());
    if (ShellSubsystems().registerFonts) ShellSubsystems().registerFonts();
    TQtMainThreadDispatcher dispatcher;
    TExactTimeService exactTime(dispatcher);
    InstallExactTimeService(ShellSubsystems(), exactTime);
    std::unique_ptr<TOrvanoTVGuideApplication> app;
    try {
      app = std::make_unique<TOrvanoTVGuideApplication>(instanceBlock, dispatcher);
      CloseOnTerminateSignals(*app, app.get());
      // The splash runs the start-up work through RunStartup. That work may set Closing, and then
      // the event loop is never entered.
      TfrmSplash splash([&app](TfrmSplash& s) { app->RunStartup(s); }, app->GetVersionText());
      splash.Execute();
      if (!app->Closing()) {
        app->FinishStart();
        QApplication::exec();
      }
    } catch (const EStartAborted&) {
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Quovix: %s\n", e.what());
      if (app) app->Log(std::string("Start fehlgeschlagen: ") + e.what(), llError);
      ShowUnhandledException(&e);
      exitCode = 1;
    }
    // The application goes first, while the time service and the Qt application it uses still
    // exist.
    app.reset();
    UninstallExactTimeService(ShellSubsystems());
    RestoreTerminateSignals();
  }
  while (!objects.empty()) objects.pop_back();
  return exitCode;
}
