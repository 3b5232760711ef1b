#include "FormReminderUi.h"
#include "FormTVGuideShell.h"
#include "ProgramEntry.h"
#include "ShellSubsystems.h"

int main(int argc, char** argv) {
  ShellSubsystems().reminderManager = CreateReminderSubsystem;
  // The guide handler with the guide window as its view (in place of the interim window).
  RegisterTVGuideWindow();
  return QuovixProgramMain(argc, argv);
}
