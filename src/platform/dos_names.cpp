#include "dos_names.h"

#include <cstring>

std::string dos_name(const char* name) {
    std::size_t length = std::strlen(name);
    while (length > 0 && name[length - 1] == ' ') --length;
    return std::string(name, length);
}
