// The panel manager on the headless backend: windows, field drawing, the editor, menus.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/screen_panel.h"
#include "platform/screen_window.h"
#include "test_screen_support.h"

using namespace screen_test;

namespace {

class Panels : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        headless_set_exhausted_handler(nullptr);
        ASSERT_EQ(screen_start(&headless_backend), 0);
    }
    void TearDown() override {
        headless_set_exhausted_handler(nullptr);
        screen_stop();
    }
};

}  // namespace

// --- Windows -------------------------------------------------------------------------------

TEST_F(Panels, WindowGivesBackWhatItCovered) {
    screen_put_text(5, 10, "under the window", 16, ATTR_FRAME);
    const std::string before = screen_text();
    const int layer = window_open(4, 8, 20, 3);
    ASSERT_GT(layer, 0);
    for (int c = 8; c < 28; ++c) window_put_cell(layer, 5, c, {'#', ATTR_MENU});
    EXPECT_EQ(cells(5, 8, 20), std::string(20, '#'));
    window_close(layer);
    EXPECT_EQ(screen_text(), before);
}

TEST_F(Panels, WritesUnderAWindowShowWhenItCloses) {
    const int a = window_open(0, 0, 10, 1);
    const int b = window_open(0, 5, 10, 1);
    for (int c = 0; c < 15; ++c) window_put_cell(b, 0, c, {'b', ATTR_FRAME});
    for (int c = 0; c < 10; ++c) window_put_cell(a, 0, c, {'a', ATTR_FRAME});  // partly under b
    for (int c = 0; c < 20; ++c) window_put_cell(0, 0, c, {'m', ATTR_FRAME});  // the bottom
    EXPECT_EQ(cells(0, 0, 20), "aaaaabbbbbbbbbbmmmmm");
    window_close(a);  // out of order: b stays on top
    EXPECT_EQ(cells(0, 0, 20), "mmmmmbbbbbbbbbbmmmmm");
    window_close(b);
    EXPECT_EQ(cells(0, 0, 20), std::string(20, 'm'));
}

TEST_F(Panels, FortySaveSlots) {
    std::vector<int> layers;
    for (int i = 0; i < WINDOW_SLOTS; ++i) layers.push_back(window_open(0, 0, 1, 1));
    EXPECT_GT(*std::min_element(layers.begin(), layers.end()), 0);
    EXPECT_EQ(window_open(0, 0, 1, 1), -1);
    EXPECT_EQ(window_count(), WINDOW_SLOTS);
    for (int layer : layers) window_close(layer);
    EXPECT_EQ(window_count(), 0);
}

TEST_F(Panels, StartingAgainLeavesNothingOfTheLastScreen) {
    screen_put_text(0, 0, "old", 3, ATTR_FRAME, ' ');
    ASSERT_GT(window_open(5, 5, 10, 3), 0);
    headless_push_key('a');
    ASSERT_TRUE(screen_input_pending());
    screen_stop();
    ASSERT_EQ(screen_start(&headless_backend), 0);
    EXPECT_EQ(window_count(), 0);
    EXPECT_FALSE(screen_input_pending());
    char row[SCREEN_COLUMNS + 1];
    headless_row_text(0, row);
    EXPECT_EQ(std::string(row), std::string(SCREEN_COLUMNS, ' '));
}

// --- Fields --------------------------------------------------------------------------------

TEST_F(Panels, FramedWindowWithTitleAndFill) {
    char buffer[3 * 2 + 1] = "ab";
    PanelField f{.row = 1,
                 .column = 1,
                 .width = 3,
                 .height = 2,
                 .fill = '.',
                 .buffer = buffer,
                 .frame = FRAME_DOUBLE,
                 .title = "T",
                 .flags = FIELD_WINDOW};
    ASSERT_EQ(field_show(&f), 0);
    EXPECT_EQ(cells(0, 0, 5), "╔═T═╗");
    EXPECT_EQ(cells(1, 0, 5), "║ab.║");
    EXPECT_EQ(cells(2, 0, 5), "║...║");
    EXPECT_EQ(cells(3, 0, 5), "╚═══╝");
    field_hide(&f);
    EXPECT_EQ(cells(0, 0, 5), "     ");
    EXPECT_EQ(window_count(), 0);
}

TEST_F(Panels, TextLinesClearAndOutputScrolling) {
    char buffer[4 * 3 + 1];
    PanelField f{.row = 0, .column = 0, .width = 4, .height = 3, .fill = '_', .buffer = buffer};
    field_clear(&f);
    EXPECT_STREQ(buffer, "____________");
    field_set_line(&f, 1, "toolong");
    field_set_line(&f, 3, "none");  // no such line: nothing happens
    EXPECT_STREQ(buffer, "____tool____");
    field_set_text(&f, "abcdef");
    EXPECT_STREQ(buffer, "abcdef______");
    field_clear(&f);
    for (const char* line : {"1", "2", "3", "4"}) field_append_line(&f, line);
    EXPECT_STREQ(buffer, "2___3___4___");
    EXPECT_EQ(cells(2, 0, 4), "4___");
}

TEST_F(Panels, PrepareSetsTodayAndListDefaults) {
    setenv("TZ", "UTC", 1);
    tzset();
    bios_fake_clock_set(FIXED_TIME);
    char date[11] = "";
    char blank_list[4] = "   ";
    char set_list[4] = "Ja ";
    PanelField fields[] = {
        {.group = 1, .width = 10, .buffer = date, .flags = FIELD_TODAY},
        {.kind = FIELD_INPUT, .group = 1, .width = 3, .buffer = blank_list, .list = "/B/Nej/Ja /"},
        {.kind = FIELD_INPUT, .group = 1, .width = 3, .buffer = set_list, .list = "/A/Nej/Ja /"},
    };
    Panel panel{fields, 3, nullptr};
    panel_select(&panel, 1, 1);
    panel_prepare();
    EXPECT_STREQ(date, "1990-03-15");
    EXPECT_STREQ(blank_list, "Ja ");
    EXPECT_STREQ(set_list, "Ja ");
    bios_real_clock();
}

TEST_F(Panels, SelectionShowsGroupsInOrderAndRestores) {
    PanelField fields[] = {
        {.group = 2, .width = 3, .text = "two"},
        {.kind = FIELD_BOX, .group = 1, .row = 0, .column = 0, .width = 5, .fill = '-'},
        {.group = 3, .width = 5, .text = "three"},
    };
    Panel panel{fields, 3, nullptr};
    const PanelSelection before = panel_select(&panel, 1, 2);
    EXPECT_EQ(panel_show(), 0);
    EXPECT_EQ(cells(0, 0, 5), "two--");  // group 1 first, then group 2 over it
    EXPECT_FALSE(fields[2].state.shown);
    panel_hide();
    EXPECT_EQ(cells(0, 0, 5), "     ");
    panel_restore(before);
    EXPECT_EQ(panel_selection().panel, before.panel);
}

// --- Editor --------------------------------------------------------------------------------

namespace {

struct EditCase {
    const char* name;
    const char* before;   // the buffer before editing
    const char* picture;  // nullptr: none
    const char* accept;
    const char* list;
    Keys keys;  // Enter is added to end the edit
    const char* after;
    int beeps;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class Editing : public Panels, public ::testing::WithParamInterface<EditCase> {};

const Key LEFT{INPUT_LEFT};
const Key RIGHT{INPUT_RIGHT};
const Key HOME{INPUT_HOME};

}  // namespace

TEST_P(Editing, EditsTheBuffer) {
    const EditCase& c = GetParam();
    char buffer[9];
    std::strcpy(buffer, c.before);
    PanelField f{.kind = FIELD_INPUT,
                 .group = 1,
                 .width = 8,
                 .buffer = buffer,
                 .picture = c.picture,
                 .accept = c.accept,
                 .list = c.list};
    Panel panel{&f, 1, nullptr};
    panel_select(&panel, 1, 1);
    push(c.keys + Keys{{INPUT_ENTER}});
    int last = 0;
    EXPECT_EQ(panel_edit(1, &last), CODE_ENTER);
    EXPECT_EQ(last, 1);
    EXPECT_STREQ(buffer, c.after);
    EXPECT_EQ(headless_beep_count(), c.beeps);
}

const char* const NO = nullptr;
const EditCase EDIT_CASES[] = {
    {"TypeOverwrites", "xxxxxxxx", NO, NO, NO, text("ab"), "abxxxxxx", 0},
    {"BytesOfTheMouseCodesAreCharacters", "", NO, NO, NO, text("\xFB\xFC"), "\xFB\xFC      ", 0},
    {"TypingStopsAtTheEnd", "", NO, NO, NO, text("123456789"), "12345679", 0},
    {"LeftRightHome",
     "abcdefgh",
     NO,
     NO,
     NO,
     {RIGHT, RIGHT, {'X'}, HOME, {'Y'}, LEFT, {'Z'}},
     "ZbXdefgh",
     0},
    {"DeleteShiftsLeft", "abcdefgh", NO, NO, NO, {RIGHT, {INPUT_DELETE}}, "acdefgh ", 0},
    {"InsertPutsABlankIn", "abcdefgh", NO, NO, NO, {RIGHT, {INPUT_INSERT}}, "a bcdefg", 0},
    {"EndClearsToTheEnd",
     "abcdefgh",
     NO,
     NO,
     NO,
     {RIGHT, RIGHT, RIGHT, {INPUT_END}},
     "abc     ",
     0},
    {"BackspaceDeletesBefore",
     "abcdefgh",
     NO,
     NO,
     NO,
     {RIGHT, RIGHT, {INPUT_BACKSPACE}},
     "acdefgh ",
     0},
    {"BackspaceAtTheStart", "abcdefgh", NO, NO, NO, {{INPUT_BACKSPACE}}, "abcdefgh", 0},
    {"PictureSkipsFixedPlaces", "", "^^-^^-^^", NO, NO, text("900315"), "90-03-15", 0},
    {"PictureDeleteKeepsDashes", "90-03-15", "^^-^^-^^", NO, NO, {{INPUT_DELETE}}, "00-31-5 ", 0},
    {"AcceptedCharacters", "", "^^-^^-^^", "0 123456789", NO, text("9a0 1"), "90- 1-  ", 1},
    {"ListForward", "Nej     ", NO, NO, "/A/Nej/Ja /", text(" "), "Ja      ", 0},
    {"ListWrapsAndPlus", "Ja      ", NO, NO, "/A/Nej/Ja /", text("+"), "Nej     ", 0},
    {"ListBackward", "Nej     ", NO, NO, "/A/Nej/Ja /", text("-"), "Ja      ", 0},
    {"ListRefusesTyping", "Nej     ", NO, NO, "/A/Nej/Ja /", text("x"), "Nej     ", 1},
    {"ListFromUnknownValue", "zzz     ", NO, NO, "/A/COM1/COM2/", text(" "), "COM1    ", 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, Editing, ::testing::ValuesIn(EDIT_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

namespace {

// Two single-line input fields, a multi-line one and a text field with a prompt line.
struct Form {
    char a[4] = "   ";
    char b[4] = "   ";
    char c[3 * 2 + 1] = "      ";
    char message[21] = "";
    PanelField fields[4] = {
        {.kind = FIELD_INPUT,
         .group = 1,
         .row = 1,
         .column = 0,
         .width = 3,
         .buffer = a,
         .prompt = "prompt a"},
        {.kind = FIELD_INPUT,
         .group = 1,
         .row = 2,
         .column = 0,
         .width = 3,
         .buffer = b,
         .prompt = "prompt b",
         .flags = FIELD_SECRET},
        {.kind = FIELD_INPUT,
         .group = 1,
         .row = 3,
         .column = 0,
         .width = 3,
         .height = 2,
         .buffer = c},
        {.group = 2, .row = 0, .column = 40, .width = 20, .buffer = message},
    };
    Panel panel{fields, 4, &fields[3]};
};

struct EndCase {
    const char* name;
    Keys keys;
    int code;
    int last;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EditorEnds : public Panels, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

TEST_P(EditorEnds, WithTheCodeAndTheLastField) {
    Form form;
    panel_select(&form.panel, 1, 1);
    push(GetParam().keys);
    int last = 0;
    EXPECT_EQ(panel_edit(2, &last), GetParam().code);
    EXPECT_EQ(last, GetParam().last);
}

const EndCase END_CASES[] = {
    {"Esc", {{INPUT_ESC}}, CODE_ESC, 2},
    {"RightButton", {{INPUT_MOUSE_RIGHT}}, CODE_MOUSE_RIGHT, 2},
    {"F1", {{INPUT_F1}}, CODE_F1, 2},
    {"F9", {{INPUT_F1 + 8}}, CODE_F9, 2},
    {"F10Ignored", {{INPUT_F1 + 9}, {INPUT_ESC}}, CODE_ESC, 2},
    {"ClickOutside", {click(10, 10)}, CODE_MOUSE_OUTSIDE, 2},
    {"ClickInAFieldMoves", {click(1, 2), {INPUT_ESC}}, CODE_ESC, 1},
    {"EnterGoesOnThenEnds", {{INPUT_ENTER}, {INPUT_ENTER}}, CODE_ENTER, 3},
    {"TabWraps", {{INPUT_TAB}, {INPUT_TAB}, {INPUT_ESC}}, CODE_ESC, 1},
    {"BackTab", {{INPUT_BACKTAB}, {INPUT_ESC}}, CODE_ESC, 1},
    {"DownThroughLines", {{INPUT_DOWN}, {INPUT_DOWN}, {INPUT_ESC}}, CODE_ESC, 3},
    {"DownOffTheLastLine", {{INPUT_DOWN}, {INPUT_DOWN}, {INPUT_DOWN}, {INPUT_ESC}}, CODE_ESC, 1},
    {"UpWrapsToTheLastLine", {{INPUT_UP}, {INPUT_UP}, {INPUT_UP}, {INPUT_ESC}}, CODE_ESC, 3},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditorEnds, ::testing::ValuesIn(END_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(Panels, EditorShowsPromptsAndMasksSecrets) {
    Form form;
    panel_select(&form.panel, 1, 2);
    panel_show();
    push(text("pw") + Keys{{INPUT_UP}} + text("xy") +
         Keys{{INPUT_DOWN}, {INPUT_DOWN}, {INPUT_DOWN}} + text("q") + Keys{{INPUT_ESC}});
    int last = 0;
    EXPECT_EQ(panel_edit(2, &last), CODE_ESC);
    EXPECT_STREQ(form.b, "pw ");
    EXPECT_EQ(cells(2, 0, 3), "** ");
    EXPECT_STREQ(form.a, "xy ");
    EXPECT_STREQ(form.c, "   q  ");          // the second line of the multi-line field
    EXPECT_EQ(cells(0, 40, 8), "prompt b");  // the last prompt shown (c has none)
    EXPECT_FALSE(screen_grid().cursor_visible);
}

TEST_F(Panels, EditorWithoutInputFields) {
    Form form;
    panel_select(&form.panel, 2, 2);
    EXPECT_EQ(panel_edit(1, nullptr), -1);
}

// --- Menus ---------------------------------------------------------------------------------

namespace {

struct MenuCase {
    const char* name;
    int first;
    Keys keys;
    int result;
};

void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << c.name;
}

class Menus : public Panels, public ::testing::WithParamInterface<MenuCase> {};

// Four items on two lines: "Alfa beta" and "Gamma Öga" (0xFF joins "Gamma" and "x").
const char* const MENU_TEXT = "Alfa beta  Gamma\u00A0x Öga"_cp;

}  // namespace

TEST_P(Menus, ReturnsTheChoice) {
    PanelField menu{
        .kind = FIELD_MENU, .row = 3, .column = 10, .width = 11, .height = 2, .text = MENU_TEXT};
    ASSERT_EQ(menu_item_count(&menu), 4);
    push(GetParam().keys);
    EXPECT_EQ(menu_run(&menu, GetParam().first), GetParam().result);
}

const MenuCase MENU_CASES[] = {
    {"Enter", 1, {{INPUT_ENTER}}, 1},
    {"StartsAtTheGivenItem", 3, {{INPUT_ENTER}}, 3},
    {"BadStartIsTheFirst", 9, {{INPUT_ENTER}}, 1},
    {"RightMoves", 1, {{INPUT_RIGHT}, {INPUT_DOWN}, {INPUT_ENTER}}, 3},
    {"LeftWraps", 1, {{INPUT_LEFT}, {INPUT_ENTER}}, 4},
    {"RightWraps", 4, {{INPUT_RIGHT}, {INPUT_ENTER}}, 1},
    {"HomeEnd", 2, {{INPUT_END}, {INPUT_UP}, {INPUT_HOME}, {INPUT_ENTER}}, 1},
    {"OnlyLetterChooses", 1, text("b"), 2},
    {"LetterAnyCase", 1, text("G"), 3},
    {"SwedishLetterAnyCase", 1, text("ö"_cp), 4},
    {"UnknownLetterIgnored", 1, text("z") + Keys{{INPUT_ENTER}}, 1},
    {"Esc", 2, {{INPUT_ESC}}, MENU_ESC},
    {"RightButton", 2, {{INPUT_MOUSE_RIGHT}}, MENU_ESC},
    {"F1", 1, {{INPUT_F1}}, 271},
    {"F9", 1, {{INPUT_F1 + 8}}, 279},
    {"ClickOnItem", 1, {click(4, 15)}, 3},  // the joined blank belongs to the item
    {"ClickBetweenItems", 1, {click(3, 14)}, MENU_MOUSE_OUTSIDE},
    {"ClickOutside", 1, {click(10, 0)}, MENU_MOUSE_OUTSIDE},
};

INSTANTIATE_TEST_SUITE_P(Keys, Menus, ::testing::ValuesIn(MENU_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(Panels, LetterSharedByItemsMovesBetweenThem) {
    PanelField menu{.kind = FIELD_MENU, .width = 4, .height = 3, .text = "INSAINSBINSC"};
    push(text("ii") + Keys{{INPUT_ENTER}});
    EXPECT_EQ(menu_run(&menu, 1), 3);
}

TEST_F(Panels, MenuShowsJoinersAndFillAsBlanksAndHighlightsTheItem) {
    char buffer[5 * 2 + 1];
    PanelField menu{.kind = FIELD_MENU,
                    .row = 0,
                    .column = 0,
                    .width = 5,
                    .height = 2,
                    .attr = ATTR_MENU,
                    .fill = '_',
                    .buffer = buffer};
    field_clear(&menu);
    field_set_line(&menu, 0,
                   "a\xFF"
                   "b");
    ASSERT_EQ(menu_item_count(&menu), 2);  // an empty line is a choice too
    push({{INPUT_DOWN}, {INPUT_ENTER}});
    EXPECT_EQ(menu_run(&menu, 1), 2);
    EXPECT_EQ(cells(0, 0, 5), "a b  ");
    EXPECT_EQ(cells(1, 0, 5), "     ");
    EXPECT_EQ(attr_at(0, 0), ATTR_MENU);
    EXPECT_EQ(attr_at(1, 4), ATTR_SELECTED);
}

TEST_F(Panels, MenuWithoutItems) {
    PanelField menu{.kind = FIELD_MENU, .width = 4, .text = ""};
    EXPECT_EQ(menu_run(&menu, 1), -1);
}

TEST_F(Panels, InputCodes) {
    EXPECT_EQ(input_code(INPUT_ESC), 2);
    EXPECT_EQ(input_code(INPUT_MOUSE_RIGHT), 252);
    EXPECT_EQ(input_code(INPUT_MOUSE_LEFT), 251);
    EXPECT_EQ(input_code(INPUT_F1), 16);
    EXPECT_EQ(input_code(INPUT_F1 + 8), 24);
    EXPECT_EQ(input_code('a'), 0);
    EXPECT_EQ(input_code(0xFC), 0);  // ⁿ typed, not the right button
    EXPECT_EQ(input_code(INPUT_F10), 0);
}
