// The date checks of the forms: reporting dates and the seal key's last valid date.
#pragma once

// 0 when the eight-character date "yy-mm-dd" is the blank date "  -  -  " or a real date,
// -1 otherwise. Each of year, month and day is read as a decimal number (leading blanks
// skipped, an optional sign, up to the first non-digit; no digits count as 0); the year
// must be 0..99, the month 1..12, the day within the month. `sysdate` is the date of the
// title line ("yyyy-mm-dd"), whose century decides leap years.
int check_report_date(const char* date, const char* sysdate);

// 1 when century * 100 + year is a leap year, the century being the number in the first
// two characters of `sysdate`; else 0.
int is_leap_year(const char* sysdate, int year);
