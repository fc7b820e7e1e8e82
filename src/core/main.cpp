/*
 * Calls process_keep_private and sets the locale before sandrova_main runs.
 */
#include <clocale>

#include "core.h"
#include "platform/private_process.h"

int main(int argc, char** argv) {
    process_keep_private();
    std::setlocale(LC_ALL, "");
    return sandrova_main(argc, argv);
}
