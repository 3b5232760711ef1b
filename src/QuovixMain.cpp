#include "display/window/FormTVGuideShell.h"
#include "reminders/FormReminderUi.h"
#include "shell/ProgramEntry.h"
#include "shell/ShellSubsystems.h"
#include "shopping/Shopping.h"

int main(int argc, char** argv) {
  ShellSubsystems().reminderManager = CreateReminderSubsystem;
  ShellSubsystems().shopping = CreateShoppingSubsystem;
  // The guide handler with the guide window as its view (in place of the interim window).
  RegisterTVGuideWindow();
  return QuovixProgramMain(argc, argv);
}
