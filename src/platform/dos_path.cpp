// Paths, case-insensitive name resolution and directory searches.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "dos.h"

static_assert(SYSTEM_PATH_MAX == PATH_MAX, "SYSTEM_PATH_MAX is the system's PATH_MAX");

DosPathParts dos_split_path(const char* path) {
    const std::string text = path;
    const std::size_t slash = text.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    DosPathParts parts;
    parts.directory = text.substr(0, name_start);
    const std::string file = text.substr(name_start);
    const std::size_t dot = file.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0) {
        parts.name = file;
    } else {
        parts.name = file.substr(0, dot);
        parts.extension = file.substr(dot);
    }
    return parts;
}

// The entry of directory `dir` whose name equals `name` without regard to case, or "".
static std::string find_entry_ignoring_case(const std::string& dir, const std::string& name) {
    DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
    if (!stream) return "";
    std::string found;
    while (const dirent* entry = readdir(stream)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(stream);
    return found;
}

static bool path_exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The name without the trailing blanks that fixed-width fields carry; the file system
// of the program's origin ignored them.
static std::string without_trailing_blanks(const char* path) {
    std::string name = path;
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

int dos_resolve_path(const char* given, std::string* out) {
    const std::string name = without_trailing_blanks(given);
    const char* path = name.c_str();
    if (path_exists(path)) {
        *out = path;
        return 0;
    }
    // Walk the components; keep each one that exists as written, else look for it
    // among the entries of the directory reached so far.
    std::string resolved = path[0] == '/' ? "/" : "";
    const char* p = path;
    while (*p) {
        while (*p == '/') ++p;
        const char* end = std::strchr(p, '/');
        const std::string component(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
        if (component.empty()) break;
        std::string candidate = resolved + component;
        if (!path_exists(candidate)) {
            const std::string match = find_entry_ignoring_case(resolved, component);
            if (match.empty()) {
                *out = path;
                return -1;
            }
            candidate = resolved + match;
        }
        resolved = candidate;
        if (!end) break;
        resolved += '/';
        p = end + 1;
    }
    *out = resolved;
    return 0;
}

bool dos_exists(const char* path) {
    std::string resolved;
    return dos_resolve_path(path, &resolved) == 0;
}

DosFileKind dos_file_kind(const char* path) {
    std::string resolved;
    struct stat info {};
    if (dos_resolve_path(path, &resolved) != 0 || stat(resolved.c_str(), &info) != 0) {
        return DOS_FILE_MISSING;
    }
    if (S_ISREG(info.st_mode)) return DOS_FILE_REGULAR;
    if (S_ISDIR(info.st_mode)) return DOS_FILE_DIRECTORY;
    if (S_ISFIFO(info.st_mode)) return DOS_FILE_FIFO;
    if (S_ISSOCK(info.st_mode)) return DOS_FILE_SOCKET;
    return DOS_FILE_DEVICE;
}

static bool match_from(const char* pattern, const char* name) {
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char* rest = name;; ++rest) {
                if (match_from(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*name) return false;
        if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                                   std::tolower(static_cast<unsigned char>(*name))) {
            return false;
        }
    }
    return *name == '\0';
}

bool dos_wildcard_match(const char* pattern, const char* name) {
    if (match_from(pattern, name)) return true;
    // "NAME.*" also matches NAME without an extension, as "*.*" matches every name.
    const std::size_t length = std::strlen(pattern);
    if (length >= 2 && std::strcmp(pattern + length - 2, ".*") == 0 && !std::strchr(name, '.')) {
        return match_from(std::string(pattern, length - 2).c_str(), name);
    }
    return false;
}

int dos_find_first(const char* pattern, int attributes, DosFindData* data) {
    (void)attributes;  // only normal files are ever searched for
    const std::string text = without_trailing_blanks(pattern);
    const std::size_t slash = text.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    const std::string name_pattern = text.substr(dir.size());

    data->matches.clear();
    data->next = 0;
    std::string resolved_dir;
    if (!dir.empty() && dos_resolve_path(dir.c_str(), &resolved_dir) != 0) return -1;
    if (!resolved_dir.empty() && resolved_dir.back() != '/') resolved_dir += '/';
    DIR* stream = opendir(resolved_dir.empty() ? "." : resolved_dir.c_str());
    if (!stream) return -1;
    while (const dirent* entry = readdir(stream)) {
        if (entry->d_name[0] == '.' || !dos_wildcard_match(name_pattern.c_str(), entry->d_name)) {
            continue;
        }
        struct stat info {};
        if (stat((resolved_dir + entry->d_name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            data->matches.emplace_back(entry->d_name);
        }
    }
    closedir(stream);
    std::sort(data->matches.begin(), data->matches.end());
    data->directory = resolved_dir;
    return dos_find_next(data);
}

int dos_find_next(DosFindData* data) {
    if (data->next >= data->matches.size()) return -1;
    data->name = data->matches[data->next++];
    struct stat info {};
    data->size = stat((data->directory + data->name).c_str(), &info) == 0 ? info.st_size : 0;
    return 0;
}
