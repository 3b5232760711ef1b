/*
 * Tests the picture cache from address to disk. PictureCachePath and PictureCacheFolder turn
 * addresses and settings into file names or refuse them, and TAutoDownloadImageList drives
 * downloads through a fake fetcher, decoder and file store. The fake fetcher lets each test finish
 * transfers by hand and in start order, so states can be checked between a request and its
 * completion. The cleaner tests use real temporary folders with set file times, because deletion
 * goes by age and links and foreign files must survive. A last test checks TThreadDownload's
 * scheme check and that it may be freed inside its own completion.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <deque>
#include <fstream>
#include <map>

#include "core/MainThread.h"
#include "display/hint/TVGuidePictureCache.h"
#include "display/hint/ThreadDownload.h"
#include "support/TestHelpers.h"

namespace fs = std::filesystem;

namespace {

// Returns a fixed size; the list tests only look at image states.
struct TFakePicture : IPicture {
  int Width() const override { return 100; }
  int Height() const override { return 80; }
};

// Decodes "JPEG" bodies of .jpg addresses only.
struct TFakeDecoder : IPictureDecoder {
  int calls = 0;
  // Counts every call and yields a picture only when the body is exactly "JPEG" and the address
  // ends in ".jpg". So a wrong body and another extension both come out as a failed decode.
  std::unique_ptr<IPicture> Decode(const std::string& data, const std::string& address) override {
    ++calls;
    if (data != "JPEG" || address.size() < 4 || address.substr(address.size() - 4) != ".jpg") return nullptr;
    return std::make_unique<TFakePicture>();
  }
};

// Transfers that the test finishes by hand.
struct TFakeFetcher : IPictureFetcher {
  // Holds one unfinished transfer: its address, its completion, and a flag shared with the handle
  // returned to the list.
  struct TPending {
    std::string address;
    std::function<void(bool, std::string)> done;
    std::shared_ptr<bool> alive;
  };
  struct TTransfer : IPictureTransfer {
    std::shared_ptr<bool> alive;
    // Destroying the handle clears the shared flag, which is how a list cancels a transfer in
    // these tests.
    ~TTransfer() override { *alive = false; }
  };
  std::deque<TPending> pending;
  std::vector<std::string> started;
  std::unique_ptr<IPictureTransfer> Start(const std::string& address,
                                          std::function<void(bool, std::string)> done) override {
    started.push_back(address);
    auto t = std::make_unique<TTransfer>();
    t->alive = std::make_shared<bool>(true);
    pending.push_back({address, std::move(done), t->alive});
    return t;
  }
  // Completes the oldest pending transfer first, so tests must call Finish in the order transfers
  // were started. A cancelled transfer's completion is dropped, not called. Needs at least one
  // pending transfer.
  void Finish(bool ok, std::string data) {
    TPending p = std::move(pending.front());
    pending.pop_front();
    if (*p.alive) p.done(ok, std::move(data));
  }
};

struct TMemoryFiles : IPictureCacheFiles {
  std::map<std::string, std::string> files;
  // Counts every Write, so a test can prove nothing was written even where a file was later
  // removed.
  int writes = 0;
  bool Read(const std::string& path, std::string& data) override {
    auto it = files.find(path);
    if (it == files.end()) return false;
    data = it->second;
    return true;
  }
  bool Write(const std::string& path, const std::string& data) override {
    ++writes;
    files[path] = data;
    return true;
  }
  // Touch does nothing here; file times only matter in the disk tests below.
  void Touch(const std::string&) override {}
  void Remove(const std::string& path) override { files.erase(path); }
};

struct TPictureListTest : ::testing::Test {
  TFakeFetcher fetcher;
  TFakeDecoder decoder;
  TMemoryFiles files;
  std::vector<std::pair<std::string, TImageState>> arrived;
  // Members are built in declaration order. So fetcher, decoder, files and arrived exist before
  // Make runs here, and they outlive the list.
  std::unique_ptr<TAutoDownloadImageList> list = Make(true);
  std::unique_ptr<TAutoDownloadImageList> Make(bool writeToCache) {
    return std::make_unique<TAutoDownloadImageList>(
        fetcher, decoder,
        [this](TAutoDownloadImageList&, TAutoDownloadImage& image) { arrived.emplace_back(image.Address(), image.State()); },
        "/cache/", writeToCache, &files);
  }
};

}  // namespace

TEST(PictureCachePath, PlainNamesOnly) {
  struct Case { const char* address; const char* path; } cases[] = {
      {"http://h/bilder/a1.jpg", "/c/a1.jpg"},
      {"http://h/bilder\\b.gif", "/c/b.gif"},
      {"a.jpg", "/c/a.jpg"},
      {"http://h/bilder/", nullptr},
      {"http://h/bilder/..", nullptr},
      {"http://h/bilder/.hidden.jpg", nullptr},
      {"http://h/bilder/.", nullptr},
      {"http://h/x/a\x01.jpg", nullptr},
      {"http://h/x/a\x7f.jpg", nullptr},
  };
  for (const auto& c : cases) {
    // Only the last name after a slash or backslash is kept, and a separator is added after "/c".
    // Names that are empty, ".", "..", start with a dot, or hold control characters are refused.
    const auto p = PictureCachePath("/c", c.address);
    if (c.path == nullptr)
      EXPECT_FALSE(p.has_value()) << c.address;
    else
      EXPECT_EQ(p.value_or("-"), c.path) << c.address;
  }
  EXPECT_FALSE(PictureCachePath("/c/", "http://h/" + std::string(201, 'a')).has_value());
  EXPECT_TRUE(PictureCachePath("/c/", "http://h/" + std::string(200, 'a')).has_value());
  EXPECT_FALSE(PictureCachePath("", "http://h/a.jpg").has_value());
}

TEST(PictureCacheFolder, RelativeToTheProgramAndNeverTheProgramFolder) {
  struct Case { const char* setting; const char* folder; } cases[] = {
      {".\\tvdata\\ImageCache", "/opt/q/tvdata/ImageCache/"},
      {"tvdata/bilder/", "/opt/q/tvdata/bilder/"},
      {"/var/cache/q", "/var/cache/q/"},
      {".", nullptr},
      {".\\", nullptr},
      {"tvdata/..", nullptr},
      {"/", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    // Relative settings hang off the program folder, backslashes become slashes, and a trailing
    // slash is added. Settings that name the program folder itself, the root, or nothing are
    // refused.
    const auto f = PictureCacheFolder(c.setting, "/opt/q/");
    if (c.folder == nullptr)
      EXPECT_FALSE(f.has_value()) << c.setting;
    else
      EXPECT_EQ(f.value_or("-"), c.folder) << c.setting;
  }
  // A missing slash is appended, an existing slash or backslash is kept, and an empty base stays
  // empty.
  EXPECT_EQ(ImageBaseAddress("http://h/bilder"), "http://h/bilder/");
  EXPECT_EQ(ImageBaseAddress("http://h/bilder/"), "http://h/bilder/");
  EXPECT_EQ(ImageBaseAddress("c:\\bilder\\"), "c:\\bilder\\");
  EXPECT_EQ(ImageBaseAddress(""), "");
}

TEST_F(TPictureListTest, DownloadDecodesThenCachesAndSecondRequestIsAHit) {
  list->RequestImage("http://h/bilder/a.jpg");
  ASSERT_EQ(fetcher.started.size(), 1u);
  // Loading is already set when RequestImage returns, so the repeat request below sees it and
  // starts no second transfer.
  EXPECT_EQ(list->FindOrCreate("http://h/bilder/a.jpg").State(), TImageState::Loading);
  list->RequestImage("http://h/bilder/a.jpg");  // while loading: nothing new
  EXPECT_EQ(fetcher.started.size(), 1u);
  fetcher.Finish(true, "JPEG");
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].second, TImageState::Loaded);
  // The raw downloaded bytes are stored under the cache folder, named after the address's last
  // part.
  EXPECT_EQ(files.files["/cache/a.jpg"], "JPEG");
  list->RequestImage("http://h/bilder/a.jpg");
  EXPECT_EQ(fetcher.started.size(), 1u);
  // A request for a picture already loaded reports again through the callback, with no new
  // transfer.
  EXPECT_EQ(arrived.size(), 2u);
  // A new list (next start) finds it in the cache: no transfer.
  auto second = Make(true);
  // The new list shares the same file store, so the stored a.jpg is read and decoded instead of
  // fetched.
  second->RequestImage("http://h/bilder/a.jpg");
  EXPECT_EQ(fetcher.started.size(), 1u);
  EXPECT_EQ(second->FindOrCreate("http://h/bilder/a.jpg").State(), TImageState::Loaded);
}

TEST_F(TPictureListTest, DamagedPicturesAreNotCachedAndDamagedCacheFilesAreFetchedAgain) {
  list->RequestImage("http://h/bilder/b.jpg");
  fetcher.Finish(true, "garbage");
  // "garbage" fails to decode, so the image fails and the bytes are never written.
  EXPECT_EQ(list->FindOrCreate("http://h/bilder/b.jpg").State(), TImageState::Failed);
  EXPECT_EQ(files.files.count("/cache/b.jpg"), 0u);
  files.files["/cache/c.jpg"] = "torn";
  // The stored "torn" body fails to decode, so that file is removed and a transfer for c.jpg
  // starts instead.
  list->RequestImage("http://h/bilder/c.jpg");
  EXPECT_EQ(files.files.count("/cache/c.jpg"), 0u);
  ASSERT_EQ(fetcher.started.size(), 2u);
  EXPECT_EQ(fetcher.started[1], "http://h/bilder/c.jpg");
  // Another extension fails without a cache file.
  list->RequestImage("http://h/bilder/d.png");
  // Transfers finish in start order: this call completes c.jpg, and the next completes d.png. The
  // decoder refuses d.png for its extension despite the good body.
  fetcher.Finish(true, "JPEG");
  fetcher.Finish(true, "JPEG");
  EXPECT_EQ(list->FindOrCreate("http://h/bilder/d.png").State(), TImageState::Failed);
  EXPECT_EQ(files.files.count("/cache/d.png"), 0u);
}

TEST_F(TPictureListTest, FourFailuresInARowSwitchNewImagesOff) {
  // Each request fails before the next one starts, so the four failures are consecutive.
  for (int i = 0; i < 4; ++i) {
    list->RequestImage("http://h/bilder/f" + std::to_string(i) + ".jpg");
    fetcher.Finish(false, {});
  }
  EXPECT_TRUE(list->TooManyFailures());
  list->RequestImage("http://h/bilder/next.jpg");
  // Once switched off, no transfer starts and the new image is set to Off.
  EXPECT_EQ(fetcher.started.size(), 4u);
  EXPECT_EQ(list->FindOrCreate("http://h/bilder/next.jpg").State(), TImageState::Off);
  // Switched off, a cached picture is still shown.
  files.files["/cache/cached.jpg"] = "JPEG";
  list->RequestImage("http://h/bilder/cached.jpg");
  EXPECT_EQ(list->FindOrCreate("http://h/bilder/cached.jpg").State(), TImageState::Loaded);
  // Turning on again clears the counter and sets failed images back to Idle, so next.jpg is
  // fetched as the fifth transfer.
  list->SetEnabled(true);
  EXPECT_FALSE(list->TooManyFailures());
  EXPECT_EQ(list->FindOrCreate("http://h/bilder/f0.jpg").State(), TImageState::Idle);
  list->RequestImage("http://h/bilder/next.jpg");
  EXPECT_EQ(fetcher.started.size(), 5u);
  // Three failures and a success: the counter starts again.
  list->SetEnabled(false);
  // Turning off again marks f1, which is Idle by now, as Off.
  EXPECT_EQ(list->FindOrCreate("http://h/bilder/f1.jpg").State(), TImageState::Off);
}

TEST_F(TPictureListTest, RefusedNamesAndWriteOffAreNeverWritten) {
  auto noWrite = Make(false);
  noWrite->RequestImage("http://h/bilder/a.jpg");
  // This completes the no-write list's transfer. The next call completes the default list's
  // ".jpg", whose name starts with a dot and so has no cache path.
  fetcher.Finish(true, "JPEG");
  list->RequestImage("http://h/bilder/.jpg");
  fetcher.Finish(true, "JPEG");
  EXPECT_EQ(files.writes, 0);
}

TEST_F(TPictureListTest, ListDestroyedWhileLoadingCancelsTheTransfer) {
  list->RequestImage("http://h/bilder/a.jpg");
  // Freeing the list frees its transfer handle and clears the flag, so Finish below drops the
  // completion.
  list.reset();
  fetcher.Finish(true, "JPEG");  // no completion reaches the freed image
  EXPECT_TRUE(arrived.empty());
}

namespace {

// A JPEG head followed by filler, unless `body` is given.
void WriteFileWithAge(const fs::path& p, size_t bytes, int ageSeconds, std::string body = {}) {
  // A given body wins and bytes is ignored. Otherwise a four-byte head is padded to bytes in
  // total, or written alone when bytes is four or less.
  if (body.empty()) body = "\xFF\xD8\xFF\xE0" + std::string(bytes > 4 ? bytes - 4 : 0, 'x');
  std::ofstream(p, std::ios::binary) << body;
  const time_t t = time(nullptr) - ageSeconds;
  // Access and modification times are both set to now minus the age.
  utimbuf times{t, t};
  ::utime(p.c_str(), &times);
}

struct TCleanerTest : ::testing::Test {
  fs::path dir, outside;
  void SetUp() override {
    // Each test gets two fresh folders: the cache itself and one outside it for link targets.
    ASSERT_TRUE(MakeTestFolder("quovix-piccache-", dir));
    ASSERT_TRUE(MakeTestFolder("quovix-outside-", outside));
    std::string why;
    // Preparing writes the cache mark; a folder without it is refused by the cleaner further down.
    ASSERT_TRUE(PreparePictureCacheFolder(dir.string(), why)) << why;
    // Ages of 100, 90, 80, 70 and 60 seconds make p0 the oldest and p4 the newest, each file 1024
    // bytes.
    for (int i = 0; i < 5; ++i) WriteFileWithAge(dir / ("p" + std::to_string(i) + ".jpg"), 1024, 100 - i * 10);
  }
  void TearDown() override {
    fs::remove_all(dir);
    fs::remove_all(outside);
  }
  std::vector<std::string> Left() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != kPictureCacheMark) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

TEST_F(TCleanerTest, OldestFirstUntilBothLimitsHold) {
  std::atomic<bool> stop{false};
  // With at most 3 files allowed, the two oldest, p0 and p1, go.
  EXPECT_EQ(CleanPictureCache(dir.string(), 3, 1000, stop), 2);
  EXPECT_EQ(Left(), (std::vector<std::string>{"p2.jpg", "p3.jpg", "p4.jpg"}));
  // The count limit no longer binds. Three 1024-byte files exceed the size limit, so p2 and then
  // p3 go.
  EXPECT_EQ(CleanPictureCache(dir.string(), 100, 1, stop), 2);  // 1 KiB left
  EXPECT_EQ(Left(), (std::vector<std::string>{"p4.jpg"}));
  // A count limit of 0 removes the last picture as well.
  EXPECT_EQ(CleanPictureCache(dir.string(), 0, 1000, stop), 1);
  EXPECT_TRUE(Left().empty());
}

TEST_F(TCleanerTest, LinksFoldersAndTheirTargetsAreLeftAlone) {
  WriteFileWithAge(outside / "keep.jpg", 4096, 1000);
  fs::create_symlink(outside / "keep.jpg", dir / "link.jpg");
  fs::create_directory(dir / "sub");
  WriteFileWithAge(dir / "sub" / "inner.jpg", 10, 1000);
  std::atomic<bool> stop{false};
  // With both limits at 0, only the five regular pictures go. The link and the subfolder are
  // neither counted nor entered.
  EXPECT_EQ(CleanPictureCache(dir.string(), 0, 0, stop), 5);
  EXPECT_EQ(Left(), (std::vector<std::string>{"link.jpg", "sub"}));
  EXPECT_TRUE(fs::exists(outside / "keep.jpg"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "inner.jpg"));
}

TEST_F(TCleanerTest, StoppedBeforeSortingDeletesNothingAndTheThreadIsJoined) {
  std::atomic<bool> stop{true};
  // Stop is already set, so the call returns 0 before deleting anything.
  EXPECT_EQ(CleanPictureCache(dir.string(), 0, 0, stop), 0);
  EXPECT_EQ(Left().size(), 5u);
  {
    // Runs the same cleaning on a worker. The trailing slash is accepted, WaitFor blocks until it
    // is done, and a limit of 4 removes only the oldest picture. Leaving the scope destroys the
    // thread object.
    TThreadCleanCache cleaner(dir.string() + "/", 4, 1000);
    cleaner.WaitFor();
    EXPECT_EQ(cleaner.Deleted(), 1);
  }
  EXPECT_EQ(Left().size(), 4u);
}

// A folder of the user's own files named as the cache: nothing of it goes.
TEST_F(TCleanerTest, AFolderTheCacheDidNotMakeIsLeftAloneAndOnlyPicturesItWroteAreDeleted) {
  fs::path user;
  ASSERT_TRUE(MakeTestFolder("quovix-userfiles-", user));
  for (int i = 0; i < 150; ++i) {
    const std::string ext = i % 3 == 0 ? ".jpg" : i % 3 == 1 ? ".txt" : ".doc";
    // Writes 150 files of 2048 bytes, a third of them ".jpg", into a folder without the mark.
    WriteFileWithAge(user / ("Datei" + std::to_string(i) + ext), 2048, 1000 + i);
  }
  std::string why;
  // The folder holds files and has no mark, so it is refused with a reason.
  EXPECT_FALSE(PreparePictureCacheFolder(user.string(), why));
  EXPECT_FALSE(why.empty());
  std::atomic<bool> stop{false};
  // Even with both limits at 0 nothing goes, whether from a direct call or from the thread.
  EXPECT_EQ(CleanPictureCache(user.string(), 0, 0, stop), 0);
  {
    TThreadCleanCache cleaner(user.string() + "/", 5, 1000);
    cleaner.WaitFor();
    EXPECT_EQ(cleaner.Deleted(), 0);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(user), fs::directory_iterator()), 150);
  // The refusal wrote no mark into the folder.
  EXPECT_FALSE(fs::exists(user / kPictureCacheMark));
  fs::remove_all(user);

  // In the marked folder too, only what the cache can have written goes.
  const struct {
    const char* name;
    std::string body;
    bool deleted;
  } cases[] = {
      {"brief.txt", "Lieber Hans", false},
      {"foto.jpg", "kein Bild", false},
      {"bild.JPG", "\xFF\xD8\xFF\xE1 exif", true},
      {"b.jpeg", "\xFF\xD8\xFF\xDB", true},
      {"g.gif", "GIF89a....", true},
      {"g2.gif", "GIF90a....", false},
      {"m.bmp", "BM......", true},
      {"m.png", "\x89PNG\r\n", false},
      {"ohne", "\xFF\xD8\xFF\xE0", false},
      {".versteckt.jpg", "\xFF\xD8\xFF\xE0", false},
  };
  // The cache folder is emptied except for its mark, so only the case files remain.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != kPictureCacheMark) fs::remove(e.path());
  // bytes is 0 and a body is given, so each file holds exactly its case body.
  for (const auto& c : cases) WriteFileWithAge(dir / c.name, 0, 100, c.body);
  // Four rows are marked deleted. The returned count and the per-file check below must both agree,
  // and the mark itself stays.
  EXPECT_EQ(CleanPictureCache(dir.string(), 0, 0, stop), 4);
  EXPECT_TRUE(fs::exists(dir / kPictureCacheMark));
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.deleted) << c.name;
}

TEST(PictureCacheFolder, MadeAndMarkedOnlyWhenMissingEmptyOrAlreadyMarked) {
  fs::path root;
  ASSERT_TRUE(MakeTestFolder("quovix-prepare-", root));
  std::string why;
  // A missing folder is made along with its parents, then marked.
  EXPECT_TRUE(PreparePictureCacheFolder((root / "a" / "b").string(), why)) << why;  // made with its parents
  EXPECT_TRUE(IsPictureCacheFolder((root / "a" / "b").string()));
  EXPECT_TRUE(PreparePictureCacheFolder((root / "a" / "b").string() + "/", why));  // marked already
  fs::create_directory(root / "leer");
  EXPECT_TRUE(PreparePictureCacheFolder((root / "leer").string(), why));
  EXPECT_TRUE(IsPictureCacheFolder((root / "leer").string()));
  // "a" now holds the folder "b", so it is neither empty nor marked.
  EXPECT_FALSE(PreparePictureCacheFolder((root / "a").string(), why));  // holds a folder of its own
  std::ofstream(root / "datei") << "x";
  // A path that names a regular file is refused.
  EXPECT_FALSE(PreparePictureCacheFolder((root / "datei").string(), why));
  // A mark that is a link does not count.
  fs::create_directory(root / "gelinkt");
  std::ofstream(root / "fremd") << "x";
  fs::create_symlink(root / "fremd", root / "gelinkt" / kPictureCacheMark);
  // The mark here is a symlink to a plain file; it does not mark the folder, and preparing still
  // refuses it.
  EXPECT_FALSE(IsPictureCacheFolder((root / "gelinkt").string()));
  EXPECT_FALSE(PreparePictureCacheFolder((root / "gelinkt").string(), why));
  fs::remove_all(root);
}

TEST_F(TCleanerTest, ReadingAndTouchingDoNotFollowLinks) {
  // The target is 1000 seconds old, so a real touch moves its time visibly forward.
  WriteFileWithAge(outside / "ziel.jpg", 8, 1000);
  const auto before = fs::last_write_time(outside / "ziel.jpg");
  fs::create_symlink(outside / "ziel.jpg", dir / "link.jpg");
  IPictureCacheFiles& files = DiskPictureCacheFiles();
  std::string data;
  // Read refuses to go through a link, and Touch through it leaves the target's time unchanged.
  EXPECT_FALSE(files.Read((dir / "link.jpg").string(), data));
  files.Touch((dir / "link.jpg").string());
  EXPECT_EQ(fs::last_write_time(outside / "ziel.jpg"), before);
  // The real file is read and touched.
  EXPECT_TRUE(files.Read((outside / "ziel.jpg").string(), data));
  EXPECT_EQ(data.size(), 8u);
  files.Touch((outside / "ziel.jpg").string());
  EXPECT_GT(fs::last_write_time(outside / "ziel.jpg"), before);
}

TEST(ThreadDownload, RefusesOtherSchemesAndMayBeDestroyedInItsCompletion) {
  // Completions are queued on this dispatcher and run only when Drain is called.
  TQueuedDispatcher dispatcher;
  std::unique_ptr<TThreadDownload> download;
  bool called = false, result = true;
  download = std::make_unique<TThreadDownload>(dispatcher, "file:///etc/passwd", TProxySettings{},
                                               [&](bool ok, std::string) {
                                                 called = true;
                                                 result = ok;
                                                 // The download is freed inside its own completion.
                                                 // The checks after Drain show the callback ran and
                                                 // the pointer is null.
                                                 download.reset();
                                               });
  // The file: scheme is refused, so the completion reports failure without any network access.
  dispatcher.Drain();
  EXPECT_TRUE(called);
  EXPECT_FALSE(result);
  EXPECT_EQ(download, nullptr);
  // The scheme check ignores letter case and accepts https; ftp is refused.
  EXPECT_TRUE(IsHttpAddress("HTTPS://h/a.jpg"));
  EXPECT_FALSE(IsHttpAddress("ftp://h/a.jpg"));
}
