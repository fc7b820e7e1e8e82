/*
 * Builds a complete customer and bank around a simulated line, so that a real transfer can run in
 * this process. rig_start writes both folders, starts linesim and then banksim on its far end, and
 * sets the process-wide session, environment and settings. After it, rig_transfer makes a request,
 * rig_prepare_transfer completes it with a file, and rig_stop ends both tools. Because the
 * session, the settings and the current directory are shared by the whole process, it can hold one
 * rig at a time.
 */
#include "rig.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../tests/support/blank_padded.h"
#include "config/procinfo.h"
#include "config/sealparams.h"
#include "state/session.h"
#include "state/settings.h"

namespace rig {

namespace {

// The bank of the rig: the customer with one sealed service to send, one plain service to
// send and one to fetch.
const char BANK_CONFIG[] =
    "[bank]\ntelephone = 08-7654321\n"
    "[service LBI]\nrecord_length = 80\nsealed = yes\n"
    "[service BGI]\nrecord_length = 80\n"
    "[service LBR]\nrecord_length = 80\n"
    "[customer DEMO000001]\npassword = HEMLIG\n"
    "seal_key = 0123456789ABCDEF13579246801357246809\n"
    "services = LBI BGI LBR\n";

// The customer's processing information: a sealed payment file, an invoice file with
// amounts, a plain file of records, and the file fetched back.
const char PROCESSING_INFO[] =
    "BETAL.DAT    LBI   80  S  X\r\n"
    "FAKTURA.DAT  BGI   80  S  B\r\n"
    "BENCH.DAT    BGI   80  S  A\r\n"
    "RETUR.DAT    LBR   80  R  A\r\n";

// The seal parameters of the services, those of the demo customer.
const std::string SEAL_PARAMETERS = std::string(SANDROVA_SHARE_DIR) + "/demo/sandrova.sig";

// Starts from the harness's customer and then overrides what the rig needs: the modem type, the
// seal date and the stored part of the key.
void customer_settings(bool hayes) {
    jobs_test::customer_settings();
    set_field(settings.modemtyp, hayes ? "Hayes_standard_AT" : "manuell_uppringning");
    set_field(settings.sigilldatum, "99-12-31");
    // Copied by a fixed length, so the constant must hold at least that many bytes.
    std::memcpy(settings.sigillnyckel, SEAL_KEY_STORED, SEAL_KEY_STORED_LENGTH);
}

// banksim serving the terminal device `device`.
jobs_test::Child start_bank(const std::string& folder, const std::string& device,
                            const LineOptions& options) {
    std::vector<std::string> args = {jobs_test::tool_path("banksim"), "--device", device};
    if (!options.hayes) args.push_back("--manual");
    // The caller's options go before the folder, which stays the last argument.
    args.insert(args.end(), options.bank_options.begin(), options.bank_options.end());
    args.push_back(folder);
    jobs_test::Child bank = jobs_test::spawn(args);
    // rfind with position 0 tests for a prefix. Waiting for this greeting keeps the caller from
    // going on before banksim has its line. Callers see failure only as pid <= 0, so they count on
    // stop to reset the pid.
    if (bank.pid > 0 && jobs_test::read_line(bank.out, 5000).rfind("banksim: line ", 0) != 0) {
        jobs_test::stop(&bank);
    }
    return bank;
}

}  // namespace

jobs_test::Child start_tcp_line(const std::string& link_b, const std::vector<std::string>& options,
                                std::string* name) {
    // Port 0 lets the system pick a free port, so many runs can listen at once; linesim then
    // prints the one it got.
    std::vector<std::string> args = {jobs_test::tool_path("linesim"), "--listen-a", "tcp:0",
                                     "--link-b", link_b};
    args.insert(args.end(), options.begin(), options.end());
    jobs_test::Child line = jobs_test::spawn(args);
    const std::string a = line.pid > 0 ? jobs_test::read_line(line.out, 5000) : "";
    // linesim names end A first and end B second, and the second line is read only when the first
    // fits. From "A tcp:HOST:4000" the name becomes "tcp:HOST:4000", without its line end.
    if (a.rfind("A tcp:", 0) != 0 || jobs_test::read_line(line.out, 5000).rfind("B ", 0) != 0) {
        jobs_test::stop(&line);
        return line;
    }
    *name = a.substr(2);
    while (!name->empty() && (name->back() == '\n' || name->back() == '\r')) name->pop_back();
    return line;
}

// mkdtemp replaces the six X in place, so parent "/tmp" and name "seed-7" give "/tmp/seed-7-", six
// chosen characters and the closing slash that the rig's paths are built on.
std::string make_run_directory(const std::string& parent, const std::string& name) {
    std::string pattern = parent;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    return pattern + "/";
}

int rig_start(Rig* rig, const std::string& dir, const LineOptions& options) {
    rig->dir = dir;
    rig->home = dir + "home/";
    rig->bank = dir + "bank/";
    std::filesystem::create_directories(rig->home);
    std::filesystem::create_directories(rig->bank);
    write_file(rig->home + "sandrova.par", PROCESSING_INFO);
    // Customer and bank get the same seal parameters, so that both compute seals alike.
    write_file(rig->home + "sandrova.sig", read_file(SEAL_PARAMETERS));
    write_file(rig->bank + "banksim.cfg", BANK_CONFIG);
    write_file(rig->bank + "sandrova.sig", read_file(SEAL_PARAMETERS));
    // The program looks for its files under this directory, so it is set before any transfer is
    // prepared.
    std::snprintf(program_session.home_directory, sizeof program_session.home_directory, "%s",
                  rig->home.c_str());
    program_session.temp_cleanup_enabled = true;

    const std::string com1 = dir + "com1";
    const std::string far = dir + "far";
    std::vector<std::string> line_options = {"--speed",      std::to_string(options.speed),
                                             "--latency",    std::to_string(options.latency_ms),
                                             "--bit-errors", options.bit_errors,
                                             "--lost-bytes", options.lost_bytes,
                                             "--seed",       std::to_string(options.seed)};
    if (options.faults_after) {
        line_options.insert(line_options.end(), {"--faults-after", options.faults_after});
    }
    // Over TCP the port's name is known only once linesim has started, so start_tcp_line fills
    // port_device; a pty's name is looked up further down.
    rig->line = options.tcp ? start_tcp_line(far, line_options, &rig->port_device)
                            : jobs_test::start_linesim(com1, far, line_options);
    if (rig->line.pid <= 0) return -1;
    rig->bank_process = start_bank(rig->bank, far, options);
    // The line is already running here, so a bank that did not start must take it down as well.
    if (rig->bank_process.pid <= 0) {
        rig_stop(rig);
        return -1;
    }
    // com1 is a link to the pty that linesim opened; port_device gets its target, or "" if the
    // link cannot be read.
    if (!options.tcp) {
        std::error_code ignored;
        rig->port_device = std::filesystem::read_symlink(com1, ignored).string();
    }
    // The last argument replaces a value that is already set, so the program opens this rig's line
    // and no earlier one.
    setenv("SANDROVA_COM1", options.tcp ? rig->port_device.c_str() : com1.c_str(), 1);
    customer_settings(options.hayes);
    return 0;
}

// The bank goes first, so linesim's closing report is taken after the bank has stopped. rig_start
// also calls this with a bank that never came up.
std::string rig_stop(Rig* rig) {
    jobs_test::stop(&rig->bank_process);
    return jobs_test::stop(&rig->line);
}

// Together with the stored part in the settings, the completion and check character must spell the
// seal_key of BANK_CONFIG; change one and the others have to follow.
Transfer rig_transfer() {
    Transfer transfer;
    set_field(transfer.request.password, PASSWORD);
    std::strcpy(transfer.seal_key.completion, SEAL_KEY_COMPLETION);
    std::strcpy(transfer.seal_key.check, SEAL_KEY_CHECK);
    return transfer;
}

int rig_prepare_transfer(const Rig& rig, Transfer* transfer, const char* name) {
    // The name as the user types it, in the home directory as the current one: a full
    // path might not fit the field.
    if (chdir(rig.home.c_str()) != 0) return -1;
    set_field(transfer->request.file_name, name);
    // The record is global, so whatever an earlier transfer left is cleared before loading.
    processing_info_clear(&processing_info);
    // The lookup uses the name as the request field holds it, in the same form the transfer itself
    // will use.
    if (load_processing_info((rig.home + "sandrova.par").c_str(), transfer->request.file_name,
                             &processing_info) != 0) {
        return -1;
    }
    return load_seal_parameters(&processing_info) == 0 ? 0 : -1;
}

// Binary mode keeps CR LF and zero bytes as they are, which the byte-for-byte comparisons of
// received files need.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file can be read at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The error_code forms do not throw: a missing folder gives an empty list, and an error on the way
// ends the walk with what was found so far. Directories themselves are not listed, and the order
// is whatever the file system gives.
std::vector<std::string> files_below(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (it->is_regular_file(error)) {
            files.push_back(std::filesystem::relative(it->path(), folder, error).string());
        }
    }
    return files;
}

}  // namespace rig
