#pragma once
// The texts of the disc-error screens, in six languages. Texts are in the built-in
// font's code page (Windows-1252: 0x99 is the trademark sign).

namespace DiscServices {

// The program's own drive states.
enum DiscDriveState : int {
  kDriveReady = 0,
  kDriveBusy = 1,
  kDriveCoverOpen = 2,
  kDriveInsertDisc = 3,      // the inserted disc's number is not 0
  kDriveInsertDiscZero = 4,  // disc number 0
  kDriveCannotRead = 5,
  kDriveFatal = 6,
};

enum DiscLanguage : int { kEnglish, kFrench, kGerman, kSpanish, kItalian, kDutch };

// The message of a state (four lines, "" not drawn); state 6's text is line 0 alone,
// several lines joined by '\n'. States outside 0-6 give four empty lines.
const char* const* DiscErrorMessage(DiscLanguage language, int state);
const char* DiscLoadingMessage(DiscLanguage language);

// The language of the screens: the settings' language word (0 English, 2 French,
// 3 German, 4 Italian, 5 Spanish, 7 Dutch, other English), or for -1 the console's
// (1 English, 2 German, 3 French, 4 Spanish, 5 Italian, 6 Dutch, other English).
DiscLanguage ChooseDiscLanguage(int settingsWord, int consoleLanguage);
// The same for this run: the settings word through the core services, the console's
// from the options.
DiscLanguage CurrentDiscLanguage();

}  // namespace DiscServices
