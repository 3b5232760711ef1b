/*
 * Tests the instance-message layer: a datagram codec
 * (EncodeInstanceDatagram/DecodeInstanceDatagram), a registry that maps names to numbers, and
 * BroadcastInstanceMessage, which sends one datagram to each TInstanceMessageReceiver socket in
 * the per-user folder. Receivers bind Unix datagram sockets inside the fixture's private runtime
 * folder, so no test reaches a running program. Broadcast returns how many receivers it reached
 * and removes sockets whose process has ended. Receive returns one decoded message, or nothing
 * when the queue holds no valid datagram.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "instance/InstanceMessage.h"
#include "instance/RuntimeDir.h"

namespace fs = std::filesystem;
using InstanceMessageTest = RuntimeDirTest;

namespace {
// Waits up to ms milliseconds for fd to become readable. Returns true only when poll reports
// exactly one ready descriptor, so a timeout (0) or an error (-1) gives false.
bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) == 1;
}
}  // namespace

TEST(InstanceDatagram, DecodesOnlyWellFormedDatagrams) {
  const std::string good = EncodeInstanceDatagram("QuovixMsg", 0, -1);
  const auto d = DecodeInstanceDatagram(good);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->name, "QuovixMsg");
  EXPECT_EQ(d->wParam, 0);
  EXPECT_EQ(d->lParam, -1);
  // Each entry differs from a valid datagram in one way: missing, wrong or trailing bytes, an
  // empty name, or a length that runs past the data. Decoding must reject every one of them.
  const struct {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"empty", ""},
      {"magic only", "QVXM"},
      {"wrong magic", "QVXN" + good.substr(4)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte long", good + "x"},
      {"empty name", EncodeInstanceDatagram("", 1, 2)},
      {"length beyond the end", std::string("QVXM\xFF", 5) + "abc"},
  };
  for (const auto& c : bad) EXPECT_FALSE(DecodeInstanceDatagram(c.bytes)) << c.what;
}

TEST(InstanceDatagram, RegisteredNumbersAreStablePerName) {
  const uint32_t a = RegisterInstanceMessage("QuovixMsg");
  // Registered numbers are at or above 0xC000, and registering the same name again returns the
  // same number. An empty name or a 256-character name gives 0, and a number that was never
  // registered maps back to an empty name.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterInstanceMessage("QuovixMsg"), a);
  EXPECT_NE(RegisterInstanceMessage("Other"), a);
  EXPECT_EQ(InstanceMessageName(a), "QuovixMsg");
  EXPECT_EQ(RegisterInstanceMessage(""), 0u);
  EXPECT_EQ(RegisterInstanceMessage(std::string(256, 'x')), 0u);
  EXPECT_EQ(InstanceMessageName(1), "");
}

TEST_F(InstanceMessageTest, BroadcastReachesEveryReceiverAndRemovesDeadOnes) {
  // The socket of an instance that ended without removing it.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  TInstanceMessageReceiver first;  // creates the folder
  // Uses the same msg-<pid>-0.sock form as a receiver socket, so the broadcast treats it as one;
  // the test expects it removed afterwards.
  const fs::path stale = Folder() / ("msg-" + std::to_string(dead) + "-0.sock");
  {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, stale.c_str());
    // Binding creates the socket file. Closing the descriptor leaves the file in place with
    // nothing reading from it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  ::close(::open((Folder() / "unrelated.sock").c_str(), O_CREAT | O_WRONLY, 0600));
  TInstanceMessageReceiver second;
  const uint32_t msg = RegisterInstanceMessage("QuovixMsg");
  // Only the two live receivers count; the stale socket adds nothing to the total.
  EXPECT_EQ(BroadcastInstanceMessage(msg, 7, 9), 2);
  for (auto* r : {&first, &second}) {
    ASSERT_TRUE(Readable(r->Fd(), 5000));
    const auto m = r->Receive();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->message, msg);
    EXPECT_EQ(m->wParam, 7);
    EXPECT_EQ(m->lParam, 9);
    // A second Receive finds nothing, which shows the broadcast sent exactly one datagram to each
    // receiver.
    EXPECT_FALSE(r->Receive());
  }
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(Folder() / "unrelated.sock"));
}

TEST_F(InstanceMessageTest, SendingNeverWaitsForAReceiverThatDoesNotRead) {
  TInstanceMessageReceiver deaf;
  const uint32_t msg = RegisterInstanceMessage("QuovixMsg");
  int delivered = 0;
  // Sends 5000 datagrams to a receiver that never reads. Each call returns instead of blocking
  // once the socket queue is full, so some datagrams are dropped and the delivered total stays
  // below 5000.
  for (int i = 0; i < 5000; ++i) delivered += BroadcastInstanceMessage(msg, i, 0);
  EXPECT_GT(delivered, 0);
  EXPECT_LT(delivered, 5000);  // the queue filled up, and we went on
}

TEST_F(InstanceMessageTest, MalformedDatagramsAreSkippedAndTheSocketGoesWithTheReceiver) {
  std::string path;
  {
    TInstanceMessageReceiver r;
    path = r.Path();
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // Queues a short datagram and a 2000-byte one, neither a valid encoding, ahead of the real
    // message. Receive must skip both and return the valid message sent after them.
    for (const std::string& junk : {std::string("junk"), std::string(2000, 'Q')})
      ASSERT_GT(::sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    BroadcastInstanceMessage(RegisterInstanceMessage("QuovixMsg"), 1, 1);
    ASSERT_TRUE(Readable(r.Fd(), 5000));
    const auto m = r.Receive();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wParam, 1);
  }
  // Leaving the scope destroys the receiver, and its socket file goes with it.
  EXPECT_FALSE(fs::exists(path));
}
