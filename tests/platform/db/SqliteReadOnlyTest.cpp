// SQLite files their user may not write: the file, its folder or its file system. Each is read
// as it stands and never changed; a write fails with a message that says why. Root may write any
// file, so as root each check runs in a child process that has become the unprivileged user
// "nobody" (or, for a read-only file system, a child in mount and user namespaces of its own).
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

namespace fs = std::filesystem;
using voskel::test::SqliteRaw;
using voskel::test::TempDir;

constexpr uid_t kNobody = 65534;

std::string FileBytes(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs Check in a child process, after Prepare (which says why it cannot, or ""), and returns
// what Check returned: "" when all was as expected, else what was not; "SKIP: ..." when Prepare
// failed.
std::string InChild(const std::function<std::string()>& Prepare,
                    const std::function<std::string()>& Check) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(fds[0]);
    std::string result;
    try {
      result = Prepare();
      result = result.empty() ? Check() : "SKIP: " + result;
    } catch (const Exception& e) {
      result = "exception: " + e.Message.str();
    } catch (const std::exception& e) {
      result = std::string("exception: ") + e.what();
    }
    const char* p = result.data();
    for (std::size_t left = result.size(); left > 0;) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    result.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "the child died: " + std::to_string(status);
  return result;
}

std::string BecomeNobody() {
  if (geteuid() != 0) return "";
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
    return "cannot become nobody";
  return "";
}

// What reading the row and two kinds of write did with File, as "" when the read found the row
// and both writes failed with a message holding Why.
std::string ReadAndTryWrites(const fs::path& File, const std::string& Why) {
  std::string out;
  TTable t(nullptr);
  t.SetDatabaseName(File.c_str());
  t.SetTableName("N");
  t.Open();
  if (t.FieldByName("V")->GetAsString() != "1.5")
    out += "read " + t.FieldByName("V")->GetAsString().str() + "; ";
  t.Append();
  t.FieldByName("ID")->SetAsInteger(2);
  try {
    t.Post();
    out += "the post was written; ";
  } catch (const EDatabaseError& e) {
    if (e.Message.Pos(Why.c_str()) == 0) out += "post: " + e.Message.str() + "; ";
  }
  t.Cancel();
  TQuery q(nullptr);
  q.SetDatabaseName(File.c_str());
  q.GetSQL()->SetText("DELETE FROM N");
  try {
    q.ExecSQL();
    out += "the delete ran; ";
  } catch (const EDatabaseError& e) {
    if (e.Message.Pos(Why.c_str()) == 0) out += "delete: " + e.Message.str() + "; ";
  }
  return out;
}

// An error on opening File that holds Why, as "" when so.
std::string OpenFails(const fs::path& File, const std::string& Why) {
  TQuery q(nullptr);
  q.SetDatabaseName(File.c_str());
  q.GetSQL()->SetText("SELECT * FROM N");
  try {
    q.Open();
    return "opened, reading " + std::to_string(q.GetRecordCount()) + " rows";
  } catch (const EDatabaseError& e) {
    return e.Message.Pos(Why.c_str()) ? "" : "open: " + e.Message.str();
  }
}

// A rollback-journal database copied with the journal of a write in progress: opening the copy
// must first roll that write back.
void MakeInterruptedCopy(const fs::path& Folder, const fs::path& File) {
  const fs::path original = Folder / "original.db";
  SqliteRaw raw(original.string());
  raw.Exec("PRAGMA synchronous=OFF");  // nothing here needs to survive a crash
  raw.Exec(
      "CREATE TABLE N (ID INTEGER PRIMARY KEY, V DECIMAL(10,2)); INSERT INTO N VALUES (1, 1.5); "
      "CREATE TABLE PAD (P BLOB); WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i "
      "WHERE n < 200) INSERT INTO PAD SELECT zeroblob(2000) FROM i");
  // A cache too small for the change makes SQLite write changed pages into the file before the
  // commit, after the journal that undoes them.
  raw.Exec("PRAGMA cache_size=2; BEGIN; UPDATE N SET V = 2; UPDATE PAD SET P = zeroblob(2001)");
  fs::copy_file(original, File);
  fs::copy_file(original.string() + "-journal", File.string() + "-journal");
  raw.Exec("ROLLBACK");
}

void MakeDatabase(const fs::path& File, const std::string& JournalMode) {
  SqliteRaw raw(File.string());
  raw.Exec("PRAGMA journal_mode=" + JournalMode);
  raw.Exec(
      "CREATE TABLE N (ID INTEGER PRIMARY KEY, V DECIMAL(10,2)); INSERT INTO N VALUES (1, 1.5)");
}

// A WAL database whose committed row is still in its -wal, as a copy taken while a writer had it
// open leaves it; with the -shm index too when WithIndex.
void MakeWalCopy(const fs::path& Folder, const fs::path& File, bool WithIndex) {
  const fs::path original = Folder / "original.db";
  SqliteRaw raw(original.string());
  raw.Exec("PRAGMA journal_mode=wal; PRAGMA wal_autocheckpoint=0");
  raw.Exec(
      "CREATE TABLE N (ID INTEGER PRIMARY KEY, V DECIMAL(10,2)); INSERT INTO N VALUES (1, 1.5)");
  fs::copy_file(original, File);
  fs::copy_file(original.string() + "-wal", File.string() + "-wal");
  if (WithIndex) fs::copy_file(original.string() + "-shm", File.string() + "-shm");
}

TEST(SqliteReadOnly, AFileOrFolderThatMayNotBeWrittenIsReadAndNeverChanged) {
  struct Case {
    const char* name;
    const char* mode;        // journal mode; "copy", "copy+shm": a WAL copy with pending rows
    fs::perms file, folder;  // as given to the unprivileged reader
    const char* why;         // in the write error; with opens false, in the open error
    bool opens;
  };
  const auto ro = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto rw =
      fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  const auto roDir = ro | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const auto rwDir = fs::perms::all;
  const Case cases[] = {
      {"rollback, read-only file", "delete", ro, rwDir, "the file is not writable", true},
      {"rollback, read-only folder", "delete", rw, roDir, "its folder is not writable", true},
      {"rollback, both", "delete", ro, roDir, "the file is not writable", true},
      {"WAL, read-only file", "wal", ro, rwDir, "the file is not writable", true},
      // SQLite reads a WAL database with an index it makes beside it, so it cannot read one
      // without it in a folder it may not write.
      {"WAL, read-only folder", "wal", rw, roDir,
       "cannot be made because its folder is not writable", false},
      {"WAL copy, with its index", "copy+shm", ro, roDir, "the file is not writable", true},
      {"WAL copy, without its index", "copy", ro, roDir, "write-ahead log holds changes", false},
      {"rollback copy, mid-write", "hot", ro, roDir, "interrupted write left a journal", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const fs::path folder = dir.Path() / "d";
    fs::create_directory(folder);
    const fs::path file = folder / "x.db";
    const std::string mode = c.mode;
    if (mode == "copy" || mode == "copy+shm")
      MakeWalCopy(dir.Path(), file, mode == "copy+shm");
    else if (mode == "hot")
      MakeInterruptedCopy(dir.Path(), file);
    else
      MakeDatabase(file, mode);
    for (const auto& entry : fs::directory_iterator(folder)) fs::permissions(entry, c.file);
    fs::permissions(folder, c.folder);
    const std::string before = FileBytes(file);
    const std::string result = InChild(BecomeNobody, [&] {
      return c.opens ? ReadAndTryWrites(file, c.why) : OpenFails(file, c.why);
    });
    EXPECT_EQ(result, "") << c.name;
    EXPECT_TRUE(FileBytes(file) == before) << c.name << ": the file changed";
    fs::permissions(folder, fs::perms::all);
  }
}

// A FIFO would keep SQLite waiting for a writer, and a device would read as an empty database
// that swallows writes; neither is opened. The child's alarm turns a wait into a failure.
TEST(SqliteFiles, WhatIsNotARegularFileIsRefusedNotWaitedOn) {
  TempDir dir;
  const fs::path fifo = dir.Path() / "fifo.db";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  for (const fs::path& path : {fifo, dir.Path(), fs::path("/dev/null")}) {
    const std::string result = InChild(
        [] {
          alarm(20);
          return std::string();
        },
        [&] { return OpenFails(path, "not a regular file"); });
    EXPECT_EQ(result, "") << path;
  }
}

// A tmpfs of the child's own, mounted in mount (and, where root may not mount, user) namespaces
// that vanish with the child.
std::string MountTmpfs(const fs::path& At) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWNS) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no mount namespace may be made here: ") + std::strerror(errno);
    auto put = [](const char* file, const std::string& text) {
      const int fd = open(file, O_WRONLY);
      const bool ok =
          fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) close(fd);
      return ok;
    };
    if (!put("/proc/self/setgroups", "deny") ||
        !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return "the user namespace cannot map the user";
  }
  // Nothing mounted here may reach the parent's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  if (mount("tmpfs", At.c_str(), "tmpfs", 0, "size=16m") != 0)
    return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  return "";
}

TEST(SqliteReadOnly, AFileOnAReadOnlyFileSystemIsRead) {
  TempDir dir;
  const fs::path mountPoint = dir.Path() / "m";
  fs::create_directory(mountPoint);
  const std::string result = InChild(
      [&] { return MountTmpfs(mountPoint); },
      [&] {
        // Made by the datasets, so in WAL mode; named with what a URI would read as its own.
        const fs::path made = mountPoint / "made ?#%41.db";
        {
          TQuery q(nullptr);
          q.SetDatabaseName(made.c_str());
          q.GetSQL()->SetText("CREATE TABLE N (ID INTEGER PRIMARY KEY, V DECIMAL(10,2))");
          q.ExecSQL();
          q.GetSQL()->SetText("INSERT INTO N VALUES (1, 1.5)");
          q.ExecSQL();
        }
        MakeDatabase(mountPoint / "rollback.db", "delete");
        MakeWalCopy(mountPoint, mountPoint / "copy.db", false);
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0)
          return "SKIP: cannot remount read-only: " + std::string(std::strerror(errno));
        const std::string before = FileBytes(made);
        std::string out;
        if (before.size() < 20 || before[18] != 2) out += "the made file is not in WAL mode; ";
        if (fs::exists(made.string() + "-shm")) out += "the index outlived the writer; ";
        out += ReadAndTryWrites(made, "its file system is read-only");
        out += ReadAndTryWrites(mountPoint / "rollback.db", "its file system is read-only");
        // Read without its -wal, the copy would show no table at all.
        out += OpenFails(mountPoint / "copy.db", "write-ahead log holds changes");
        if (FileBytes(made) != before) out += "the file changed; ";
        return out;
      });
  if (result.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << result.substr(6);
  EXPECT_EQ(result, "");
}

}  // namespace
