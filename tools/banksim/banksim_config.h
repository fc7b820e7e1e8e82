// The simulated bank's configuration file: its customers with their passwords, seal keys
// and services, the record length of each service, and the bank's telephone number.
//
//   # comment (a line beginning with "#" or ";")
//   [bank]
//   telephone = 08-7654321        optional: a dial of another number finds no modem
//
//   [service BET]                 a service code of 1..3 letters or digits
//   record_length = 80            1..256: the length of its data records
//   sealed = yes                  optional (no): its files carry a seal, which the bank
//                                 checks for customers whose seal key it has
//
//   [customer DEMO000001]         an identity of 1..10 letters, digits, "-" or "_"
//   password = DEMO01             1..6 characters, compared exactly
//   seal_key = 0123...            optional: the 35 characters of the seal key (36 with
//                                 its check character), to check the seals of sends
//   services = BET LON            the services the customer may use
//
// Keys, section names and service codes are read without regard to letter case; the
// file is UTF-8 (passwords are compared in code page 437, as the program sends them).
#pragma once

#include <string>
#include <vector>

struct ServiceConfig {
    std::string code;  // as written
    int record_length = 0;
    bool sealed = false;
};

struct CustomerConfig {
    std::string id;
    std::string password;  // code page 437
    std::string seal_key;  // 35 characters, or empty
    std::vector<std::string> services;
};

struct BankConfig {
    std::string telephone;
    std::vector<ServiceConfig> services;
    std::vector<CustomerConfig> customers;
};

// Reads a configuration text. Returns 0 with *config filled, or -1 with *error naming
// the line and the fault (*config then undefined).
int config_parse(const std::string& text, BankConfig* config, std::string* error);

// Reads the configuration file at path. Returns as config_parse, -1 also when the file
// cannot be read.
int config_load(const std::string& path, BankConfig* config, std::string* error);

// The customer with exactly this identity, or nullptr.
const CustomerConfig* config_customer(const BankConfig& config, const std::string& id);

// The service with this code (letter case ignored), or nullptr.
const ServiceConfig* config_service(const BankConfig& config, const std::string& code);

// True when a and b are the same text without regard to the letter case of A-Z.
bool config_same_code(const std::string& a, const std::string& b);

// True when the customer may use the service (letter case ignored).
bool config_customer_has(const CustomerConfig& customer, const std::string& code);
