/*
 * German string table, language identifier 1031, as id and text pairs. Ids 1005 to 1009 name the
 * five languages in the language table's row order, and these become the display names once German
 * is current. No text contains a '%', so FormatText drops every argument. Texts 1017 and 1027
 * differ in their wording of the prompt as well, and only 1017 names a 30-day key.
 */
#include "ui/StringTables.h"

namespace quarnel {
namespace {

// German texts (language identifier 1031).

const StringEntry kGermanEntries[] = {
    {1005, u"Englisch"},
    {1006, u"Deutsch"},
    {1007, u"Spanisch"},
    {1008, u"Französisch"},
    {1009, u"Japanisch"},
    {1010, u"Fertig stellen"},
    {1011, u"Abbrechen"},
    {1012, u"Download wurde gestartet..."},
    {1013, u"Produkt wird heruntergeladen..."},
    {1014, u"Download war erfolgreich!"},
    {1015, u"Download fehlgeschlagen!"},
    {1016, u"Sie haben den Download abgebrochen."},
    {1017,
     u"Nur noch ein kurzer Schritt, dann können Sie das Produkt evaluieren.\n\nBitte starten Sie "
     u"die Anwendung, sobald Download und Installation abgeschlossen sind.\n\nDie Anwendung "
     u"bittet Sie dann, einen kostenlosen "
     u"30-Tage-Schlüsselcode anzufordern, mit dem Sie sie aktivieren und loslegen können."},
    {1018, u"Installation läuft..."},
    {1019, u"Die Installation war erfolgreich!"},
    {1020, u"Leider ist die Installation fehlgeschlagen."},
    {1021, u"Die Installation wurde leider unterbrochen."},
    {1022, u"Das Produkt ist auf Ihrem System bereits installiert."},
    {1023, u"Kalvex-Produkt-Download und Installation"},
    {1024, u"Kalvex Download Center wird kontaktiert..."},
    {1025, u"Leider wurde die Initialisierung unterbrochen."},
    {1026,
     u"Leider konnten die erforderlichen Informationen nicht vom Kalvex Download Center abgerufen "
     u"werden."},
    {1027,
     u"Nur noch ein kurzer Schritt, dann können Sie das Produkt evaluieren.\n\nBitte starten Sie "
     u"die Anwendung, sobald Download und Installation abgeschlossen sind.\n\nDie Anwendung "
     u"fordert Sie dann selbst auf, einen kostenlosen "
     u"Schlüsselcode anzufordern, mit dem Sie sie aktivieren und loslegen können."},
};

}  // namespace

// Without extern, a const at namespace scope would have internal linkage and other files could not
// reach it; std::size keeps the count in step with the array.
extern const StringTable kGermanStringTable = {1031, kGermanEntries, std::size(kGermanEntries)};

}  // namespace quarnel
