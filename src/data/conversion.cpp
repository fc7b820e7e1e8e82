#include "conversion.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/config_text.h"
#include "platform/dos.h"
#include "state/face.h"

namespace {

using ByteTable = std::array<unsigned char, 256>;

// The ten Swedish letters: code page 437 byte and its 7-bit character.
struct LetterPair {
    unsigned char cp437;
    unsigned char seven_bit;
};

constexpr LetterPair SWEDISH_LETTERS[] = {
    {0x81, '~'}, {0x82, '`'}, {0x84, '{'}, {0x86, '}'},  {0x8E, '['},
    {0x8F, ']'}, {0x90, '@'}, {0x94, '|'}, {0x99, '\\'}, {0x9A, '^'},
};

constexpr ByteTable make_to_7bit() {
    ByteTable table{};
    for (std::size_t b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b < 0x80 ? b : '$');
    for (const LetterPair& pair : SWEDISH_LETTERS) table[pair.cp437] = pair.seven_bit;
    return table;
}

constexpr ByteTable make_from_7bit() {
    ByteTable table{};
    for (std::size_t b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
    for (const LetterPair& pair : SWEDISH_LETTERS) table[pair.seven_bit] = pair.cp437;
    return table;
}

// A conversion's byte table, and whether it leaves every byte below 0x80 as it is: then
// eight such bytes in a row pass without a look-up.
struct Conversion {
    ByteTable table;
    bool keeps_ascii;
};

constexpr Conversion make_conversion(const ByteTable& table) {
    bool keeps = true;
    for (std::size_t b = 0; b < 0x80; ++b) keeps = keeps && table[b] == b;
    return {table, keeps};
}

constexpr Conversion TO_7BIT = make_conversion(make_to_7bit());
constexpr Conversion FROM_7BIT = make_conversion(make_from_7bit());

// The size of one read of a file conversion.
constexpr std::size_t COPY_CHUNK = 32 * 1024;

void look_up(char* bytes, int from, int to, const ByteTable& table) {
    for (int i = from; i < to; ++i) {
        bytes[i] = static_cast<char>(table[static_cast<unsigned char>(bytes[i])]);
    }
}

int translate(char* buffer, int count, const Conversion& conversion) {
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    int i = 0;
    for (std::uint64_t word; conversion.keeps_ascii && i + 8 <= count; i += 8) {
        std::memcpy(&word, buffer + i, sizeof word);
        if ((word & HIGH_BITS) != 0) look_up(buffer, i, i + 8, conversion.table);
    }
    look_up(buffer, i, count, conversion.table);
    return count;
}

// Copies `in` to `out` through the table, one byte for each byte: line ends and Ctrl-Z
// are data like any other byte, so the output holds exactly the records of the input.
// 0, -1 (write), -2 (read) or CONVERSION_STOPPED.
int copy_translated(DosFile* in, DosFile* out, const Conversion& conversion) {
    char chunk[COPY_CHUNK];
    for (;;) {
        if (cancel_requested() != 0) return CONVERSION_STOPPED;
        const std::size_t count = dos_fread(chunk, sizeof chunk, in);
        if (dos_ferror(in)) return -2;
        if (count == 0) return 0;
        translate(chunk, static_cast<int>(count), conversion);
        if (dos_fwrite(chunk, count, out) != count || dos_ferror(out)) return -1;
    }
}

int convert_file(const char* source, const char* destination, const Conversion& conversion) {
    const bool in_place = config_equal_n(source, destination, std::strlen(source) + 1);
    const std::string output =
        in_place ? dos_split_path(source).directory + "konvfil.tmp" : std::string(destination);
    DosFile* in = dos_fopen(source, "rb");
    DosFile* out = in ? dos_fopen(output.c_str(), "wb") : nullptr;
    if (!out) {
        if (in) dos_fclose(in);
        return -3;
    }
    int result = copy_translated(in, out, conversion);
    // A write that fails only when the last buffer is flushed shows at the close.
    if (dos_fclose(out) != 0 && result == 0) result = -1;
    dos_fclose(in);
    if (result != 0) return result;
    return finish_conversion(source, output.c_str(), in_place) == 0 ? 0 : -5;
}

}  // namespace

int to_7bit_bytes(char* buffer, int count) {
    return translate(buffer, count, TO_7BIT);
}

int from_7bit_bytes(char* buffer, int count) {
    return translate(buffer, count, FROM_7BIT);
}

int convert_to_7bit(const char* source, const char* destination) {
    return convert_file(source, destination, TO_7BIT);
}

int convert_from_7bit(const char* source, const char* destination) {
    return convert_file(source, destination, FROM_7BIT);
}

int finish_conversion(const char* source, const char* written, bool in_place) {
    if (dos_remove(source) != 0) return -1;
    if (in_place && dos_rename(written, source) != 0) return -1;
    return 0;
}
