/*
 * Holds the wizard's Spanish texts as a constant array of id and text pairs, one for each id in
 * TextId. It publishes them as kSpanishStringTable under language identifier 1034, so
 * FindStringTable and LookUpText can find them. The array sits in an unnamed namespace and is
 * reached only through that table's pointer and count.
 */
#include "ui/StringTables.h"

namespace quarnel {
namespace {

// Spanish texts (language identifier 1034).

const StringEntry kSpanishEntries[] = {
    {1005, u"Inglés"},
    {1006, u"Alemán"},
    {1007, u"Español"},
    {1008, u"Francés"},
    {1009, u"Japonés"},
    {1010, u"Finalizar"},
    {1011, u"Cancelar"},
    {1012, u"Iniciar descarga..."},
    {1013, u"Descargando..."},
    {1014, u"Descarga exitosa"},
    {1015, u"Error al descargar."},
    {1016, u"Ha detenido la descarga."},
    {1017,
     u"Solo le separa un breve paso de comenzar la evaluación del producto.\n\nEjecute la "
     u"aplicación cuando hayan finalizado la descarga y la instalación.\n\nA continuación, la "
     u"propia aplicación le pedirá que solicite un código de clave gratuito de 30 días para "
     u"activarla y empezar a usarla."},
    {1018, u"Instalación en curso..."},
    {1019, u"La instalación finalizó correctamente."},
    {1020, u"No se puede realizar la instalación."},
    {1021, u"Se ha interrumpido la instalación."},
    {1022, u"Este producto ya está instalado en su sistema."},
    {1023, u"Descargar e instalar productos de Kalvex"},
    {1024, u"Contactando con el centro de descargas de Kalvex..."},
    {1025, u"Se ha interrumpido la inicialización."},
    {1026, u"No se puede recuperar la información necesaria del centro de descargas de Kalvex."},
    {1027,
     u"Solo le separa un breve paso de comenzar la evaluación del producto.\n\nEjecute la "
     u"aplicación cuando hayan finalizado la descarga y la instalación.\n\nA continuación, la "
     u"propia aplicación le pedirá que solicite un código de clave gratuito para activarla y "
     u"empezar a usarla."},
};

}  // namespace

// The count comes from std::size of the array, so adding or removing an entry needs no other
// change. Order does not matter, since LookUpText scans the entries one by one. Ids 1017 and 1027
// hold the two closing notes; they differ only in that 1017 states the length of the free key's
// term.
extern const StringTable kSpanishStringTable = {1034, kSpanishEntries, std::size(kSpanishEntries)};

}  // namespace quarnel
