#include "DialogTVGuideInterim.h"
#include "FormReminderUi.h"
#include "ProgramEntry.h"
#include "ShellSubsystems.h"

int main(int argc, char** argv) {
  ShellSubsystems().reminderManager = CreateReminderSubsystem;
  RegisterTVGuideHandler();
  return QuovixProgramMain(argc, argv);
}
