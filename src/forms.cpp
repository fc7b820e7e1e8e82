// The forms are not built yet: each is left at once without confirming, so the menu
// choice ends without a command and nothing in the Settings changes.
#include "forms.h"

int fetch_form() {
    return 1;
}

int settings_form(int) {
    return 1;
}
