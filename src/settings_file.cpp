// Reading and writing the settings file arrive with the configuration files; until then
// the settings keep their initial contents and a save changes nothing.
#include "settings_file.h"

int load_settings(const char*, Settings*) {
    return 0;
}
int save_communication_settings(const char*, Settings*) {
    return 0;
}
int save_user_settings(const char*, Settings*) {
    return 0;
}
int save_sync_settings(const char*, Settings*) {
    return 0;
}
