#pragma once
// quovix-datafile: look inside protected files and make test files.
#include <ostream>
#include <string>
#include <vector>

// args without the program name. Returns the exit code: 0 done, 1 failed (one
// line on err), 2 bad usage (usage text on err).
int RunDataFileTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
