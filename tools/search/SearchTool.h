#pragma once
// quovix-search: the guide's search from the command line, over a program
// folder's stored days, one hit per line.
#include <ostream>
#include <string>
#include <vector>

// 0 hits printed, 1 no hit, 2 an error (German text on `err`).
int RunSearchTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
