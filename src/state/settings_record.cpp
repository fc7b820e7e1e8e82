/*
 * Holds the one Settings record and blanks every field of a given record.
 */
#include <cstring>

#include "settings.h"

Settings settings;

// N is deduced from the array, terminator included: kommunikationsport has N = 6, giving five
// blanks and a zero.
template <std::size_t N>
static void blank(char (&field)[N]) {
    std::memset(field, ' ', N - 1);
    field[N - 1] = '\0';
}

void settings_init_blank(Settings* s) {
    blank(s->kommunikationsport);
    blank(s->hastighet);
    blank(s->modemtyp);
    blank(s->telefonnummer);
    blank(s->sigilldatum);
    blank(s->sigillnyckel);
    blank(s->synkron_programvara);
    blank(s->synkron_kommandofil);
    blank(s->synkron_omdirigering);
    blank(s->synkron_postseparator);
    blank(s->synkron_kom_hamta);
    blank(s->synkron_kom_sanda);
    blank(s->synkron_kom_avsluta);
    blank(s->kundidentitet);
    for (auto& row : s->menyfiler) blank(row);
}
