/*
 * Turns the synchronous settings into the batch text that starts the external program and the
 * command file that tells it what to exchange. The sync jobs check the settings first, then write
 * the command file for their kind of transfer, and build the batch text last. The settings are
 * blank-padded, so single words are cut out before they are compared or written.
 */
#include "sync_files.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "data/record_files.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "state/session.h"
#include "state/settings.h"

namespace {

// Two 0xFF characters are not blanks, so first_word keeps them and the comparison in
// check_sync_settings works.
constexpr char NO_REDIRECTION[] = "\xFF\xFF";

// The first blank-delimited word of a field.
std::string first_word(const char* field) {
    const char* start = field;
    while (*start == ' ') ++start;
    const char* end = start;
    while (*end && *end != ' ') ++end;
    // An all-blank field gives the empty string, which has_non_blank relies on.
    return std::string(start, end);
}

bool has_non_blank(const char* field) {
    return !first_word(field).empty();
}

enum CommandWord { TRANSMIT, RECEIVE };

struct CommandLine {
    CommandWord word;
    const char* file_name;
};

// The order is that of the session: log on, send the joined file, receive the answer, log off.
constexpr CommandLine SEND_COMMANDS[] = {
    {TRANSMIT, "logon.tmp"},
    {TRANSMIT, "sendfile.tmp"},
    {RECEIVE, "message.tmp"},
    {TRANSMIT, "logoff.tmp"},
};

// The data file is received first; the mailbox logon then precedes the answer file.
constexpr CommandLine FETCH_COMMANDS[] = {
    {TRANSMIT, "logon.tmp"},  {RECEIVE, "rcvfile.tmp"}, {TRANSMIT, "logondis.tmp"},
    {RECEIVE, "message.tmp"}, {TRANSMIT, "logoff.tmp"},
};

constexpr CommandLine MAILBOX_COMMANDS[] = {
    {TRANSMIT, "logondis.tmp"},
    {RECEIVE, "message.tmp"},
    {TRANSMIT, "logoff.tmp"},
};

template <std::size_t N>
int write_command_file(const Settings& s, const CommandLine (&lines)[N]) {
    // The first line replaces a command file left by an earlier transfer; "ab" then appends the
    // others.
    const char* mode = "wb";
    for (const CommandLine& line : lines) {
        const std::string word =
            first_word(line.word == TRANSMIT ? s.synkron_kom_sanda : s.synkron_kom_hamta);
        const std::string text =
            word + " " + program_session.home_directory + line.file_name + "\r\n";
        const int status = write_record_file(text.c_str(), program_session.home_directory,
                                             s.synkron_kommandofil, mode);
        if (status != 0) return status;
        mode = "ab";
    }
    // The end command takes no file name, so it is written alone after the loop.
    return write_record_file(first_word(s.synkron_kom_avsluta).c_str(),
                             program_session.home_directory, s.synkron_kommandofil, "ab");
}

}  // namespace

int check_sync_settings(const Settings& s) {
    const char* const required[] = {s.synkron_programvara, s.synkron_kommandofil,
                                    s.synkron_kom_sanda, s.synkron_kom_hamta,
                                    s.synkron_kom_avsluta};
    for (const char* field : required) {
        if (!has_non_blank(field)) return 1;
    }
    const std::string redirection = first_word(s.synkron_omdirigering);
    if (redirection != "<>" && redirection != NO_REDIRECTION) return 1;
    const std::string separator = first_word(s.synkron_postseparator);
    // Only the first letter counts, and only as a capital: "JA " and "NEJ" pass.
    if (separator.empty() || (separator[0] != 'J' && separator[0] != 'N')) return 1;
    return 0;
}

// The directory sync.bat changes to for the program: its own directory without the
// trailing "/", and a relative one (no directory at all too, for a program found in the
// current directory) taken from the current directory, as a shell takes it.
static std::string program_directory(const std::string& directory, const std::string& current) {
    // With current directory "/home/a", "prog/" becomes "/home/a/prog/" and an empty directory
    // "/home/a/"; the return then drops the last slash.
    const std::string full =
        !directory.empty() && directory[0] == '/'
            ? directory
            : std::filesystem::path(current + "/" + directory).lexically_normal().string();
    // The size test keeps the root directory "/" from becoming an empty path.
    return full.size() > 1 && full.back() == '/' ? full.substr(0, full.size() - 1) : full;
}

int build_sync_batch(char* buffer) {
    const std::string program = dos_name(settings.synkron_programvara);
    DosFindData found;
    if (dos_find_first(program.c_str(), DOS_ATTR_NORMAL, &found) != 0) return -7;

    const DosPathParts parts = dos_split_path(program.c_str());
    std::string current;
    dos_current_directory(&current);

    std::string text = "echo off\r\ncls\r\n" + parts.drive + "\r\ncd " +
                       program_directory(parts.directory, current) + "\r\n";
    text += parts.name + parts.extension + " ";
    const char* redirection = settings.synkron_omdirigering;
    // With "<>" the command file becomes the program's input and synctran.log its output;
    // otherwise the command file's path is an ordinary argument.
    if (redirection[0] == '<') {
        text += redirection[0] + std::string(program_session.home_directory) +
                settings.synkron_kommandofil + " " + redirection[1] +
                program_session.home_directory + "synctran.log\r\n";
    } else {
        text += std::string(program_session.home_directory) + settings.synkron_kommandofil + "\r\n";
    }

    // A path here has no drive: the drive line stays empty and "cd" takes the whole path.
    text += "\r\ncd " + current + "\r\n";

    // The added byte copies the terminator, so the caller gets a complete C string.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int write_send_commands(const Settings& s) {
    return write_command_file(s, SEND_COMMANDS);
}

int write_fetch_commands(const Settings& s) {
    return write_command_file(s, FETCH_COMMANDS);
}

int write_mailbox_commands(const Settings& s) {
    return write_command_file(s, MAILBOX_COMMANDS);
}
