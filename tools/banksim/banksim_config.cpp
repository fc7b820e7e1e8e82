// Reading the simulated bank's configuration: sections, keys and their checks.
#include "banksim_config.h"

#include <fstream>
#include <sstream>

#include "banksim_records.h"

namespace {

enum SectionKind : uint8_t { SECTION_NONE, SECTION_BANK, SECTION_SERVICE, SECTION_CUSTOMER };

struct ConfigReader {
    BankConfig* config;
    SectionKind section = SECTION_NONE;
    int line_number = 0;
    std::string* error;
};

int fail(ConfigReader* r, const std::string& what) {
    *r->error = "line " + std::to_string(r->line_number) + ": " + what;
    return -1;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string lower(std::string text) {
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

bool is_name_char(char c, bool dash) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (dash && (c == '-' || c == '_'));
}

bool is_name(const std::string& text, size_t max, bool dash) {
    if (text.empty() || text.size() > max) return false;
    for (const char c : text) {
        if (!is_name_char(c, dash)) return false;
    }
    return true;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

int set_telephone(ConfigReader* r, const std::string& value) {
    r->config->telephone = value;
    return 0;
}

int set_record_length(ConfigReader* r, const std::string& value) {
    const bool digits = !value.empty() && value.size() <= 3 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    const int length = digits ? std::stoi(value) : 0;
    if (length < 1 || length > RECORD_LENGTH_MAX) {
        return fail(r, "record_length must be 1.." + std::to_string(RECORD_LENGTH_MAX));
    }
    r->config->services.back().record_length = length;
    return 0;
}

int set_password(ConfigReader* r, const std::string& value) {
    const std::string password = text_to_cp437(value);
    if (password.empty() || password.size() > 6) return fail(r, "password must be 1..6 characters");
    r->config->customers.back().password = password;
    return 0;
}

int set_sealed(ConfigReader* r, const std::string& value) {
    const std::string word = lower(value);
    if (word != "yes" && word != "no") return fail(r, "sealed must be yes or no");
    r->config->services.back().sealed = word == "yes";
    return 0;
}

int set_seal_key(ConfigReader* r, const std::string& value) {
    if ((value.size() != 35 && value.size() != 36) || value.find(' ') != std::string::npos) {
        return fail(r, "seal_key must be 35 characters (36 with the check character)");
    }
    r->config->customers.back().seal_key = value.substr(0, 35);
    return 0;
}

int set_services(ConfigReader* r, const std::string& value) {
    std::vector<std::string> codes = words_of(value);
    for (const std::string& code : codes) {
        if (!is_name(code, 3, false)) return fail(r, "not a service code: " + code);
    }
    r->config->customers.back().services = codes;
    return 0;
}

struct KeyHandler {
    SectionKind section;
    const char* key;
    int (*set)(ConfigReader*, const std::string&);
};

constexpr KeyHandler KEY_HANDLERS[] = {
    {SECTION_BANK, "telephone", set_telephone},
    {SECTION_SERVICE, "record_length", set_record_length},
    {SECTION_SERVICE, "sealed", set_sealed},
    {SECTION_CUSTOMER, "password", set_password},
    {SECTION_CUSTOMER, "seal_key", set_seal_key},
    {SECTION_CUSTOMER, "services", set_services},
};

int open_section(ConfigReader* r, const std::string& header) {
    const std::vector<std::string> words = words_of(header);
    const std::string kind = words.empty() ? "" : lower(words[0]);
    if (kind == "bank" && words.size() == 1) {
        r->section = SECTION_BANK;
        return 0;
    }
    if (kind == "service" && words.size() == 2) {
        if (!is_name(words[1], 3, false)) return fail(r, "not a service code: " + words[1]);
        if (config_service(*r->config, words[1])) return fail(r, "service given twice");
        r->config->services.push_back({words[1], 0, false});
        r->section = SECTION_SERVICE;
        return 0;
    }
    if (kind == "customer" && words.size() == 2) {
        if (!is_name(words[1], 10, true)) {
            return fail(r, "a customer identity is 1..10 letters, digits, - or _");
        }
        if (config_customer(*r->config, words[1])) return fail(r, "customer given twice");
        r->config->customers.push_back({words[1], "", "", {}});
        r->section = SECTION_CUSTOMER;
        return 0;
    }
    return fail(r, "unknown section [" + header + "]");
}

int set_value(ConfigReader* r, const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return fail(r, "expected key = value");
    const std::string key = lower(trimmed(line.substr(0, equals)));
    const std::string value = trimmed(line.substr(equals + 1));
    for (const KeyHandler& h : KEY_HANDLERS) {
        if (h.section == r->section && key == h.key) return h.set(r, value);
    }
    return fail(r, "unknown key here: " + key);
}

// What every section must hold once the whole file is read. Returns 0, or -1 with the
// fault in *error.
int check_complete(const BankConfig& config, std::string* error) {
    for (const ServiceConfig& s : config.services) {
        if (s.record_length == 0) {
            *error = "service " + s.code + " has no record_length";
            return -1;
        }
    }
    for (const CustomerConfig& c : config.customers) {
        if (c.password.empty()) {
            *error = "customer " + c.id + " has no password";
            return -1;
        }
        for (const std::string& code : c.services) {
            if (!config_service(config, code)) {
                *error = "customer " + c.id + " uses the unknown service " + code;
                return -1;
            }
        }
    }
    return 0;
}

}  // namespace

int config_parse(const std::string& text, BankConfig* config, std::string* error) {
    *config = BankConfig{};
    ConfigReader reader{config, SECTION_NONE, 0, error};
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        ++reader.line_number;
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const int status =
            line[0] == '['
                ? (line.back() == ']' ? open_section(&reader, line.substr(1, line.size() - 2))
                                      : fail(&reader, "a section header ends with ]"))
                : set_value(&reader, line);
        if (status != 0) return -1;
    }
    return check_complete(*config, error);
}

int config_load(const std::string& path, BankConfig* config, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return -1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (config_parse(text.str(), config, error) != 0) {
        *error = path + ": " + *error;
        return -1;
    }
    return 0;
}

const CustomerConfig* config_customer(const BankConfig& config, const std::string& id) {
    for (const CustomerConfig& c : config.customers) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

const ServiceConfig* config_service(const BankConfig& config, const std::string& code) {
    for (const ServiceConfig& s : config.services) {
        if (config_same_code(s.code, code)) return &s;
    }
    return nullptr;
}

bool config_same_code(const std::string& a, const std::string& b) {
    return a.size() == b.size() && lower(a) == lower(b);
}

bool config_customer_has(const CustomerConfig& customer, const std::string& code) {
    for (const std::string& s : customer.services) {
        if (config_same_code(s, code)) return true;
    }
    return false;
}
