#include "DialogTVGuideInterim.h"
#include "ProgramEntry.h"

int main(int argc, char** argv) {
  RegisterTVGuideHandler();
  return QuovixProgramMain(argc, argv);
}
