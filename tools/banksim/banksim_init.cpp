/*
 * Writes the files embedded in BANK_DEMO below a folder, making the subfolders each one needs
 * first. The first failure stops the run and leaves the path and the errno text in *error; what
 * was written by then stays. A bank counts as complete by its banksim.cfg alone, so a run that
 * broke off earlier can be repeated and fills in the rest.
 */
#include "banksim_init.h"

#include <cerrno>
#include <cstring>

#include "bank_demo.h"
#include "platform/dos.h"
#include "platform/private_file.h"

namespace {

int failed(const std::string& path, std::string* error) {
    *error = path + ": " + std::strerror(errno);
    return -1;
}

// Makes every folder of `name` (a path below root) that is missing.
int make_folders(const std::string& root, const std::string& name, std::string* error) {
    // For "a/b/c" this creates root + "a", then root + "a/b"; the part after the last slash is the
    // file itself.
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        const std::string folder = root + name.substr(0, slash);
        if (private_dir_create(folder.c_str()) != 0) return failed(folder, error);
    }
    return 0;
}

}  // namespace

int bank_init(const std::string& folder, std::string* error) {
    const std::string root = folder.back() == '/' ? folder : folder + "/";
    if (dos_exists((root + "banksim.cfg").c_str())) {
        *error = folder + " already holds a bank (banksim.cfg); nothing changed";
        return -1;
    }
    if (private_dir_create(folder.c_str()) != 0) return failed(folder, error);
    for (const EmbeddedFile& file : BANK_DEMO) {
        const std::string path = root + file.name;
        if (make_folders(root, file.name, error) != 0) return -1;
        if (dos_exists(path.c_str())) continue;  // left by an earlier init; banksim.cfg never is
        if (private_file_create(path.c_str(), reinterpret_cast<const char*>(file.bytes),
                                file.size) != 0) {
            return failed(path, error);
        }
    }
    return 0;
}
