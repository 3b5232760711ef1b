#include "ProgramEntry.h"

int main(int argc, char** argv) { return QuovixProgramMain(argc, argv); }
