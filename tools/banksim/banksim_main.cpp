// banksim: the simulated bank on a pty, until stopped or the number of calls asked for.
#include <cstdio>
#include <ctime>
#include <string>

#include "banksim_config.h"
#include "banksim_init.h"
#include "banksim_listen.h"
#include "banksim_log.h"
#include "banksim_options.h"
#include "banksim_os.h"
#include "banksim_serve.h"
#include "banksim_sim.h"
#include "platform/bios.h"

namespace {

struct LogFiles {
    std::FILE* file;
    bool verbose;
};

void write_log_line(void* context, const char* who, const std::string& text) {
    const auto* files = static_cast<const LogFiles*>(context);
    const int64_t us = bios_now_us();
    const std::time_t seconds = static_cast<std::time_t>(us / 1000000);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&seconds));
    const int ms = static_cast<int>(us % 1000000 / 1000);
    // Written out whenever the bank is about to wait, not line by line: the
    // bank's answer to what it logs goes out first.
    std::fprintf(files->file, "%s.%03d %-5s %s\n", stamp, ms, who, text.c_str());
    if (files->verbose) std::fprintf(stderr, "%s.%03d %-5s %s\n", stamp, ms, who, text.c_str());
}

// Serves the bank as a modem server on the network until stopped.
int serve_network(const BanksimOptions& options, Banksim* sim, LogFiles* log) {
    NetListener listener;
    std::string error;
    const int status = listen_open(&listener, options.listen, &error);
    if (status == 0) {
        std::printf("banksim: listening on %s\n", listener.address.c_str());
        std::fflush(stdout);
        bank_log("bank", "listening on %s, %s", listener.address.c_str(),
                 options.modem.manual ? "manual dialling" : "Hayes modem");
        os_catch_stop_signals();
        banksim_serve_listen(listener, sim, options.calls, os_stop_requested);
        bank_log("bank", "stopped after %d calls", sim->calls_ended);
        listen_close(&listener);
    } else {
        std::fprintf(stderr, "banksim: %s\n", error.c_str());
    }
    bank_log_set_sink(nullptr, nullptr);
    std::fclose(log->file);
    return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    BanksimOptions options;
    std::string error;
    if (options_parse(argc, argv, &options, &error) != 0) {
        std::fprintf(stderr, "banksim: %s\n%s", error.c_str(), BANKSIM_USAGE);
        return 2;
    }
    if (options.help) {
        std::fputs(BANKSIM_HELP, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("banksim %s\n", SANDROVA_VERSION);
        return 0;
    }
    if (options.init) {
        if (bank_init(options.data, &error) != 0) {
            std::fprintf(stderr, "banksim: %s\n", error.c_str());
            return 1;
        }
        std::printf(
            "banksim: a demo bank in %s; %s/customer/ holds what it gives its demo "
            "customer (man banksim tells how to try it)\n",
            options.data.c_str(), options.data.c_str());
        return 0;
    }
    BankConfig config;
    if (config_load(options.config, &config, &error) != 0) {
        std::fprintf(stderr, "banksim: %s\n", error.c_str());
        return 1;
    }
    options.modem.number = config.telephone;
    LogFiles log{std::fopen(options.log.c_str(), "a"), options.verbose};
    if (!log.file) {
        std::fprintf(stderr, "banksim: cannot write the log %s\n", options.log.c_str());
        return 1;
    }
    bank_log_set_sink(write_log_line, &log);
    static Banksim sim;
    sim_init(&sim, &config, options.data, options.modem, options.link, options.hangup_delay_us);
    if (!options.listen.empty()) return serve_network(options, &sim, &log);
    PtyLine line;
    const int opened = options.device.empty() ? pty_open(&line, &error)
                                              : pty_open_device(&line, options.device, &error);
    if (opened != 0 ||
        (!options.link_path.empty() && pty_make_link(&line, options.link_path, &error) != 0)) {
        std::fprintf(stderr, "banksim: %s\n", error.c_str());
        pty_close(&line);
        return 1;
    }
    std::printf("banksim: line %s%s%s\n", line.device.c_str(), line.link.empty() ? "" : ", link ",
                line.link.c_str());
    std::fflush(stdout);
    bank_log("bank", "started on %s%s%s, %s", line.device.c_str(), line.link.empty() ? "" : " as ",
             line.link.c_str(), options.modem.manual ? "manual dialling" : "Hayes modem");
    os_catch_stop_signals();
    banksim_serve(line, &sim, options.calls);
    bank_log("bank", "stopped after %d calls", sim.calls_ended);
    bank_log_set_sink(nullptr, nullptr);
    pty_close(&line);
    std::fclose(log.file);
    return 0;
}
