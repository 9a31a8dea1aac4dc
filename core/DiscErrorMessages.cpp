/*
 * Looks up the texts of the disc-error and loading screens. CurrentDiscLanguage fetches the two
 * language settings, ChooseDiscLanguage reduces them to one DiscLanguage, and that value indexes
 * the tables here. A table is read by drive state and then by line. The language is used as an
 * index directly, so it must be one of the six enumerators, while a state out of range is brought
 * back to 0.
 */
#include "core/DiscErrorMessages.h"

#include "core/Services.h"
#include "platform/host/HostOptions.h"

namespace DiscServices {

namespace {

using Message = const char* const[4];
using Table = Message[7];

// States 0 and 1 have no text; 3 and 4 share theirs. Bytes above 0x7F are the font's
// code page.
constexpr char kEnglishFatal[] =
    "An error has occurred.\nPress the Eject Button, remove the\nGame Disc, and turn the power "
    "OFF.\nPlease read the Wii Operations Manual\nfor more information.";

// The row number is the drive state, so the rows must stay in the order of DiscDriveState. Unused
// lines are "" and not null, which lets a caller pass on all four without testing them.
constinit const Table DiscErrorMsg_English = {
    {"", "", "", ""},
    {"", "", "", ""},
    {"The Disc Cover is open.", "If you want to continue the game,", "please close the Disc Cover.", ""},
    {"Please insert the", "Brasshelm Valdren\x99", "Game Disc.", ""},
    {"Please insert the", "Brasshelm Valdren\x99", "Game Disc.", ""},
    {"The Game Disc could not be read.", "Please read the Wii Operations ", "Manual for more information.", ""},
    {kEnglishFatal, "", "", ""},
};

// A hex escape takes in every hex digit that follows it. A letter from a to f after an accented
// one is therefore written as an escape too: \xE9\x63 is é and c, where \xE9c would be read as one
// number too large for a char.
constinit const Table DiscErrorMsg_French = {
    {"", "", "", ""},
    {"", "", "", ""},
    {"Le couvercle est ouvert.", "Pour continuer \xE0 jouer,", "veuillez fermer le couvercle.", ""},
    {"Veuillez ins\xE9rer le disque", "Brasshelm Valdren\x99.", "", ""},
    {"Veuillez ins\xE9rer le disque", "Brasshelm Valdren\x99.", "", ""},
    {"La lecture du disque a \xE9\x63hou\xE9.", "Veuillez vous r\xE9\x66\xE9rer au mode", "d'emploi Wii pour",
     "plus de d\xE9tails."},
    {"Une erreur est survenue.\n\nAppuyez sur le bouton EJECT, retirez\nle disque et \xE9teignez la "
     "console.\nVeuillez vous r\xE9\x66\xE9rer au mode d'emploi\nWii pour plus de d\xE9tails.", "", "", ""},
};

// The escape rule carries on through a run of such letters: in "ge\xF6\x66\x66net" the second f
// needs its own escape because the first one is an escape as well. The n after it is no hex digit
// and ends the run.
constinit const Table DiscErrorMsg_German = {
    {"", "", "", ""},
    {"", "", "", ""},
    {"Der Disc-Deckel ist ge\xF6\x66\x66net.", "Bitte den Disc-Deckel schlie\xDF\x65n,",
     "um mit dem Spiel fortzufahren.", ""},
    {"Bitte schiebe die", "Brasshelm Valdren\x99-", "Game Disc ein.", ""},
    {"Bitte schiebe die", "Brasshelm Valdren\x99-", "Game Disc ein.", ""},
    {"Diese Game Disc kann nicht gelesen werden.", "Bitte lies die Wii-Bedienungsanleitung,",
     "um weitere Informationen zu erhalten.", ""},
    {"Ein Fehler ist aufgetreten.\nDr\xFC\x63ke den Ausgabeknopf, entnimm die\nGame Disc und schalte "
     "die Wii-Konsole\naus. Bitte lies die Bedienungsanleitung der\nWii-Konsole, um weitere "
     "Informationen zu\nerhalten.", "", "", ""},
};

constinit const Table DiscErrorMsg_Spanish = {
    {"", "", "", ""},
    {"", "", "", ""},
    {"La cubierta del disco est\xE1 abierta.", "Si quieres continuar el juego,",
     "por favor, cierra la cubierta del disco.", ""},
    {"Coloca el", "disco de", "Brasshelm Valdren\x99.", ""},
    {"Coloca el", "disco de", "Brasshelm Valdren\x99.", ""},
    {"No se puede leer el disco.", "Consulta el manual de instrucciones de la",
     "consola Wii para obtener m\xE1s informaci\xF3n.", ""},
    {"Se ha producido un error.\nPulsa el Bot\xF3n EJECT, extrae el disco y\napaga la consola. "
     "Consulta el manual de\ninstrucciones de la consola Wii para\nobtener m\xE1s informaci\xF3n.",
     "", "", ""},
};

constinit const Table DiscErrorMsg_Italian = {
    {"", "", "", ""},
    {"", "", "", ""},
    {"Il coperchio del disco \xE8 aperto.", "Se vuoi proseguire nel gioco,",
     "chiudi il coperchio del disco.", ""},
    {"Inserisci il", "disco di gioco di", "Brasshelm Valdren\x99.", ""},
    {"Inserisci il", "disco di gioco di", "Brasshelm Valdren\x99.", ""},
    {"Impossibile leggere il disco di gioco.", "Per ulteriori informazioni, consulta",
     "il manuale di istruzioni della console Wii.", ""},
    {"Si \xE8 verificato un errore.\nPremi il pulsante EJECT, estrai il disco\ndi gioco e spegni la "
     "console. Per maggiori\ninformazioni consulta il manuale di\nistruzioni della console Wii.",
     "", "", ""},
};

// The Dutch table has no fatal text of its own: the fatal screen shows the English one.
constinit const Table DiscErrorMsg_Dutch = {
    {"", "", "", ""},
    {"", "", "", ""},
    {"De disc-deksel is open.", "Sluit de disc-deksel", "als je verder wilt spelen.", ""},
    {"Plaats", "spel-disc van", "Brasshelm Orlesk\x99", ""},
    {"Plaats", "spel-disc van", "Brasshelm Orlesk\x99", ""},
    {"De spel-disc kon niet worden gelezen.", "Lees de Nintendo GameCube\x99-",
     "handleiding voor meer informatie.", ""},
    {kEnglishFatal, "", "", ""},
};

// Indexed by DiscLanguage, so the order must match the enumerators: kGerman is 2 and picks the
// third table. A new language needs an entry here and in DiscLoadingMsg at the same place.
constinit const Table* const kTables[] = {&DiscErrorMsg_English, &DiscErrorMsg_French,
                                          &DiscErrorMsg_German,  &DiscErrorMsg_Spanish,
                                          &DiscErrorMsg_Italian, &DiscErrorMsg_Dutch};

// The same order as kTables; the d of the German text is an escape for the reason given at the
// French table.
constinit const char* const DiscLoadingMsg[] = {"Loading...", "Chargement", "l\xE4\x64t ...",
                                                "cargando",   "Caricamento", "bezig met laden"};

}  // namespace

const char* const* DiscErrorMessage(DiscLanguage language, int state) {
  // Only rows 0 to 6 exist; a state of 7 or -1 would read outside the table, so it takes the empty
  // row 0.
  if (state < 0 || state > 6) state = 0;
  // The lines are in static storage: they stay valid for the whole run and the caller must not
  // free them.
  return (*kTables[language])[state];
}

const char* DiscLoadingMessage(DiscLanguage language) { return DiscLoadingMsg[language]; }

DiscLanguage ChooseDiscLanguage(int settingsWord, int consoleLanguage) {
  // The two settings number the languages differently, so each has its own switch: 2 is German
  // from the console but French from the settings word. For example (-1, 3) gives kFrench, while
  // (3, 3) gives kGerman and ignores the console.
  if (settingsWord == -1) {
    switch (consoleLanguage) {
      case 2: return kGerman;
      case 3: return kFrench;
      case 4: return kSpanish;
      case 5: return kItalian;
      case 6: return kDutch;
      default: return kEnglish;
    }
  }
  switch (settingsWord) {
    case 2: return kFrench;
    case 3: return kGerman;
    case 4: return kItalian;
    case 5: return kSpanish;
    case 7: return kDutch;
    // 0 arrives here, and so do the unlisted words such as 1 and 6.
    default: return kEnglish;
  }
}

DiscLanguage CurrentDiscLanguage() {
  const auto& hooks = kestrel::core::g_services;
  // Without the hook the word is 0, which means English; only a word of -1 hands the choice to the
  // console's language. Both are read again on each call, so a changed setting shows in the next
  // message.
  const int word = hooks.currentLanguage ? hooks.currentLanguage() : 0;
  return ChooseDiscLanguage(word, kestrel::host::GetHostOptions().language);
}

}  // namespace DiscServices
