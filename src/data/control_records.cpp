#include "control_records.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/config_text.h"
#include "config/procinfo.h"
#include "scanner.h"
#include "state/settings.h"

namespace {

// Writes text at 1-based `position`, left-justified in `width` characters and blank-filled
// ("%-10s"), cut at the width.
void put_text(char* record, int position, int width, const char* text) {
    char field[CONTROL_RECORD_LENGTH + 1];
    std::snprintf(field, sizeof field, "%-*.*s", width, width, text);
    std::memcpy(record + position - 1, field, static_cast<std::size_t>(width));
}

// Writes the record count at 1-based `position` in 7 zero-filled digits ("%07u").
void put_count(char* record, int position, std::uint32_t records) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%07u", static_cast<unsigned>(records));
    std::memcpy(record + position - 1, digits, 7);
}

int build_logon(char* record, const char* name, const Transfer& t) {
    const ProcessingInfo& info = processing_info;
    const bool mailbox = config_equal_n(name, "DIS", 4);
    // Direction letters are compared without regard to letter case.
    const char direction =
        static_cast<char>(config_upper(static_cast<unsigned char>(info.directionLetter[0])));
    if (!mailbox && direction != 'S' && direction != 'R') return -1;
    put_text(record, 5, 10, settings.kundidentitet);
    put_text(record, 15, 6, t.request.password);
    record[20] = mailbox || direction == 'R' ? '1' : '0';
    if (mailbox) {
        std::memcpy(record + 21, "DIS", 3);
    } else {
        // A shorter code is followed by zero bytes within the field.
        const auto length = std::find(info.serviceCode, info.serviceCode + SERVICE_CODE_MAX, '\0') -
                            info.serviceCode;
        std::memset(record + 21, 0, SERVICE_CODE_MAX);
        std::memcpy(record + 21, info.serviceCode, static_cast<std::size_t>(length));
    }
    const TransferRequest& request = t.request;
    std::memcpy(record + 24, request.reporting_date, 6);
    record[30] = direction == 'R' && request.reporting_date[0] == ' ' ? ' ' : '0';
    record[31] = std::strncmp(request.refetch_choice, "Ja ", 3) == 0 ? '1' : '0';
    if (direction == 'R') {
        put_text(record, 33, 10, settings.kundidentitet);
        put_text(record, 43, 10, info.serviceParameter);
    }
    return 0;
}

struct RecordKind {
    int number;
    const char* prefix;
};

constexpr RecordKind RECORD_KINDS[] = {
    {RECORD_LOGON, "%001"},   {RECORD_END, "%002"},      {RECORD_LOGOFF, "%003"},
    {RECORD_ADDRESS, "%020"}, {RECORD_FILE_END, "%022"},
};

}  // namespace

int build_control_record(char* record, int kind, const char* name, const Transfer& t) {
    const RecordKind* found = nullptr;
    for (const RecordKind& k : RECORD_KINDS) {
        if (k.number == kind) found = &k;
    }
    if (!found) return -1;
    // Every position that carries nothing is a blank, whatever the buffer held before.
    std::memset(record, ' ', CONTROL_RECORD_LENGTH);
    std::memcpy(record, found->prefix, 4);
    switch (kind) {
        case RECORD_LOGON:
            return build_logon(record, name, t);
        case RECORD_END:
        case RECORD_FILE_END:
            put_count(record, 5, t.scan.records);
            return 0;
        case RECORD_ADDRESS:
            put_text(record, 5, 10, processing_info.serviceParameter);
            put_count(record, 32, t.scan.records);
            return 0;
        default:  // logoff: the prefix alone
            return 0;
    }
}
