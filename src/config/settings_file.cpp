#include "settings_file.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "config_text.h"
#include "platform/cp437.h"
#include "settings_scramble.h"
#include "state/messages.h"
#include "state/session.h"

namespace {

enum SettingsGroup { GROUP_COMMUNICATION, GROUP_SYNC, GROUP_USER };

// One key of the file, with the field it fills and the room a save keeps for the value
// the file holds.
struct SettingsKey {
    const char* key;  // as written: lower case, code page 437
    SettingsGroup group;
    std::size_t offset;  // of the field in Settings
    int width;           // of the field; rows of "menyfiler" follow one another
    int rows;
    int held_width;
};

#define FIELD(name) offsetof(Settings, name), static_cast<int>(sizeof(Settings::name)) - 1

// The keys in the order a save writes them.
constexpr SettingsKey KEYS[] = {
    {"kommunikationsport", GROUP_COMMUNICATION, FIELD(kommunikationsport), 1, SETTINGS_LINE_MAX},
    {"hastighet", GROUP_COMMUNICATION, FIELD(hastighet), 1, SETTINGS_LINE_MAX},
    {"modemtyp", GROUP_COMMUNICATION, FIELD(modemtyp), 1, SETTINGS_LINE_MAX},
    {"synkron_programvara", GROUP_SYNC, FIELD(synkron_programvara), 1, SETTINGS_LINE_MAX},
    {"synkron_kommandofil", GROUP_SYNC, FIELD(synkron_kommandofil), 1, SETTINGS_LINE_MAX},
    {"synkron_kom_hämta"_cp, GROUP_SYNC, FIELD(synkron_kom_hamta), 1, SETTINGS_LINE_MAX},
    {"synkron_kom_sända"_cp, GROUP_SYNC, FIELD(synkron_kom_sanda), 1, SETTINGS_LINE_MAX},
    {"synkron_kom_avsluta", GROUP_SYNC, FIELD(synkron_kom_avsluta), 1, SETTINGS_LINE_MAX},
    {"synkron_omdirigering", GROUP_SYNC, FIELD(synkron_omdirigering), 1, 2},
    {"synkron_postseparator", GROUP_SYNC, FIELD(synkron_postseparator), 1, 3},
    {"telefonnummer", GROUP_USER, FIELD(telefonnummer), 1, SETTINGS_LINE_MAX},
    {"kundidentitet", GROUP_USER, FIELD(kundidentitet), 1, SETTINGS_LINE_MAX},
    {"sigillnyckel", GROUP_USER, FIELD(sigillnyckel), 1, SETTINGS_LINE_MAX},
    {"sigilldatum", GROUP_USER, FIELD(sigilldatum), 1, SETTINGS_LINE_MAX},
    {"menyfiler", GROUP_USER, offsetof(Settings, menyfiler), MENU_FILE_WIDTH, MENU_FILE_ROWS,
     SETTINGS_LINE_MAX},
};

#undef FIELD

constexpr int KEY_COUNT = sizeof KEYS / sizeof KEYS[0];
constexpr int SEAL_KEY = 12;
constexpr int SEAL_DATE = 13;
static_assert(KEYS[SEAL_KEY].offset == offsetof(Settings, sigillnyckel));
static_assert(KEYS[SEAL_DATE].offset == offsetof(Settings, sigilldatum));

// The values of one file as a save holds them: every key, every row.
struct HeldValues {
    char text[KEY_COUNT][MENU_FILE_ROWS][SETTINGS_LINE_MAX + 1];
};

char* field_of(Settings* s, const SettingsKey& key, int row) {
    return reinterpret_cast<char*>(s) + key.offset + row * (key.width + 1);
}

// The index of the key the line begins with, or -1.
int find_key(const char* line) {
    for (int i = 0; i < KEY_COUNT; ++i)
        if (config_has_prefix(line, KEYS[i].key)) return i;
    return -1;
}

// Reads one value line whole and keeps its first `width` characters, terminated, in dest
// (nullptr: the line is skipped). At the end of the file dest becomes empty.
void read_value_line(char* dest, int width, DosFile* file) {
    int count = 0;
    int c;
    while ((c = dos_getc(file)) != EOF && c != '\n')
        if (dest && count < width) dest[count++] = static_cast<char>(c);
    if (dest) dest[count] = '\0';
}

// Where a value line goes: its text (nullptr: skipped) and the characters it keeps.
struct ValueSlot {
    char* text;
    int width;
};

// Reads the file through to its end; the value lines of each key found go where
// `slot_of(index, row)` says. Returns true when a "sigilldatum" key was met.
template <typename SlotOf>
bool read_keys(DosFile* file, SlotOf slot_of) {
    char line[SETTINGS_LINE_MAX + 1];
    bool date_seen = false;
    int status;
    do {
        status = read_settings_line(line, sizeof line, file);
        const int index = find_key(line);
        if (index < 0) continue;
        const SettingsKey& key = KEYS[index];
        for (int row = 0; row < key.rows; ++row) {
            const ValueSlot slot = slot_of(index, row);
            read_value_line(slot.text, slot.width, file);
        }
        date_seen = date_seen || index == SEAL_DATE;
    } while (status >= 0);
    return date_seen;
}

std::string settings_path(const char* file_name) {
    return std::string(program_session.home_directory) + file_name;
}

int fail_cannot_open() {
    error_code = ERROR_DISK_OPEN;
    return -1;
}

// Writes every key with its value; true when each write went through.
bool write_keys(DosFile* file, const char* const values[KEY_COUNT][MENU_FILE_ROWS]) {
    bool ok = true;
    for (int i = 0; i < KEY_COUNT; ++i) {
        ok = ok && dos_fputs(KEYS[i].key, file) == 0;
        if (KEYS[i].rows == 1) {
            ok = ok && dos_fprintf(file, "\n%s\n", values[i][0]) >= 0;
            continue;
        }
        ok = ok && dos_fputs("\n", file) == 0;
        for (int row = 0; row < KEYS[i].rows; ++row)
            ok = ok && dos_fprintf(file, "%s\n", values[i][row]) >= 0;
    }
    return ok;
}

int save_group(const char* file_name, Settings* s, SettingsGroup group) {
    const std::string path = settings_path(file_name);
    DosFile* in = dos_fopen(path.c_str(), "r");
    if (!in) return fail_cannot_open();
    HeldValues held{};
    read_keys(in, [&](int index, int row) {
        const SettingsKey& key = KEYS[index];
        return ValueSlot{key.group == group ? nullptr : held.text[index][row], key.held_width};
    });
    dos_fclose(in);

    // The saved group comes from s, the other two from the file.
    const char* values[KEY_COUNT][MENU_FILE_ROWS] = {};
    for (int i = 0; i < KEY_COUNT; ++i)
        for (int row = 0; row < KEYS[i].rows; ++row)
            values[i][row] = KEYS[i].group == group ? field_of(s, KEYS[i], row) : held.text[i][row];
    char scrambled_key[SEAL_KEY_STORED_LENGTH + 1];
    if (group == GROUP_USER) {
        if (!scrambled_text_fits_line(s->sigillnyckel, s->sigilldatum)) return fail_cannot_open();
        std::strcpy(scrambled_key, s->sigillnyckel);
        scramble_text(scrambled_key, s->sigilldatum, SCRAMBLE);
        values[SEAL_KEY][0] = scrambled_key;
    }

    // "w" writes a replacement beside the old file; it takes the old one's place only
    // when dos_fclose finds every write succeeded. The file holds the seal key, and the
    // key that unscrambles it: "p" keeps it to its owner.
    DosFile* out = dos_fopen(path.c_str(), "wp");
    if (!out) return fail_cannot_open();
    const bool written = write_keys(out, values);
    const bool closed = dos_fclose(out) == 0;
    return written && closed ? 0 : fail_cannot_open();
}

}  // namespace

int read_settings_line(char* buf, int n, DosFile* file) {
    if (n < 1) return -1;
    int count = 0;
    int c = 0;
    while (count < n - 1 && (c = dos_getc(file)) != EOF && c != '\n')
        buf[count++] = static_cast<char>(c);
    buf[count] = '\0';
    return c == EOF ? -1 : count;
}

int load_settings(const char* file_name, Settings* s) {
    std::strcpy(s->sigilldatum, "  -  -  ");
    DosFile* file = dos_fopen(settings_path(file_name).c_str(), "r");
    if (!file) return fail_cannot_open();
    const bool date_seen = read_keys(file, [&](int index, int row) {
        return ValueSlot{field_of(s, KEYS[index], row), KEYS[index].width};
    });
    dos_fclose(file);
    if (date_seen) scramble_text(s->sigillnyckel, s->sigilldatum, UNSCRAMBLE);
    return 0;
}

int save_communication_settings(const char* file_name, Settings* s) {
    return save_group(file_name, s, GROUP_COMMUNICATION);
}

int save_user_settings(const char* file_name, Settings* s) {
    return save_group(file_name, s, GROUP_USER);
}

int save_sync_settings(const char* file_name, Settings* s) {
    return save_group(file_name, s, GROUP_SYNC);
}
