// Reading and building the records of the bank's data service.
#include "banksim_records.h"

#include <cstdio>

#include "banksim_config.h"
#include "platform/cp437.h"

namespace {

// The national letters of code page 437 and the 7-bit characters that stand for them.
struct SevenBitLetter {
    unsigned char cp437;
    char seven_bit;
};
constexpr SevenBitLetter SEVEN_BIT_LETTERS[] = {
    {0x81, '~'}, {0x82, '`'}, {0x84, '{'}, {0x86, '}'},  {0x8E, '['},
    {0x8F, ']'}, {0x90, '@'}, {0x94, '|'}, {0x99, '\\'}, {0x9A, '^'},
};

char seven_bit(unsigned char byte) {
    if (byte < 0x80) return static_cast<char>(byte);
    for (const SevenBitLetter& letter : SEVEN_BIT_LETTERS) {
        if (letter.cp437 == byte) return letter.seven_bit;
    }
    return '$';
}

std::string trim_right(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

std::string seven_digits(long count) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07ld", count < 0 ? 0L : count % 10000000L);
    return digits;
}

// The control record of `kind` at turn[*at..] of length bytes, moving *at past it.
// Returns 0, or -1 with *why set.
int take_control(const std::string& turn, size_t* at, size_t length, int kind, const char* name,
                 std::string* record, std::string* why) {
    if (turn.size() - *at < length || record_kind(turn.substr(*at, length)) != kind) {
        *why = std::string("no ") + name + " record where it belongs";
        return -1;
    }
    *record = turn.substr(*at, length);
    *at += length;
    return 0;
}

}  // namespace

int record_kind(const std::string& record) {
    if (record.size() < 2 || record[0] != '%' || record[1] < '0' || record[1] > '9') return -1;
    int kind = 0;
    for (size_t i = 1; i < record.size() && i <= 3 && record[i] >= '0' && record[i] <= '9'; ++i) {
        kind = kind * 10 + (record[i] - '0');
    }
    return kind;
}

long record_count(const std::string& record, size_t offset) {
    if (record.size() < offset + 7) return -1;
    long count = 0;
    for (size_t i = offset; i < offset + 7; ++i) {
        if (record[i] < '0' || record[i] > '9') return -1;
        count = count * 10 + (record[i] - '0');
    }
    return count;
}

int logon_parse(const std::string& record, Logon* logon) {
    if (record.size() < RECORD_BYTES || record.compare(0, 4, "%001") != 0) return -1;
    Logon parsed;
    parsed.customer = trim_right(record.substr(4, 10));
    parsed.password = record.substr(14, 6);
    parsed.receiving = record[20] == '1';
    const std::string service = record.substr(21, 3);
    parsed.service = trim_right(service.substr(0, service.find('\0')));
    parsed.mailbox = config_same_code(parsed.service, "DIS");
    parsed.date = record.substr(24, 6);
    parsed.refetch = record[31] == '1';
    parsed.parameter = record.substr(42, 10);
    *logon = parsed;
    return 0;
}

int send_turn_parse(const std::string& turn, int record_length, SendTurn* out, std::string* why) {
    const auto length = static_cast<size_t>(record_length);
    if (logon_parse(turn.substr(0, RECORD_BYTES), &out->logon) != 0) {
        *why = "the turn does not begin with a logon record";
        return -1;
    }
    size_t at = RECORD_BYTES;
    std::string record;
    if (take_control(turn, &at, length, 20, "address", &record, why) != 0) return -1;
    out->parameter = record.substr(4, 10);
    out->address_count = record_count(record, 31);
    // Data records up to the file end; the mailbox logon's 80 bytes must remain behind.
    while (turn.size() - at >= length + RECORD_BYTES) {
        record = turn.substr(at, length);
        if (record_kind(record) >= 0) break;
        out->data += record;
        ++out->data_records;
        at += length;
    }
    if (take_control(turn, &at, length, 22, "file end", &record, why) != 0) return -1;
    out->file_end_count = record_count(record, 4);
    if (take_control(turn, &at, length, 2, "end", &record, why) != 0) return -1;
    out->end_count = record_count(record, 4);
    if (turn.size() - at != RECORD_BYTES ||
        logon_parse(turn.substr(at), &out->mailbox_logon) != 0 || !out->mailbox_logon.mailbox) {
        *why = "the turn does not end with the mailbox logon";
        return -1;
    }
    return 0;
}

std::string text_to_cp437(const std::string& text) {
    std::string out;
    for (size_t i = 0, length = 1; i < text.size(); i += length) {
        length = 1;
        const long c = cp437::decode_utf8(text.data(), text.size(), i, &length);
        if (c < 0) {
            length = 1;
            out += text[i];  // not UTF-8: a code page 437 byte
            continue;
        }
        const int byte = cp437::from_unicode(static_cast<char32_t>(c));
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

std::string text_to_7bit(const std::string& text) {
    std::string out = text_to_cp437(text);
    for (char& c : out) c = seven_bit(static_cast<unsigned char>(c));
    return out;
}

std::string record_fit(std::string record, size_t length) {
    record.resize(length, ' ');
    return record;
}

std::string record_bank_logon(const std::string& customer, const std::string& service,
                              const std::string& date) {
    return record_fit("%001" + record_fit(customer, 10) + "      1" + record_fit(service, 3) +
                          record_fit(date, 6) + "00",
                      RECORD_BYTES);
}

std::string record_address(const std::string& parameter, long count, size_t length) {
    return record_fit(record_fit("%020" + record_fit(parameter, 10), 31) + seven_digits(count),
                      length);
}

std::string record_counted(int kind, long count, size_t length) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%%%03d", kind % 1000);
    return record_fit(prefix + seven_digits(count), length);
}

std::string record_logoff() {
    return record_fit("%003", RECORD_BYTES);
}

std::string record_letter(const std::string& text) {
    return record_fit("%004" + text, RECORD_BYTES);
}

std::string record_reconciliation(const std::string& service, const std::string& date, long sent,
                                  long received) {
    return record_fit("%005" + record_fit(service, 3) + record_fit(date, 6) + " " +
                          seven_digits(sent) + seven_digits(received),
                      RECORD_BYTES);
}
