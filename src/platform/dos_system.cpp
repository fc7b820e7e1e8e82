// Version, disk space, current directory, environment and the process's own path.
#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "dos.h"

void dos_get_version(int* major, int* minor) {
    *major = 5;
    *minor = 0;
}

static int query_statvfs(const char* path, unsigned long* clusters) {
    struct statvfs info {};
    if (statvfs(path, &info) != 0) return -1;
    *clusters = info.f_bavail;
    return 0;
}

static DosDiskFreeQuery disk_free_query = query_statvfs;

int dos_free_clusters(const char* path, unsigned long* clusters) {
    return disk_free_query(path, clusters);
}

void dos_set_disk_free_query(DosDiskFreeQuery query) {
    disk_free_query = query ? query : query_statvfs;
}

int dos_current_directory(std::string* out) {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return -1;
    *out = buffer;
    return 0;
}

const char* dos_getenv(const char* name) {
    return std::getenv(name);
}

int dos_program_path(std::string* out) {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return -1;
    out->assign(buffer, static_cast<std::size_t>(length));
    return 0;
}

static struct {
    bool installed = false;
    struct sigaction pipe_action {};
    struct sigaction file_size_action {};
} fail_handler;

int dos_install_fail_handler() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &fail_handler.pipe_action);
    sigaction(SIGXFSZ, &ignore, &fail_handler.file_size_action);
    fail_handler.installed = true;
    return 0;
}

int dos_restore_fail_handler() {
    if (!fail_handler.installed) return 0;
    sigaction(SIGPIPE, &fail_handler.pipe_action, nullptr);
    sigaction(SIGXFSZ, &fail_handler.file_size_action, nullptr);
    fail_handler.installed = false;
    return 0;
}
