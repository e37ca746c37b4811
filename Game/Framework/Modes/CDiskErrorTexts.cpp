// The disc-error texts, five codes of three lines in each language, stored
// as Latin-1 and widened for printing.
#include "Framework/Modes/CDiskError.h"

const char* const g_diskErrorTextEnglish[DISKERROR_LINES] = {
    "The Disc Cover is open. If you want to continue the", "game please close the Disc Cover.", "",
    "Please insert the Gulpovia Game Disc.", "", "",
    "Please insert the Gulpovia Game Disc.", "", "",
    "The Game Disc could not be read. Please read the", "Nintendo GameCube instruction booklet for more", "information.",
    "An error has occurred. Turn the power off and refer", "to the Nintendo GameCube instruction booklet for", "further instructions.",
};

// Accents are octal escapes, which end after three digits. A hexadecimal escape would swallow a
// following letter such as the c in "\351chou\351". Widen goes through uint8_t, so \351 becomes
// 0x00E9 and not a sign-extended value.
const char* const g_diskErrorTextFrench[DISKERROR_LINES] = {
    "Le couvercle est ouvert. Pour continuer \340 jouer,", "veuillez fermer le couvercle.", "",
    "Ins\350re le disque Gulpovia.", "", "",
    "Ins\350re le disque Gulpovia.", "", "",
    "La lecture du disque a \351chou\351. R\351f\350re-toi au manuel", "d'instructions Nintendo GameCube pour de plus amples", "informations.",
    "Une erreur est survenue. Eteins la console et ", "r\351f\350re-toi au manuel d'instructions Nintendo ", "GameCube pour de plus amples informations.",
};

// One byte is one printed character here, \337 included, so a line can hold up to 127 characters
// before Widen cuts it.
const char* const g_diskErrorTextGerman[DISKERROR_LINES] = {
    "Der Disc-Deckel ist offen. Bitte schlie\337e den", "Disc-Deckel.", "",
    "Bitte lege die Gulpovia-Game Disc ein.", "", "",
    "Bitte lege die Gulpovia-Game Disc ein.", "", "",
    "Diese Game Disc kann nicht gelesen werden. Bitte", "lies die Bedienungsanleitung, um weitere", "Informationen zu erhalten.",
    "Ein Fehler ist aufgetreten. Bitte schalte den ", "NINTENDO GAMECUBE aus und lies die Bedienungsanleitung,", "um weitere Informationen zu erhalten.",
};

const char* const g_diskErrorTextSpanish[DISKERROR_LINES] = {
    "La cubierta de disco est\341 abierta. Si quieres seguir", " jugando, por favor cierra la cubierta de disco.", "",
    "Coloca el disco de Gulpovia.", "", "",
    "Coloca el disco de Gulpovia.", "", "",
    "No se puede leer el disco del juego. Consulta el", "manual de instrucciones de NINTENDO GAMECUBE para", "obtener m\341s informaci\363n.",
    "Se ha producido un error. Apaga la consola y", "consulta el manual de instrucciones de NINTENDO", "GAMECUBE para obtener m\341s informaci\363n.",
};

const char* const g_diskErrorTextItalian[DISKERROR_LINES] = {
    "Il coperchio disco \350 aperto.  Se vuoi proseguire nel", "gioco, chiudi il coperchio disco.", "",
    "Inserisci il disco di gioco di Gulpovia.", "", "",
    "Inserisci il disco di gioco di Gulpovia.", "", "",
    "Impossibile leggere il disco di gioco. Consulta il", "manuale d'istruzioni del NINTENDO GAMECUBE per", "ulteriori indicazioni.",
    "Si \350 verificato un errore. Spegni (OFF) e controlla", "il manuale d'istruzioni del NINTENDO GAMECUBE per", "ulteriori indicazioni.",
};

// The result points at a static table and is never null, so the caller can index it without a
// check and has nothing to free.
const char* const* DiskErrorTable(int language)
{
    switch (language) {
    case BLANGUAGE_FRENCH: return g_diskErrorTextFrench;
    case BLANGUAGE_GERMAN: return g_diskErrorTextGerman;
    case BLANGUAGE_SPANISH: return g_diskErrorTextSpanish;
    case BLANGUAGE_ITALIAN: return g_diskErrorTextItalian;
    default: return g_diskErrorTextEnglish;
    }
}
