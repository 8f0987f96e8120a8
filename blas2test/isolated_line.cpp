// A checker call in a child process: fork, a pipe carrying the child's lines
// and results, a deadline, and the child's end as the parent sees it.
#include "blas2test/isolated_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "blas2test/run_guard.h"
#include "blas2test/xerbla_report.h"

namespace kestrun::blas2test {

namespace {

// What the child sends, one frame each: a kind byte, a unit number, the
// length of the text and the text.
enum class frame_kind : char {
  line = 'L',           // a line written on `unit`
  write_failure = 'W',  // the record on `unit` could not be written
  xerbla = 'X',         // a report: unit = calls, text = "<first position> <routine>"
  result = 'R',         // unit = failure flag, text = the loss grade's bytes
};

struct frame {
  frame_kind kind;
  std::int32_t unit;
  std::string text;
};

void write_all(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      _exit(3);  // the parent is gone
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void send(int descriptor, frame_kind kind, std::int32_t unit, std::string_view text) {
  std::string bytes(1, static_cast<char>(kind));
  const auto length = static_cast<std::uint32_t>(text.size());
  bytes.append(reinterpret_cast<const char*>(&unit), sizeof unit);
  bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
  bytes.append(text);
  write_all(descriptor, bytes.data(), bytes.size());
}

// The frames complete in `buffer`, removed from it.
std::vector<frame> take_frames(std::string& buffer) {
  std::vector<frame> frames;
  constexpr std::size_t header = 1 + sizeof(std::int32_t) + sizeof(std::uint32_t);
  std::size_t at = 0;
  while (buffer.size() - at >= header) {
    std::int32_t unit = 0;
    std::uint32_t length = 0;
    std::memcpy(&unit, buffer.data() + at + 1, sizeof unit);
    std::memcpy(&length, buffer.data() + at + 1 + sizeof unit, sizeof length);
    if (buffer.size() - at - header < length) {
      break;
    }
    frames.push_back(
        {static_cast<frame_kind>(buffer[at]), unit, buffer.substr(at + header, length)});
    at += header + length;
  }
  buffer.erase(0, at);
  return frames;
}

// The child's side: run the checker with the summary unit and standard
// output diverted into the pipe, send the results and end without running
// the parent's exit handlers or destructors.
[[noreturn]] void be_the_child(file_units& files, int summary_unit, int descriptor,
                               const std::function<checker_verdict()>& checker_call) {
  // A kernel's fault ends the child with its own signal, whatever handlers the
  // program (or a sanitizer runtime) installed.
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) {
    std::signal(fault, SIG_DFL);
  }
  // Its own process group, which the parent ends as a whole: whatever a
  // kernel starts goes with it.
  ::setpgid(0, 0);
  leave_guard_in_child();
  for (const int unit : {summary_unit, standard_output_unit}) {
    files.set_line_sink(
        unit,
        [descriptor, unit](std::string_view line) {
          send(descriptor, frame_kind::line, unit, line);
        },
        false);
  }
  clear_xerbla_reports();
  checker_verdict verdict;
  try {
    verdict = checker_call();
  } catch (const write_failed& failure) {
    std::fflush(nullptr);
    send(descriptor, frame_kind::write_failure, failure.unit(), {});
    _exit(0);
  }
  // What a kernel printed through the C streams reaches standard output.
  std::fflush(nullptr);
  for (const xerbla_report& report : xerbla_reports()) {
    send(descriptor, frame_kind::xerbla, report.calls,
         std::to_string(report.first_position) + " " + report.routine);
  }
  send(descriptor, frame_kind::result, verdict.failed ? 1 : 0,
       std::string_view(reinterpret_cast<const char*>(&verdict.grade), sizeof verdict.grade));
  _exit(0);
}

// The child and its process group (the child's pid): the group is killed
// as a whole, so that nothing a kernel started outlives its line, and the
// child is reaped unless it has been already.
class child_process {
 public:
  explicit child_process(pid_t pid) : pid_(pid), group_(pid) {
    // Both sides set the group, so that it exists before either goes on.
    ::setpgid(pid_, pid_);
    set_isolated_group(pid_);
  }
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;
  ~child_process() {
    if (pid_ > 0) {
      kill();
      wait();
    } else {
      kill_group();
    }
    set_isolated_group(0);
  }
  void kill() {
    kill_group();
    ::kill(pid_, SIGKILL);
  }
  // After the child has been reaped too: the group lives on while a member
  // does.
  void kill_group() { ::kill(-group_, SIGKILL); }
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_;
  pid_t group_;
};

class descriptor_closer {
 public:
  explicit descriptor_closer(int descriptor) : descriptor_(descriptor) {}
  descriptor_closer(const descriptor_closer&) = delete;
  descriptor_closer& operator=(const descriptor_closer&) = delete;
  ~descriptor_closer() { ::close(descriptor_); }

 private:
  int descriptor_;
};

}  // namespace

isolated_outcome run_isolated(file_units& files, int summary_unit, int seconds,
                              const std::function<checker_verdict()>& checker_call) {
  isolated_outcome outcome;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    const checker_verdict verdict = checker_call();
    outcome.grade = verdict.grade;
    outcome.failed = verdict.failed;
    return outcome;
  }
  // Nothing buffered is written twice, once by each process.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    be_the_child(files, summary_unit, ends[1], checker_call);
  }
  ::close(ends[1]);
  const descriptor_closer reading(ends[0]);
  if (pid < 0) {
    const checker_verdict verdict = checker_call();
    outcome.grade = verdict.grade;
    outcome.failed = verdict.failed;
    return outcome;
  }
  child_process child(pid);

  using clock = std::chrono::steady_clock;
  const clock::time_point deadline = clock::now() + std::chrono::seconds(seconds);
  std::string buffer;
  bool returned = false;
  std::optional<int> failed_unit;
  std::vector<xerbla_report> reports;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    pollfd wanted{ends[0], POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&wanted, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready == 0) {
      child.kill();
      outcome.how = isolated_outcome::ending::timed_out;
      break;
    }
    char chunk[4096];
    const ssize_t count = ::read(ends[0], chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;  // the child has ended
    }
    buffer.append(chunk, static_cast<std::size_t>(count));
    for (frame& f : take_frames(buffer)) {
      switch (f.kind) {
        case frame_kind::line:
          files.write_line(f.unit, f.text);
          break;
        case frame_kind::write_failure:
          failed_unit = f.unit;
          break;
        case frame_kind::xerbla: {
          const std::size_t blank = f.text.find(' ');
          reports.push_back({f.text.substr(blank + 1), f.unit, std::stoi(f.text.substr(0, blank))});
          break;
        }
        case frame_kind::result:
          outcome.failed = f.unit != 0;
          std::memcpy(&outcome.grade, f.text.data(), sizeof outcome.grade);
          returned = true;
          break;
      }
    }
    if (returned) {
      break;  // the result is the child's last frame
    }
  }
  // The line ends here: the child, which ends by itself after its result,
  // and whatever it left running (holding the pipe or standard output) are
  // ended as a group. Once the result has come, how the child ended does not
  // matter.
  int status = 0;
  if (returned) {
    child.kill();
  } else {
    status = child.wait();
    child.kill_group();
  }
  add_xerbla_reports(reports);
  if (outcome.how == isolated_outcome::ending::timed_out) {
    return outcome;
  }
  if (failed_unit) {
    throw write_failed(*failed_unit);
  }
  if (WIFSIGNALED(status)) {
    outcome.how = isolated_outcome::ending::signalled;
    outcome.signal = WTERMSIG(status);
  } else if (!returned) {
    outcome.how = isolated_outcome::ending::exited;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  }
  return outcome;
}

}  // namespace kestrun::blas2test
