// The mailbox store: adding lines with its index and numbering, listing, finding files.
#include "data/mailbox.h"

#include <string>
#include <vector>

#include "data_test_support.h"
#include "platform/dos.h"

namespace {

const std::string HEADER_PREFIX(26, ' ');

std::string header(const std::string& name) {
    return HEADER_PREFIX + "* * *   " + name + "   * * * \r\n";
}

class Mailbox : public data_test::HomeDirectory {
protected:
    int add(const char* kind, const std::string& text, int limit) {
        return mailbox_add(kind, text.data(), static_cast<int>(text.size()), limit);
    }
    void touch(const std::vector<std::string>& names) {
        for (const std::string& name : names) write_file(name, "x\r\n");
    }

    // The listing as 16 texts.
    int list(std::vector<std::string>* out) {
        char storage[MAILBOX_SLOTS][MAILBOX_SLOT_WIDTH + 1];
        char* slots[MAILBOX_SLOTS];
        for (int i = 0; i < MAILBOX_SLOTS; ++i) {
            std::memset(storage[i], ' ', MAILBOX_SLOT_WIDTH);
            storage[i][MAILBOX_SLOT_WIDTH] = '\0';
            slots[i] = storage[i];
        }
        const int result = mailbox_list(slots, MAILBOX_SLOTS, MAILBOX_SLOT_WIDTH);
        out->clear();
        for (char* slot : slots) out->emplace_back(slot);
        return result;
    }
};

std::string slot(const std::string& name) {
    return name + std::string(MAILBOX_SLOT_WIDTH - name.size(), ' ');
}

TEST_F(Mailbox, FirstLineCreatesIndexAndFile) {
    EXPECT_EQ(add("brev", "Hej", 12), 0);
    EXPECT_EQ(read_file("sandrova.ndx"), "brev.001\r\navst.001");
    EXPECT_EQ(read_file("brev.001"), header("brev.001") + "Hej\r\n");
    EXPECT_EQ(add("AVSTX", "  12,50 ", 11), 0);  // four letters decide the kind, any case
    EXPECT_EQ(read_file("avst.001"), header("avst.001") + "  12,50 \r\n");
}

TEST_F(Mailbox, FullFileMovesOnToTheNextNumber) {
    for (int i = 1; i <= 11; ++i) ASSERT_EQ(add("brev", "line " + std::to_string(i), 12), 0);
    EXPECT_FALSE(exists("brev.002"));
    EXPECT_EQ(add("brev", "line 12", 12), 0);
    EXPECT_EQ(read_file("brev.002"), header("brev.002") + "line 12\r\n");
    EXPECT_EQ(read_file("sandrova.ndx"), "brev.002\r\navst.001\r\n");
    std::string first = header("brev.001");
    for (int i = 1; i <= 11; ++i) first += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(read_file("brev.001"), first);
}

TEST_F(Mailbox, AfterNineHundredNinetyNineTheFirstFileIsEmptiedAndRefilled) {
    write_file("sandrova.ndx", "brev.999\r\navst.004\r\n");
    std::string full = header("brev.999");
    for (int i = 1; i < 12; ++i) full += "old\r\n";
    write_file("brev.999", full);
    write_file("brev.001", header("brev.001") + "oldest letter\r\n");
    EXPECT_EQ(add("brev", "new", 12), 0);
    EXPECT_EQ(read_file("brev.001"), header("brev.001") + "new\r\n");
    EXPECT_EQ(read_file("sandrova.ndx"), "brev.001\r\navst.004\r\n");
}

TEST_F(Mailbox, RefusesUnknownKindsAndBrokenIndexes) {
    EXPECT_EQ(add("post", "x", 12), -4);
    EXPECT_FALSE(exists("sandrova.ndx"));
    for (const char* index : {"", "brev.001", "brev.abc avst.001", "brev.000 avst.001",
                              "brev avst.001", "brev.1000 avst.001"}) {
        write_file("sandrova.ndx", index);
        EXPECT_EQ(add("brev", "x", 12), -3) << index;
        std::vector<std::string> slots;
        EXPECT_EQ(list(&slots), -3) << index;
    }
    EXPECT_FALSE(exists("brev.001"));
    // Short numbers are still numbers.
    write_file("sandrova.ndx", "brev.7\navst.01");
    EXPECT_EQ(add("brev", "x", 12), 0);
    EXPECT_TRUE(exists("brev.007"));
}

TEST_F(Mailbox, ListsReportsFromTheTopAndLettersFromTheBottom) {
    write_file("sandrova.ndx", "brev.002\r\navst.003\r\n");
    touch({"avst.001", "avst.002", "avst.003", "brev.001", "brev.002"});
    std::vector<std::string> slots;
    ASSERT_EQ(list(&slots), 0);
    std::vector<std::string> expected(MAILBOX_SLOTS, std::string(MAILBOX_SLOT_WIDTH, ' '));
    expected[0] = slot("avst.003");
    expected[1] = slot("avst.002");
    expected[2] = slot("avst.001");
    expected[14] = slot("brev.001");
    expected[15] = slot("brev.002");
    EXPECT_EQ(slots, expected);
}

TEST_F(Mailbox, ListSkipsMissingNumbersAndStopsWhenItComesRound) {
    // The current letter file was deleted; reports stand on both sides of the wrap.
    write_file("sandrova.ndx", "brev.205\navst.002\n");
    touch({"brev.003", "brev.150", "brev.204", "avst.002", "avst.998", "brev.01a"});
    std::vector<std::string> slots;
    ASSERT_EQ(list(&slots), 0);
    EXPECT_EQ(slots[0], slot("avst.002"));
    EXPECT_EQ(slots[1], slot("avst.998"));
    EXPECT_EQ(slots[2], std::string(MAILBOX_SLOT_WIDTH, ' '));
    EXPECT_EQ(slots[13], slot("brev.003"));
    EXPECT_EQ(slots[14], slot("brev.150"));
    EXPECT_EQ(slots[15], slot("brev.204"));
}

TEST_F(Mailbox, LettersMayTakeTheLastTwoSlotsFromReports) {
    write_file("sandrova.ndx", "brev.003\navst.020\n");
    for (int i = 1; i <= 20; ++i) touch({"avst." + format_file_number(i, 1)});
    touch({"brev.001", "brev.002", "brev.003"});
    std::vector<std::string> slots;
    ASSERT_EQ(list(&slots), 0);
    EXPECT_EQ(slots[0], slot("avst.020"));
    EXPECT_EQ(slots[13], slot("avst.007"));
    EXPECT_EQ(slots[14], slot("brev.002"));
    EXPECT_EQ(slots[15], slot("brev.003"));
}

TEST_F(Mailbox, EmptyStoreGivesMinusSix) {
    std::vector<std::string> slots;
    EXPECT_EQ(list(&slots), -6);  // creates the index
    EXPECT_EQ(read_file("sandrova.ndx"), "brev.001\r\navst.001");
    EXPECT_EQ(list(&slots), -6);
}

TEST_F(Mailbox, FindsThePreviousFileAcrossGapsAndTheWrap) {
    struct Case {
        std::vector<std::string> files;
        int start, coarseness, expected;
    };
    const Case cases[] = {
        {{"brev.005"}, 5, 1, 5},
        {{"brev.003"}, 5, 1, 3},
        {{"brev.003"}, 5, 100, 3},
        {{"brev.007"}, 5, 1, 7},  // below 001 comes 999, and counting goes on to 007
        {{"brev.120", "brev.450"}, 400, 1, 120},
        {{"brev.120", "brev.450"}, 99, 100, 450},
        {{"brev.999"}, 1, 1, 999},
        {{"brev.300"}, 315, 1, 300},
        // Names that are not numbered files do not count: without that, 00a would make the
        // search come round to 9?? again and again.
        {{"brev.00a"}, 5, 1, -1},
        {{"brev.01a", "brev.00"}, 15, 1, -1},
        {{}, 500, 100, -1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
        touch(c.files);
        EXPECT_EQ(find_previous_file("brev", c.start, c.coarseness), c.expected)
            << "from " << c.start << " with " << c.files.size() << " files";
    }
}

TEST_F(Mailbox, FilePathOnlyForExistingListedNames) {
    touch({"brev.004"});
    char path[DOS_PATH_MAX] = "unchanged";
    EXPECT_EQ(mailbox_file_path("BREV.004", path, sizeof path), 0);
    EXPECT_EQ(std::string(path), this->path("BREV.004"));
    std::strcpy(path, "unchanged");
    for (const char* name : {"brev.005", "brev.*", "brev.00?", "../brev.004"}) {
        EXPECT_EQ(mailbox_file_path(name, path, sizeof path), -4) << name;
    }
    EXPECT_STREQ(path, "unchanged");
}

TEST(MailboxNames, SplitJoinAndFormat) {
    std::string name, number;
    split_file_name("brev.012.x", &name, &number);
    EXPECT_EQ(name, "brev");
    EXPECT_EQ(number, "012.x");
    split_file_name("avst", &name, &number);
    EXPECT_EQ(name, "avst");
    EXPECT_EQ(number, "");
    EXPECT_EQ(join_file_name("avst", "007"), "avst.007");
    EXPECT_EQ(format_file_number(7, 1), "007");
    EXPECT_EQ(format_file_number(123, 10), "12?");
    EXPECT_EQ(format_file_number(123, 100), "1??");
}

}  // namespace
