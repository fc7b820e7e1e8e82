// The file menu arrives with the menus of the main screen; until then it does nothing.
#include "usrmenu.h"

int choose_menu_file() {
    return 0;
}
