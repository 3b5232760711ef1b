/*
 * Runs the data file tool on the command-line arguments and exits with its code.
 */
#include <iostream>

#include "datafile/DataFileTool.h"

int main(int argc, char** argv) {
  return RunDataFileTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
