/*
 * Measures line_probe against a second line_probe at the other end of linesim. run_probe starts
 * the line, then the far side, then the measured side, whose single line of output carries the CPU
 * time, wall time and frame count. That line is read before the process is reaped, and the far
 * side and linesim are stopped only afterwards.
 */
#include "probe_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "../../tests/unit/test_async_jobs_harness.h"
#include "rig.h"

void run_probe(ProbeKind kind, const std::string& dir, long frames, long speed, int latency_ms,
               ProbeFigures* out, bool tcp) {
    *out = ProbeFigures{};
    const std::vector<std::string> options = {"--speed", std::to_string(speed), "--latency",
                                              std::to_string(latency_ms)};
    // On a pty this is the link linesim makes; with tcp, start_tcp_line overwrites it with the
    // port's name.
    std::string near_end = dir + "a";
    jobs_test::Child line = tcp ? rig::start_tcp_line(dir + "b", options, &near_end)
                                : jobs_test::start_linesim(near_end, dir + "b", options);
    if (line.pid <= 0) {
        std::snprintf(out->note, sizeof out->note, "linesim did not start");
        return;
    }
    const std::string probe = jobs_test::tool_path("line_probe");
    const std::string count = std::to_string(frames);
    // Indexed by ProbeKind, so the order must follow the enum.
    constexpr const char* ROLES[] = {"send", "receive", "send-once", "receive-once"};
    const bool send = kind == PROBE_SEND || kind == PROBE_SEND_ONCE;
    jobs_test::Child far = jobs_test::spawn({probe, send ? "ack" : "serve", dir + "b", count});
    usleep(300000);  // the far side has its end open
    jobs_test::Child near =
        jobs_test::spawn({probe, ROLES[kind], near_end, count, std::to_string(speed)});
    const std::string figures = jobs_test::read_line(near.out, 600000);
    int status = 0;
    waitpid(near.pid, &status, 0);
    close(near.out);
    close(near.err);
    jobs_test::stop(&far);
    jobs_test::stop(&line);
    // Three parsed numbers are not enough: the probe must also have exited with 0.
    out->ok =
        std::sscanf(figures.c_str(), "%lf %lf %ld", &out->cpu, &out->wall, &out->frames) == 3 &&
        WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!out->ok) {
        std::snprintf(out->note, sizeof out->note, "the probe failed (status %d, said \"%s\")",
                      status, figures.c_str());
    }
}
