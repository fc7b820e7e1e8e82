// The main screen's areas are constants of usr_data.h; its fields arrive with the menus.
#include "usr_data.h"
