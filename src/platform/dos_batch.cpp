// The command interpreter: an external one named by COMSPEC, or a built-in one that knows
// the few commands of the batch files the program writes.
#include "dos_batch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos.h"
#include "stop_signals.h"

namespace {

// What a program line asks for: the words that become the program's arguments, and the
// files its input and output are redirected to ("" for none).
struct ProgramLine {
    std::vector<std::string> words;
    std::string input;
    std::string output;
    bool append_output = false;
};

// A started program's descriptors: the files it reads and writes instead of ours.
struct Redirection {
    int input = -1;
    int output = -1;
    bool failed_input = false;  // the input file was the one that could not be opened
};

std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        const std::size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    return words;
}

// Separates the redirections from the words of a program line. A redirection sign may
// stand alone, its file in the next word. Returns false when a sign has no file.
bool parse_program_line(const std::string& line, ProgramLine* parsed) {
    const std::vector<std::string> words = split_words(line);
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        const char sign = word[0];
        if (sign != '<' && sign != '>') {
            parsed->words.push_back(word);
            continue;
        }
        std::size_t skip = 1;
        if (sign == '>' && word.size() > 1 && word[1] == '>') {
            parsed->append_output = true;
            skip = 2;
        }
        std::string file = word.substr(skip);
        if (file.empty()) {
            if (++i == words.size()) return false;
            file = words[i];
        }
        (sign == '<' ? parsed->input : parsed->output) = file;
    }
    return !parsed->words.empty();
}

// `name` taken relative to `directory` unless it is absolute.
std::string in_directory(const std::string& directory, const std::string& name) {
    if (name[0] == '/') return name;
    return directory + (directory.back() == '/' ? "" : "/") + name;
}

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The file a program word names: a word with a "/" is a path; a bare name is looked for
// in the current directory, then in each directory of PATH. Names are found without
// regard to letter case. Returns "" when there is none.
std::string find_program(const std::string& directory, const std::string& word) {
    std::vector<std::string> candidates = {in_directory(directory, word)};
    if (word.find('/') == std::string::npos) {
        // PATH elements are separated by ":"; an empty one adds nothing.
        const std::string path = dos_getenv("PATH") ? dos_getenv("PATH") : "";
        for (std::size_t at = 0, end; at < path.size(); at = end + 1) {
            end = path.find(':', at);
            if (end == std::string::npos) end = path.size();
            if (end > at) candidates.push_back(in_directory(path.substr(at, end - at), word));
        }
    }
    for (const std::string& candidate : candidates) {
        std::string resolved;
        if (dos_resolve_path(candidate.c_str(), &resolved) == 0 && is_executable_file(resolved)) {
            return resolved;
        }
    }
    return "";
}

// Opens the files of a program line's redirections, close-on-exec. Returns false (with
// nothing left open) when one cannot be opened.
bool open_redirections(const std::string& directory, const ProgramLine& line, Redirection* files) {
    if (!line.input.empty()) {
        std::string resolved;
        dos_resolve_path(in_directory(directory, line.input).c_str(), &resolved);
        files->input = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
        files->failed_input = files->input < 0;
        if (files->input < 0) return false;
    }
    if (!line.output.empty()) {
        std::string resolved;
        dos_resolve_path(in_directory(directory, line.output).c_str(), &resolved);
        const int flags =
            O_WRONLY | O_CREAT | O_CLOEXEC | (line.append_output ? O_APPEND : O_TRUNC);
        files->output = open(resolved.c_str(), flags, 0666);
        if (files->output < 0) {
            const int saved = errno;
            if (files->input >= 0) close(files->input);
            files->input = -1;
            errno = saved;
            return false;
        }
    }
    return true;
}

void close_redirections(const Redirection& files) {
    if (files.input >= 0) close(files.input);
    if (files.output >= 0) close(files.output);
}

// A program ended by a stop signal of ours: run_program's result.
constexpr int STOPPED = -2;

// How long a program told to stop (SIGTERM to its process group) has before it is killed.
constexpr int STOP_GRACE_MS = 5000;
constexpr int WAIT_SLICE_MS = 100;

// Gives the terminal's foreground to the process group `group` when we hold it, so that
// the program reads the terminal and gets its interrupt and quit keys; returns the group
// to give it back to, or 0 when it was not ours to give.
pid_t hand_terminal(pid_t group) {
    if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp()) return 0;
    // A process group in the background that sets the foreground gets SIGTTOU.
    sigset_t ttou;
    sigset_t old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    const pid_t own = getpgrp();
    const bool given = tcsetpgrp(STDIN_FILENO, group) == 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return given ? own : 0;
}

void take_terminal_back(pid_t own) {
    if (own == 0) return;
    sigset_t ttou;
    sigset_t old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(STDIN_FILENO, own);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Reaps the ended processes of the group `group` that are ours (the program's own
// children come to us once the program has ended: we are their subreaper while it runs);
// true once no process of the group is left.
bool group_gone(pid_t group) {
    while (waitpid(-group, nullptr, WNOHANG) > 0) {
    }
    return kill(-group, 0) != 0 && errno == ESRCH;
}

// Waits for `child`, the leader of its own process group, into *wait_status. A stop signal
// of ours tells the group to stop (SIGTERM), and what is left of it after STOP_GRACE_MS is
// killed. Returns the child's pid, STOPPED when a stop signal ended it, or -1 with errno.
pid_t wait_heeding_stops(pid_t child, int* wait_status) {
    bool reaped = false;
    long stopping_ms = -1;  // time since the group was told to stop; -1 while it was not
    for (;;) {
        if (!reaped) {
            const pid_t waited = waitpid(child, wait_status, WNOHANG);
            if (waited < 0 && errno != EINTR) return -1;
            reaped = waited == child;
        }
        if (stopping_ms < 0 && stop_signal_received() != 0) {
            kill(-child, SIGTERM);
            stopping_ms = 0;
        }
        if (stopping_ms < 0 && reaped) return child;
        // A process that even SIGKILL leaves (one stuck in the kernel) is given up on.
        if (stopping_ms >= 0 && reaped &&
            (group_gone(child) || stopping_ms >= STOP_GRACE_MS + STOP_GRACE_MS / 5)) {
            return STOPPED;
        }
        if (stopping_ms >= STOP_GRACE_MS) kill(-child, SIGKILL);
        // Sleeps; a signal ends the sleep early.
        poll(nullptr, 0, WAIT_SLICE_MS);
        if (stopping_ms >= 0) stopping_ms += WAIT_SLICE_MS;
    }
}

// Starts `program` with `words` as its arguments in `directory` (or where we are, for
// ""), with its input and output redirected, in a process group of its own, and waits for
// it. The terminal and its interrupt and quit keys are the program's while it runs. A stop
// signal of ours (stop_signals.h) ends the program and everything it started: SIGTERM to
// its process group, SIGKILL STOP_GRACE_MS later. Returns its exit status, 128 + the
// signal that ended it, STOPPED, or -1 when it cannot be started.
int run_program(const std::string& program, const std::vector<std::string>& words,
                const std::string& directory, const Redirection& files) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // The child reports a failed start through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_interrupt {};
    struct sigaction old_quit {};
    // Keys at the terminal reach only the program; SIGINT sent to us stays a stop signal
    // where one is caught.
    sigaction(SIGINT, nullptr, &old_interrupt);
    if (old_interrupt.sa_handler == SIG_DFL) sigaction(SIGINT, &ignore, nullptr);
    sigaction(SIGQUIT, &ignore, &old_quit);
    std::fflush(nullptr);

    // What the program starts and leaves behind becomes ours to reap and to stop.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        sigaction(SIGINT, &old_interrupt, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        // None of our own files goes with the program.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        int failure = 0;
        if (!directory.empty() && chdir(directory.c_str()) != 0) failure = errno;
        if (!failure && files.input >= 0 && dup2(files.input, STDIN_FILENO) < 0) failure = errno;
        if (!failure && files.output >= 0 && dup2(files.output, STDOUT_FILENO) < 0) {
            failure = errno;
        }
        if (!failure) {
            execv(program.c_str(), argv.data());
            failure = errno;
        }
        const ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int status = -1;
    if (child > 0) {
        setpgid(child, child);  // as the child does, whichever comes first
        const pid_t own = hand_terminal(child);
        int failure = 0;
        ssize_t got;
        do got = read(report[0], &failure, sizeof failure);
        while (got < 0 && errno == EINTR && stop_signal_received() == 0);
        int wait_status = 0;
        const pid_t waited = wait_heeding_stops(child, &wait_status);
        group_gone(child);
        take_terminal_back(own);
        if (got == static_cast<ssize_t>(sizeof failure)) {
            errno = failure;
        } else if (waited == STOPPED) {
            status = STOPPED;
        } else if (waited == child && WIFEXITED(wait_status)) {
            status = WEXITSTATUS(wait_status);
        } else if (waited == child && WIFSIGNALED(wait_status)) {
            status = 128 + WTERMSIG(wait_status);
        }
    }
    close(report[0]);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    sigaction(SIGINT, &old_interrupt, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return status;
}

bool equal_word(const std::string& word, const char* command) {
    return strcasecmp(word.c_str(), command) == 0;
}

bool is_drive_line(const std::vector<std::string>& words) {
    return words.size() == 1 && words[0].size() == 2 &&
           std::isalpha(static_cast<unsigned char>(words[0][0])) && words[0][1] == ':';
}

// The state of the built-in interpreter while it works through one batch file.
struct Interpreter {
    std::string directory;       // its current directory
    std::string lost_directory;  // the directory of a failed "cd", until one succeeds
    int status = 0;              // of the last program line
};

DosBatchFault batch_fault;

// A program line that cannot run: its status is -1, and the fault tells why.
void fail_line(Interpreter* run, DosBatchFaultKind kind, const std::string& name, int error,
               const char* shown) {
    std::printf("%s\n", shown);
    batch_fault = DosBatchFault{kind, name, error};
    run->status = -1;
}

// A stop signal ended the batch: no later line runs.
void stopped(Interpreter* run) {
    batch_fault = DosBatchFault{DOS_BATCH_STOPPED, "", 0};
    run->status = -1;
}

void change_directory(Interpreter* run, const std::string& line) {
    const std::size_t at = line.find_first_not_of(" \t", 2);
    if (at == std::string::npos) {
        std::printf("%s\n", run->directory.c_str());
        return;
    }
    std::string target = line.substr(at);
    target.erase(target.find_last_not_of(" \t") + 1);
    std::string resolved;
    struct stat info {};
    if (dos_resolve_path(in_directory(run->directory, target).c_str(), &resolved) == 0 &&
        stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        run->directory = resolved;
        run->lost_directory.clear();
    } else {
        std::printf("Invalid directory\n");
        run->lost_directory = target;
    }
}

void run_program_line(Interpreter* run, const std::string& line) {
    if (!run->lost_directory.empty()) {
        return fail_line(run, DOS_BATCH_NO_DIRECTORY, run->lost_directory, ENOENT,
                         "Invalid directory");
    }
    ProgramLine parsed;
    if (!parse_program_line(line, &parsed)) {
        return fail_line(run, DOS_BATCH_NO_PROGRAM, line, 0, "Bad command or file name");
    }
    const std::string program = find_program(run->directory, parsed.words[0]);
    if (program.empty()) {
        return fail_line(run, DOS_BATCH_NO_PROGRAM, parsed.words[0], ENOENT,
                         "Bad command or file name");
    }
    Redirection files;
    if (!open_redirections(run->directory, parsed, &files)) {
        const std::string& file = files.failed_input ? parsed.input : parsed.output;
        return fail_line(run, DOS_BATCH_NO_FILE, file, errno, "File not found");
    }
    run->status = run_program(program, parsed.words, run->directory, files);
    if (run->status == -1) batch_fault = DosBatchFault{DOS_BATCH_NOT_STARTED, program, errno};
    if (run->status == STOPPED) stopped(run);
    close_redirections(files);
}

void carry_out(Interpreter* run, const std::string& line) {
    const std::vector<std::string> words = split_words(line);
    if (words.empty() || is_drive_line(words)) return;
    if (equal_word(words[0], "echo")) {
        if (words.size() == 1 ||
            (words.size() == 2 && (equal_word(words[1], "off") || equal_word(words[1], "on")))) {
            return;
        }
        std::printf("%s\n", line.substr(line.find_first_not_of(" \t") + 5).c_str());
    } else if (equal_word(words[0], "cls")) {
        if (isatty(STDOUT_FILENO)) std::fputs("\033[H\033[2J", stdout);
    } else if (equal_word(words[0], "cd")) {
        change_directory(run, line.substr(line.find_first_not_of(" \t")));
    } else {
        run_program_line(run, line);
    }
}

int run_built_in(const char* path) {
    Interpreter run;
    if (dos_current_directory(&run.directory) != 0) return -1;
    DosFile* batch = dos_fopen(path, "r");
    if (!batch) return -1;
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = dos_getc(batch)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    dos_fclose(batch);
    for (const std::string& each : lines) {
        if (stop_signal_received() != 0) stopped(&run);
        if (batch_fault.kind == DOS_BATCH_STOPPED) break;
        carry_out(&run, each);
    }
    std::fflush(stdout);
    return run.status;
}

}  // namespace

int dos_run_batch(const char* path) {
    batch_fault = DosBatchFault{};
    const char* interpreter = dos_getenv("COMSPEC");
    if (!interpreter || !*interpreter) return run_built_in(path);
    const int status = run_program(interpreter, {interpreter, "/C", path}, "", Redirection{});
    if (status != STOPPED) return status;
    batch_fault = DosBatchFault{DOS_BATCH_STOPPED, interpreter, 0};
    return -1;
}

const DosBatchFault& dos_batch_fault() {
    return batch_fault;
}
