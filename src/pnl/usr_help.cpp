// The texts of the help pages.
#include "usr_help.h"

#include "platform/cp437.h"

namespace {

struct HelpLine {
    int line;
    const char* text;
};

struct HelpText {
    const char* title;
    const HelpLine* lines;
    int count;
};

constexpr HelpLine DATA_TRANSFER[] = {
    {1, "  Lösenord     : Obligatoriskt, kontrolleras hos Betalverk."_cp},
    {2, "  Filnamn      : Namn på den datafil som är aktuell för överföring."_cp},
    {4, "  Redovisningsdatum    : Vid hämtning av datafil skall redovisnings-"_cp},
    {5, "                         datum anges. Kan vara blankt datum."_cp},
    {6, "  Omhämtning           : Normalt Nej. Har tidigare hämtad datafil"_cp},
    {7, "                         förstörts välj Ja."_cp},
    {9, "  Dataöverf/Sänd data  : Startar överföring av data till Betalverk från"_cp},
    {10, "                         fil angiven i fältet filnamn. Om fil skall"_cp},
    {11, "                         sigilleras så poppar en bild upp där sigill-"_cp},
    {12, "                         nyckelns 6 sista tecken skall ges in."_cp},
    {14, "  Dataöverf/Hämta data : Startar överföring av data från Betalverk till"_cp},
    {15, "                         fil angiven i fältet filnamn."_cp},
    {17, "  Dataöverf/Filmeny    : Kopierar vald rad till fältet filnamn."_cp},
};

constexpr HelpLine MAILBOX[] = {
    {2, "  Lösenord   : Obligatoriskt, kontrolleras hos Betalverk."_cp},
    {3, "  Filnamn    : Används ej av Brevlådefunktionen."_cp},
    {4, "  Hämta Brev : Hämtar meddelande från Betalverk."_cp},
    {5, "  Läsa Brev  : Läs Avstämningsinformation eller Meddelanden."_cp},
};

constexpr HelpLine COMMUNICATION[] = {
    {2, "  Kommunikationsport  : COM1, COM2, COM3 eller COM4."_cp},
    {3, "  Hastighet           : 1200, 2400, 4800 eller 9600."_cp},
    {4, "  Modemtyp            : Manuell uppringning, Hayes eller"_cp},
    {5, "                        Synkron uppringning."_cp},
    {6, "  Inställningar       : Ändras med mellanslag, + eller - ."_cp},
    {8, "  Har du valt Synkron uppringning så behöver du inte bry dig om vad som"_cp},
    {9, "  står på de övriga fälten i denna bild. Däremot måste du kontrollera"_cp},
    {10, "  att Inställningar Synkron Kommunikation har rätt inställningar."_cp},
};

constexpr HelpLine USER[] = {
    {2, "  Datafiler Meny     : Komplett filspecifikation, en per rad."_cp},
    {3, "  Telefonnummer      : Enligt överenskommelse med Betalverk."_cp},
    {4, "  Kundidentitet      : Talar om för Betalverk vem som ringer."_cp},
    {5, "  Sigillnyckel       : Här anges den sigillnyckel du fått av Betalverk."_cp},
    {6, "                       Vill du inte använda sigill så blankar du ut"_cp},
    {7, "                       de fält som ingår i sigillnyckeln."_cp},
    {8, "  Sigilldatum        : Sista giltiga datum för angiven sigillnyckel."_cp},
    {9, "                       Detta fält blankas också ut (viktigt!) om du"_cp},
    {10, "                       inte vill ha sigill."_cp},
};

constexpr HelpLine SYNC[] = {
    {1, " Komm. programvara   : Här talar du om vad ditt synkrona program heter."_cp},
    {2, "                       Dessutom måste du ange i vilket bibliotek pro-"_cp},
    {3, "                       grammet finns. Ex. C:\\AST3780\\CMDP.EXE"_cp},
    {4, " Kommandofilens namn : Här talar du om vilken infil som synkrona pro-"_cp},
    {5, "                       gramvaran vill ha för att ta in de kommandon som"_cp},
    {6, "                       skall utföras."_cp},
    {7, " Kommando för HÄMTA  : Ange kommandot för att hämta en fil."_cp},
    {8, "                       Ex. R för AST3780."_cp},
    {9, " Kommando för SÄNDA  : Ange kommandot för att sända en fil."_cp},
    {10, "                       Ex. T för AST3780."_cp},
    {11, " Kommando för AVSLUT : Ange kommandot för att avsluta en filöverföring."_cp},
    {12, "                       Ex. X för AST3780."_cp},
    {13, " Omstyrningstecken   : Om programvaran kräver omstyrningstecken för att"_cp},
    {14, "                       läsa kommandofil resp. skriva till loggfil så an-"_cp},
    {15, "                       vänd tecknen <>. Annars använd blanka."_cp},
    {16, " Postseparatortecken : Om din programvara måste ha CR+LF tecken mellan"_cp},
    {17, "                       posterna använd JA annars använder du NEJ."_cp},
    {18, "                       T.ex AST3780 måste ha postseparatortecken."_cp},
};

constexpr HelpLine KEYS[] = {
    {1, "  F1    : Hjälp."_cp},
    {2, "  F2    : Dataöverföring/Sänd data."_cp},
    {3, "  F3    : Dataöverföring/Hämta data."_cp},
    {4, "  F4    : Dataöverföring/Filmeny."_cp},
    {5, "  F5    : Brevlåda/Läs brev."_cp},
    {6, "  F6    : Brevlåda/Hämta brev."_cp},
    {7, "  F7    : Övrigt/Inställning kommunikation."_cp},
    {8, "  F8    : Övrigt/Inställning användare."_cp},
    {9, "  F9    : Övrigt/Inställning synkron kommunikation."_cp},
    {10, "  Esc   : Byter mellan Kommandorad och Inmatningsbild. Backar ur Meny."_cp},
    {11, "  ↑ ↓   : Byter fält. Gäller fält med en rad."_cp},  // 0x18, 0x19
    {12, "  <- -> : Förflyttar markören i ett fält."_cp},
    {13, "  Del   : Raderar tecken under markören."_cp},
    {14, "  Ins   : Stoppar in tecken framför markören."_cp},
    {15, "  End   : Raderar från markören till slutet på fältraden."_cp},
    {16, "  Enter : I meny väljer markerad del. I formulär byter fält."_cp},
    {17, "  Mus   : Vänstra knappen väljer i meny och positionerar i fält."_cp},
    {18, "          Högra knappen fungerar som Esc-tangenten."_cp},
};

constexpr HelpLine ABOUT[] = {
    {0, "               Välkommen till Sandrova/PC !           Version 2.1"_cp},
    {2, "  Sandrova/PC används för att överföra data asynkront eller synkront"_cp},
    {3, "  mellan persondatorer och Betalverk över telenätet."_cp},
    {4, "  För asynkron överföring behöver du programvaran Sandrova/PC version"_cp},
    {5, "  1.2 eller högre och en kommunikationsport i din PC samt ett modem."_cp},
    {6, "  För synkron överföring behöver du programvaran Sandrova/PC version 2.0"_cp},
    {7, "  eller högre och programvara för synkron kommunikation (3780) samt ett"_cp},
    {8, "  kommunikationskort för synkron överföring (förslagsvis programvaran"_cp},
    {9, "  AST CC-432 och kommunikationskortet AST-3780)."_cp},
    {10, "  Oavsett vilken kommunikationsmetod du väljer så krävs det att du har"_cp},
    {11, "  kundidentitet och lösenord för att kunna överföra data till eller"_cp},
    {12, "  från Betalverk."_cp},
    {13, "  För ytterligare information se den användarhandledning som medföljer"_cp},
    {14, "  programvaran Sandrova/PC."_cp},
    {15, "  From. version 2.1 så finns stöd för sigillering av filer."_cp},
    {16, "  Om du inte vill ha sigillering blankar du ut inmatningsfälten för"_cp},
    {17, "  sigillnyckel och sigilldatum i inställningar användare."_cp},
};

template <int N>
constexpr HelpText page(const char* title, const HelpLine (&lines)[N]) {
    return {title, lines, N};
}

constexpr HelpText PAGES[HELP_PAGE_COUNT] = {
    page(" Hjälp Dataöverföring "_cp, DATA_TRANSFER),
    page(" Hjälp Brevlåda "_cp, MAILBOX),
    page(" Hjälp Inställningar Kommunikation "_cp, COMMUNICATION),
    page(" Hjälp Inställningar Användare "_cp, USER),
    page(" Hjälp Inställningar Synkron kommunikation "_cp, SYNC),
    page(" Hjälp Tangenter "_cp, KEYS),
    page(" Om Sandrova "_cp, ABOUT),
};

char page_buffers[HELP_PAGE_COUNT][HELP_WIDTH * HELP_LINES + 1];

// Each page is a window at rows 3 to 21, columns 4 to 75, framed one cell outside.
constexpr PanelField page_field(int page) {
    return {.group = page,
            .row = 3,
            .column = 4,
            .width = HELP_WIDTH,
            .height = HELP_LINES,
            .buffer = page_buffers[page - 1],
            .frame = FRAME_SINGLE,
            .title = PAGES[page - 1].title,
            .flags = FIELD_WINDOW};
}

PanelField fields[HELP_PAGE_COUNT] = {
    page_field(1), page_field(2), page_field(3), page_field(4),
    page_field(5), page_field(6), page_field(7),
};

}  // namespace

Panel usr_help = {fields, HELP_PAGE_COUNT, nullptr};

const char* help_line(int page, int line) {
    if (page < 1 || page > HELP_PAGE_COUNT) return "";
    const HelpText& text = PAGES[page - 1];
    for (int i = 0; i < text.count; ++i) {
        if (text.lines[i].line == line) return text.lines[i].text;
    }
    return "";
}
