#include "FormReminderUi.h"
#include "ProgramEntry.h"
#include "ShellSubsystems.h"

int main(int argc, char** argv) {
  ShellSubsystems().reminderManager = CreateReminderSubsystem;
  return QuovixProgramMain(argc, argv);
}
