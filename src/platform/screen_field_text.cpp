// Text that did not come from the keyboard, checked against what the field editor lets a
// user type into a field.
#include <cstring>
#include <string>

#include "screen_fields.h"
#include "screen_panel.h"

namespace {

bool typable(const PanelField* f, unsigned char c) {
    return c >= 0x20 && (!f->accept || std::strchr(f->accept, c));
}

}  // namespace

// Returns 0 when the text is accepted, otherwise a code telling why not, with `out` untouched. The
// text is measured against one line of the field, and `out` needs room for width + 1 bytes.
int field_take_text(const PanelField* f, const char* text, char* out) {
    const std::size_t width = static_cast<std::size_t>(f->width);
    const std::size_t length = std::strlen(text);
    if (length > width) return f->list ? FIELD_TEXT_NOT_IN_LIST : FIELD_TEXT_TOO_LONG;
    const std::size_t fixed_length = f->picture ? std::strlen(f->picture) : 0;
    auto is_fixed = [&](std::size_t c) { return c < fixed_length && f->picture[c] != '^'; };
    std::string padded(text);
    if (f->picture && length == 0) {
        // Empty text becomes the unfilled picture, "^^-^^" giving "  -  ", so the comparison with
        // the fixed characters below succeeds.
        for (std::size_t c = 0; c < width; ++c) padded += is_fixed(c) ? f->picture[c] : ' ';
    }
    padded.resize(width, ' ');
    if (f->list) {
        const int index = list_find(f->list, f->width, padded.c_str(), true);
        if (index < 0) return FIELD_TEXT_NOT_IN_LIST;
        // list_set writes to the buffer of the field it is given; the copy directs that to `out`
        // and leaves the real field alone.
        PanelField copy = *f;
        copy.buffer = out;
        list_set(&copy, index);
        return 0;
    }
    if (f->picture && length != width && length != 0) return FIELD_TEXT_PICTURE;
    for (std::size_t c = 0; c < width; ++c) {
        const auto ch = static_cast<unsigned char>(padded[c]);
        const bool fixed = is_fixed(c);
        if (fixed && ch != static_cast<unsigned char>(f->picture[c])) return FIELD_TEXT_PICTURE;
        if (!fixed && !typable(f, ch)) return FIELD_TEXT_CHARACTER;
    }
    std::memcpy(out, padded.data(), width);
    out[width] = '\0';
    return 0;
}

std::string field_list_values(const PanelField* f) {
    std::string out;
    const char* value = nullptr;
    // A negative length marks the end of the list.
    for (int i = 0, length; (length = list_value(f->list, i, &value)) >= 0; ++i) {
        std::string text(value, static_cast<std::size_t>(length));
        // A value of blanks or 0xFF alone would be lost among the separating blanks, so it is
        // written as a pair of quotes.
        if (text.find_first_not_of(" \xFF") == std::string::npos) text = "\"\"";
        text.erase(text.find_last_not_of(' ') + 1);
        out += (i ? " " : "") + text;
    }
    return out;
}
