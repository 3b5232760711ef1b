#pragma once
// The per-user folder that holds the named lock files, shared blocks and message
// sockets of running instances: $XDG_RUNTIME_DIR/quovix/, else /tmp/quovix-<uid>/.
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>

class EInstanceFolder : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Creates the folder (0700) when missing. Throws EInstanceFolder when the path is
// not a real folder of ours, so another user cannot plant or read our objects.
// With a trailing "/".
std::string InstanceFolder();

// The path of a named object in that folder. Throws std::invalid_argument for a
// name that would leave the folder (empty, ".", "..", "/" or a zero byte).
std::string InstanceObjectPath(std::string_view name, std::string_view suffix);

// Opens (and creates, 0600) the file of a named object read-write. A symbolic
// link, anything but a regular file and a file of another user are refused:
// -1 then. `st` (when given) receives the file's status. Throws like
// InstanceObjectPath.
int OpenInstanceObjectFile(std::string_view name, std::string_view suffix, struct stat* st = nullptr);
