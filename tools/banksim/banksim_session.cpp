// The bank's answers to the program's turns: logon checks, sends, fetches, the mailbox.
#include "banksim_session.h"

#include <cstdarg>
#include <cstdio>

#include "banksim_log.h"
#include "banksim_records.h"
#include "banksim_seal.h"
#include "banksim_store.h"

namespace {

std::string text_format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string text_format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// A letter line telling why, then the logoff record: the last answer of the call.
std::string refusal(BankSession* s, const std::string& why) {
    s->finishing = true;
    bank_log("bank", "refused: %s", why.c_str());
    return record_letter(text_to_7bit(why)) + record_logoff();
}

bool is_date(const std::string& text) {
    return text.size() == 6 && text.find_first_not_of("0123456789") == std::string::npos;
}

bool is_count(const std::string& text) {
    return !text.empty() && text.size() <= 7 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// Letter records of one line of a letter: a longer line goes on in the next record.
void add_letter_line(const std::string& line, std::string* answer, long* count) {
    const std::string text = text_to_7bit(line);
    size_t at = 0;
    do {
        *answer += record_letter(text.substr(at, LETTER_TEXT_BYTES));
        ++*count;
        at += LETTER_TEXT_BYTES;
    } while (at < text.size());
}

// The reconciliation record of a line "<service> <yymmdd> <sent> <received>". Returns 0,
// or -1 for a line of another form.
int add_reconciliation_line(const std::string& line, std::string* answer, long* count) {
    char service[8], date[8], sent[16], received[16], rest[2];
    if (std::sscanf(line.c_str(), "%7s %7s %15s %15s %1s", service, date, sent, received, rest) !=
            4 ||
        std::string(service).size() > 3 || !is_date(date) || !is_count(sent) ||
        !is_count(received)) {
        return -1;
    }
    *answer += record_reconciliation(service, date, std::stol(sent), std::stol(received));
    ++*count;
    return 0;
}

std::string mailbox_answer(BankSession* s) {
    const std::vector<std::string> files = store_mailbox(s->root, s->customer->id);
    std::string answer;
    long count = 0;
    for (const std::string& path : files) {
        std::vector<std::string> lines;
        if (store_read_lines(path, &lines) != 0) {
            bank_log("bank", "cannot read %s", path.c_str());
            continue;
        }
        const bool letter = path.size() >= 5 && path.compare(path.size() - 5, 5, ".brev") == 0;
        for (const std::string& line : lines) {
            if (letter) {
                add_letter_line(line, &answer, &count);
            } else if (add_reconciliation_line(line, &answer, &count) != 0) {
                bank_log("bank", "%s: not a reconciliation line: %s", path.c_str(), line.c_str());
            }
        }
        s->serving_mail.push_back(path);
    }
    bank_log("bank", "mailbox: %ld records from %zu files", count, files.size());
    return answer + record_counted(22, count, RECORD_BYTES) +
           record_counted(2, count, RECORD_BYTES);
}

// The bank's letter line on the seal of a send, or "" when it is not checked.
std::string seal_finding(BankSession* s, const ServiceConfig& service, const SendTurn& send) {
    if (!service.sealed) return "";
    if (s->customer->seal_key.empty()) {
        bank_log("bank", "seal not checked: the bank has no seal key of %s",
                 s->customer->id.c_str());
        return "";
    }
    SealRules rules;
    if (seal_rules_load(s->root, service.code, &rules) != 0) {
        bank_log("bank", "seal not checked: no seal parameters of %s in sandrova.sig",
                 service.code.c_str());
        return "Sigillet kunde inte kontrolleras.";
    }
    std::string detail;
    const SealVerdict verdict =
        seal_check(rules, s->customer->seal_key, send.data, service.record_length, &detail);
    struct Finding {
        const char* log;
        const char* letter;
    };
    static const Finding FINDINGS[] = {
        {"right", "Sigillet är kontrollerat och riktigt."},
        {"WRONG", "Sigillet är felaktigt! Filen behandlas inte."},
        {"MISSING", "Sigill saknas! Filen behandlas inte."},
        {"not checkable", "Sigillet kunde inte kontrolleras."},
    };
    bank_log("bank", "seal %s (%s)", FINDINGS[verdict].log, detail.c_str());
    return FINDINGS[verdict].letter;
}

std::string answer_send(BankSession* s, const Logon& logon, const ServiceConfig& service,
                        const std::string& turn, const BiosTime& when) {
    SendTurn send;
    std::string why;
    if (send_turn_parse(turn, service.record_length, &send, &why) != 0) {
        bank_log("bank", "send out of phase: %s", why.c_str());
        return refusal(s, "Filen kunde inte tas emot: posterna är ur fas.");
    }
    if (send.mailbox_logon.customer != logon.customer ||
        send.mailbox_logon.password != logon.password) {
        return refusal(s, "Felaktig kundidentitet eller lösenord.");
    }
    std::string path;
    if (store_received(s->root, s->customer->id, service.code, when, send.data, &path) != 0) {
        bank_log("bank", "cannot store the received file");
        return refusal(s, "Filen kunde inte tas emot av Betalverk.");
    }
    bank_log("bank", "received %ld records of %d bytes: %s", send.data_records,
             service.record_length, path.c_str());
    std::vector<std::string> letter = {
        text_format("Betalverk har tagit emot %ld poster för tjänst %s.", send.data_records,
                    service.code.c_str())};
    const struct {
        const char* record;
        long count;
    } counts[] = {
        {"adressposten", send.address_count},
        {"filslutsposten", send.file_end_count},
        {"avslutsposten", send.end_count},
    };
    for (const auto& c : counts) {
        if (c.count == send.data_records) continue;
        bank_log("bank", "count of the %s: %ld, received %ld", c.record, c.count,
                 send.data_records);
        letter.push_back(text_format("Antalet poster stämmer inte: %s anger %ld, mottaget %ld.",
                                     c.record, c.count, send.data_records));
    }
    const std::string seal = seal_finding(s, service, send);
    if (!seal.empty()) letter.push_back(seal);
    const std::string base = store_date(when) + store_clock(when) + "-" + service.code;
    const long declared = send.file_end_count >= 0 ? send.file_end_count : 0;
    const std::string report = service.code + " " + store_date(when) + " " +
                               std::to_string(declared) + " " + std::to_string(send.data_records);
    if (store_add_mailbox(s->root, s->customer->id, base, ".brev", letter) != 0 ||
        store_add_mailbox(s->root, s->customer->id, base, ".avst", {report}) != 0) {
        bank_log("bank", "cannot write the receipt to the mailbox");
    }
    return mailbox_answer(s);
}

// The records of a prepared file in the 7-bit set, each padded to length. Returns 0, or
// -1 when it cannot be read or a line is longer than a record.
int prepared_records(const std::string& path, int length, std::string* records, long* count) {
    std::vector<std::string> lines;
    if (store_read_lines(path, &lines) != 0) return -1;
    records->clear();
    for (const std::string& line : lines) {
        const std::string record = text_to_7bit(line);
        if (record.size() > static_cast<size_t>(length)) return -1;
        *records += record_fit(record, static_cast<size_t>(length));
    }
    *count = static_cast<long>(lines.size());
    return 0;
}

std::string answer_fetch(BankSession* s, const Logon& logon, const ServiceConfig& service) {
    const bool dated = is_date(logon.date);
    const std::vector<PreparedFile> files =
        store_prepared(s->root, s->customer->id, service.code, logon.refetch);
    const PreparedFile* chosen = nullptr;
    const PreparedFile* refetched = nullptr;
    for (const PreparedFile& f : files) {
        if (dated && f.date != logon.date) continue;
        if (!f.fetched && !chosen) chosen = &f;
        if (f.fetched) refetched = &f;  // the newest one
    }
    if (!chosen) chosen = refetched;
    const size_t length = static_cast<size_t>(service.record_length);
    std::string records;
    long count = 0;
    if (!chosen) {
        bank_log("bank", "nothing to fetch for %s %s", service.code.c_str(),
                 dated ? logon.date.c_str() : "(any date)");
    } else if (prepared_records(chosen->path, service.record_length, &records, &count) != 0) {
        bank_log("bank", "%s cannot be read or has a line longer than %zu", chosen->path.c_str(),
                 length);
        return refusal(s, "Filen kan inte levereras av Betalverk.");
    } else {
        bank_log("bank", "serving %s: %ld records", chosen->path.c_str(), count);
        if (!chosen->fetched) s->serving_file = chosen->path;
    }
    // Another file of the service not yet fetched is announced at the end.
    const PreparedFile* next = nullptr;
    for (const PreparedFile& f : files) {
        if (!f.fetched && &f != chosen && !next) next = &f;
    }
    std::string answer =
        record_bank_logon(s->customer->id, service.code, chosen ? chosen->date : logon.date) +
        record_address(logon.parameter, count, length) + records +
        record_counted(22, count, length);
    if (next) {
        std::string next_records;
        long next_count = 0;
        prepared_records(next->path, service.record_length, &next_records, &next_count);
        bank_log("bank", "announcing the next file %s", next->path.c_str());
        return answer + record_address(logon.parameter, next_count, length);
    }
    return answer + record_counted(2, count, length);
}

}  // namespace

void session_start(BankSession* session, const BankConfig* config, const std::string& root) {
    *session = BankSession{};
    session->config = config;
    session->root = root;
}

int session_turn(BankSession* s, const std::string& turn, const BiosTime& when,
                 std::string* answer) {
    ++s->turns;
    s->serving_mail.clear();
    s->serving_file.clear();
    s->finishing = false;
    const std::string first = turn.substr(0, RECORD_BYTES);
    if (first.size() == RECORD_BYTES && record_kind(first) == 3) {
        bank_log("bank", "logoff");
        s->logged_off = true;
        s->finished = true;
        return 0;
    }
    Logon logon;
    if (logon_parse(first, &logon) != 0) {
        *answer = refusal(s, "Ur fas: posten är ingen inloggningspost.");
        return 1;
    }
    const CustomerConfig* customer =
        s->config ? config_customer(*s->config, logon.customer) : nullptr;
    const bool password_ok = customer && record_fit(customer->password, 6) == logon.password;
    bank_log("bank", "logon %s: %s %s, date %s%s, password %s", logon.customer.c_str(),
             logon.mailbox     ? "mailbox"
             : logon.receiving ? "fetch"
                               : "send",
             logon.service.c_str(), logon.date.c_str(), logon.refetch ? ", refetch" : "",
             !customer     ? "not checked (unknown customer)"
             : password_ok ? "accepted"
                           : "WRONG");
    if (!password_ok) {
        *answer = refusal(s, "Felaktig kundidentitet eller lösenord.");
        return 1;
    }
    s->customer = customer;
    const ServiceConfig* service = config_service(*s->config, logon.service);
    if (!logon.mailbox && (!service || !config_customer_has(*customer, logon.service))) {
        *answer =
            refusal(s, text_format("Tjänsten %s är inte öppen för kunden.", logon.service.c_str()));
    } else if ((logon.receiving || logon.mailbox) && turn.size() != RECORD_BYTES) {
        *answer = refusal(s, "Ur fas: för många poster efter inloggningen.");
    } else if (logon.mailbox) {
        *answer = mailbox_answer(s);
    } else if (logon.receiving) {
        *answer = answer_fetch(s, logon, *service);
        s->finishing = true;
    } else {
        *answer = answer_send(s, logon, *service, turn, when);
    }
    return 1;
}

void session_delivered(BankSession* s) {
    for (const std::string& path : s->serving_mail) {
        if (store_move_aside(path, "delivered") != 0) {
            bank_log("bank", "cannot move %s aside", path.c_str());
        }
    }
    if (!s->serving_file.empty() && store_move_aside(s->serving_file, "fetched") != 0) {
        bank_log("bank", "cannot move %s aside", s->serving_file.c_str());
    }
    if (!s->serving_mail.empty() || !s->serving_file.empty()) bank_log("bank", "delivered");
    s->serving_mail.clear();
    s->serving_file.clear();
    s->finished = s->finished || s->finishing;
}

void session_end(BankSession* s) {
    if (!s->serving_mail.empty() || !s->serving_file.empty()) {
        bank_log("bank", "the call ended before the answer was acknowledged: kept for later");
    }
    s->serving_mail.clear();
    s->serving_file.clear();
    s->customer = nullptr;
}
