// Compile-time and run-time code page 437 conversions.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/cp437.h"

namespace {

TEST(Cp437Literal, SwedishLettersAndGraphics) {
    EXPECT_STREQ("Räksmörgås"_cp, "R\x84ksm\x94rg\x86s");
    EXPECT_STREQ("ÅÄÖåäöÉéÜü"_cp, "\x8F\x8E\x99\x86\x84\x94\x90\x82\x9A\x81");
    EXPECT_STREQ("┌─┐│├┤└┘╔═╗║"_cp, "\xDA\xC4\xBF\xB3\xC3\xB4\xC0\xD9\xC9\xCD\xBB\xBA");
    EXPECT_STREQ("SÄND\u00a0DATA"_cp,
                 "S\x8END\xFF"
                 "DATA");
    EXPECT_STREQ("a\nb\r"_cp, "a\nb\r");
    EXPECT_STREQ(""_cp, "");
    static_assert(sizeof(cp437::encoded<"ä">) == 2);
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    for (int b = 1; b < 256; ++b) {
        EXPECT_EQ(cp437::from_unicode(cp437::unicode_of[b]), b) << b;
    }
    EXPECT_EQ(cp437::from_unicode(U'€'), -1);
    EXPECT_EQ(cp437::from_unicode(U'ø'), -1);
}

TEST(Cp437, Utf8DecoderRefusesMalformedSequences) {
    std::size_t length = 0;
    EXPECT_EQ(cp437::decode_utf8("\xC3\xA4", 2, 0, &length), 0xE4);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(cp437::decode_utf8("\xC3", 1, 0, &length), -1);      // cut short
    EXPECT_EQ(cp437::decode_utf8("\xC0\x80", 2, 0, &length), -1);  // overlong
    EXPECT_EQ(cp437::decode_utf8("\xC3\x41", 2, 0, &length), -1);  // bad continuation
    EXPECT_EQ(cp437::decode_utf8("\xFF", 1, 0, &length), -1);
    // Longer forms of what a shorter one holds, surrogates, and values beyond Unicode.
    EXPECT_EQ(cp437::decode_utf8("\xE0\x80\xAF", 3, 0, &length), -1);
    EXPECT_EQ(cp437::decode_utf8("\xF0\x80\x80\xAF", 4, 0, &length), -1);
    EXPECT_EQ(cp437::decode_utf8("\xED\xA0\x80", 3, 0, &length), -1);
    EXPECT_EQ(cp437::decode_utf8("\xF4\x90\x80\x80", 4, 0, &length), -1);
    EXPECT_EQ(cp437::decode_utf8("\xE2\x88\x9E", 3, 0, &length), 0x221E);
    EXPECT_EQ(cp437::decode_utf8("\xF4\x8F\xBF\xBF", 4, 0, &length), 0x10FFFF);
}

TEST(Cp437, TextBytesAreCharactersOfAFile) {
    const struct {
        char32_t c;
        int byte;
    } cases[] = {
        {U'A', 'A'},       {U'\n', '\n'}, {U'\r', '\r'}, {U'å', 0x86}, {U'Ö', 0x99}, {U'é', 0x82},
        {U'\u00A0', 0xFF}, {U'∞', 0xEC},  {U'╬', 0xCE},  {U'€', -1},   {U'ÿ', 0x98}, {U'þ', -1},
        {U'◙', -1},        {U'☺', -1},    {U'⌂', -1},  // shapes of control bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437::text_byte_of(c.c), c.byte) << static_cast<long>(c.c);
    }
}

TEST(Cp437, LocaleOutputIsUtf8OnUtf8Terminals) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(cp437::to_locale("n\x94"
                               "dv\x84ndiga filer!\n"),
              "nödvändiga filer!\n");
    EXPECT_EQ(cp437::to_locale("\xC4\xFF"), "─\u00a0");
    std::setlocale(LC_CTYPE, "C");
    // The C locale has neither ö nor line drawing: the nearest ASCII stands in.
    EXPECT_EQ(cp437::to_locale("n\x94"
                               "d \xDA\xC4\xBF\n"),
              "nod +-+\n");
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437, NearestAsciiKeepsTextsReadable) {
    struct Case {
        const char* text;  // code page 437
        const char* shown;
    };
    const Case cases[] = {
        {"\x86 \x84 \x94 \x8F \x8E \x99 \x90 \x82 \x81", "a a o A A O E e u"},
        {"BREVL\x8F"
         "DA",
         "BREVLADA"},
        {"\xDA\xC4\xC2\xBF\xB3\xC3\xC5\xB4\xC0\xC1\xD9",
         "+-++|+++++"
         "+"},
        {"\xC9\xCD\xBB\xBA\xC8\xBC", "+-+|++"},
        {"\xB0\xDB\xFF\x1A\x1B", "## ><"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* p = c.text; *p; ++p)
            shown += cp437::nearest_ascii(static_cast<unsigned char>(*p));
        EXPECT_EQ(shown, c.shown) << c.text;
    }
    // Every byte gives a printable ASCII character.
    for (int b = 0; b < 256; ++b) {
        const char c = cp437::nearest_ascii(static_cast<unsigned char>(b));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
    }
}

}  // namespace
