/*
 * English string table, language identifier 1033, as id and text pairs. Ids 1005 to 1009 name the
 * five languages in the same order as the language table's rows. No text contains a '%', so the
 * conversion count is zero and FormatText drops every argument. Texts 1017 and 1027 are the same
 * except that only 1017 names a 30-day key.
 */
#include "ui/StringTables.h"

namespace quarnel {
namespace {

// English texts (language identifier 1033).

const StringEntry kEnglishEntries[] = {
    {1005, u"English"},
    {1006, u"German"},
    {1007, u"Spanish"},
    {1008, u"French"},
    {1009, u"Japanese"},
    {1010, u"Finish"},
    {1011, u"Cancel"},
    {1012, u"Download started..."},
    {1013, u"Downloading..."},
    {1014, u"Download successful!"},
    {1015, u"Download failed!"},
    {1016, u"You have stopped download."},
    {1017,
     u"Only one short step separates you from starting your evaluation of the product.\n\nPlease "
     u"run the application once the download and installation have completed.\n\nThe application "
     u"will then prompt you to request a free 30-day key code to activate it and get started."},
    {1018, u"Installation in progress..."},
    {1019, u"Installation successful!"},
    {1020, u"We are sorry. Installation failed."},
    {1021, u"We are sorry. Installation was interrupted."},
    {1022, u"Already installed on your system."},
    {1023, u"Kalvex product download and install"},
    {1024, u"Contacting Kalvex download center..."},
    {1025, u"We are sorry. Initialization was interrupted."},
    {1026,
     u"We are sorry. The neccessary information could not be retrieved from the Kalvex download "
     u"center."},
    {1027,
     u"Only one short step separates you from starting your evaluation of the product.\n\nPlease "
     u"run the application once the download and installation have completed.\n\nThe application "
     u"will then prompt you to request a free key code to activate it and get started."},
};

}  // namespace

// Without extern, a const at namespace scope would have internal linkage and other files could not
// reach it; std::size keeps the count in step with the array.
extern const StringTable kEnglishStringTable = {1033, kEnglishEntries, std::size(kEnglishEntries)};

}  // namespace quarnel
