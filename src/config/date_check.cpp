#include "date_check.h"

#include <cstring>

// Reads the decimal number of text[0..width-1]: blanks skipped, an optional sign, digits
// up to the first other character; none give 0.
static int read_number(const char* text, int width) {
    int i = 0;
    while (i < width && text[i] == ' ') ++i;
    bool negative = false;
    if (i < width && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int value = 0;
    for (; i < width && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

int is_leap_year(const char* sysdate, int year) {
    const int full_year = read_number(sysdate, 2) * 100 + year;
    return (full_year % 4 == 0 && full_year % 100 != 0) || full_year % 400 == 0 ? 1 : 0;
}

int check_report_date(const char* date, const char* sysdate) {
    static constexpr int DAYS_IN_MONTH[2][13] = {
        {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
        {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    };
    if (std::strncmp(date, "  -  -  ", 8) == 0) return 0;
    const int year = read_number(date, 2);
    const int month = read_number(date + 3, 2);
    const int day = read_number(date + 6, 2);
    if (year < 0 || year > 99 || month < 1 || month > 12 || day < 1) return -1;
    return day <= DAYS_IN_MONTH[is_leap_year(sysdate, year)][month] ? 0 : -1;
}
