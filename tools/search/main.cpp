/*
 * Runs the search tool on the arguments after the program name, returning its exit code.
 */
#include <iostream>

#include "search/SearchTool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return RunSearchTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
