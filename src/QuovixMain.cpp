#include "FormReminderUi.h"
#include "FormTVGuideShell.h"
#include "ProgramEntry.h"
#include "ShellSubsystems.h"

int main(int argc, char** argv) {
  ShellSubsystems().reminderManager = CreateReminderSubsystem;
  RegisterTVGuideWindow();
  return QuovixProgramMain(argc, argv);
}
