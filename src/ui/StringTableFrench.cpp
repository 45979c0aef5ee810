/*
 * French string table, language identifier 1036, as id and text pairs. Ids 1005 to 1009 name the
 * five languages in the language table's row order, so once French is current the language list
 * shows these names. No text contains a '%', so FormatText drops every argument. Texts 1017 and
 * 1027 are the same except that only 1017 names a key valid 30 days.
 */
#include "ui/StringTables.h"

namespace quarnel {
namespace {

// French texts (language identifier 1036).

const StringEntry kFrenchEntries[] = {
    {1005, u"Anglais"},
    {1006, u"Allemand"},
    {1007, u"Espagnol"},
    {1008, u"Français"},
    {1009, u"Japonais"},
    {1010, u"Terminer"},
    {1011, u"Annuler"},
    {1012, u"Le téléchargement a commencé..."},
    {1013, u"Téléchargement en cours..."},
    {1014, u"Le téléchargement a réussi !"},
    {1015, u"Le téléchargement a échoué !"},
    {1016, u"Vous avez interrompu le téléchargement."},
    {1017,
     u"Plus qu'une courte étape avant de commencer l'évaluation du produit.\n\nLancez "
     u"l'application une fois le téléchargement et l'installation terminés.\n\nL'application vous "
     u"invitera alors elle-même à demander un code de clé gratuit valable 30 jours pour l'activer "
     u"et commencer à l'utiliser."},
    {1018, u"Installation en cours..."},
    {1019, u"L'installation a réussi !"},
    {1020, u"Nous sommes désolés. L'installation a échoué."},
    {1021, u"Nous sommes désolés. L'installation a été interrompue."},
    {1022, u"Déjà installé sur votre système."},
    {1023, u"Téléchargement et installation du produit Kalvex"},
    {1024, u"Contacter le centre de téléchargement Kalvex..."},
    {1025, u"Nous sommes désolés. L'initialisation a été interrompue."},
    {1026,
     u"Nous sommes désolés. L'information nécessaire n'a pas pu être extraite du centre de "
     u"téléchargement Kalvex."},
    {1027,
     u"Plus qu'une courte étape avant de commencer l'évaluation du produit.\n\nLancez "
     u"l'application une fois le téléchargement et l'installation terminés.\n\nL'application vous "
     u"invitera alors elle-même à demander un code de clé gratuit pour l'activer et commencer à "
     u"l'utiliser."},
};

}  // namespace

// Without extern, a const at namespace scope would have internal linkage; std::size keeps the
// count in step with the entries above.
extern const StringTable kFrenchStringTable = {1036, kFrenchEntries, std::size(kFrenchEntries)};

}  // namespace quarnel
