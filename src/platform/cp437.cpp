#include "cp437.h"

#include <langinfo.h>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

namespace cp437 {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

static bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::string to_locale(const char* text) {
    std::string out;
    const bool utf8 = locale_is_utf8();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const char32_t c = *p < 0x20 ? *p : unicode_of[*p];
        if (c < 0x80 || utf8) {
            append_utf8(out, c);
            continue;
        }
        char buffer[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t n = std::wcrtomb(buffer, static_cast<wchar_t>(c), &state);
        if (n == static_cast<std::size_t>(-1)) {
            out += nearest_ascii(*p);
        } else {
            out.append(buffer, n);
        }
    }
    return out;
}

int from_unicode(char32_t c) {
    return byte_of(c);
}

bool from_utf8(const std::string& text, std::string* out) {
    out->clear();
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
        const long c = decode_utf8(text.data(), text.size(), i, &length);
        const int b = c < 0 ? -1 : byte_of(static_cast<char32_t>(c));
        if (b < 0) {
            out->clear();
            return false;
        }
        out->push_back(static_cast<char>(b));
    }
    return true;
}

// Bytes 0x80..0xFF, sixteen a line: letters, then the line drawing of 0xB0..0xDF, then the
// Greek letters and signs.
static constexpr char NEAREST_UPPER_HALF[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "asGpSsutFTOd?fen"
    "=+><||/~o..vn2# ";
static_assert(sizeof NEAREST_UPPER_HALF == 129);

struct NearForm {
    unsigned char byte;
    char ascii;
};
// The graphic forms of the control bytes that have a near form.
static constexpr NearForm NEAREST_GRAPHICS[] = {
    {0x04, '*'}, {0x07, '*'}, {0x10, '>'}, {0x11, '<'}, {0x18, '^'},
    {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'}, {0x1E, '^'}, {0x1F, 'v'},
};

char nearest_ascii(unsigned char byte) {
    if (byte == 0) return ' ';
    if (byte >= 0x80) return NEAREST_UPPER_HALF[byte - 0x80];
    if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
    for (const NearForm& f : NEAREST_GRAPHICS) {
        if (f.byte == byte) return f.ascii;
    }
    return '?';
}

namespace {

// The upper-half byte of each character from U+0080 to U+00FF (Latin-1, where the Swedish
// letters stand), 0 where code page 437 lacks it.
constexpr std::array<unsigned char, 0x80> make_latin1_bytes() {
    std::array<unsigned char, 0x80> bytes{};
    for (int b = 0x80; b < 0x100; ++b) {
        if (unicode_of[b] >= 0x80 && unicode_of[b] < 0x100) {
            bytes[unicode_of[b] - 0x80] = static_cast<unsigned char>(b);
        }
    }
    return bytes;
}

constexpr std::array<unsigned char, 0x80> LATIN1_BYTES = make_latin1_bytes();

}  // namespace

int text_byte_of(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    if (c < 0x100) return LATIN1_BYTES[c - 0x80] != 0 ? LATIN1_BYTES[c - 0x80] : -1;
    for (int b = 0x80; b < 0x100; ++b) {
        if (unicode_of[b] == c) return b;
    }
    return -1;
}

}  // namespace cp437
