// The data folder: new files under names not yet taken, listings, moving files aside.
#include "banksim_store.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "banksim_config.h"
#include "platform/bios.h"

namespace fs = std::filesystem;

namespace {

std::string two_digits(int value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

// A path in folder for base + ext that names no file yet: base, then base-2, base-3 ...
fs::path free_path(const fs::path& folder, const std::string& base, const std::string& ext) {
    fs::path path = folder / (base + ext);
    for (int n = 2; fs::exists(path); ++n) path = folder / (base + "-" + std::to_string(n) + ext);
    return path;
}

// Writes bytes to a new file. Returns 0, or -1 (a partial file is removed).
int write_new_file(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) {
        fs::remove(path, error);
        return -1;
    }
    return 0;
}

// Reads the reporting date of a prepared file's name "<SERVICE>-<yymmdd>...", or "" when
// the name has another form or another service.
std::string prepared_date(const std::string& name, const std::string& service) {
    const size_t n = service.size();
    if (name.size() < n + 7 + 4 || name[n] != '-' ||
        !config_same_code(name.substr(0, n), service) ||
        name.compare(name.size() - 4, 4, ".txt") != 0) {
        return "";
    }
    const std::string date = name.substr(n + 1, 6);
    return date.find_first_not_of("0123456789") == std::string::npos ? date : "";
}

void list_prepared(const fs::path& folder, const std::string& service, bool fetched,
                   std::vector<PreparedFile>* files) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string date = prepared_date(entry.path().filename().string(), service);
        if (!date.empty()) files->push_back({entry.path().string(), date, fetched});
    }
}

}  // namespace

std::string store_date(const BiosTime& when) {
    return two_digits(when.year) + two_digits(when.month) + two_digits(when.day);
}

std::string store_clock(const BiosTime& when) {
    return two_digits(when.hour) + two_digits(when.minute) + two_digits(when.second);
}

int store_received(const std::string& root, const std::string& customer, const std::string& service,
                   const BiosTime& when, const std::string& data, std::string* path) {
    const fs::path folder = fs::path(root) / "received" / customer;
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path file =
        free_path(folder, service + "-" + store_date(when) + "-" + store_clock(when), ".dat");
    if (write_new_file(file, data) != 0) return -1;
    *path = file.string();
    return 0;
}

std::vector<PreparedFile> store_prepared(const std::string& root, const std::string& customer,
                                         const std::string& service, bool with_fetched) {
    const fs::path folder = fs::path(root) / "outbox" / customer;
    std::vector<PreparedFile> files;
    list_prepared(folder, service, false, &files);
    if (with_fetched) list_prepared(folder / "fetched", service, true, &files);
    std::sort(files.begin(), files.end(), [](const PreparedFile& a, const PreparedFile& b) {
        return a.date != b.date ? a.date < b.date : a.path < b.path;
    });
    return files;
}

int store_read_lines(const std::string& path, std::vector<std::string>* lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    lines->clear();
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
    }
    return in.bad() ? -1 : 0;
}

int store_move_aside(const std::string& path, const char* subfolder) {
    const fs::path from(path);
    if (from.parent_path().filename() == subfolder) return 0;
    const fs::path folder = from.parent_path() / subfolder;
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path to = free_path(folder, from.stem().string(), from.extension().string());
    fs::rename(from, to, error);
    return error ? -1 : 0;
}

std::vector<std::string> store_mailbox(const std::string& root, const std::string& customer) {
    const fs::path folder = fs::path(root) / "mailbox" / customer;
    std::vector<std::string> letters;
    std::vector<std::string> reports;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string ext = entry.path().extension().string();
        if (ext == ".brev") letters.push_back(entry.path().string());
        if (ext == ".avst") reports.push_back(entry.path().string());
    }
    std::sort(letters.begin(), letters.end());
    std::sort(reports.begin(), reports.end());
    letters.insert(letters.end(), reports.begin(), reports.end());
    return letters;
}

int store_add_mailbox(const std::string& root, const std::string& customer, const std::string& base,
                      const std::string& ext, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const fs::path folder = fs::path(root) / "mailbox" / customer;
    std::error_code error;
    fs::create_directories(folder, error);
    return write_new_file(free_path(folder, base, ext), text);
}
