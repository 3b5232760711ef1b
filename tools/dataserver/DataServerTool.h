#pragma once
// The command line of quovix-dataserver. Every failure is one line on `err`
// ("quovix-dataserver: <place>: <reason>") and a non-zero result: 1 for bad
// input or a failed operation, 2 for a bad command line.
#include <ostream>
#include <string>
#include <vector>

int RunDataServerTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
