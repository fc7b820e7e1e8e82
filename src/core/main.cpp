#include <clocale>

#include "core.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    return sandrova_main(argc, argv);
}
