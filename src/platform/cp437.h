// Code page 437, the character set of every text the program stores, compares or shows.
//
// Source files are UTF-8. A text literal with the suffix _cp is converted to code page 437
// at compile time: "Lösenord"_cp is a const char* to static, NUL-terminated code page 437
// bytes. A character that code page 437 lacks, or a malformed UTF-8 sequence, stops the
// compilation. U+00A0 (no-break space) gives byte 0xFF, which the menus use to join words.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace cp437 {

// Unicode of each byte. Bytes 0x01..0x1F and 0x7F have the PC's graphic forms (☺, ♦, ►, ⌂),
// which the screen shows; in texts written to files they stay control characters.
inline constexpr char32_t unicode_of[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The byte for a Unicode character, or -1 when code page 437 lacks it. ASCII maps to
// itself, control characters included; other characters are looked up among the graphic
// forms and the upper half.
constexpr int byte_of(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    for (int b = 1; b < 256; ++b) {
        if ((b < 0x20 || b >= 0x7F) && unicode_of[b] == c) return b;
    }
    return -1;
}

// The length of the UTF-8 sequence that begins with `lead` (1 to 4), or 0 for a byte that
// begins none (a continuation byte, or a lead that only an overlong or too large form has).
constexpr std::size_t utf8_length(unsigned char lead) {
    return lead < 0x80   ? 1
           : lead < 0xC2 ? 0
           : lead < 0xE0 ? 2
           : lead < 0xF0 ? 3
           : lead < 0xF5 ? 4
                         : 0;
}

// Decodes one UTF-8 sequence at s[i]; stores its length in *length. Returns the code
// point, or -1 for a malformed sequence: a bad lead or continuation byte, a sequence cut
// short by n, an overlong form, a surrogate, or a value above U+10FFFF.
constexpr long decode_utf8(const char* s, std::size_t n, std::size_t i, std::size_t* length) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t count = utf8_length(lead);
    if (count == 0 || i + count > n) return -1;
    long c = count == 1 ? lead : lead & (0x7F >> count);
    for (std::size_t k = 1; k < count; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) return -1;
        c = (c << 6) | (next & 0x3F);
    }
    constexpr long SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < SMALLEST[count] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    *length = count;
    return c;
}

// A UTF-8 string literal as a template argument.
template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    constexpr Utf8Literal(const char (&literal)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = literal[i];
    }
};

// Not constexpr on purpose: reaching it while converting a literal fails the build.
void literal_not_in_code_page_437();

template <std::size_t N>
consteval std::size_t encoded_length(const Utf8Literal<N>& literal) {
    std::size_t count = 0;
    for (std::size_t i = 0, length = 0; i + 1 < N; i += length) {
        const long c = decode_utf8(literal.text, N - 1, i, &length);
        if (c < 0 || byte_of(static_cast<char32_t>(c)) < 0) literal_not_in_code_page_437();
        ++count;
    }
    return count;
}

template <Utf8Literal L>
consteval auto encode() {
    std::array<char, encoded_length(L) + 1> out{};
    std::size_t o = 0;
    for (std::size_t i = 0, length = 0; i + 1 < sizeof(L.text); i += length) {
        const long c = decode_utf8(L.text, sizeof(L.text) - 1, i, &length);
        out[o++] = static_cast<char>(byte_of(static_cast<char32_t>(c)));
    }
    return out;
}

template <Utf8Literal L>
inline constexpr auto encoded = encode<L>();

// Run-time conversions for output to the user's terminal or console.

// Appends the UTF-8 form of code point c to out.
void append_utf8(std::string& out, char32_t c);

// The text of code page 437 bytes as the current locale (LC_CTYPE) writes it: UTF-8 for a
// UTF-8 locale, else the locale's multibyte form, with the nearest ASCII character
// (nearest_ascii) for what the locale lacks.
// Control characters (below 0x20) pass through unchanged, so line ends stay line ends.
std::string to_locale(const char* text);

// The code page 437 byte of a typed Unicode character, or -1 when code page 437 lacks it.
int from_unicode(char32_t c);

// The code page 437 bytes of a UTF-8 text (such as an argument of the command line), each
// character as from_unicode gives it: true with *out filled, or false with *out empty when
// the text is not UTF-8 or holds a character code page 437 lacks.
bool from_utf8(const std::string& text, std::string* out);

// The printable ASCII character nearest to the character of a byte, for a terminal whose
// locale cannot show it: ASCII stays itself, an accented letter gives its base letter
// (å ä → a, ö → o, É → E), lines and corners give - | +, shades and blocks #, the
// arrows < > ^ v; "?" for what has no near form. 0 and 0xFF (no-break space) give a blank.
char nearest_ascii(unsigned char byte);

// The code page 437 byte that stands for c in a data file: ASCII as itself (control
// characters included), anything else only as a character of the upper half (0x80..0xFF);
// -1 when code page 437 lacks it there. The PC's graphic forms of the control bytes are
// shapes on the screen, not characters of a file: a line end is never made of one.
int text_byte_of(char32_t c);

}  // namespace cp437

template <cp437::Utf8Literal L>
constexpr const char* operator""_cp() {
    return cp437::encoded<L>.data();
}
