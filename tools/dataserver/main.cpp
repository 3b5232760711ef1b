/*
 * Passes the arguments after the program name to RunDataServerTool and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "dataserver/DataServerTool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunDataServerTool(args, std::cout, std::cerr);
}
