#include "cli_settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_exit.h"
#include "cli_face.h"
#include "cli_secrets.h"
#include "config/settings_file.h"
#include "core.h"
#include "data/seal.h"
#include "home_guard.h"
#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/screen_panel.h"
#include "pnl/usr_inst.h"
#include "state/messages.h"
#include "state/settings.h"
#include "ui/commands.h"
#include "ui/usrinst1.h"

namespace {

constexpr char SETTINGS_FILE[] = "sandrova.cfg";
constexpr int NAME_COLUMN = 22;  // the width of the key column of the list

// A key of the settings file: the form whose field edits it (and whose save writes it).
struct SettingKey {
    const char* name;  // code page 437, as the file spells it; row N of the menu "menyfiler.N"
    int form;          // CMD_SAVE_COMMUNICATION, CMD_SAVE_USER or CMD_SAVE_SYNC
    int field;         // its field in usr_inst
};

const SettingKey KEYS[] = {
    {"kommunikationsport", CMD_SAVE_COMMUNICATION, COMPORT},
    {"hastighet", CMD_SAVE_COMMUNICATION, SPEED},
    {"modemtyp", CMD_SAVE_COMMUNICATION, MODTYP},
    {"synkron_programvara", CMD_SAVE_SYNC, SYN_PRG},
    {"synkron_kommandofil", CMD_SAVE_SYNC, SYN_CMDF},
    {"synkron_kom_hämta"_cp, CMD_SAVE_SYNC, SYN_GET},
    {"synkron_kom_sända"_cp, CMD_SAVE_SYNC, SYN_SEND},
    {"synkron_kom_avsluta", CMD_SAVE_SYNC, SYN_END},
    {"synkron_omdirigering", CMD_SAVE_SYNC, SYN_REDI},
    {"synkron_postseparator", CMD_SAVE_SYNC, SYN_CRLF},
    {"telefonnummer", CMD_SAVE_USER, TELEPH},
    {"kundidentitet", CMD_SAVE_USER, CUSTID},
    {"sigillnyckel", CMD_SAVE_USER, SIGKEYP1},
    {"sigilldatum", CMD_SAVE_USER, SIGDATE},
    {"menyfiler.1", CMD_SAVE_USER, FILES + 0},
    {"menyfiler.2", CMD_SAVE_USER, FILES + 1},
    {"menyfiler.3", CMD_SAVE_USER, FILES + 2},
    {"menyfiler.4", CMD_SAVE_USER, FILES + 3},
    {"menyfiler.5", CMD_SAVE_USER, FILES + 4},
    {"menyfiler.6", CMD_SAVE_USER, FILES + 5},
    {"menyfiler.7", CMD_SAVE_USER, FILES + 6},
    {"menyfiler.8", CMD_SAVE_USER, FILES + 7},
};

// The forms in the order their saves run.
constexpr int FORMS[] = {CMD_SAVE_COMMUNICATION, CMD_SAVE_SYNC, CMD_SAVE_USER};
constexpr int FORM_COUNT = sizeof FORMS / sizeof FORMS[0];

// A form whose fields are set: what settings_form_open_fields kept, and whether a new
// seal key was taken.
struct OpenForm {
    bool open = false;
    char kept[SEAL_KEY_STORED_LENGTH + 1] = {};
    bool new_key = false;
    std::string names;  // the keys given for it, for a refusal
};

// A key name compared as the settings file compares keys (any case), with "a" also
// standing for "ä" so that the name can be typed in ASCII.
std::string folded(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        out += b == 0x84 || b == 0x8E ? 'a' : b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : c;
    }
    return out;
}

const SettingKey* find_key(const std::string& name) {
    for (const SettingKey& key : KEYS) {
        if (folded(key.name) == folded(name)) return &key;
    }
    return nullptr;
}

void report(const std::string& text) {
    cli_report(("sandrova settings: " + text).c_str());
}

int usage(const std::string& text) {
    report(text);
    return EXIT_USAGE;
}

// A value as the form shows it: 0xFF as a blank, trailing blanks left out.
std::string shown(const char* value) {
    std::string text(value);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) == 0xFF) c = ' ';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool seal_key_set() {
    return settings.sigillnyckel[0] != ' ' && settings.sigillnyckel[0] != '\0';
}

// The value of a field as `set` takes it back: "" for a date field with no date.
std::string field_value(int field_number) {
    const PanelField* field = usr_inst_field(field_number);
    char none[MENU_FILE_WIDTH + 1];
    if (field->picture && field_take_text(field, "", none) == 0 &&
        std::strcmp(none, field->buffer) == 0) {
        return "";
    }
    return shown(field->buffer);
}

// The value of a key in code page 437; the seal key only as set or not set.
std::string value_of(const SettingKey& key) {
    if (key.field != SIGKEYP1) return field_value(key.field);
    if (!seal_key_set()) return "not set";
    const std::string date = field_value(SIGDATE);
    return date.empty() ? "set, without a last valid date" : "set, valid until " + date;
}

// Why a field does not take a text, in words.
std::string field_refusal(const PanelField* field, int refusal) {
    if (field->picture) return "is not a date yy-mm-dd (\"\" for none)";
    switch (refusal) {
        case FIELD_TEXT_TOO_LONG:
            return "is longer than the " + std::to_string(field->width) +
                   " characters of the field";
        case FIELD_TEXT_CHARACTER:
            return "holds a character the field does not take";
        default:
            return "is not one of " + field_list_values(field);
    }
}

// Puts a text into the field of `key` as the form would take it; 0, or EXIT_USAGE after
// naming the key and why. `secret`: the text is not repeated.
int take(const char* name, int field_number, const std::string& text, bool secret) {
    PanelField* field = usr_inst_field(field_number);
    char buffer[MENU_FILE_WIDTH + 1];
    const int refusal = field_take_text(field, text.c_str(), buffer);
    if (refusal == 0) {
        std::memcpy(field->buffer, buffer, static_cast<std::size_t>(field->width) + 1);
        seal_wipe(buffer, sizeof buffer);
        return 0;
    }
    return usage(std::string(name) + ": " + (secret ? "the value" : "\"" + text + "\"") + " " +
                 field_refusal(field, refusal));
}

// Today as the title line writes it, whose century the date checks use.
std::string sysdate() {
    const BiosTime now = bios_local_time();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
    return text;
}

// The home directory's lock, held from before the settings file is read until what was
// set is saved, so that a transfer never reads the file half set.
int hold_home_lock() {
    if (home_guard_take(0) == 0) return 0;
    cli_report_error(error_code);
    return -1;
}

// The settings file into the Settings: 0, or -1 after telling error_code.
int load() {
    if (load_settings(SETTINGS_FILE, &settings) == 0) return 0;
    cli_report_error(error_code);
    return -1;
}

void open_form(int index, OpenForm* form) {
    settings_form_open_fields(FORMS[index], form->kept);
    settings_form_list_defaults(FORMS[index]);
    form->open = true;
}

// The checks of each open form's confirm; then every open form is closed again (a new
// seal key taken only when all passed). 0, or EXIT_USAGE after naming the keys and why.
int confirm_forms(OpenForm forms[FORM_COUNT], int status) {
    const std::string today = sysdate();
    for (int i = 0; i < FORM_COUNT && status == 0; ++i) {
        if (!forms[i].open) continue;
        const char* refusal = settings_form_refusal(FORMS[i], today.c_str(), &forms[i].new_key);
        if (refusal) status = usage(forms[i].names + ": " + refusal);
    }
    // Each form opened masked the stored key and kept what it found, so they close in the
    // reverse order: the first form's copy, the key itself, goes back last.
    bool new_key = false;
    for (int i = 0; i < FORM_COUNT; ++i) new_key = new_key || (forms[i].open && forms[i].new_key);
    for (int i = FORM_COUNT - 1; i >= 0; --i) {
        if (forms[i].open) settings_form_close_fields(forms[i].kept, status == 0 && new_key);
    }
    return status;
}

// The save of each open form, as the screen runs it after the form. 0, or the exit status
// of the ErrorCode after telling it.
int save_forms(const OpenForm forms[FORM_COUNT]) {
    for (int i = 0; i < FORM_COUNT; ++i) {
        if (!forms[i].open) continue;
        for (std::size_t c = 0; c < COMMAND_TABLE_SIZE; ++c) {
            if (COMMAND_TABLE[c].code != FORMS[i] || COMMAND_TABLE[c].run() == 0) continue;
            cli_report_error(error_code);
            return exit_status_of(error_code);
        }
    }
    return 0;
}

int form_index(int code) {
    for (int i = 0; i < FORM_COUNT; ++i) {
        if (FORMS[i] == code) return i;
    }
    return 0;
}

int list_all() {
    for (const SettingKey& key : KEYS) {
        std::string line = key.name;
        line.resize(NAME_COLUMN, ' ');
        line += value_of(key);
        line.erase(line.find_last_not_of(' ') + 1);
        std::puts(cp437::to_locale(line.c_str()).c_str());
    }
    return 0;
}

int get_one(const std::vector<std::string>& words) {
    if (words.size() != 2) return usage("get wants one key");
    std::string name;
    const SettingKey* key = cp437::from_utf8(words[1], &name) ? find_key(name) : nullptr;
    if (!key) return usage("unknown key " + words[1] + " (sandrova settings lists them)");
    std::puts(cp437::to_locale(value_of(*key).c_str()).c_str());
    return 0;
}

int set_values(const std::vector<std::string>& words) {
    if (words.size() < 3 || words.size() % 2 == 0)
        return usage("set wants KEY VALUE [KEY VALUE ...]");
    struct Change {
        const SettingKey* key;
        std::string value;
    };
    std::vector<Change> changes;
    for (std::size_t i = 1; i < words.size(); i += 2) {
        std::string name;
        const SettingKey* key = cp437::from_utf8(words[i], &name) ? find_key(name) : nullptr;
        if (!key) return usage("unknown key " + words[i] + " (sandrova settings lists them)");
        if (key->field == SIGKEYP1) {
            return usage(std::string(key->name) +
                         ": the seal key is set only from a file: sandrova settings seal-key "
                         "--file PATH");
        }
        std::string value;
        if (!cp437::from_utf8(words[i + 1], &value)) {
            return usage(std::string(key->name) +
                         ": the value holds a character that code page 437 lacks");
        }
        changes.push_back({key, value});
    }
    if (hold_home_lock() != 0 || load() != 0) return exit_status_of(error_code);
    OpenForm forms[FORM_COUNT];
    for (const Change& change : changes) {
        OpenForm& form = forms[form_index(change.key->form)];
        if (!form.open) open_form(form_index(change.key->form), &form);
        form.names += (form.names.empty() ? "" : ", ") + std::string(change.key->name);
    }
    int status = 0;
    for (std::size_t i = 0; i < changes.size() && status == 0; ++i) {
        status = take(changes[i].key->name, changes[i].key->field, changes[i].value, false);
    }
    status = confirm_forms(forms, status);
    return status != 0 ? status : save_forms(forms);
}

// The whole seal key of line 1 into the stored part, completion and check character of
// the user form, and the date of line 2 into its date field.
int take_seal_key(const std::string& key, const std::string& date) {
    const std::size_t whole = SEAL_KEY_STORED_LENGTH + 5 + 1;
    if (key.size() > whole) {
        return usage("sigillnyckel: line 1 is longer than the " + std::to_string(whole) +
                     " characters of a whole seal key");
    }
    std::string padded = key;
    padded.resize(whole, ' ');
    int status = take("sigillnyckel", SIGKEYP1, padded.substr(0, SEAL_KEY_STORED_LENGTH), true);
    if (status == 0) status = take("sigillnyckel", SIGKEYP2, padded.substr(30, 5), true);
    if (status == 0) status = take("sigillnyckel", SIGKEYCD, padded.substr(35), true);
    if (status == 0) status = take("sigilldatum", SIGDATE, date, false);
    seal_wipe(padded.data(), padded.size());
    return status;
}

int set_seal_key(const std::vector<std::string>& words, const std::string& file) {
    if (words.size() != 1 || file.empty()) {
        return usage(
            "seal-key wants --file PATH (line 1 the whole seal key, line 2 its last "
            "valid date yy-mm-dd); the key is never taken from the command line");
    }
    std::vector<std::string> lines;
    if (!cli_read_secret_file(file, 2, &lines)) return EXIT_USAGE;
    std::string key;
    std::string date;
    const bool readable = cp437::from_utf8(lines[0], &key) && cp437::from_utf8(lines[1], &date);
    for (std::string& line : lines) seal_wipe(line.data(), line.size());
    int status = readable ? 0 : usage(file + ": holds a character that code page 437 lacks");
    if (status == 0 && (hold_home_lock() != 0 || load() != 0)) status = exit_status_of(error_code);
    OpenForm forms[FORM_COUNT];
    OpenForm& user = forms[form_index(CMD_SAVE_USER)];
    if (status == 0) {
        open_form(form_index(CMD_SAVE_USER), &user);
        user.names = "sigillnyckel, sigilldatum";
        status = take_seal_key(key, date);
        status = confirm_forms(forms, status);
    }
    seal_wipe(key.data(), key.size());
    return status != 0 ? status : save_forms(forms);
}

}  // namespace

int cli_settings(const CliOptions& options) {
    const std::vector<std::string>& words = options.words;
    const std::string verb = words.empty() ? "" : words[0];
    if (!options.file.empty() && verb != "seal-key") return usage("--file belongs to seal-key");
    if (verb.empty() || verb == "get") {
        if (load() != 0) return exit_status_of(error_code);
        return verb.empty() ? list_all() : get_one(words);
    }
    // The lock set and seal-key take goes with their end.
    int status = -1;
    if (verb == "set") status = set_values(words);
    if (verb == "seal-key") status = set_seal_key(words, options.file);
    home_guard_give_back();
    if (status >= 0) return status;
    return usage("unknown word " + verb +
                 ": settings [get KEY | set KEY VALUE ... | seal-key "
                 "--file PATH]");
}
