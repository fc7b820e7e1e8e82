// The scrambling of the stored seal key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/settings_scramble.h"
#include "state/settings.h"

namespace {

// The characters the settings form lets into each position of a seal date: the picture
// "^^-^^-^^" takes blanks and digits in its free positions and keeps its dashes; a blank
// stands at every position of an unset date, and for the characters a short date lacks.
std::string date_characters(int position) {
    if (position == 2 || position == 5) return "- ";
    return " 0123456789";
}

bool breaks_line(unsigned char c) {
    return c == 0x00 || c == 0x0A || c == 0x0D || c == 0x1A;
}

// Every accepted key character at every position of the 30-character key, with every
// date character at that position: each character is scrambled on its own, so this covers
// every key and every date.
TEST(ScrambleText, NoAcceptedKeyAndDateGiveAByteThatBreaksTheLine) {
    int checked = 0;
    for (int position = 0; position < SEAL_KEY_STORED_LENGTH; ++position) {
        for (int c = 0; c < 256; ++c) {
            if (!seal_key_character_ok(static_cast<unsigned char>(c))) continue;
            // A key that begins with a blank or "_" is unset and stored as it stands.
            if (position == 0 && (c == ' ' || c == '_')) continue;
            for (const char d : date_characters(position % SCRAMBLE_KEY_LENGTH)) {
                char key[SCRAMBLE_KEY_LENGTH + 1] = "99-12-31";
                key[position % SCRAMBLE_KEY_LENGTH] = d;
                std::string text(SEAL_KEY_STORED_LENGTH, 'A');
                text[static_cast<std::size_t>(position)] = static_cast<char>(c);
                const std::string plain = text;
                scramble_text(text.data(), key, SCRAMBLE);
                const auto out =
                    static_cast<unsigned char>(text[static_cast<std::size_t>(position)]);
                ASSERT_FALSE(breaks_line(out)) << position << " " << c << " " << d;
                // Still recognised as a set key when it is read back.
                ASSERT_NE(text[0], ' ');
                ASSERT_NE(text[0], '_');
                ASSERT_TRUE(scrambled_text_fits_line(plain.c_str(), key));
                scramble_text(text.data(), key, UNSCRAMBLE);
                ASSERT_EQ(text, plain);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 30 * 150 * 2);
}

TEST(ScrambleText, AcceptedCharactersArePrintableAsciiAndTheAccentedLetters) {
    for (const int c : {0x20, 0x30, 0x5A, 0x7E, 0x84, 0x8E, 0x94, 0x99, 0x86, 0x8F})
        EXPECT_TRUE(seal_key_character_ok(static_cast<unsigned char>(c))) << c;
    for (const int c : {0x00, 0x0A, 0x1A, 0x1F, 0xA7, 0xC4, 0xFF})
        EXPECT_FALSE(seal_key_character_ok(static_cast<unsigned char>(c))) << c;
}

TEST(ScrambleText, KnownScrambledForm) {
    // The stored form of keys already in users' files depends on these values.
    char text[] = "AB0";
    scramble_text(text, "93-12-31", SCRAMBLE);
    EXPECT_STREQ(text, "\x9a\x50\x38");
}

TEST(ScrambleText, UnsetKeyStaysAsItIsBothWays) {
    for (const char* key : {"   ABC", "_ABC", ""}) {
        for (const ScrambleDirection direction : {SCRAMBLE, UNSCRAMBLE}) {
            std::string text = key;
            scramble_text(text.data(), "93-12-31", direction);
            EXPECT_EQ(text, key);
        }
    }
}

TEST(ScrambleText, ShortDateCountsBlanksForItsMissingCharacters) {
    char with_short[] = "ABCDEFGHIJ";
    char with_blanks[] = "ABCDEFGHIJ";
    scramble_text(with_short, "93", SCRAMBLE);
    scramble_text(with_blanks, "93      ", SCRAMBLE);
    EXPECT_STREQ(with_short, with_blanks);
}

}  // namespace
