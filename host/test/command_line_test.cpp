// The kestrun-host program as a process: standard output that cannot be written, broken pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"

// Spawns the kestrun-host executable as a separate process and checks how it ended and what it
// wrote. A test makes a scratch directory and a descriptor for standard output; run_host starts
// the child on that descriptor, waits for it and returns a process_end. Two tests pass descriptors
// that cannot be written, and the third varies the current directory and LD_LIBRARY_PATH. Runs in
// one scratch directory share stderr.txt, which is truncated at each start, so process_end carries
// a copy of its text.
extern char** environ;

namespace {

using kestrun::test_support::scratch_directory;

struct process_end {
  bool exited;      // by exit(), with `status`
  int status;       // exit status, or the signal that ended the process
  std::string err;  // what it wrote to standard error
};

// Runs kestrun-host with `arguments`, standard output on `output`, standard
// error into a scratch file, and SIGPIPE at its default action whatever this
// test program has: the program must cope with a broken pipe by itself.
// `directory` (when not empty) is its current directory, and
// `library_path` (when not empty) its LD_LIBRARY_PATH.
process_end run_host(const std::vector<std::string>& arguments, int output,
                     const scratch_directory& scratch, const std::string& directory = "",
                     const std::string& library_path = "") {
  // Owns the characters that argv points into, so it must not change once the loop below has taken
  // the pointers.
  std::vector<std::string> words{KESTRUN_HOST_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const std::string err_path = scratch.file("stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in the order added: standard error is opened before any change
  // of directory, so err_path does not depend on `directory`.
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  }
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    // An inherited LD_LIBRARY_PATH is dropped even when `library_path` is empty; the child sees
    // only the value a test gives it, and not two entries of one name.
    if (!std::string(*variable).starts_with("LD_LIBRARY_PATH=")) {
      variables.emplace_back(*variable);
    }
  }
  if (!library_path.empty()) {
    variables.push_back("LD_LIBRARY_PATH=" + library_path);
  }
  // Pointers are taken only after the last push_back into `variables`, because a reallocation
  // would move the strings and leave them dangling.
  std::vector<char*> environment;
  for (std::string& variable : variables) {
    environment.push_back(variable.data());
  }
  environment.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  // A signal ignored in the parent stays ignored across exec. Putting SIGPIPE in this set resets
  // it, but only together with the POSIX_SPAWN_SETSIGDEF flag below.
  sigaddset(&default_signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  // posix_spawn returns the error number itself, 0 for success, and takes argv[0] as a path
  // without searching PATH.
  const int spawned =
      posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return {false, -1, ""};
  }
  int wait_status = 0;
  // The child must have ended before stderr.txt is read below, or its text could be incomplete.
  waitpid(child, &wait_status, 0);
  const bool exited = WIFEXITED(wait_status);
  // The status macros are valid only for their own kind of ending. A child killed by SIGPIPE,
  // signal 13 on Linux, gives {false, 13, ...}.
  return {exited, exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status),
          scratch.read("stderr.txt")};
}

// The write end of a pipe whose read end is already closed.
class broken_pipe {
 public:
  broken_pipe() {
    if (pipe(ends_) != 0) {
      ADD_FAILURE() << "cannot make a pipe";
    }
    // Closed before the child starts: an inherited read end would keep the pipe whole, and writes
    // to it would succeed.
    close(ends_[0]);
  }
  ~broken_pipe() { close(ends_[1]); }
  // A copy would close the same descriptor a second time.
  broken_pipe(const broken_pipe&) = delete;
  broken_pipe& operator=(const broken_pipe&) = delete;
  int write_end() const { return ends_[1]; }

 private:
  int ends_[2] = {-1, -1};
};

// A scratch file opened for reading only: every write to it fails.
class read_only_file {
 public:
  // The file is created by scratch.write first, since O_RDONLY alone opens only an existing file.
  // Writes then fail with EBADF and raise no signal, unlike those to a broken pipe.
  explicit read_only_file(const scratch_directory& scratch)
      : descriptor_(open(scratch.write("read-only.txt", "").c_str(), O_RDONLY)) {}
  ~read_only_file() { close(descriptor_); }
  read_only_file(const read_only_file&) = delete;
  read_only_file& operator=(const read_only_file&) = delete;
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

const char* const cannot_write = "kestrun-host: error: cannot write to standard output\n";
const char* const cannot_write_solution =
    "kestrun-host: error: cannot write the solution to standard output\n";

TEST(CommandLine, EndsWithExitStatus2AndAMessageOnABrokenPipe) {
  const scratch_directory scratch;
  // Used as A, B and C, this gives 2x + x·2 = 2 with the solution 0.5, so the equation itself
  // offers no reason to fail.
  const std::string a = scratch.write("A.txt", "2\n").string();
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {"--help", {"--help"}, cannot_write},
      {"--version", {"--version"}, cannot_write},
      {"a solution", {KESTRUN_MODULE_PATH, a, a, a}, cannot_write_solution},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const broken_pipe output;

    const process_end end = run_host(c.arguments, output.write_end(), scratch);

    // Checked apart from the status, because a signal number in `status` could be mistaken for an
    // exit status.
    EXPECT_TRUE(end.exited) << "ended by signal " << end.status;
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(end.err, c.err);
  }
}

TEST(CommandLine, EndsWithExitStatus2AndAMessageWhenStandardOutputIsReadOnly) {
  const scratch_directory scratch;
  const std::string a = scratch.write("A.txt", "2\n").string();
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {"--help", {"--help"}, cannot_write},
      {"--version", {"--version"}, cannot_write},
      {"a solution", {KESTRUN_MODULE_PATH, a, a, a}, cannot_write_solution},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const read_only_file output(scratch);

    const process_end end = run_host(c.arguments, output.descriptor(), scratch);

    EXPECT_TRUE(end.exited) << "ended by signal " << end.status;
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(end.err, c.err);
  }
}

// `kestrun-host kestrun.mexa64 ...` names the file in the current
// directory: a module of that name on LD_LIBRARY_PATH is never loaded.
TEST(CommandLine, TakesAModuleNameWithoutASlashAsAFileInTheCurrentDirectory) {
  const scratch_directory scratch;
  const std::filesystem::path library_folder = scratch.file("lib");
  const std::filesystem::path work_folder = scratch.file("work");
  std::filesystem::create_directory(library_folder);
  std::filesystem::create_directory(work_folder);
  const std::string name = std::filesystem::path(KESTRUN_MODULE_PATH).filename().string();
  std::filesystem::copy_file(KESTRUN_MODULE_PATH, library_folder / name);
  const std::string a = scratch.write("A.txt", "2\n").string();
  const std::string output = scratch.file("out.txt").string();
  // Both runs inherit this open file and share its offset, so the second run's output follows the
  // first's instead of overwriting it.
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  // The module lies only in `lib`, which is on the library path, while the process runs in the
  // empty `work`. A loader search would find it; the expected message shows that ./name was tried
  // instead.
  const process_end elsewhere =
      run_host({name, a, a, a}, out, scratch, work_folder.string(), library_folder.string());
  const process_end here = run_host({name, a, a, a}, out, scratch, library_folder.string(), "");
  close(out);

  EXPECT_TRUE(elsewhere.exited);
  EXPECT_EQ(elsewhere.status, 2);
  // rfind with position 0 can match only at the start, so this compares a prefix and leaves the
  // rest of the loader's text open.
  EXPECT_EQ(elsewhere.err.rfind("kestrun-host: error: cannot load module " + name + ": ./" + name +
                                    ": cannot open shared object file",
                                0),
            0u)
      << elsewhere.err;
  EXPECT_TRUE(here.exited);
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_NE(scratch.read("out.txt").find("X =\n"), std::string::npos);
}

}  // namespace
